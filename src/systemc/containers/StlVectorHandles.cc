// The vector and bit-vector layers (StlVectorHandle.h, StlBitVectorHandle.h).
#include <cstring>
#include <string>

#include "access/SpecialAccessCreator.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/ContainerLambdas.h"
#include "systemc/containers/StlVectorHandle.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;

namespace {

// The member `name` of `path`, or null (either may be null). Held by the
// caller.
const LambdaAndType* member(const LambdaAndType* path, const char* name) {
    // Passing null through lets callers chain several lookups and test just the last result: a
    // missing "_M_impl" surfaces as a missing "_M_start".
    return path == nullptr ? nullptr : path->accessField(name);
}

const lambda::Lambda* lambdaOf(const LambdaAndType* path) {
    return path == nullptr ? nullptr : path->getLambda();
}

}  // namespace

// ---- Vectors ---------------------------------------------------------------------------

void StlVectorStorage::locate(const LambdaAndType* path) {
    *this = StlVectorStorage();
    // The reset above matters because a relocation runs this lookup again: without it, a step that
    // fails on the new path would leave lambdas of the old address in place.
    ConstObjRef<LambdaAndType> impl(member(path, "_M_impl"));
    ConstObjRef<LambdaAndType> start(member(impl, "_M_start"));
    if (!start) return;
    startLambda = start->getLambda();
    ConstObjRef<LambdaAndType> end(member(impl, "_M_finish"));
    // With the start alone, complete() stays false, so neither elements nor a size access are
    // made.
    if (!end) return;
    finishLambda = end->getLambda();
    addressedLambdaAndType = start->accessAddressed();
    if (!addressedLambdaAndType) return;
    // A size of 0 also keeps complete() false, so the size division never gets a zero divisor from
    // here.
    dataSize = addressedLambdaAndType->getTypePointer().getTypeSize();
}

// The address is a lambda over start and finish, so it follows the vector as it grows or moves,
// and `index` is not checked here. With five 4-byte elements, index 1 means start + 4 from the
// front and start + (5 - 1 - 1) * 4 = start + 12 from the back.
const LambdaAndType* StlVectorStorage::elementPath(unsigned long index, bool backward) const {
    if (!complete()) return nullptr;
    const lambda::Lambda* address =
        backward ? static_cast<const lambda::Lambda*>(new lambda::StlVectorBackwardElementLambda(
                       startLambda, finishLambda, dataSize, unsigned(index)))
                 : new lambda::StlVectorElementLambda(startLambda, finishLambda, dataSize,
                                                      unsigned(index));
    return new LambdaAndType(address, *addressedLambdaAndType);
}

// Needs a located element path, which is dereferenced untested; createElement() checks complete()
// first. The test is on the mangled name: std::vector<int> is "St6vectorIiSaIiEE", and its first 9
// characters decide.
int StlVectorStorage::nestedKind() const {
    String name = addressedLambdaAndType->getTypePointer().getTypePhysicalName();
    if (name.isNull() || std::strncmp(name.c_str(), "St6vector", 9) != 0) return 0;
    // A bit vector's mangled name has the same prefix, so the layout has to tell the two apart.
    return StlBitVectorStorage::isBitVector(addressedLambdaAndType) ? 2 : 1;
}

// Names build up level by level: element 3 of "v" is "v[3]", and element 0 of that is "v[3][0]". A
// null name counts as empty text, since a std::string must not be built from a null pointer.
String StlVectorStorage::nestedName(const Handle* root, unsigned long index) {
    String name = root->getSimpleVisibleName();
    std::string text = name.isNull() ? "" : name.c_str();
    return String((text + "[" + std::to_string(index) + "]").c_str());
}

StlVectorSizeHandle::StlVectorSizeHandle(const Handle* root, const LambdaAndType* path)
    : Accessible(path), StlSizeHandle(root, path) {}

StlVectorSizeHandle::~StlVectorSizeHandle() {}

// The handle stores no lambdas, so it locates them anew on its path, which is the vector's own.
// For start 0x1000, finish 0x1014 and 4-byte elements the size is 0x14 / 4 = 5.
AccessCreator* StlVectorSizeHandle::createAccessCreator() const {
    StlVectorStorage storage;
    storage.locate(getAccessPath());
    if (!storage.complete()) return nullptr;
    return new StlVectorSizeAccessCreator(this, storage.startLambda, storage.finishLambda,
                                          storage.dataSize);
}

String StlVectorStandAloneIdentity::kind() {
    return HandleAFSKinds::STL_VECTOR_STAND_ALONE_AFS_KIND;
}

// ---- Bit vectors ------------------------------------------------------------------------

void StlBitVectorStorage::locate(const LambdaAndType* path) {
    ConstObjRef<LambdaAndType> impl(member(path, "_M_impl"));
    ConstObjRef<LambdaAndType> start(member(impl, "_M_start"));
    ConstObjRef<LambdaAndType> startP(member(start, "_M_p"));
    if (!startP) return;
    startWord = startP->getLambda();
    ConstObjRef<LambdaAndType> end(member(impl, "_M_finish"));
    ConstObjRef<LambdaAndType> endP(member(end, "_M_p"));
    if (!endP) return;
    // The iterator's first member is its word pointer: a word read at the
    // iterator is the finish word.
    finish = end->getLambda();
    // The offsets are bit positions inside the words found above; a bit's place needs both.
    ConstObjRef<LambdaAndType> startBit(member(start, "_M_offset"));
    if (!startBit) return;
    startOffset = startBit->getLambda();
    ConstObjRef<LambdaAndType> endBit(member(end, "_M_offset"));
    if (!endBit) return;
    finishOffset = endBit->getLambda();
}

// In libstdc++ a plain vector's "_M_start" is a pointer, while a bit vector's is an iterator
// structure holding "_M_p" and "_M_offset". A missing member gives false, so nestedKind() then
// answers 1.
bool StlBitVectorStorage::isBitVector(const LambdaAndType* path) {
    ConstObjRef<LambdaAndType> impl(member(path, "_M_impl"));
    ConstObjRef<LambdaAndType> start(member(impl, "_M_start"));
    return start && start->getTypePointer().isStructTypePointer();
}

template <class Element>
AccessCreator* StlBitNodeHandle<Element>::createAccessCreator() const {
    // Both directions share this code; the Element base alone decides from which end the index
    // counts.
    const bool fromEnd = std::is_same<Element, StlBackwardElementHandle>::value;
    return new StlBitVectorElementAccessCreator(this, storage.startWord, storage.finish,
                                                storage.startOffset, storage.finishOffset,
                                                uint32_t(this->getElementIndex()), fromEnd);
}
// The member is defined in this source, so both variants must be instantiated here for other
// sources to link.
template class StlBitNodeHandle<StlElementHandle>;
template class StlBitNodeHandle<StlBackwardElementHandle>;

StlBitVectorSizeHandle::StlBitVectorSizeHandle(const Handle* root, const LambdaAndType* path)
    : Accessible(path), StlSizeHandle(root, path) {}

StlBitVectorSizeHandle::~StlBitVectorSizeHandle() {}

AccessCreator* StlBitVectorSizeHandle::createAccessCreator() const {
    ConstObjRef<LambdaAndType> impl(member(getAccessPath(), "_M_impl"));
    ConstObjRef<LambdaAndType> start(member(impl, "_M_start"));
    ConstObjRef<LambdaAndType> end(member(impl, "_M_finish"));
    ConstObjRef<LambdaAndType> startP(member(start, "_M_p"));
    ConstObjRef<LambdaAndType> endP(member(end, "_M_p"));
    ConstObjRef<LambdaAndType> startBit(member(start, "_M_offset"));
    ConstObjRef<LambdaAndType> endBit(member(end, "_M_offset"));
    // The size needs all four values: with 32-bit words, start 0x1000 bit 0 and finish 0x1004 bit
    // 3 make 32 + 3 = 35 bits.
    if (!startP || !endP || !startBit || !endBit) return nullptr;
    return new StlBitVectorSizeAccessCreator(this, lambdaOf(startP), lambdaOf(endP),
                                             lambdaOf(startBit), lambdaOf(endBit));
}

String StlBitVectorStandAloneIdentity::kind() {
    return HandleAFSKinds::STL_BIT_VECTOR_STAND_ALONE_AFS_KIND;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
