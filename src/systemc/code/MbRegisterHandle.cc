#include "systemc/code/MbRegisterHandle.h"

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

access::watch::Watch* MbRegisterAccessCreator::createWatch(char) const { return nullptr; }

access::trace::Trace* MbRegisterAccessCreator::createTrace() const { return nullptr; }

MbRegisterHandleBase::~MbRegisterHandleBase() noexcept(false) {}

bool MbRegisterHandleBase::isRegisterType(const types::TypePointer& type) {
    return type.getBareTypeTemplateName() == "11mb_register";
}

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
