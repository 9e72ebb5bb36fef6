/*
 * Binds an object to a child interpreter by path and evaluates in it along two routes. Scripts go
 * through the parent's `interp eval`, which finds the child by path at each call; word lists run
 * directly in the held Tcl_Interp, made current for that time. The constructors create the child
 * if asked and then look it up, and the held pointer stays preserved until the destructor.
 */
#include "tcl/Interpreter.h"

#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

Interpreter::Interpreter(int safety)
    : creationMode(CREATE), safety(safety), path(createInterpreter(safety)), interpreter(nullptr) {
    lookUpChild();
}

// Attaching to a path without a child does not throw; it leaves `interpreter` null.
Interpreter::Interpreter(int creationMode, int safety, const String& path)
    : creationMode(creationMode), safety(safety), path(path), interpreter(nullptr) {
    if (creationMode == CREATE) createInterpreter(path, safety);
    lookUpChild();
}

Interpreter::~Interpreter() {
    if (interpreter == nullptr) return;
    // Only a created child that is still alive is deleted. The release comes last, since the
    // structure may be freed as soon as it is no longer preserved.
    if (creationMode == CREATE && !Tcl_InterpDeleted(interpreter)) Tcl_DeleteInterp(interpreter);
    Tcl_Release(interpreter);
    interpreter = nullptr;
}

void Interpreter::lookUpChild() {
    Tcl_Interp* parent = TclObject::getInterpreter();
    if (parent == nullptr || path.isNull()) return;
    interpreter = Tcl_GetSlave(parent, path.c_str());
    if (interpreter != nullptr) Tcl_Preserve(interpreter);
}

String Interpreter::createInterpreter(int safety) {
    TclObject command;
    command << "interp"
            << "create";
    if (safety == SAFE) command << "-safe";
    // The answer is the name Tcl chose, for example interp0.
    return String(command.eval_ex().getString());
}

String Interpreter::createInterpreter(const String& path, int safety) {
    TclObject command;
    command << "interp"
            << "create";
    if (safety == SAFE) command << "-safe";
    // "--": a path beginning with "-" is not an option.
    command << "--" << path;
    return String(command.eval_ex().getString());
}

Tcl_Interp* Interpreter::getTclInterp() const {
    // A preserved structure outlives the deletion of its interpreter, so a non-null pointer alone
    // does not prove that the child still exists.
    if (interpreter == nullptr || Tcl_InterpDeleted(interpreter)) return nullptr;
    return interpreter;
}

void Interpreter::expose(const char* hidden, const char* exposed) {
    Tcl_Interp* child = getTclInterp();
    if (child == nullptr || hidden == nullptr) return;
    Tcl_ExposeCommand(child, hidden, exposed != nullptr ? exposed : hidden);
}

// If the child was deleted and another made under the same path, the script runs in the new one,
// whereas the word-list eval reports the child as not found.
TclObject Interpreter::eval(const String& script) const {
    TclObject command;
    command << "interp"
            << "eval" << path << script;
    return command.eval();
}

TclObject Interpreter::eval_ex(const String& script) const {
    TclObject command;
    command << "interp"
            << "eval" << path << script;
    return command.eval_ex();
}

TclObject Interpreter::eval(const TclObject& command) const {
    Tcl_Interp* child = getTclInterp();
    if (child == nullptr) {
        _jyx_telva_utl::StringBuffer message(80, true);
        message << "Interpreter " << path << " not found";
        TclObject::setLastResult(TclObject(message.makeString()));
        return TclObject();
    }
    TclObject answer;
    TclObject childResult;
    {
        Local<Tcl_Interp*> bind(currentInterp, child);
        answer = command.eval();
        // Read while the child is still bound; the block then restores the parent, so that the
        // result set below lands there.
        childResult = TclObject::getLastResult();
    }
    TclObject::setLastResult(childResult);
    return answer;
}

TclObject Interpreter::eval_ex(const TclObject& command) const {
    TclObject answer = eval(command);
    // Null stands for a missing child as well as a failed command; eval has already put the
    // message for either into the current interpreter.
    if (answer.isNull()) TclObject::throwTclError();
    return answer;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
