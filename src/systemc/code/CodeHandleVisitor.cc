/*
 * Gives the visit operations of CodeHandleVisitor defaults that end in visitHandle. The main
 * handle classes get there in one step, while size, element and FIFO handles first pass through
 * the field operation. Because the calls are virtual, overriding visitFieldHandle also catches
 * those more special handles unless their own operation is overridden.
 */
#include "systemc/code/CodeHandleVisitor.h"

#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/TlmFifoHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

CodeHandleVisitor::~CodeHandleVisitor() {}

// These operations share no step before visitHandle, so a visitor that wants to treat several of
// the classes alike overrides each of them, or visitHandle itself.
void CodeHandleVisitor::visitFieldHandle(const FieldHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitIndexHandle(const IndexHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitDerefHandle(const DerefHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitBaseClassHandle(const BaseClassHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitGlobalVariableHandle(const GlobalVariableHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitStandAloneHandle(const StandAloneHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitVariableHandle(const VariableHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitParameterHandle(const ParameterHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitReturnValueHandle(const ReturnValueHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitMethodHandle(const MethodHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitFunctionCallHandle(const FunctionCallHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitAttributeHandle(const AttributeHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitStlSizeHandle(const StlSizeHandle* h) { visitFieldHandle(h); }
void CodeHandleVisitor::visitStlElementHandle(const StlElementHandle* h) { visitFieldHandle(h); }
void CodeHandleVisitor::visitStlBackwardElementHandle(const StlBackwardElementHandle* h) {
    visitFieldHandle(h);
}
// Takes the longest way: the container-element operation, then the field operation, then
// visitHandle. An override of visitStlElementHandle therefore receives TLM FIFO elements as well.
void CodeHandleVisitor::visitTlmFifoElementHandle(const TlmFifoElementHandle* h) {
    visitStlElementHandle(h);
}
void CodeHandleVisitor::visitFifoElementHandle(const FifoElementHandle* h) { visitFieldHandle(h); }
// The register picks the operation, not the visitor: its visitHandle calls back with the class it
// is built on.
void CodeHandleVisitor::visitMbRegisterHandle(const MbRegisterHandleBase* h) {
    h->visitHandle(*this);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
