// Namespace nodes and the namespace root (afs/AFS.h).
#include "afs/AFS.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace _jyx_telva_v2 {
namespace afs {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;

bool AFSComparator::less(const AFSNode*, const AFSNode*) const { return true; }

// ---- The children list and its index by name -----------------------------------

namespace {

// A sequence of a few values kept in place, more on the heap: a lookup by
// name has a candidate or two, and should cost no allocation.
template <class T, size_t N>
class InlineList {
  public:
    typedef T value_type;
    void push_back(const T& value) {
        if (count < N) {
            local[count] = value;
        } else {
            if (count == N) heap.assign(local.begin(), local.end());
            heap.push_back(value);
        }
        ++count;
    }
    T* begin() { return count > N ? heap.data() : local.data(); }
    T* end() { return begin() + count; }
    size_t size() const { return count; }

  private:
    std::array<T, N> local;
    std::vector<T> heap;
    size_t count = 0;
};

}  // namespace

// The index of one children list (AFS.h, the top): every lookup name of a
// child mapped to the child's position in the list, and the positions of
// the children that cannot tell their names. Positions count the appends,
// so they grow along the list. The nodes are not held: the list holds them,
// and any change that takes one out drops the index first.
class AFSChildrenList::NameIndex {
  public:
    struct Entry {
        uint64_t position;
        const AFSNode* node;
    };

    // Enters `node` after every child entered so far.
    void append(const AFSNode* node) {
        const uint64_t position = next++;
        std::vector<String> names;
        if (!node->getAFSLookupNames(names)) {
            unnamed.push_back({position, node});
            return;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].isNull() || repeated(names, i)) continue;
            named.emplace(names[i], Entry{position, node});
        }
    }

    typedef InlineList<Entry, 8> Entries;

    // The entries a lookup of `name` (null: the empty name) asks, in list
    // order.
    void find(const String& name, Entries& found) const {
        auto range = named.equal_range(name);
        if (unnamed.empty()) {
            for (auto match = range.first; match != range.second; ++match)
                found.push_back(match->second);
            std::sort(found.begin(), found.end(), before);
            return;
        }
        Entries matches;
        for (auto match = range.first; match != range.second; ++match)
            matches.push_back(match->second);
        std::sort(matches.begin(), matches.end(), before);
        std::merge(matches.begin(), matches.end(), unnamed.begin(), unnamed.end(),
                   std::back_inserter(found), before);
    }

  private:
    static std::string_view view(const String& text) {
        return text.isNull() ? std::string_view() : std::string_view(text.c_str());
    }
    struct Hash {
        size_t operator()(const String& text) const {
            return std::hash<std::string_view>()(view(text));
        }
    };
    struct Equal {
        bool operator()(const String& a, const String& b) const { return view(a) == view(b); }
    };
    static bool before(const Entry& a, const Entry& b) { return a.position < b.position; }
    // Whether names[i] came earlier in the list: one child is entered once
    // per text, or a lookup would be fed it twice.
    static bool repeated(const std::vector<String>& names, size_t i) {
        for (size_t j = 0; j < i; ++j) {
            if (!names[j].isNull() && view(names[j]) == view(names[i])) return true;
        }
        return false;
    }

    std::unordered_multimap<String, Entry, Hash, Equal> named;
    std::vector<Entry> unnamed;  // in list order
    uint64_t next = 0;
};

AFSChildrenList::AFSChildrenList() : index(), searched(false), dropped(false), indexing(false) {}

AFSChildrenList::~AFSChildrenList() { index.reset(); }

void AFSChildrenList::dropIndex() {
    index.reset();
    searched = false;
    dropped = true;
}

void AFSChildrenList::indexAppended(const AFSNode* child) {
    if (index == nullptr) return;
    try {
        index->append(child);
    } catch (...) {
        // The index would miss the child.
        dropIndex();
        throw;
    }
}

// ---- Construction -------------------------------------------------------------

AFSNode::AFSNode(const AFSNode* parent)
    : CacheableObject(parent == nullptr ? nullptr : parent->liveChildren()),
      afs(parent == nullptr ? nullptr : parent->getAFS()),
      parent(parent),
      children() {}

AFSNode::~AFSNode() {
    children = nullptr;
    parent = nullptr;
    afs = nullptr;
}

const AFSNode* AFSNode::getAFSTransparentReplacement() const { return nullptr; }

bool AFSNode::isAFSTraversable() const { return true; }

const systemc::Handle* AFSNode::getAFSHandle() const { return nullptr; }

bool AFSNode::getAFSLookupNames(std::vector<String>&) const { return false; }

// A finalized list reads null, and the reference releases itself for good.
AFSNode::ChildrenList* AFSNode::liveChildren() const { return children; }

// ---- Children -----------------------------------------------------------------

namespace {

// Feeds the nodes of `list` in order. The list is held for the walk, so
// that nothing the collector does can take it away under the walk.
bool feed(AFSNode::ChildrenList* list, AFSNodeCollector& collector) {
    ObjRef<AFSNode::ChildrenList> hold(list);
    for (const AFSNode::ChildrenList::Reference& child : *list) {
        if (!collector.collect(child)) return false;
    }
    return true;
}

}  // namespace

AFSNode::ChildrenList* AFSNode::madeChildren() const {
    ChildrenList* list = liveChildren();
    if (list != nullptr) return list;
    // A new list is floating: it dies at the next finalization pass unless
    // one of its children is locked before.
    list = new ChildrenList();
    children = list;
    try {
        createAFSChildren();
    } catch (...) {
        // A list made half way is not the children: the next request makes
        // them again (the half list dies at the next pass).
        children = nullptr;
        throw;
    }
    return liveChildren();
}

bool AFSNode::getAFSChildren(AFSNodeCollector& collector) const {
    ChildrenList* list = madeChildren();
    return list == nullptr || feed(list, collector);
}

bool AFSNode::getAFSChildrenByName(const String& name, AFSNodeCollector& collector) const {
    ChildrenList* list = madeChildren();
    if (list == nullptr) return true;
    ObjRef<ChildrenList> hold(list);
    if (list->index == nullptr) {
        if (list->size() < kIndexedChildren || list->indexing || !list->searched) {
            list->searched = true;
            return feed(list, collector);
        }
        indexChildren(list);
        if (list->index == nullptr) return feed(list, collector);
    }
    ChildrenList::NameIndex::Entries entries;
    list->index->find(name, entries);
    // Held, so that nothing the collector does takes one away under the
    // walk.
    InlineList<ChildrenList::Reference, 8> nodes;
    for (const ChildrenList::NameIndex::Entry& entry : entries) nodes.push_back(entry.node);
    for (const ChildrenList::Reference& node : nodes) {
        if (!collector.collect(node)) return false;
    }
    return true;
}

void AFSNode::indexChildren(ChildrenList* list) const {
    // Reading a child's names may run a good deal of code: a search that
    // comes back to this list meanwhile walks it, and a change other than
    // an append leaves the index unmade.
    struct Indexing {
        explicit Indexing(bool& flag) : flag(flag) { flag = true; }
        ~Indexing() { flag = false; }
        bool& flag;
    } indexing(list->indexing);
    list->dropped = false;
    std::unique_ptr<ChildrenList::NameIndex> index(new ChildrenList::NameIndex());
    for (const ChildrenList::Reference& child : *list) index->append(child);
    if (!list->dropped) list->index = std::move(index);
}

bool AFSNode::getAFSChildrenWithoutCreation(AFSNodeCollector& collector) const {
    ChildrenList* list = liveChildren();
    return list == nullptr || feed(list, collector);
}

bool AFSNode::getAFSUserFriendlyChildren(AFSNodeCollector& collector) const {
    if (!getAFSChildren(collector)) return false;
    const AFSNode* replacement = getAFSTransparentReplacement();
    if (replacement == nullptr || replacement == this) return true;
    return replacement->getAFSChildren(collector);
}

void AFSNode::addAFSChild(const AFSNode* child) const {
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    list->emplace_back(child);
    list->indexAppended(child);
}

void AFSNode::addSortedAFSChild(const AFSNode* child, const AFSComparator& comparator) const {
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    if (list->empty() || comparator.less(list->back(), child)) {
        list->emplace_back(child);
        list->indexAppended(child);
        return;
    }
    for (auto entry = list->begin(); entry != list->end(); ++entry) {
        if (comparator.less(child, *entry)) {
            list->dropIndex();
            list->emplace(entry, child);
            return;
        }
    }
    list->emplace_back(child);
    list->indexAppended(child);
}

void AFSNode::addSortedAFSChildFromEnd(const AFSNode* child,
                                       const AFSComparator& comparator) const {
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    if (list->empty() || comparator.less(list->back(), child)) {
        list->emplace_back(child);
        list->indexAppended(child);
        return;
    }
    auto entry = list->end();
    while (entry != list->begin()) {
        auto before = std::prev(entry);
        if (!comparator.less(child, *before)) break;
        entry = before;
    }
    if (entry == list->end()) {
        list->emplace_back(child);
        list->indexAppended(child);
        return;
    }
    list->dropIndex();
    list->emplace(entry, child);
}

void AFSNode::replaceAFSChild(const AFSNode* old, const AFSNode* replacement) const {
    if (old == replacement) return;
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    if (old == nullptr) {
        list->emplace_back(replacement);
        list->indexAppended(replacement);
        return;
    }
    for (auto entry = list->begin(); entry != list->end(); ++entry) {
        if (*entry != old) continue;
        // The index goes before the entry: it must never name a node that
        // the list no longer holds.
        list->dropIndex();
        if (replacement == nullptr)
            list->erase(entry);
        else
            *entry = replacement;
        return;
    }
}

// ---- Paths and walks ----------------------------------------------------------

const AFSNode* AFSNode::getAFSDescendant(const AFSConcretePath& path) const {
    const AFSNode* node = this;
    int count = path.getElementCount();
    for (int i = 0; i < count && node != nullptr; ++i) {
        node = node->getAFSChild(AFSConcretePathElement(path.getElement(i)));
    }
    return node;
}

class AFSNode::AFSDescendantFinderWithWildcards : public AFSNodeCollector {
  public:
    AFSDescendantFinderWithWildcards(const AFSPath& path, unsigned index, unsigned count,
                                     AFSNodeCollector& target)
        : path(path), index(index), count(count), target(target) {}
    // At the last element a child goes straight to the target: the same as
    // its getAFSDescendantsWithWildcards, without asking the path's length
    // once per child.
    bool collect(const AFSNode* child) override {
        if (index >= count) return target.collect(child);
        return child->getAFSDescendantsWithWildcards(path, index, target);
    }

  private:
    const AFSPath& path;
    unsigned index;
    unsigned count;
    AFSNodeCollector& target;
};

bool AFSNode::getAFSDescendantsWithWildcards(const AFSPath& path, unsigned index,
                                             AFSNodeCollector& collector) const {
    unsigned count = unsigned(path.getElementCount());
    if (index >= count) return collector.collect(this);
    AFSDescendantFinderWithWildcards next(path, index + 1, count, collector);
    return getAFSChildrenWithWildcards(AFSPathElement(path.getElement(int(index))), next);
}

class AFSNode::TraverseAdaptor : public AFSNodeCollector {
  public:
    TraverseAdaptor(AFSNodeCollector& descend, AFSNodeCollector& visit)
        : descend(descend), visit(visit) {}
    bool collect(const AFSNode* child) override { return child->traverseAFSTree(descend, visit); }

  private:
    AFSNodeCollector& descend;
    AFSNodeCollector& visit;
};

bool AFSNode::traverseAFSTree(AFSNodeCollector& descend, AFSNodeCollector& visit) const {
    if (!isAFSTraversable()) return true;
    if (!visit.collect(this)) return false;
    if (!descend.collect(this)) return true;
    TraverseAdaptor adaptor(descend, visit);
    return getAFSChildren(adaptor);
}

// ---- The namespace root -------------------------------------------------------

AFS::AFS()
    : separatorExpression("\\.+"),
      elementExpression("^\\s*(\\(([^\\)]*)\\))?(.*)?$"),
      matchVariableNames() {
    matchVariableNames << "all"
                       << "kind_with_parens"
                       << "kind"
                       << "name";
}

AFS::~AFS() {
    defaultSession.clear();
    matchVariableNames = TclObject();
}

String AFS::preprocessAFSPath(const String& path) const { return path; }

AFSNodeCollector* AFS::createAFSKindsDescentFilter(const TclObject&, AFSNodeCollector*) const {
    return nullptr;
}

const AFSNode* AFS::getAFSNode(const AFSConcretePath& path) const {
    const AFSNode* root = getAFSRootNode();
    return root == nullptr ? nullptr : root->getAFSDescendant(path);
}

bool AFS::getAFSNodesWithWildcards(const AFSPath& path, AFSNodeCollector& collector) const {
    const AFSNode* root = getAFSRootNode();
    return root == nullptr || root->getAFSDescendantsWithWildcards(path, 0, collector);
}

bool AFS::traverseAFSTree(AFSNodeCollector& descend, AFSNodeCollector& visit) const {
    const AFSNode* root = getAFSRootNode();
    return root != nullptr && root->traverseAFSTree(descend, visit);
}

}  // namespace afs
}  // namespace _jyx_telva_v2
