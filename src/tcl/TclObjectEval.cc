// The bridge to a running interpreter: the current interpreter, evaluation,
// results, variables, the environment hooks and the commands registered
// from C++.
//
// Registered commands. createCommand with a function records every command
// it makes in `created_commands` (token -> interpreter). The record lives
// from creation until Tcl deletes the command (rename, namespace or
// interpreter deletion, deleteCommand), when Tcl calls cleanProc, which drops
// the record and frees the client data, or, when the command is deleted
// while calls of it are running, leaves the freeing to the last of them.
// Invariants: every record's client data is alive and its token is a
// command Tcl still knows; a client data is freed exactly once, after its
// command is gone and no call of it is running.
//
// Re-entry: every eval, evalString, doOneEvent and the command wrappers run
// Tcl code, which may call back any command of the program, including the one
// running (recursion) and including commands that delete other commands.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "object/Finalizer.h"
#include "tcl/TclObject.h"
#include "tcl/TclObjectPrivate.h"
#include "utl/Env.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_tcl {

void setTclResultVolatile(Tcl_Interp* interp, const char* text) {
    if (interp != nullptr) Tcl_SetResult(interp, const_cast<char*>(text), TCL_VOLATILE);
}

void setTclResultStatic(Tcl_Interp* interp, const char* text) {
    if (interp != nullptr) Tcl_SetResult(interp, const_cast<char*>(text), TCL_STATIC);
}

namespace utl {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using namespace impl;

LocalVariable<Tcl_Interp*> currentInterp(nullptr);
thread_local bool noInterpreterOnThisThread = false;

namespace impl {

bool reportErrorsSwitch(int& cache) {
    if (cache < 0) {
        const char* value = getenv("UTL_TCL_TCLOBJECT_REPORT_ERRORS");
        cache = value != nullptr && strcmp(value, "1") == 0 ? 1 : 0;
    }
    return cache == 1;
}

bool dontDisplayErrors(Tcl_Interp* interp) {
    if (interp == nullptr) return false;
    Tcl_Obj* value =
        Tcl_GetVar2Ex(interp, "::Utilities::dontDisplayErrors", nullptr, TCL_GLOBAL_ONLY);
    int flag = 0;
    if (value == nullptr || Tcl_GetBooleanFromObj(nullptr, value, &flag) != TCL_OK) return false;
    return flag != 0;
}

}  // namespace impl

namespace {

// The heap binding kept by initInterpreter and the interpreter it binds.
Local<Tcl_Interp*>* defaultBinding = nullptr;
Tcl_Interp* defaultInterp = nullptr;

// Binds ::Utilities::dontDisplayErrors to 1 for the life of the guard and
// puts the previous value back (unsets it when it had none). A missing
// ::Utilities namespace makes the binding a no-op.
class QuietErrors {
  public:
    explicit QuietErrors(Tcl_Interp* interp) : interp(interp) {
        saved = Tcl_GetVar2Ex(interp, kName, nullptr, TCL_GLOBAL_ONLY);
        if (saved != nullptr) Tcl_IncrRefCount(saved);
        Tcl_SetVar2Ex(interp, kName, nullptr, Tcl_NewIntObj(1), TCL_GLOBAL_ONLY);
    }
    ~QuietErrors() {
        if (saved != nullptr) {
            Tcl_SetVar2Ex(interp, kName, nullptr, saved, TCL_GLOBAL_ONLY);
            Tcl_DecrRefCount(saved);
        } else {
            Tcl_UnsetVar2(interp, kName, nullptr, TCL_GLOBAL_ONLY);
        }
    }

  private:
    static constexpr const char* kName = "::Utilities::dontDisplayErrors";
    Tcl_Interp* interp;
    Tcl_Obj* saved;
};

String envElementName(const char* name) {
    StringBuffer buffer(80, true);
    buffer << "::env(" << name << ")";
    return buffer;
}

// Counts a running call; frees client data whose command was deleted
// meanwhile when the last call returns.
class RunningCall {
  public:
    explicit RunningCall(TclObject::WrapperClientData* data) : data(data) { ++data->runningCalls; }
    ~RunningCall() {
        if (--data->runningCalls == 0 && data->deleted) delete data;
    }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

  private:
    TclObject::WrapperClientData* data;
};

// The Tcl command procedures of the commands made by createCommand.
int wrapperCall(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                bool withExtra) {
    if (interp == nullptr) return TCL_ERROR;
    Local<Tcl_Interp*> calling(currentInterp, interp);
    Local<bool> noFinalization(_jyx_telva_object::Finalizer::getPreventFinalization(), true);
    Tcl_ResetResult(interp);
    auto* data = static_cast<TclObject::WrapperClientData*>(clientData);
    if (data == nullptr) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("Unable to find command wrapper", -1));
        return TCL_ERROR;
    }
    Local<Tcl_Interp*> recorded(currentInterp, data->interp);
    TclObject arguments(objc > 1 ? objc - 1 : 0, objv + 1);
    if (withExtra) {
        arguments.insert(0, static_cast<TclObject::WrapperClientData2*>(data)->extra);
    }
    RunningCall running(data);
    // Tcl's C frames cannot be unwound: nothing may leave this function by
    // an exception.
    try {
        TclObject result = data->function(arguments);
        TclObject::setLastResult(result);
        return TCL_OK;
    } catch (...) {
        return TclObject::returnCurrentExceptionAsTclError();
    }
}

int wrapper(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return wrapperCall(clientData, interp, objc, objv, false);
}

int wrapper2(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return wrapperCall(clientData, interp, objc, objv, true);
}

Tcl_Command registerCommand(const char* name, TclObject::WrapperClientData* data,
                            Tcl_ObjCmdProc* proc) {
    Tcl_Interp* interp = data->interp;
    if (name == nullptr || interp == nullptr) {
        delete data;
        return nullptr;
    }
    Tcl_Command token =
        Tcl_CreateObjCommand(interp, name, proc, data, TclObject::WrapperClientData::cleanProc);
    if (token == nullptr) {
        delete data;
        return nullptr;
    }
    data->token = token;
    TclObject::getCreatedCommands()[token] = interp;
    return token;
}

}  // namespace

// ---- Interpreter ------------------------------------------------------------------

void TclObject::initInterpreter(Tcl_Interp* interp) {
    if (defaultBinding != nullptr && defaultInterp == interp) return;
    delete defaultBinding;
    defaultBinding = new Local<Tcl_Interp*>(currentInterp, interp);
    defaultInterp = interp;
    _jyx_telva_utl::Env::setenvFunction = &TclObject::setenv;
    _jyx_telva_utl::Env::unsetenvFunction = &TclObject::unsetenv;
}

// ---- Evaluation -----------------------------------------------------------------------

TclObject TclObject::eval() const {
    Tcl_Interp* interp = getInterpreter();
    if (obj == nullptr || interp == nullptr) return TclObject();
    int n = 0;
    Tcl_Obj** words = nullptr;
    if (Tcl_ListObjGetElements(interp, obj, &n, &words) != TCL_OK) return TclObject();
    // The words are held apart from the list: the command may change or
    // shimmer the list object while it runs.
    HeldElements held(n, words);
    Tcl_Preserve(interp);
    int code = Tcl_EvalObjv(interp, held.count(), const_cast<Tcl_Obj**>(held.get()), 0);
    TclObject result(Tcl_GetObjResult(interp));
    if (code != TCL_OK) {
        static int reportCache = -1;
        if (reportErrorsSwitch(reportCache) && !dontDisplayErrors(interp)) {
            _jyx_telva_utl::OutputStream& out = _jyx_telva_utl::SystemIO::out();
            out << "\n\nWhile evaluating " << getString() << "\ntclEval ERROR:\n"
                << result.getString() << "\n";
            out.flush();
        }
        result = TclObject();
    }
    Tcl_Release(interp);
    return result;
}

TclObject TclObject::eval_ex() const {
    TclObject result = eval();
    if (result.isNull()) throwTclError();
    return result;
}

TclObject TclObject::evalString(const char* script) {
    Tcl_Interp* interp = getInterpreter();
    if (script == nullptr || interp == nullptr) return TclObject();
    Tcl_Preserve(interp);
    Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL);
    TclObject result(Tcl_GetObjResult(interp));
    Tcl_Release(interp);
    return result;
}

// ---- Results ------------------------------------------------------------------------------

TclObject TclObject::getLastResult() {
    Tcl_Interp* interp = getInterpreter();
    if (interp == nullptr) return TclObject();
    return TclObject(Tcl_GetObjResult(interp));
}

void TclObject::setLastResult(const TclObject& value) {
    Tcl_Interp* interp = getInterpreter();
    if (interp == nullptr) return;
    Tcl_SetObjResult(interp, value.obj != nullptr ? value.obj : Tcl_NewObj());
}

int TclObject::normalReturn(const TclObject& value) {
    setLastResult(value);
    return TCL_OK;
}

int TclObject::returnTclError(const TclObject& value) {
    setLastResult(value);
    return TCL_ERROR;
}

int TclObject::returnVoidOK() {
    Tcl_Interp* interp = getInterpreter();
    if (interp != nullptr) Tcl_ResetResult(interp);
    return TCL_OK;
}

int TclObject::returnExceptionAsTclError(Exception* e) {
    StringBuffer text(80, true);
    if (e != nullptr) e->print(text);
    return returnTclError(TclObject(text.makeString()));
}

int TclObject::returnCurrentExceptionAsTclError() {
    try {
        throw;
    } catch (Exception* e) {
        return returnExceptionAsTclError(e);
    } catch (const std::exception& e) {
        return returnTclError(TclObject(e.what()));
    } catch (...) {
        return returnTclError(TclObject("Unknown C++ exception"));
    }
}

void TclObject::throwTclError() {
    Tcl_Interp* interp = getInterpreter();
    Exception::throwException(String(interp != nullptr ? Tcl_GetStringResult(interp) : ""));
}

// ---- Variables ------------------------------------------------------------------------------

const TclObject& TclObject::setValueToVariable(const char* name) const {
    Tcl_Interp* interp = getInterpreter();
    if (name == nullptr || interp == nullptr) return *this;
    if (obj == nullptr) {
        Tcl_UnsetVar2(interp, name, nullptr, TCL_GLOBAL_ONLY);
    } else {
        Tcl_SetVar2Ex(interp, name, nullptr, obj, TCL_GLOBAL_ONLY);
    }
    return *this;
}

const TclObject& TclObject::setValueToArrayElement(const char* array, const char* element) const {
    Tcl_Interp* interp = getInterpreter();
    if (array == nullptr || element == nullptr || interp == nullptr) return *this;
    if (obj == nullptr) {
        Tcl_UnsetVar2(interp, array, element, TCL_GLOBAL_ONLY);
    } else {
        Tcl_SetVar2Ex(interp, array, element, obj, TCL_GLOBAL_ONLY);
    }
    return *this;
}

TclObject& TclObject::getValueFromVariable(const char* name) {
    Tcl_Interp* interp = getInterpreter();
    if (name == nullptr || interp == nullptr) {
        changeObj(nullptr);
    } else {
        changeObj(Tcl_GetVar2Ex(interp, name, nullptr, TCL_GLOBAL_ONLY));
    }
    return *this;
}

TclObject& TclObject::getValueFromArrayElement(const char* array, const char* element) {
    Tcl_Interp* interp = getInterpreter();
    if (array == nullptr || element == nullptr || interp == nullptr) {
        changeObj(nullptr);
    } else {
        changeObj(Tcl_GetVar2Ex(interp, array, element, TCL_GLOBAL_ONLY));
    }
    return *this;
}

void TclObject::unsetArray(const char* name) {
    Tcl_Interp* interp = getInterpreter();
    if (name == nullptr || interp == nullptr) return;
    Tcl_UnsetVar2(interp, name, nullptr, TCL_GLOBAL_ONLY);
}

// ---- Environment -------------------------------------------------------------------------

void TclObject::setenv(const char* name, const char* value) {
    if (name == nullptr) return;
    if (getInterpreter() == nullptr) {
        // The hooks stay installed after the interpreter is gone; the
        // process environment must still change.
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
        return;
    }
    TclObject command;
    command << "set" << envElementName(name) << (value != nullptr ? value : "");
    command.eval();
}

void TclObject::unsetenv(const char* name) {
    if (name == nullptr) return;
    Tcl_Interp* interp = getInterpreter();
    if (interp == nullptr) {
        ::unsetenv(name);
        return;
    }
    QuietErrors quiet(interp);
    String element = envElementName(name);
    TclObject probe;
    probe << "::info"
          << "exists" << element;
    if (probe.eval().getBoolean(false)) {
        TclObject command;
        command << "unset" << element;
        command.eval();
    }
}

// ---- Commands ---------------------------------------------------------------------------------

TclObject::CommandContainer& TclObject::getCreatedCommands() {
    // Never destroyed: Tcl may delete commands during process exit.
    static CommandContainer* created_commands = new CommandContainer();
    return *created_commands;
}

TclObject::WrapperClientData::~WrapperClientData() {}

void TclObject::WrapperClientData::cleanProc(ClientData clientData) {
    auto* data = static_cast<WrapperClientData*>(clientData);
    if (data == nullptr || data->token == nullptr) return;
    getCreatedCommands().erase(data->token);
    if (data->runningCalls > 0) {
        data->deleted = true;  // freed by the last running call
    } else {
        delete data;
    }
}

Tcl_Command TclObject::createCommand(const char* name, Tcl_ObjCmdProc* proc, ClientData clientData,
                                     Tcl_CmdDeleteProc* deleteProc) {
    Tcl_Interp* interp = getInterpreter();
    if (name == nullptr || proc == nullptr || interp == nullptr) return nullptr;
    return Tcl_CreateObjCommand(interp, name, proc, clientData, deleteProc);
}

Tcl_Command TclObject::createCommand(const char* name, CommandFunction function) {
    return registerCommand(name, new WrapperClientData(std::move(function), getInterpreter()),
                           wrapper);
}

Tcl_Command TclObject::createCommand(const char* name, CommandFunction function,
                                     const TclObject& extra) {
    return registerCommand(
        name, new WrapperClientData2(std::move(function), getInterpreter(), extra), wrapper2);
}

void TclObject::deleteCommand(Tcl_Command token) {
    if (token == nullptr) return;
    CommandContainer& commands = getCreatedCommands();
    auto it = commands.find(token);
    if (it != commands.end()) {
        // cleanProc drops the record.
        Tcl_DeleteCommandFromToken(it->second, token);
        return;
    }
    Tcl_Interp* interp = getInterpreter();
    if (interp != nullptr) Tcl_DeleteCommandFromToken(interp, token);
}

void TclObject::deleteAllCommands(Tcl_Interp* interp) {
    std::vector<Tcl_Command> tokens;
    for (const auto& entry : getCreatedCommands()) {
        if (entry.second == interp) tokens.push_back(entry.first);
    }
    // A deletion may run Tcl code that deletes further commands: each token
    // is looked up again.
    for (Tcl_Command token : tokens) {
        if (getCreatedCommands().count(token) != 0) deleteCommand(token);
    }
}

void TclObject::createAlias(Tcl_Interp* child, const char* name, const char* target,
                            const TclObject& prefix) {
    Tcl_Interp* interp = getInterpreter();
    if (child == nullptr || name == nullptr || target == nullptr || interp == nullptr ||
        child == interp) {
        return;
    }
    int n = 0;
    Tcl_Obj** words = nullptr;
    if (prefix.obj != nullptr && Tcl_ListObjGetElements(interp, prefix.obj, &n, &words) != TCL_OK) {
        n = 0;
        words = nullptr;
    }
    HeldElements held(n, words);
    Tcl_CreateAliasObj(child, name, interp, target, held.count(),
                       const_cast<Tcl_Obj**>(held.get()));
}

int TclObject::doOneEvent() { return Tcl_DoOneEvent(TCL_ALL_EVENTS); }

}  // namespace utl
}  // namespace _jyx_telva_tcl
