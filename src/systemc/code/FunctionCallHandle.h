// The call of a function on the stack of one SystemC process: a node under
// the process's handle named after the function, opening into one child
// per parameter, then one per local variable the function keeps (automatic
// and static ones), each read through the process's stack when its value
// is read.
//
//   kind "funcall", key 0x8000000, code 'n'; serialization and canonical
//   name the mangled name, simple visible name the demangled one; visible
//   name the process's visible name, the SystemC separator, the demangled
//   name; not traced with its parent; no value of its own.
//
// Children, parameters first, each named after its parameter or variable:
//
//   what                  path                                 class
//   parameter             automaticPath (below)                ParameterHandle
//   automatic local       automaticPath                        VariableHandle, or
//   static local          its location alone (DwarfExprLambda) MbRegisterHandle<
//                                                              VariableHandle>
//                                                              (access type 39)
//                                                              for a register
//   any other local       no child
//
// automaticPath: a LocalVariableLambda over the two words of the process's
// current stack information (w1 then w0, each read afresh through a fixed
// address), the load shift, frame base, location, and the function's start
// and end addresses; the debugger evaluates it through
// "::v2::compute_local_variable_lambda".
//
// The frame number (the call's position on the debugger's current stack,
// -1 when it is not there) is kept by the handle's namespace.
//
// A parameter or local whose type is a standard container is that
// container's root (systemc/containers/StlContainers.h).
#ifndef SYSTEMC_CODE_FUNCTIONCALLHANDLE_H
#define SYSTEMC_CODE_FUNCTIONCALLHANDLE_H

#include "afs/Handle.h"
#include "design/DesignElementPointer.h"
#include "types/FunctionPointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

class FunctionCallHandle : public Handle {
  public:
    // The call of `function` on the stack of `process`, under `parent` (the
    // process's handle), over `path` (null: no value).
    FunctionCallHandle(const Handle* parent, const types::FunctionPointer& function,
                       const design::DesignElementPointer& process,
                       const types::LambdaAndType* path);
    ~FunctionCallHandle() override;

    // The path of a parameter or automatic local of a function with the
    // given range, load shift and frame base, at `location`, typed `type`,
    // on the stack of `process` (file comment); held by nobody.
    static const types::LambdaAndType* createLambdaAndTypeForAutomaticVariableOrParameter(
        const design::DesignElementPointer& process, unsigned long start, unsigned long end,
        unsigned long loadShift, const _jyx_telva_utl::ByteBlock& frameBase,
        const _jyx_telva_utl::ByteBlock& location, const types::TypePointer& type);

    // Records the call's position on the current stack in its namespace (a
    // negative number removes it); nothing outside a design namespace.
    void setFrameNumber(int number) const;
    // The recorded position; -1 when none or outside a design namespace.
    int getFrameNumber() const;

    String getSimpleVisibleName() const override;
    bool mustBeTracedWithParent() const override { return false; }
    bool isTraceableScalar() const override { return false; }
    // The parent's visible name and the SystemC separator when the parent is
    // a handle, then the demangled name.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 0x8000000; }
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override;
    String getHandleAFSCanonicalName() const override { return getHandleSerializationName(); }
    char getHandleSerializationCode() const override { return 'n'; }
    // The mangled name, else the finder's matchName of the demangled name.
    bool matchHandle(ChildFinder& finder) const override;
    // Parameters, then locals (file comment).
    void createAFSChildren() const override;

    const types::FunctionPointer& getFunctionPointer() const { return function; }
    const design::DesignElementPointer& getProcess() const { return process; }

  private:
    types::FunctionPointer function;
    const design::DesignElementPointer process;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_FUNCTIONCALLHANDLE_H
