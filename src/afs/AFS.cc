// Namespace nodes and the namespace root (afs/AFS.h).
#include "afs/AFS.h"

#include <iterator>

#include "afs/AFSSession.h"

namespace _jyx_telva_v2 {
namespace afs {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;

bool AFSComparator::less(const AFSNode*, const AFSNode*) const { return true; }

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

bool AFSNode::getAFSChildren(AFSNodeCollector& collector) const {
    ChildrenList* list = liveChildren();
    if (list == nullptr) {
        // A new list is floating: it dies at the next finalization pass
        // unless one of its children is locked before.
        list = new ChildrenList();
        children = list;
        try {
            createAFSChildren();
        } catch (...) {
            // A list made half way is not the children: the next request
            // makes them again (the half list dies at the next pass).
            children = nullptr;
            throw;
        }
        list = liveChildren();
        if (list == nullptr) return true;
    }
    return feed(list, collector);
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
    if (list != nullptr) list->emplace_back(child);
}

void AFSNode::addSortedAFSChild(const AFSNode* child, const AFSComparator& comparator) const {
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    if (list->empty() || comparator.less(list->back(), child)) {
        list->emplace_back(child);
        return;
    }
    for (auto entry = list->begin(); entry != list->end(); ++entry) {
        if (comparator.less(child, *entry)) {
            list->emplace(entry, child);
            return;
        }
    }
    list->emplace_back(child);
}

void AFSNode::addSortedAFSChildFromEnd(const AFSNode* child,
                                       const AFSComparator& comparator) const {
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    if (list->empty() || comparator.less(list->back(), child)) {
        list->emplace_back(child);
        return;
    }
    auto entry = list->end();
    while (entry != list->begin()) {
        auto before = std::prev(entry);
        if (!comparator.less(child, *before)) break;
        entry = before;
    }
    list->emplace(entry, child);
}

void AFSNode::replaceAFSChild(const AFSNode* old, const AFSNode* replacement) const {
    if (old == replacement) return;
    ChildrenList* list = liveChildren();
    if (list == nullptr) return;
    if (old == nullptr) {
        list->emplace_back(replacement);
        return;
    }
    for (auto entry = list->begin(); entry != list->end(); ++entry) {
        if (*entry != old) continue;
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
    defaultSession = nullptr;
    matchVariableNames = TclObject();
}

String AFS::preprocessAFSPath(const String& path) const { return path; }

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

const AFSSession* AFS::getDefaultAFSSession() const {
    const AFSSession* session = defaultSession;
    if (session == nullptr) {
        session = new AFSSession(this);
        defaultSession = session;
    }
    return session;
}

}  // namespace afs
}  // namespace _jyx_telva_v2
