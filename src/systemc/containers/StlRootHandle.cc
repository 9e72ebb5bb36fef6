// The container-independent half of container roots (StlRootHandle.h).
//
// Container roots among an array's elements (collectStlRootsFromArray):
// element 0's path is taken (an array's element 0, the element 0 behind a
// pointer or reference, a root's element type); unless its physical type
// name begins with one of "St6vector", "St5deque", "St4list", "St5stack",
// "St5queue" (or holds "]" and one of them for an array of containers, or,
// behind a pointer, begins with "P" and one of them) the list is empty.
// Otherwise the handle's children are walked, made as needed: a root
// without a partial range gives its descriptor, a root with one gives
// nothing, an array or pointer child that is no root is walked the same
// way.
#include "systemc/containers/StlRootHandle.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "afs/HandleAFSKinds.h"
#include "afs/RangeInfo.h"
#include "systemc/Introspection.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/containers/StlElementHandles.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;
using types::TypePointer;

namespace {

// As the last index of a range this value means open, up to "end"; lastIndexInRange() turns it
// into a real index from the known size.
const uint32_t kEndIndex = 4294967295u;

// A true result also promises a key that is not null, which backwardIndexOf() relies on.
bool isEndKey(const String& key) {
    return !key.isNull() && std::strncmp(key.c_str(), "end", 3) == 0;
}

// A front key's index; false when it does not read.
bool frontIndexOf(const String& key, uint32_t& index) {
    return Handle::readElementNumber(key.isNull() ? "" : key.c_str(), index);
}

// An end key's distance: the number after its first '-' (0 without one);
// false when it does not read.
bool backwardIndexOf(const String& key, uint32_t& index) {
    index = 0;
    const char* dash = std::strchr(key.c_str(), '-');
    return dash == nullptr || Handle::readElementNumber(dash + 1, index);
}

}  // namespace

const StlElementHandle* stlElementOf(const Handle* handle) {
    return dynamic_cast<const StlElementHandle*>(handle);
}

StlRootHandleBase::~StlRootHandleBase() noexcept(false) {}

access::trace::Trace* StlRootHandleBase::createSizeTrace() const { return nullptr; }

const Handle* StlRootHandleBase::getSizeHandle() const {
    const Handle* child = getRootHandle()->findHandleChild(
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::FIELD_AFS_KIND), String("size"));
    return dynamic_cast<const FieldHandle*>(child) != nullptr ? child : nullptr;
}

// ---- Keys --------------------------------------------------------------------------

const Handle* StlRootHandleBase::getElement(const String& key) const {
    if (isEndKey(key)) return findBackwardElement(Handle::parseBackwardElementIndex(key));
    uint32_t index;
    return frontIndexOf(key, index) ? findElement(index) : nullptr;
}

// Skips the lookup: for an index that already has a child, the container is asked for another one
// and the index then points at that. Callers that may meet an existing child go through
// getOrCreateElement().
const Handle* StlRootHandleBase::createElement(const String& key) const {
    uint32_t index;
    if (isEndKey(key)) return makeBackwardElement(Handle::parseBackwardElementIndex(key));
    return frontIndexOf(key, index) ? makeElement(index) : nullptr;
}

// Searches before making. "end" gives distance 0 and "end-2" distance 2, while "end--1" gives null
// because a number with a leading '-' is no element.
const Handle* StlRootHandleBase::getOrCreateElement(const String& key) const {
    uint32_t index;
    if (isEndKey(key))
        return backwardIndexOf(key, index) ? findOrMakeBackwardElement(index) : nullptr;
    return frontIndexOf(key, index) ? findOrMakeElement(index) : nullptr;
}

// ---- The index of elements ----------------------------------------------------------

void StlRootHandleBase::ensureChildren() const {
    // Asking for the children builds the list when there is none, and that build empties the
    // index. It has to happen before a lookup, so that entries of a former list are not handed out
    // for the current one.
    _jyx_telva_utl::Collector<const afs::AFSNode*>::HasElements first;
    getRootHandle()->getAFSChildren(first);
}

const Handle* StlRootHandleBase::lookUp(const Index& index, uint32_t i) {
    auto entry = index.find(i);
    return entry == index.end() ? nullptr : static_cast<const Handle*>(entry->second);
}

const Handle* StlRootHandleBase::findElement(unsigned long index) const {
    ensureChildren();
    return lookUp(elements, uint32_t(index));
}

const Handle* StlRootHandleBase::findBackwardElement(unsigned long index) const {
    ensureChildren();
    return lookUp(backwardElements, uint32_t(index));
}

const Handle* StlRootHandleBase::makeElement(unsigned long index) const {
    const Handle* made = createElement(index);
    if (made != nullptr) elements[uint32_t(index)] = made;
    return made;
}

const Handle* StlRootHandleBase::makeBackwardElement(unsigned long index) const {
    const Handle* made = createBackwardElement(index);
    if (made != nullptr) backwardElements[uint32_t(index)] = made;
    return made;
}

const Handle* StlRootHandleBase::findOrMakeElement(unsigned long index) const {
    const Handle* found = findElement(index);
    return found != nullptr ? found : makeElement(index);
}

const Handle* StlRootHandleBase::findOrMakeBackwardElement(unsigned long index) const {
    const Handle* found = findBackwardElement(index);
    return found != nullptr ? found : makeBackwardElement(index);
}

void StlRootHandleBase::forgetElement(const Handle* child) const {
    for (Index* index : {&elements, &backwardElements}) {
        for (auto entry = index->begin(); entry != index->end(); ++entry) {
            // Only the handle is known here, not its number, so both maps are searched by value.
            // The return must follow the erase at once, since erasing invalidates the iterator the
            // loop would advance.
            if (static_cast<const Handle*>(entry->second) != child) continue;
            index->erase(entry);
            return;
        }
    }
}

// ---- Children ------------------------------------------------------------------------------

void StlRootHandleBase::resetElementIndex() const {
    elements.clear();
    backwardElements.clear();
}

void StlRootHandleBase::createRootChildren() const {
    // A new children list: what the index knew belongs to the old one.
    resetElementIndex();
    const Handle* self = getRootHandle();
    if (const Handle* sizeChild = createSizeHandle())
        self->addSortedAFSChildFromEnd(sizeChild, StlElementsComparator());
    if (!self->hasPartialRange()) return;
    const RangeInfo* range = self->getRange();
    const unsigned long tail = unsigned(range->getTailLength());
    if (tail > 0) {
        // A tail takes precedence over the intervals: length 3 asks for "end", "end-1" and
        // "end-2", and for no front element.
        for (unsigned long i = 0; i < std::min(tail, kMaxElements); ++i)
            findOrMakeBackwardElement(i);
        return;
    }
    // Every index counts, made or not, so that a walk to "end" of a
    // container without elements ends too.
    unsigned long visited = 0;
    std::vector<IndexesPair> intervals = range->getIntervals();
    for (const IndexesPair& interval : intervals) {
        unsigned long last = interval.last;
        // A range from 2 to "end" with a known size of 5 resolves to 4 and asks for elements 2, 3
        // and 4. With size 0 it falls back to the first index of the last interval, so element 2
        // alone is asked for.
        if (last == kEndIndex) last = uint32_t(lastIndexInRange());
        // The count runs on across intervals: after 0 to 1000 has used 1001 visits, 5000 to 6000
        // gets the remaining 23 and stops after 5022.
        for (unsigned long j = interval.first; j <= last && visited < kMaxElements; ++j, ++visited)
            findOrMakeElement(j);
    }
}

int32_t StlRootHandleBase::lastIndexInRange() const {
    const RangeInfo* range = getRootHandle()->getRange();
    if (range != nullptr) {
        const unsigned long last = range->getLastIndex();
        if (last != kEndIndex) return int32_t(last);
    }
    if (size != 0) return int32_t(size - 1);
    if (range == nullptr || range->getIntervals().empty()) return -1;
    return int32_t(range->getIntervals().back().first);
}

unsigned long StlRootHandleBase::getRangeSize() const {
    const RangeInfo* range = getRootHandle()->getRange();
    if (range == nullptr) return 0;
    const std::vector<IndexesPair>& intervals = range->getIntervals();
    // An open range counts from element 0, not from its first index: 2 to "end" with size 5 gives
    // 4 + 1 = 5, although only three elements lie in it.
    if (!intervals.empty() && intervals.back().last == kEndIndex)
        return uint32_t(lastIndexInRange()) + 1ul;
    return range->getSize();
}

// ---- Sizes -----------------------------------------------------------------------------------

bool StlRootHandleBase::hasBoundedRange() const {
    const Handle* self = getRootHandle();
    return self->hasPartialRange() && self->getRange()->getLastIndex() != kEndIndex;
}

void StlRootHandleBase::recordSize(uint32_t n) const {
    const uint32_t old = size;
    size = n;
    const Introspection* space = getRootHandle()->getIntrospection();
    if (space == nullptr) return;
    if (old == 0 && n != 0) space->addHandleWithSize(getRootHandle());
    // Only crossing zero changes the set: 0 to 5 enters the root, 5 to 8 leaves it in, 8 to 0
    // takes it out. Taking it out may release the root, so nothing of it is read here afterwards.
    if (old != 0 && n == 0) space->removeHandleWithSize(getRootHandle());
}

bool StlRootHandleBase::sizeChanged(unsigned long n, TclObject& list) const {
    if (uint32_t(n) == size) return false;
    if (hasBoundedRange()) {
        // The elements shown are fixed, but the count is still kept, since it also decides
        // membership in the set of sized roots.
        recordSize(uint32_t(n));
        return false;
    }
    return updateSize(n, list, false);
}

bool StlRootHandleBase::updateTracedHandlesOnSizeChanged(unsigned long n, TclObject& list) const {
    if (hasBoundedRange()) return false;
    return updateSize(n, list, true);
}

bool StlRootHandleBase::updateSize(unsigned long n, TclObject& list, bool forced) const {
    const uint32_t old = size;
    if (uint32_t(n) == old) return false;
    // Held: leaving the set of sized roots may drop the last reference.
    ConstObjRef<Handle> hold(getRootHandle());
    // Recorded before elements are made: findOrMakeElement() may build the children list, and an
    // open range is resolved there from this size.
    recordSize(uint32_t(n));
    if (n < old) return true;
    if (!forced && !getRootHandle()->isTraced()) return true;
    const unsigned long limit = std::min(n, kMaxElements);
    // Growth wholly beyond the cap, say from 1024 to 2000, is recorded but answered with false, as
    // there is no element to add.
    if (limit <= old) return false;
    // Growing from 3 to 5 visits elements 3 and 4; one that is already traced is not listed again.
    for (unsigned long i = old; i < limit; ++i) {
        const Handle* element = findOrMakeElement(i);
        if (element != nullptr && !element->isTraced()) list << element->getDescriptor();
    }
    return true;
}

// The size is left alone, so a later sizeChanged(n) still sees the growth and finds these elements
// instead of making them twice.
void StlRootHandleBase::prepareForSize(unsigned long n) const {
    if (hasBoundedRange()) return;
    for (unsigned long i = 0; i < std::min(n, kMaxElements); ++i) findOrMakeElement(i);
}

void StlRootHandleBase::setVariablePointerForVariableHandle(
    const types::VariableInFunctionPointer& v) const {
    const VariableHandle* variable = dynamic_cast<const VariableHandle*>(getRootHandle());
    if (variable != nullptr) const_cast<VariableHandle*>(variable)->setVariablePointer(v);
}

// ---- Roots among an array's elements ------------------------------------------------------

class StlRootHandleBase::ArrayStlRootsCollector : public afs::AFSNodeCollector {
  public:
    ArrayStlRootsCollector() { list.makeEmptyList(); }
    bool collect(const afs::AFSNode* node) override {
        const Handle* handle = node == nullptr ? nullptr : node->getAFSHandle();
        if (handle == nullptr) return true;
        if (!handle->isStlRoot()) {
            TypePointer type = handle->getTypePointer();
            // Nested arrays and pointers are walked with this same collector, so roots at any
            // depth land in one flat list.
            if (!type.isNull() && (type.isArrayTypePointer() || type.isAddressTypePointer()))
                handle->getAFSChildren(*this);
            return true;
        }
        // A root is not walked into, with or without a range: for an array of vectors of vectors
        // only the outer vectors are listed.
        if (!handle->hasPartialRange()) list << handle->getDescriptor();
        return true;
    }
    TclObject list;
};

namespace {

// Itanium C++ mangling: "St" is std:: and the number is the length of the name after it. A list of
// the library's new ABI is spelled differently and is not matched.
const char* const kContainerPrefixes[] = {"St6vector", "St5deque", "St4list", "St5stack",
                                          "St5queue"};

// Whether element 0's physical type name makes the array one of containers.
bool namesContainers(const char* name, bool throughPointer) {
    for (const char* prefix : kContainerPrefixes) {
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
        // The bracket must stand right before the prefix, so an array of another template that
        // merely takes a vector as an argument is passed over.
        if (name[0] == '[' && std::strstr(name, (std::string("]") + prefix).c_str()) != nullptr)
            return true;
        // Covers a pointer to a pointer to a container. One further pointer level is accepted, no
        // more, and an array of pointers to containers does not qualify because its caller passes
        // false.
        if (throughPointer && name[0] == 'P' &&
            std::strncmp(name + 1, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

}  // namespace

TclObject StlRootHandleBase::collectStlRootsFromArray(const Handle* handle) {
    TclObject empty;
    empty.makeEmptyList();
    const LambdaAndType* path = handle == nullptr ? nullptr : handle->getAccessPath();
    if (path == nullptr) return empty;
    TypePointer type = path->getTypePointer();
    type.update();
    if (type.isNull()) return empty;
    ConstObjRef<LambdaAndType> element;
    bool throughPointer = false;
    if (type.isArrayTypePointer()) {
        element = path->accessIndexElement(0);
    } else if (type.isAddressTypePointer()) {
        element = path->accessIndexed(0);
        throughPointer = true;
    } else if (const StlRootHandleBase* root = handle->getStlRoot()) {
        element = root->getAddressedLambdaAndType();
    }
    if (element == nullptr) return empty;
    String name = element->getTypePointer().getTypePhysicalName();
    // Decided from the type name before any children are asked for, so an array of plain values
    // gets no element handles made here.
    if (name.isNull() || !namesContainers(name.c_str(), throughPointer)) return empty;
    ArrayStlRootsCollector collector;
    handle->getAFSChildren(collector);
    return collector.list;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
