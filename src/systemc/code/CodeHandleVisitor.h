// The visit operations of the code handles. A visitor that treats code
// handles by class derives from CodeHandleVisitor instead of HandleVisitor;
// each code handle's dispatch calls its operation on such a visitor and
// visitHandle on any other. Every operation falls back to the one of the
// handle's base class:
//
//   visitStlSizeHandle, visitStlElementHandle,
//   visitStlBackwardElementHandle, visitFifoElementHandle,
//   visitTlmFifoElementHandle                      -> visitFieldHandle
//   every other operation of a CodeHandle class    -> visitCodeHandle
//   visitCodeHandle, visitFunctionCallHandle,
//   visitAttributeHandle (no code handles)         -> visitHandle
//
// and visitMbRegisterHandle lets the register be visited as the field,
// variable, return value or design node it also is.
//
// The operations live here, above the handle base's visitor, because the
// code-handle classes live above the namespace base.
#ifndef SYSTEMC_CODE_CODEHANDLEVISITOR_H
#define SYSTEMC_CODE_CODEHANDLEVISITOR_H

#include "afs/HandleVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

class AttributeHandle;
class BaseClassHandle;
class CodeHandle;
class DerefHandle;
class FieldHandle;
class FifoElementHandle;
class FunctionCallHandle;
class GlobalVariableHandle;
class IndexHandle;
class MbRegisterHandleBase;
class MethodCallHandle;
class MethodHandle;
class MethodStartTimeHandle;
class ParameterHandle;
class ReturnValueHandle;
class StandAloneHandle;
class StlBackwardElementHandle;
class StlElementHandle;
class StlSizeHandle;
class TlmFifoElementHandle;
class VariableHandle;

class CodeHandleVisitor : public HandleVisitor {
  public:
    ~CodeHandleVisitor() override;

    // Any code handle that no more special operation took.
    virtual void visitCodeHandle(const CodeHandle* handle);
    virtual void visitFieldHandle(const FieldHandle* handle);
    virtual void visitIndexHandle(const IndexHandle* handle);
    virtual void visitDerefHandle(const DerefHandle* handle);
    virtual void visitBaseClassHandle(const BaseClassHandle* handle);
    virtual void visitGlobalVariableHandle(const GlobalVariableHandle* handle);
    virtual void visitStandAloneHandle(const StandAloneHandle* handle);
    virtual void visitVariableHandle(const VariableHandle* handle);
    virtual void visitParameterHandle(const ParameterHandle* handle);
    virtual void visitReturnValueHandle(const ReturnValueHandle* handle);
    virtual void visitMethodHandle(const MethodHandle* handle);
    virtual void visitMethodCallHandle(const MethodCallHandle* handle);
    virtual void visitMethodStartTimeHandle(const MethodStartTimeHandle* handle);
    virtual void visitFunctionCallHandle(const FunctionCallHandle* handle);
    virtual void visitAttributeHandle(const AttributeHandle* handle);
    virtual void visitStlSizeHandle(const StlSizeHandle* handle);
    virtual void visitStlElementHandle(const StlElementHandle* handle);
    virtual void visitStlBackwardElementHandle(const StlBackwardElementHandle* handle);
    virtual void visitTlmFifoElementHandle(const TlmFifoElementHandle* handle);
    virtual void visitFifoElementHandle(const FifoElementHandle* handle);
    // The register's visitHandle: its base class's dispatch.
    virtual void visitMbRegisterHandle(const MbRegisterHandleBase* handle);

    // Calls `operation` with `handle` when `visitor` is a code-handle
    // visitor, else the visitor's visitHandle.
    template <class H>
    static void visit(HandleVisitor& visitor, const H* handle,
                      void (CodeHandleVisitor::*operation)(const H*)) {
        if (CodeHandleVisitor* code = dynamic_cast<CodeHandleVisitor*>(&visitor)) {
            (code->*operation)(handle);
        } else {
            visitor.visitHandle(handle);
        }
    }
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_CODEHANDLEVISITOR_H
