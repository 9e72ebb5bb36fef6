/*
 * Gives the visit operations of CodeHandleVisitor defaults that pass a handle on to a more general
 * operation, so that a visitor overrides just those it needs. Most code handles go to
 * visitCodeHandle and then to visitHandle, while size and element handles enter one step earlier,
 * at visitFieldHandle. The calls are virtual, so an override at any step receives whatever falls
 * through to it.
 */
#include "systemc/code/CodeHandleVisitor.h"

#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandle.h"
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

// A visitor that overrides this one alone receives an IndexHandle directly and an StlSizeHandle by
// way of visitFieldHandle.
void CodeHandleVisitor::visitCodeHandle(const CodeHandle* h) { visitHandle(h); }

void CodeHandleVisitor::visitFieldHandle(const FieldHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitIndexHandle(const IndexHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitDerefHandle(const DerefHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitBaseClassHandle(const BaseClassHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitGlobalVariableHandle(const GlobalVariableHandle* h) {
    visitCodeHandle(h);
}
void CodeHandleVisitor::visitStandAloneHandle(const StandAloneHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitVariableHandle(const VariableHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitParameterHandle(const ParameterHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitReturnValueHandle(const ReturnValueHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitMethodCallHandle(const MethodCallHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitMethodStartTimeHandle(const MethodStartTimeHandle* h) {
    visitCodeHandle(h);
}
void CodeHandleVisitor::visitMethodHandle(const MethodHandle* h) { visitCodeHandle(h); }
void CodeHandleVisitor::visitFunctionCallHandle(const FunctionCallHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitAttributeHandle(const AttributeHandle* h) { visitHandle(h); }
void CodeHandleVisitor::visitStlSizeHandle(const StlSizeHandle* h) { visitFieldHandle(h); }
void CodeHandleVisitor::visitStlElementHandle(const StlElementHandle* h) { visitFieldHandle(h); }
void CodeHandleVisitor::visitStlBackwardElementHandle(const StlBackwardElementHandle* h) {
    visitFieldHandle(h);
}
// Goes straight to the field operation, so an override of visitStlElementHandle does not receive
// TLM FIFO elements.
void CodeHandleVisitor::visitTlmFifoElementHandle(const TlmFifoElementHandle* h) {
    visitFieldHandle(h);
}
void CodeHandleVisitor::visitFifoElementHandle(const FifoElementHandle* h) { visitFieldHandle(h); }
// Control turns round here: the register is handed the visitor and calls back the operation of the
// class it is built on. A visitor that wants registers as such has to override this operation.
void CodeHandleVisitor::visitMbRegisterHandle(const MbRegisterHandleBase* h) {
    h->visitHandle(*this);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
