// std::vector<bool> roots: the bits are packed into 32-bit words, bit k in
// bit k mod 32 of word k div 32 (least significant first), between two bit
// iterators "_M_impl"."_M_start" and "_M_finish", each a word pointer
// "_M_p" and a bit offset "_M_offset" (GCC 12 keeps both in the
// iterator's base class; the lookups search bases).
//
//   child    class                              reads (access type)
//   "size"   StlBitVectorSizeHandle             32 * (finish word - start
//                                               word) / 4 + finish offset -
//                                               start offset; 0 for a null
//                                               word pointer (35)
//   [i]      StlBitVectorElementHandle          bit i, "1" or "0" (38)
//   [end-i]  StlBitVectorBackwardElementHandle  bit size - 1 - i (38)
//
// The four expressions (start word, finish iterator, start offset, finish
// offset) are found once per root and shared with every bit node; a root
// missing any of them has dataSize 0, a size that can be neither watched
// nor traced and no bit nodes. A bit at or beyond the size fails as an
// invalid read when it is read. Bits have no element path: a bit-vector
// root hides nothing nested.
//
// StlBitVectorStandAloneHandle: a bit vector at an absolute address, code
// 'z', kind "stl_bitvector_standalone" (StlStandAloneHandle.h).
#ifndef SYSTEMC_CONTAINERS_STLBITVECTORHANDLE_H
#define SYSTEMC_CONTAINERS_STLBITVECTORHANDLE_H

#include <utility>

#include "lambda/Lambda.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/StlRootHandle.h"
#include "systemc/containers/StlStandAloneHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

// The four expressions of one bit vector, held by its root and shared with
// its bit nodes.
struct StlBitVectorStorage {
    _jyx_telva_object::ConstObjRef<lambda::Lambda> startWord;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> finish;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> startOffset;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> finishOffset;

    // Looks them up on the bit vector's `path`, stopping at the first
    // missing member (what was found before stays).
    void locate(const types::LambdaAndType* path);
    bool complete() const { return startWord && finish && startOffset && finishOffset; }
    // Whether `path` is a bit vector: its "_M_impl"."_M_start" is a
    // structure or class (the iterator record), where a vector has a
    // pointer. (GNU's _Bit_iterator is a struct: the types database keeps
    // structs and classes as two kinds, both count.)
    static bool isBitVector(const types::LambdaAndType* path);
};

// One bit, from the front or (Backward) from the end.
template <class Element>
class StlBitNodeHandle : public Element {
  public:
    StlBitNodeHandle(const Handle* root, const StlBitVectorStorage& storage, unsigned long index)
        : access::Accessible(nullptr), Element(root, nullptr, index), storage(storage) {
        this->setAccessType(38);
    }
    // A StlBitVectorElementAccessCreator over the four expressions.
    AccessCreator* createAccessCreator() const override;

  private:
    StlBitVectorStorage storage;
};
typedef StlBitNodeHandle<StlElementHandle> StlBitVectorElementHandle;
typedef StlBitNodeHandle<StlBackwardElementHandle> StlBitVectorBackwardElementHandle;

class StlBitVectorSizeHandle : public StlSizeHandle {
  public:
    StlBitVectorSizeHandle(const Handle* root, const types::LambdaAndType* path);
    ~StlBitVectorSizeHandle() override;
    // A StlBitVectorSizeAccessCreator over the start and finish word
    // pointers and offsets found on the bit vector's path; null when one is
    // missing.
    AccessCreator* createAccessCreator() const override;
};

template <class B>
class StlBitVectorHandle : public StlRootHandle<B> {
  public:
    template <class... A>
    explicit StlBitVectorHandle(const types::LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), StlRootHandle<B>(path, std::forward<A>(arguments)...) {
        computeLambdasAndDataSize();
        this->computeRange();
    }

    int getStlRootKind() const override { return 4; }
    const Handle* createSizeHandle() const override {
        return new StlBitVectorSizeHandle(this, this->getAccessPath());
    }
    access::trace::Trace* createSizeTrace() const override {
        return this->template traceOfSizeChild<StlBitVectorSizeHandle>();
    }
    const Handle* createElement(unsigned long index) const override {
        if (!storage.complete()) return nullptr;
        const Handle* made = new StlBitVectorElementHandle(this, storage, index);
        this->addSortedAFSChildFromEnd(made, StlElementsComparator());
        return made;
    }
    const Handle* createBackwardElement(unsigned long index) const override {
        if (!storage.complete()) return nullptr;
        const Handle* made = new StlBitVectorBackwardElementHandle(this, storage, index);
        this->addSortedAFSChildFromEnd(made, StlBackwardElementsComparator());
        return made;
    }
    const types::LambdaAndType* getAddressedLambdaAndType() const override { return nullptr; }
    using StlRootHandleBase::createElement;

    void computeLambdasAndDataSize() {
        storage = StlBitVectorStorage();
        storage.locate(this->getAccessPath());
        this->dataSize = storage.complete() ? 1 : 0;
    }
    const StlBitVectorStorage& getStorage() const { return storage; }

  private:
    StlBitVectorStorage storage;
};

struct StlBitVectorStandAloneIdentity {
    static String kind();
    static const uint64_t key = 0x2000000000ull;
    static const char code = 'z';
};
typedef StlStandAloneHandle<StlBitVectorHandle<FieldHandle>, StlBitVectorStandAloneIdentity>
    StlBitVectorStandAloneHandle;

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLBITVECTORHANDLE_H
