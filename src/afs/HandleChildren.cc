// Creation of handle children, finding children by path element and kind,
// and the walks over children (afs/Handle.h).
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "afs/ChildFinder.h"
#include "afs/Handle.h"
#include "afs/HandleVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_utl::Collector;

namespace {

// Sets a handle's creatingChild for the extent of one on-demand creation,
// also when the creation throws.
class CreatingChild {
  public:
    explicit CreatingChild(bool& flag) : flag(flag) { flag = true; }
    ~CreatingChild() { flag = false; }

  private:
    bool& flag;
};

// Whether a name holds a glob character: such a name never makes a child.
bool isWildcardName(const String& name) {
    for (const char* c = name.isNull() ? "" : name.c_str(); *c != '\0'; ++c) {
        if (*c == '*' || *c == '?' || *c == '[' || *c == '\\') return true;
    }
    return false;
}

uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

}  // namespace

// ---- Adaptors of node walks to handles -------------------------------------------

class Handle::HandlesCollectorAdaptor : public afs::AFSNodeCollector {
  public:
    explicit HandlesCollectorAdaptor(Collector<const Handle*>& target) : target(target) {}
    bool collect(const afs::AFSNode* node) override {
        const Handle* handle = node->getAFSHandle();
        return handle == nullptr || target.collect(handle);
    }

  private:
    Collector<const Handle*>& target;
};

class Handle::HasChildrenAdaptor : public afs::AFSNodeCollector {
  public:
    bool collect(const afs::AFSNode* node) override {
        if (node->getAFSHandle() == nullptr) return true;
        found = true;
        return false;
    }
    bool found = false;
};

// Gathers the handles among the existing children of one handle, held.
class Handle::WeakTraverseAdaptor : public afs::AFSNodeCollector {
  public:
    bool collect(const afs::AFSNode* node) override {
        const Handle* handle = node->getAFSHandle();
        if (handle != nullptr) handles.emplace_back(handle);
        return true;
    }
    std::vector<ConstObjRef<Handle>> handles;
};

// ---- Creation ---------------------------------------------------------------------

void Handle::createAFSChildren() const {
    createDesignNodeChildren();
    createGlobalVariableChildren();
    createBaseClassChildren();
    createFieldChildren();
    createIndexChildren();
    createMethodChildren();
}

void Handle::createBaseClassChildren() const {}

void Handle::createFieldChildren() const {}

void Handle::createMethodChildren() const {}

void Handle::addChild(const Handle* child) const {
    // Held while a dropped list is made again: the new list may be all that
    // would hold it otherwise.
    ConstObjRef<Handle> hold(child);
    // Makes and fills the list when there is no live one; otherwise stops
    // at the first child.
    Collector<const afs::AFSNode*>::HasElements first;
    getAFSChildren(first);
    addAFSChild(child);
}

bool Handle::isInternalSystemCType(const String& mangledTemplateName) {
    static const std::set<std::string> internal = {
        "7sc_port",   "9sc_export",     "8sc_event",        "9sc_object",
        "9sc_module", "12sc_interface", "15sc_prim_channel"};
    return !mangledTemplateName.isNull() && internal.count(mangledTemplateName.c_str()) != 0;
}

// ---- Finding children -----------------------------------------------------------------

bool Handle::getAFSLookupNames(std::vector<String>& names) const {
    LookupNamesProbe probe;
    return probe.readNames(this, names);
}

const Handle* Handle::findHandleChild(uint64_t key, const String& name) const {
    ConcreteChildFinder finder(key, name.isNull() ? String("") : name);
    getAFSChildrenByName(finder.getName(), finder);
    return finder.getResult();
}

const Handle* Handle::getHandleChild(const String& name) const {
    return findHandleChild(HandleAFSKinds::kAllKinds, name);
}

const Handle* Handle::getIndex(const String& name) const {
    return findHandleChild(keyOf(HandleAFSKinds::INDEX_AFS_KIND), name);
}

const Handle* Handle::getDeref(const String& name) const {
    return findHandleChild(keyOf(HandleAFSKinds::DEREF_AFS_KIND), name);
}

const afs::AFSNode* Handle::getAFSChild(const afs::AFSConcretePathElement& element) const {
    ConcreteChildFinder finder(element);
    getAFSChildrenByName(finder.getName(), finder);
    if (finder.getResult() != nullptr) return finder.getResult();
    String name = ChildFinder::computeName(element);
    if (creatingChild || isWildcardName(name)) return nullptr;
    CreatingChild creating(creatingChild);
    uint64_t key = ChildFinder::computeKey(element);
    if (key == keyOf(HandleAFSKinds::INDEX_AFS_KIND)) return getOrCreateHandleForIndexKey(name);
    if (key == keyOf(HandleAFSKinds::ATTRIBUTE_AFS_KIND)) return getOrCreateAttribute(name);
    // A global variable is one of the children searched above: nothing more
    // is made for one.
    if (key == keyOf(HandleAFSKinds::GLOBAL_VARIABLE_AFS_KIND)) return nullptr;
    return createAFSChild(name);
}

bool Handle::getAFSChildrenWithWildcards(const afs::AFSPathElement& element,
                                         afs::AFSNodeCollector& collector) const {
    if (element.getElementCount() >= 1 &&
        std::strcmp(element.getElement(0).getString(), "range") == 0) {
        String text =
            element.getElementCount() >= 2 ? String(element.getElement(1).getString()) : String("");
        return getOrCreateElementsInRange(text, collector);
    }
    ChildrenFinderWithWildcards finder(element, &collector);
    if (!getAFSUserFriendlyChildren(finder)) return false;
    String name = finder.getName();
    if (finder.hasMatched() || creatingChild || isWildcardName(name)) return true;
    const Handle* made = nullptr;
    {
        CreatingChild creating(creatingChild);
        if (finder.getKey() == keyOf(HandleAFSKinds::INDEX_AFS_KIND))
            made = getOrCreateHandleForIndexKey(name);
        else if (finder.getKey() == keyOf(HandleAFSKinds::ATTRIBUTE_AFS_KIND))
            made = getOrCreateAttribute(name);
        else if (finder.getKey() == keyOf(HandleAFSKinds::FUNCTION_CALL_AFS_KIND))
            made = getOrCreateFunctionCallChild(name);
        // Global variables are among the children searched above.
    }
    return made == nullptr || collector.collect(made);
}

namespace {
Handle::AttributeMaker attributeMaker = nullptr;
}  // namespace

void Handle::setAttributeMaker(AttributeMaker maker) { attributeMaker = maker; }

const Handle* Handle::getOrCreateFunctionCallChild(const String&) const { return nullptr; }

const Handle* Handle::getOrCreateAttribute(const String& name) const {
    return attributeMaker == nullptr ? nullptr : attributeMaker(this, name);
}

const afs::AFSNode* Handle::getAFSTransparentReplacement() const {
    const Handle* deref = getDeref(String(""));
    return deref == nullptr ? this : deref->getAFSTransparentReplacement();
}

// ---- Walks over children ------------------------------------------------------------

bool Handle::hasHandleChildren() const {
    HasChildrenAdaptor any;
    getAFSChildren(any);
    return any.found;
}

bool Handle::hasHandleUserFriendlyChildren() const {
    HasChildrenAdaptor any;
    getAFSUserFriendlyChildren(any);
    return any.found;
}

bool Handle::getHandleChildren(Collector<const Handle*>& collector) const {
    HandlesCollectorAdaptor adaptor(collector);
    return getAFSChildren(adaptor);
}

bool Handle::getHandleUserFriendlyChildren(Collector<const Handle*>& collector) const {
    HandlesCollectorAdaptor adaptor(collector);
    return getAFSUserFriendlyChildren(adaptor);
}

namespace {

// Gathers handles, held, so that a visitor may drop the list meanwhile.
class GatherHandles : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    void push(const Handle* handle) override { handles.emplace_back(handle); }
    std::vector<ConstObjRef<Handle>> handles;
};

void dispatchAll(const GatherHandles& gathered, HandleVisitor& visitor) {
    for (const ConstObjRef<Handle>& handle : gathered.handles) handle->dispatch(visitor);
}

}  // namespace

void Handle::dispatchToChildren(HandleVisitor& visitor) const {
    GatherHandles gathered;
    getHandleChildren(gathered);
    dispatchAll(gathered, visitor);
}

void Handle::dispatchToUserFriendlyChildren(HandleVisitor& visitor) const {
    GatherHandles gathered;
    getHandleUserFriendlyChildren(gathered);
    dispatchAll(gathered, visitor);
}

bool Handle::weakTraverseTree(_jyx_telva_utl::OutIterator<const Handle*>& out) const {
    // Pre-order with a stack of its own: the handles made below one may be
    // deeper than the machine's stack. Each is held until pushed.
    std::vector<ConstObjRef<Handle>> pending{ConstObjRef<Handle>(this)};
    while (!pending.empty()) {
        ConstObjRef<Handle> handle = pending.back();
        pending.pop_back();
        out.push(handle);
        WeakTraverseAdaptor children;
        handle->getAFSChildrenWithoutCreation(children);
        pending.insert(pending.end(), children.handles.rbegin(), children.handles.rend());
    }
    return true;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
