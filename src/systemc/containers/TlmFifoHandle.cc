#include "systemc/containers/TlmFifoHandle.h"

#include <string>

#include "systemc/code/CodeHandleVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

TlmFifoElementHandle::TlmFifoElementHandle(const Handle* fifo, const types::LambdaAndType* path,
                                           unsigned long index)
    : Accessible(path), StlElementHandle(fifo, path, index) {}

TlmFifoElementHandle::~TlmFifoElementHandle() {}

String TlmFifoElementHandle::getSimpleVisibleName() const {
    return String(("element[" + std::to_string(getElementIndex()) + "]").c_str());
}

void TlmFifoElementHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    CodeHandle::printVisibleName(out);
}

void TlmFifoElementHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitTlmFifoElementHandle);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
