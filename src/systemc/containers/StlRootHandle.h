// Container roots: the namespace node of a standard container or TLM FIFO
// of the debugged program, whose children are its size and one child per
// element asked for. This is the half every container shares; the
// container layers (StlVectorHandle.h, StlBitVectorHandle.h,
// TlmFifoHandle.h and their siblings) say what an element is.
//
// StlRootHandleBase is how the rest of the program sees any root; the
// template StlRootHandle<B> grafts it onto the handle class B whose name,
// kind, key and serialization code the root keeps: FieldHandle (a member,
// a nested container, the stand-alone containers), IndexHandle (an element
// of a C array, a nested container under an index root), ParameterHandle,
// VariableHandle, ReturnValueHandle, and PrimChannelHandle (the TLM FIFO
// channel only).
//
// Element keys (paths, descriptors): a decimal index counts from the front
// (Handle::readElementNumber: a leading '-' or a number beyond 32 bits is
// no element, a key without digits is element 0); "end" is the last
// element and "end-N" the one N before it. At most kMaxElements (1024)
// element handles are visited or made by one children creation, one
// prepareForSize or one size update: counts and tails stop below index
// 1024, ranges of index pairs after their 1024th index, wherever it lies.
//
// Children (createFieldChildren; the members of the container object are
// not shown): the size child first, then, only with a partial range, the
// elements the range names; otherwise elements are made on demand.
//
// Size bookkeeping: `size` is the element count last reported
// (sizeChanged, updateTracedHandlesOnSizeChanged); while it is not 0 the
// root is in its design namespace's set of roots with a size, which keeps
// it alive and lets the stand-alone lookups find it again. A traced root
// that grows makes the handles of its new elements (below index 1024) and
// reports the descriptors of those not yet traced; a shrinking one removes
// and renumbers nothing. A bounded range (one whose last index is not
// "end") fixes the elements shown: size changes make none.
//
// Finding elements: every element the root makes is entered in an index
// kept with the current children list (cleared when a new list is built,
// told of range removals through Handle::elementRemoved), so finding or
// placing element i costs the same for i = 5 and i = 1000; children are
// inserted from the end of the list (AFSNode::addSortedAFSChildFromEnd).
//
// Lifetimes: element children are owned by the root's children list (weak
// cache, afs/AFS.h); the index holds them weakly.
#ifndef SYSTEMC_CONTAINERS_STLROOTHANDLE_H
#define SYSTEMC_CONTAINERS_STLROOTHANDLE_H

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "afs/Handle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "types/VariablePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

class StlRootHandleBase {
  public:
    // The most element handles one walk makes or visits.
    static constexpr unsigned long kMaxElements = 1024;

    StlRootHandleBase() : size(0), dataSize(0) {}
    virtual ~StlRootHandleBase() noexcept(false);

    // ---- What the container layers supply ------------------------------------------

    // 0 vector, 1 deque (stacks and queues too), 2 list, 3 TLM FIFO, 4 bit
    // vector.
    virtual int getStlRootKind() const = 0;
    // A new size child (not yet added), or null.
    virtual const Handle* createSizeHandle() const = 0;
    // The new child for element i from the front (from the back), already
    // added to the root's children; null when the container makes none.
    virtual const Handle* createElement(unsigned long index) const = 0;
    virtual const Handle* createBackwardElement(unsigned long index) const = 0;
    // The typed access path of element 0 (the element type), or null.
    virtual const types::LambdaAndType* getAddressedLambdaAndType() const = 0;
    // The trace of the size child; none by default.
    virtual access::trace::Trace* createSizeTrace() const;
    // The size child: the field child "size", or null.
    virtual const Handle* getSizeHandle() const;
    // The root as a handle (the instance's B part).
    virtual const Handle* getRootHandle() const = 0;

    // ---- Keys ---------------------------------------------------------------------

    // The existing child for a key, or null.
    virtual const Handle* getElement(const String& key) const;
    // A new child for a key (no lookup first), or null.
    virtual const Handle* createElement(const String& key) const;
    // The existing or a new child for a key, or null.
    virtual const Handle* getOrCreateElement(const String& key) const;

    // ---- Sizes --------------------------------------------------------------------

    // Takes the count `n`: false when it is the known one; with a bounded
    // range records it and makes nothing (false); otherwise the size update
    // (top of file), not forced. Descriptors of elements to trace are
    // appended to `list`.
    virtual bool sizeChanged(unsigned long n, TclObject& list) const;
    // Makes elements 0 to min(n, 1024) - 1 that are missing, unless the
    // range is bounded.
    virtual void prepareForSize(unsigned long n) const;
    // With a bounded range nothing at all (false); otherwise the size update,
    // forced (also for a root that is not traced).
    virtual bool updateTracedHandlesOnSizeChanged(unsigned long n, TclObject& list) const;
    // The number of elements the range asks for (only for a root with a
    // range): for an open last interval the last index in range + 1,
    // otherwise the range's own size.
    virtual unsigned long getRangeSize() const;

    // ---- Elements by index ------------------------------------------------------------

    const Handle* findElement(unsigned long index) const;
    const Handle* findBackwardElement(unsigned long index) const;
    const Handle* findOrMakeElement(unsigned long index) const;
    const Handle* findOrMakeBackwardElement(unsigned long index) const;
    // The last index shown: the range's, else size - 1 when known, else
    // the first index of the range's last interval; -1 without any.
    int32_t lastIndexInRange() const;

    // The descriptors of the container roots among the elements of an
    // array, pointer or container handle (top of StlRootHandle.cc).
    static TclObject collectStlRootsFromArray(const Handle* handle);
    // Gives a local variable's pointer to a root over VariableHandle;
    // nothing for other roots.
    void setVariablePointerForVariableHandle(const types::VariableInFunctionPointer& v) const;

    uint32_t getSize() const { return size; }
    uint32_t getDataSize() const { return dataSize; }

    class ArrayStlRootsCollector;

  protected:
    // Children creation (the top): the size child, the range's elements.
    void createRootChildren() const;
    // The index forgets `child` (a range change removed it).
    void forgetElement(const Handle* child) const;
    // Empties the index: a new children list is being built.
    void resetElementIndex() const;
    // Whether the range is partial with a last index other than "end".
    bool hasBoundedRange() const;
    // The size update (top of file).
    bool updateSize(unsigned long n, TclObject& list, bool forced) const;
    // Makes element `index` from the front (from the back) and enters it
    // in the index; null when the container makes none.
    const Handle* makeElement(unsigned long index) const;
    const Handle* makeBackwardElement(unsigned long index) const;
    // Sets the size, entering the root into (leaving it out of) the design
    // namespace's set of roots with a size.
    void recordSize(uint32_t n) const;
    // The trace of the size child when it is of class SizeHandle, else null.
    template <class SizeHandle>
    access::trace::Trace* traceOfSizeChild() const {
        const Handle* sizeChild = getSizeHandle();
        return dynamic_cast<const SizeHandle*>(sizeChild) == nullptr ? nullptr
                                                                     : sizeChild->createTrace();
    }

    mutable uint32_t size;
    uint32_t dataSize;

  private:
    typedef std::unordered_map<uint32_t, _jyx_telva_object::ConstWeakObjRef<Handle>> Index;
    // Makes the children list when there is none (which clears the index).
    void ensureChildren() const;
    static const Handle* lookUp(const Index& index, uint32_t i);

    mutable Index elements;
    mutable Index backwardElements;
};

// The element handle `handle` is, or null.
const StlElementHandle* stlElementOf(const Handle* handle);

template <class B>
class StlRootHandle : public B, public StlRootHandleBase {
  public:
    // B's construction with `arguments`; the accessible base reads `path`
    // (the container object). Trace origin 1.
    template <class... A>
    explicit StlRootHandle(const types::LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), B(std::forward<A>(arguments)...) {
        this->setTraceOrigin(1);
    }

    using StlRootHandleBase::createElement;

    const StlElementHandle* getStlElement(const String& key) const override;
    const Handle* getOrCreateHandleForIndexKey(const String& key) const override {
        return getOrCreateElement(key);
    }
    const Handle* getOrCreateElementByIndex(unsigned long index) const override {
        return findOrMakeElement(index);
    }
    const Handle* getElementByIndex(unsigned long index) const override {
        return findElement(index);
    }
    const Handle* getOrCreateBackwardElementByIndex(unsigned long index) const override {
        return findOrMakeBackwardElement(index);
    }
    const Handle* getBackwardElementByIndex(unsigned long index) const override {
        return findBackwardElement(index);
    }
    bool canHaveRange() const override { return true; }
    void createFieldChildren() const override { createRootChildren(); }
    // The element the name keys: found by index first, so that a nested
    // root (whose own name is "v[3]") is not made twice.
    const afs::AFSNode* createAFSChild(const String& name) const override {
        return getOrCreateElement(name);
    }
    const StlRootHandleBase* getStlRoot() const override { return this; }
    bool isStlRoot() const override { return true; }
    int32_t getLastIndexInRange() const override { return lastIndexInRange(); }
    const Handle* getRootHandle() const override { return this; }

  protected:
    void elementRemoved(const Handle* child) const override { forgetElement(child); }
};

template <class B>
const StlElementHandle* StlRootHandle<B>::getStlElement(const String& key) const {
    return stlElementOf(getElement(key));
}

// How a root class R over the handle class B is built for a datum of a
// container-typed field, element, parameter, local or return value, with
// B's own arguments taken from the parent, the name, the index and the
// path: FieldHandle and ParameterHandle take the name, IndexHandle the
// index, VariableHandle takes the name but names itself after its variable
// pointer (given afterwards), ReturnValueHandle is always "return".
template <class B>
struct StlRootMaker;
template <>
struct StlRootMaker<FieldHandle> {
    template <class R>
    static R* make(const Handle* parent, const String& name, unsigned long,
                   const types::LambdaAndType* path) {
        return new R(path, parent, name, path);
    }
};
template <>
struct StlRootMaker<IndexHandle> {
    template <class R>
    static R* make(const Handle* parent, const String&, unsigned long index,
                   const types::LambdaAndType* path) {
        return new R(path, parent, index, path);
    }
};
template <>
struct StlRootMaker<ParameterHandle> {
    template <class R>
    static R* make(const Handle* parent, const String& name, unsigned long,
                   const types::LambdaAndType* path) {
        return new R(path, path, parent, name);
    }
};
template <>
struct StlRootMaker<VariableHandle> {
    template <class R>
    static R* make(const Handle* parent, const String& name, unsigned long,
                   const types::LambdaAndType* path) {
        return new R(path, parent, name);
    }
};
template <>
struct StlRootMaker<ReturnValueHandle> {
    template <class R>
    static R* make(const Handle* parent, const String&, unsigned long,
                   const types::LambdaAndType* path) {
        return new R(path, parent, path);
    }
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLROOTHANDLE_H
