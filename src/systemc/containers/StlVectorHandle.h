// std::vector roots (GNU libstdc++'s layout for a 32-bit program):
// "_M_impl" holds "_M_start" (the first element) and "_M_finish" (one past
// the last); the elements are contiguous, `dataSize` bytes each.
//
//   child        class                   reads
//   "size"       StlVectorSizeHandle     (finish - start) / dataSize; 0 when
//                                        start or finish is 0 or finish < start
//   [i]          StlElementHandle        start + i * dataSize, for i < size
//   [end-i]      StlBackwardElementHandle start + (size - 1 - i) * dataSize
//   [i] of a vector of vectors: a nested root named after the element
//   ("v[3]"), a bit-vector root for a vector of bit vectors; [end-i] stays
//   a plain element.
//
// The storage (startLambda, finishLambda, the element path and dataSize)
// is found once on the vector's path (computeLambdasAndDataSize, members
// also found in base classes); a member that is missing, or an element
// type without a size, leaves a root with a size child that can be neither
// watched nor traced and no element children. Positions at or beyond the
// current size read as an invalid address at read time.
//
// StlVectorStandAloneHandle: a vector at an absolute address, code 'r',
// kind "stl_vector_standalone" (StlStandAloneHandle.h).
#ifndef SYSTEMC_CONTAINERS_STLVECTORHANDLE_H
#define SYSTEMC_CONTAINERS_STLVECTORHANDLE_H

#include <utility>

#include "lambda/Lambda.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlBitVectorHandle.h"
#include "systemc/containers/StlStandAloneHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

// What the vector layer finds on a vector's path; shared by every instance.
struct StlVectorStorage {
    _jyx_telva_object::ConstObjRef<lambda::Lambda> startLambda;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> finishLambda;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> addressedLambdaAndType;
    uint32_t dataSize = 0;

    // Looks the storage up on `path` (may be null); what was found before a
    // missing step stays.
    void locate(const types::LambdaAndType* path);
    // Whether elements can be made.
    bool complete() const { return addressedLambdaAndType && finishLambda && dataSize != 0; }
    // The path of element i from the front (from the back); null when
    // incomplete. Held by nobody.
    const types::LambdaAndType* elementPath(unsigned long index, bool backward) const;
    // Whether the element type is a vector: 0 no, 1 a vector, 2 a bit vector.
    int nestedKind() const;
    // The name of a nested root under `root`: its simple name, "[i]".
    static String nestedName(const Handle* root, unsigned long index);
};

class StlVectorSizeHandle : public StlSizeHandle {
  public:
    StlVectorSizeHandle(const Handle* root, const types::LambdaAndType* path);
    ~StlVectorSizeHandle() override;
    // A StlVectorSizeAccessCreator over the vector's start, finish and
    // element size; null when one of them is missing.
    AccessCreator* createAccessCreator() const override;
};

template <class B>
class StlVectorHandle : public StlRootHandle<B> {
  public:
    // The vector at `path` over B built with `arguments`; then the storage
    // lookup and the stored range.
    template <class... A>
    explicit StlVectorHandle(const types::LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), StlRootHandle<B>(path, std::forward<A>(arguments)...) {
        computeLambdasAndDataSize();
        this->computeRange();
    }

    int getStlRootKind() const override { return 0; }
    const Handle* createSizeHandle() const override {
        return new StlVectorSizeHandle(this, this->getAccessPath());
    }
    access::trace::Trace* createSizeTrace() const override {
        return this->template traceOfSizeChild<StlVectorSizeHandle>();
    }
    const Handle* createElement(unsigned long index) const override;
    const Handle* createBackwardElement(unsigned long index) const override;
    const types::LambdaAndType* getAddressedLambdaAndType() const override {
        return storage.addressedLambdaAndType;
    }
    using StlRootHandleBase::createElement;

    // The storage lookup (file comment).
    void computeLambdasAndDataSize() {
        storage.locate(this->getAccessPath());
        this->dataSize = storage.dataSize;
    }
    const StlVectorStorage& getStorage() const { return storage; }

  private:
    StlVectorStorage storage;
};

template <class B>
const Handle* StlVectorHandle<B>::createElement(unsigned long index) const {
    if (!storage.complete()) return nullptr;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(storage.elementPath(index, false));
    const Handle* made = nullptr;
    switch (storage.nestedKind()) {
        case 1: {
            StlVectorHandle<B>* nested = StlRootMaker<B>::template make<StlVectorHandle<B>>(
                this, StlVectorStorage::nestedName(this, index), index, path);
            made = nested;
            break;
        }
        case 2:
            made = StlRootMaker<B>::template make<StlBitVectorHandle<B>>(
                this, StlVectorStorage::nestedName(this, index), index, path);
            break;
        default:
            made = new StlElementHandle(this, path, index);
    }
    this->addSortedAFSChildFromEnd(made, StlElementsComparator());
    return made;
}

template <class B>
const Handle* StlVectorHandle<B>::createBackwardElement(unsigned long index) const {
    if (!storage.complete()) return nullptr;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(storage.elementPath(index, true));
    const Handle* made = new StlBackwardElementHandle(this, path, index);
    this->addSortedAFSChildFromEnd(made, StlBackwardElementsComparator());
    return made;
}

struct StlVectorStandAloneIdentity {
    static String kind();
    static const uint64_t key = 0x10000000;
    static const char code = 'r';
};
typedef StlStandAloneHandle<StlVectorHandle<FieldHandle>, StlVectorStandAloneIdentity>
    StlVectorStandAloneHandle;

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLVECTORHANDLE_H
