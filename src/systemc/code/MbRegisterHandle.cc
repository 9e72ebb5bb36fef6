/*
 * Resolves the members of a register object into address expressions and builds the watches and
 * traces that read its value from them. createRegisterAccessCreator comes first; the creator it
 * returns keeps the expressions until createWatch or createTrace is called. Both check complete()
 * before withWordType, which dereferences the mask to choose the word type.
 */
#include "systemc/code/MbRegisterHandle.h"

#include "access/RegisterWatch.h"
#include "access/trace/RegisterTrace.h"
#include "access/trace/Traceable.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;

MbRegisterAccessCreator::MbRegisterAccessCreator(const access::trace::TraceableWatchable* handle,
                                                 const lambda::Lambda* from,
                                                 const lambda::Lambda* word,
                                                 const types::LambdaAndType* mask,
                                                 const lambda::Lambda* wordOffset)
    : AccessCreator(handle), from(from), word(word), mask(mask), wordOffset(wordOffset) {}

MbRegisterAccessCreator::~MbRegisterAccessCreator() {}

bool MbRegisterAccessCreator::isSpecialAccess() const { return true; }

// The null test on mask must precede getLambda(). wordOffset is not required here: createWatch
// passes it on as it is, and createTrace does not use it.
bool MbRegisterAccessCreator::complete() const {
    return from != nullptr && word != nullptr && mask != nullptr && mask->getLambda() != nullptr;
}

namespace {

// Calls `make.template operator()<T>()` with the word type T that the mask's
// type gives (its size and signedness); null for a mask of no type or of a
// size other than 1, 2, 4 or 8 bytes (no wider word is read into a narrower
// value).
template <class R, class Make>
R* withWordType(const types::LambdaAndType* mask, Make make) {
    const types::TypePointer type = mask->getTypePointer();
    type.update();
    if (type.isNull()) return nullptr;
    const bool isUnsigned = type.isUnsignedTypePointer();
    // The zero passed to make carries only a type, which the caller recovers with decltype. An
    // unsigned 4-byte mask calls make(0u), so T is unsigned int.
    switch (type.getTypeSize()) {
        case 2:
            return isUnsigned ? make((unsigned short)0) : make(short(0));
        case 8:
            return isUnsigned ? make(0ull) : make(0ll);
        case 1:
            return isUnsigned ? make((unsigned char)0) : make(char(0));
        case 4:
            return isUnsigned ? make(0u) : make(0);
        default:
            return nullptr;
    }
}

}  // namespace

access::watch::Watch* MbRegisterAccessCreator::createWatch(char radix) const {
    if (!complete()) return nullptr;
    // The explicit return type is needed: without it the two arms of each conditional in
    // withWordType would be pointers to unrelated classes and would not compile.
    return withWordType<access::watch::Watch>(mask, [&](auto zero) -> access::watch::Watch* {
        typedef decltype(zero) T;
        return new access::watch::MbRegisterWatch<T>(from, word, mask->getLambda(), wordOffset,
                                                     radix);
    });
}

access::trace::Trace* MbRegisterAccessCreator::createTrace() const {
    if (!complete()) return nullptr;
    const access::trace::TraceableWatchable* handle = getHandle();
    // The trace takes the handle by reference, so a null one has to be turned away before it is
    // dereferenced below.
    if (handle == nullptr) return nullptr;
    return withWordType<access::trace::Trace>(mask, [&](auto zero) -> access::trace::Trace* {
        typedef decltype(zero) T;
        return new access::trace::MbRegisterTrace<T>(*handle, from, word, mask->getLambda());
    });
}

MbRegisterHandleBase::~MbRegisterHandleBase() noexcept(false) {}

// The name is in mangled form, with its length in front: "mb_register" has 11 characters.
bool MbRegisterHandleBase::isRegisterType(const types::TypePointer& type) {
    return type.getBareTypeTemplateName() == "11mb_register";
}

// Members are resolved one at a time, and the local references release the earlier ones on an
// early return. If "m_mask" is missing, from and word are dropped and the result is null.
AccessCreator* MbRegisterHandleBase::createRegisterAccessCreator(
    const access::trace::TraceableWatchable* handle, const types::LambdaAndType* path) {
    if (path == nullptr) return nullptr;
    ConstObjRef<types::LambdaAndType> from(path->accessField("m_from"));
    if (!from) return nullptr;
    ConstObjRef<types::LambdaAndType> word(path->accessField("m_word"));
    if (!word) return nullptr;
    ConstObjRef<types::LambdaAndType> mask(path->accessField("m_mask"));
    if (!mask) return nullptr;
    ConstObjRef<types::LambdaAndType> wordOffset(path->accessField("m_wordOffset"));
    if (!wordOffset) return nullptr;
    return new MbRegisterAccessCreator(handle, from->getLambda(), word->getLambda(), mask,
                                       wordOffset->getLambda());
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
