/*
 * Turns the data around a traced method into handles that answer a finder by name and dispatch
 * themselves to a code-handle visitor. A method opens in two steps: planChildren looks up the
 * function by mangled name and lists a kind, name and typed path for each child, then
 * createAFSChildren turns that list into handles. Paths are only built here, as address
 * expressions, not evaluated. Constructors hand their path to Accessible as well as to CodeHandle,
 * because Accessible is a virtual base that the most derived class must initialise.
 */
#include "systemc/code/FunctionHandles.h"

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/containers/StlContainers.h"
#include "types/FunctionPointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;

// ---- VariableHandle ---------------------------------------------------------

VariableHandle::VariableHandle(const Handle* parent, const String&)
    : Accessible(Accessible::DUMMY()), CodeHandle(parent, nullptr) {}

// Accessible(path) takes effect only when this class is the complete object. Under
// MbRegisterHandle<VariableHandle> the language skips it, and the register class initialises the
// virtual base itself.
VariableHandle::VariableHandle(const Handle* parent, const types::LambdaAndType* path,
                               const types::VariableInFunctionPointer& variable)
    : Accessible(path), CodeHandle(parent, path), variable(variable) {}

VariableHandle::~VariableHandle() {}

String VariableHandle::getSimpleVisibleName() const { return variable.getVariableName(); }

String VariableHandle::getHandleAFSKind() const { return HandleAFSKinds::VARIABLE_AFS_KIND; }

void VariableHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitVariableHandle);
}

bool VariableHandle::matchHandle(ChildFinder& finder) const {
    return finder.matchName(getSimpleVisibleName());
}

// ---- ParameterHandle --------------------------------------------------------

ParameterHandle::ParameterHandle(const types::LambdaAndType* path, const Handle* parent,
                                 const String& name)
    : Accessible(path), CodeHandle(parent, path), name(name) {
    // The cast also fails for a null parent, so tlmKind then keeps the value the base class gave
    // it, as it does for a parameter under a call frame.
    if (dynamic_cast<const MethodHandle*>(parent) != nullptr) tlmKind = 2;
}

ParameterHandle::~ParameterHandle() {}

String ParameterHandle::getHandleAFSKind() const { return HandleAFSKinds::PARAMETER_AFS_KIND; }

void ParameterHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitParameterHandle);
}

bool ParameterHandle::matchHandle(ChildFinder& finder) const { return finder.matchName(name); }

// ---- ReturnValueHandle ------------------------------------------------------

ReturnValueHandle::ReturnValueHandle(const Handle* parent, const types::LambdaAndType* path)
    : Accessible(path), CodeHandle(parent, path) {
    tlmKind = 1;
}

ReturnValueHandle::~ReturnValueHandle() {}

String ReturnValueHandle::getHandleAFSKind() const { return HandleAFSKinds::RETURN_AFS_KIND; }

void ReturnValueHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitReturnValueHandle);
}

bool ReturnValueHandle::matchHandle(ChildFinder& finder) const {
    // The descriptor's element carries no name: the empty name finds it.
    return finder.noname() || finder.matchName(String("return"));
}

// ---- MethodHandle -----------------------------------------------------------

MethodHandle::MethodHandle(const Handle* parent, const types::LambdaAndType* path,
                           const types::MethodPointer& method)
    : Accessible(path), CodeHandle(parent, path), method(method) {
    setTraceOrigin(2);
}

MethodHandle::~MethodHandle() {}

String MethodHandle::getSimpleVisibleName() const {
    return method.getMethodIterator().getMethodSimpleName();
}

String MethodHandle::getHandleAFSKind() const { return HandleAFSKinds::METHOD_AFS_KIND; }

void MethodHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitMethodHandle);
}

// This name is also the key planChildren uses to find the function, so changing its form would
// leave the method without children.
String MethodHandle::getHandleSerializationName() const {
    return method.getMethodIterator().getMethodPhysicalName();
}

String MethodHandle::getMethodName() const { return method.getMethodIterator().getMethodName(); }

// The tests run from most to least specific. A physical or full name settles the match at once,
// while a plain name can be shared by overloads, so the finder decides what such a hit means. For
// a method f, both "f" and "f()" end in reportMethodCandidate.
bool MethodHandle::matchHandle(ChildFinder& finder) const {
    types::TypePointer::MethodIterator it = method.getMethodIterator();
    String physical = it.getMethodPhysicalName();
    if (!physical.isNull() && finder.matchName(physical)) return true;
    String full = it.getMethodFullName();
    if (!full.isNull() && finder.matchName(full)) return true;
    String plain = it.getMethodName();
    if (plain.isNull()) return false;
    if (finder.matchName(plain) || finder.matchName(plain + "()"))
        return finder.reportMethodCandidate(this);
    return false;
}

const lambda::Lambda* MethodHandle::makeReturnValueLambda(const types::TypePointer& type) {
    // The call record keeps a builtin return value at 8 (builtin kind 5)
    // or 16 (any other builtin); other values lie at its start, a compound
    // one behind the pointer found there.
    if (type.getTypeKind() == 8)
        return new lambda::FrameOffsetLambda(type.getTypeBuiltinKind() == 5 ? 8 : 16);
    const lambda::Lambda* atStart = new lambda::FrameOffsetLambda(0);
    if (!type.isCompoundTypePointer()) return atStart;
    // Holds a reference while deref() runs on an expression nobody else owns yet. It is created
    // only after the non-compound return above, since releasing the sole reference there would
    // destroy the object being returned.
    ConstObjRef<lambda::Lambda> keep(atStart);
    return atStart->deref();
}

// Each early return hands back what has been gathered so far. A function with two parameters gives
// two children if it returns void and three otherwise, the last named "return".
std::vector<MethodHandle::Child> MethodHandle::planChildren() const {
    std::vector<Child> children;
    types::TypesData* data = method.getOwner().getTypesData();
    if (data == nullptr) return children;
    types::FunctionPointer function(data, getHandleSerializationName());
    if (function.getFunction() == nullptr) return children;
    // Load shift and frame base belong to the whole function, so they are read once; only the
    // location expression differs between parameters.
    int32_t loadShift = function.getFunctionLoadShift();
    _jyx_telva_utl::ByteBlock frameBase = function.getFunctionFrameBase();
    for (types::FunctionPointer::ParameterIterator p = function.getParameterIterator(); !p.atEnd();
         ++p) {
        const lambda::Lambda* at = new lambda::StackOffsetLambda(uint32_t(loadShift), frameBase,
                                                                 p.getParameterLocationExpr());
        // The Child holds its path by reference count, so the new object has an owner as soon as
        // it is in the list.
        children.push_back({Child::kParameter, p.getParameterName(),
                            new types::LambdaAndType(at, p.getParameterTypePointer())});
    }
    types::TypePointer returnType = function.getReturnTypePointer();
    returnType.update();
    // A null return type is treated like void: the parameters already listed are still returned.
    if (returnType.isNull() || returnType.isVoidTypePointer()) return children;
    const types::LambdaAndType* path =
        new types::LambdaAndType(makeReturnValueLambda(returnType), returnType);
    // The register test is made here, while the type is at hand, so that createAFSChildren can
    // choose the class from the kind alone.
    Child::Kind kind = MbRegisterHandleBase::isRegisterType(returnType)
                           ? Child::kRegisterReturnValue
                           : Child::kReturnValue;
    children.push_back({kind, String("return"), path});
    return children;
}

void MethodHandle::createAFSChildren() const {
    // The temporary vector lives until the loop ends, which keeps every path alive while the
    // handles are being constructed over it.
    for (const Child& child : planChildren()) {
        switch (child.kind) {
            case Child::kParameter:
                addAFSChild(new ParameterHandle(child.path, this, child.name));
                break;
            case Child::kReturnValue: {
                // makeRoot gives null when the value gets no container root; a plain
                // ReturnValueHandle over the same path then takes its place, so exactly one child
                // is added either way.
                const Handle* root = StlContainers::makeRoot<ReturnValueHandle>(
                    StlContainers::classify(child.path), this, child.name, 0, child.path);
                addAFSChild(root != nullptr ? root : new ReturnValueHandle(this, child.path));
                break;
            }
            case Child::kRegisterReturnValue:
                // The path is passed twice on purpose: the first initialises the virtual
                // Accessible base, the last goes on to ReturnValueHandle's own constructor.
                addAFSChild(new MbRegisterHandle<ReturnValueHandle>(child.path, this, child.path));
                break;
        }
    }
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
