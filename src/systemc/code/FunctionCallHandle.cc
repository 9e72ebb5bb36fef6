/*
 * Shows a function call of a process with the function's parameters and local variables as
 * children. createAFSChildren walks the function's debug data, gives each entry a typed path and
 * lets the type choose the handle: a container root, a register for variables, or the plain
 * handle. Stack entries get their path from createLambdaAndTypeForAutomaticVariableOrParameter,
 * which ties them to the process's stack words; static locals need no stack. The frame number is
 * not a member here but is kept through the Introspection namespace.
 */
#include "systemc/code/FunctionCallHandle.h"

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "systemc/Introspection.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/containers/StlContainers.h"
#include "types/VariablePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;

FunctionCallHandle::FunctionCallHandle(const Handle* parent, const types::FunctionPointer& function,
                                       const design::DesignElementPointer& process,
                                       const LambdaAndType* path)
    : Accessible(path), Handle(parent), function(function), process(process) {}

FunctionCallHandle::~FunctionCallHandle() {}

// Returns a new object that nobody holds yet; both callers put it into a ConstObjRef at once.
const LambdaAndType* FunctionCallHandle::createLambdaAndTypeForAutomaticVariableOrParameter(
    const design::DesignElementPointer& process, unsigned long start, unsigned long end,
    unsigned long loadShift, const _jyx_telva_utl::ByteBlock& frameBase,
    const _jyx_telva_utl::ByteBlock& location, const types::TypePointer& type) {
    access::light::CurrentStackInfo stack = process.getProcessCurrentStackInfo();
    // The words are addresses in the simulated process, read at every
    // evaluation: the path follows the stack as it changes.
    const lambda::Lambda* a =
        new lambda::DerefLambda(new lambda::FixedPointerLambda(stack.word[1]));
    // Both operands have the same type, so the compiler would not notice a swap: word[1] must stay
    // the first argument of LocalVariableLambda and word[0] the second.
    const lambda::Lambda* b =
        new lambda::DerefLambda(new lambda::FixedPointerLambda(stack.word[0]));
    return new LambdaAndType(
        new lambda::LocalVariableLambda(a, b, uint32_t(loadShift), frameBase, location,
                                        uint32_t(start), uint32_t(end)),
        type);
}

// Const although it sets something, because the number is stored by the namespace and not in this
// handle. In any other namespace the call does nothing, and getFrameNumber then answers -1.
void FunctionCallHandle::setFrameNumber(int number) const {
    if (const auto* space = dynamic_cast<const Introspection*>(getAFS()))
        space->setFrameNumber(this, number);
}

int FunctionCallHandle::getFrameNumber() const {
    const auto* space = dynamic_cast<const Introspection*>(getAFS());
    return space == nullptr ? -1 : space->getFrameNumber(this);
}

String FunctionCallHandle::getSimpleVisibleName() const {
    return function.getFunctionDemangledName();
}

void FunctionCallHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    // The separator is written only after a parent, so a call without one prints its bare name.
    if (const Handle* parent = getParentHandle()) {
        parent->printVisibleName(out);
        out << getScPathSeparator();
    }
    out << getSimpleVisibleName();
}

String FunctionCallHandle::getHandleAFSKind() const {
    return HandleAFSKinds::FUNCTION_CALL_AFS_KIND;
}

void FunctionCallHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitFunctionCallHandle);
}

String FunctionCallHandle::getHandleSerializationName() const {
    return function.getFunctionPhysicalName();
}

bool FunctionCallHandle::matchHandle(ChildFinder& finder) const {
    // Either form of the name finds the call: the physical one, which is also the serialization
    // name, or the demangled one shown to the user.
    return finder.matchName(getHandleSerializationName()) ||
           finder.matchName(getSimpleVisibleName());
}

void FunctionCallHandle::createAFSChildren() const {
    // Without function data there are no addresses or frame base to build paths from, so the call
    // stays without children.
    if (function.getFunction() == nullptr) return;
    const unsigned long start = function.getFunctionStartAddress();
    const unsigned long end = function.getFunctionEndAddress();
    const unsigned long loadShift = uint32_t(function.getFunctionLoadShift());
    const _jyx_telva_utl::ByteBlock frameBase = function.getFunctionFrameBase();
    for (types::FunctionPointer::ParameterIterator p = function.getParameterIterator(); !p.atEnd();
         ++p) {
        ConstObjRef<LambdaAndType> path(createLambdaAndTypeForAutomaticVariableOrParameter(
            process, start, end, loadShift, frameBase, p.getParameterLocationExpr(),
            p.getParameterTypePointer()));
        // makeRoot returns null when the type is not handled as a container, and the plain
        // ParameterHandle takes its place. Parameters have no register case, unlike the variables
        // below.
        const Handle* root = StlContainers::makeRoot<ParameterHandle>(
            StlContainers::classify(path), this, p.getParameterName(), 0, path);
        addAFSChild(root != nullptr ? root : new ParameterHandle(path, this, p.getParameterName()));
    }
    for (types::FunctionPointer::VariableIterator v = function.getVariableIterator(); !v.atEnd();
         ++v) {
        ConstObjRef<LambdaAndType> path;
        if (v.isVariableLocalAutomatic()) {
            path = createLambdaAndTypeForAutomaticVariableOrParameter(
                process, start, end, loadShift, frameBase, v.getVariableLocationExpr(),
                v.getVariableTypePointer());
        } else if (v.isVariableLocalStatic()) {
            // A static local does not live in the frame, so its location expression is evaluated
            // without process or frame base, in the same form as a global variable's path.
            path =
                new LambdaAndType(new lambda::DwarfExprLambda(nullptr, v.getVariableLocationExpr()),
                                  v.getVariableTypePointer());
        } else {
            // A variable that is neither automatic nor static has no path here and gets no child;
            // the code below may therefore count on path being set.
            continue;
        }
        types::VariableInFunctionPointer variable(function, v);
        if (const Handle* root = StlContainers::makeRoot<VariableHandle>(
                StlContainers::classify(path), this, variable.getVariableName(), 0, path)) {
            // makeRoot is given only the name and the path, so the variable is attached
            // afterwards, before the root becomes a child.
            root->getStlRoot()->setVariablePointerForVariableHandle(variable);
            addAFSChild(root);
        } else if (MbRegisterHandleBase::isRegisterType(path->getTypePointer())) {
            // Reached only when no container root was made, so the container view wins over the
            // register view. As above, the variable is set after construction; the plain
            // VariableHandle takes it in its constructor.
            auto* r = new MbRegisterHandle<VariableHandle>(path, this, variable.getVariableName());
            r->setVariablePointer(variable);
            addAFSChild(r);
        } else {
            addAFSChild(new VariableHandle(this, path, variable));
        }
    }
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
