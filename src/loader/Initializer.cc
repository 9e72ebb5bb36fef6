#include "loader/Initializer.h"

#include <unistd.h>

#include <cstdlib>

#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "tcl/QueueCollector.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "tcl/UtilityCommands.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_object::CollectQueue;
using _jyx_telva_object::CollectQueueNonEmptyEvent;
using _jyx_telva_object::Finalizer;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using impl::QueueCollector;

LocalVariable<String> Initializer::currentApplicationName{String()};
LocalVariable<bool> Initializer::createSlaveIpc(false);
LocalVariable<bool> Initializer::isPureTcl(false);
LocalVariable<bool> Initializer::waitForever(false);
void (*Initializer::interpDeleteCallback)() = nullptr;

namespace {

// The connection to the master in slave mode: the script library's slave
// side, exiting with status 1 when it cannot connect or when a background
// error happens later.
const char* const kSlaveScript =
    "if {[catch {\n"
    "pelmar_package_require Net:Ipc:CommonSlave\n"
    "\n"
    "proc bgerror {message} {\n"
    "  exit 1\n"
    "}\n"
    "::Net::Ipc::CommonSlave::create_slave_ipc\n"
    "} msg]} {\n"
    "  puts $msg\n"
    "  exit 1\n"
    "}\n";

// Keeps the Tcl event loop running for the life of the process: the
// procedure re-arms itself so that the loop always has a timer, and nobody
// sets wait_forever.
const char* const kWaitForeverScript =
    "proc need_this_to_wait_forever {} {\n"
    "  after 1000000000 need_this_to_wait_forever\n"
    "}\n"
    "need_this_to_wait_forever\n"
    "vwait wait_forever\n";

// {eval <script>} evaluated; a failure is only reported by eval.
void evalScript(const char* script) {
    TclObject command;
    command << "eval" << script;
    command.eval();
}

}  // namespace

int Initializer::doLoad(Tcl_Interp* interp) {
    {
        // Nothing is finalized while the levels build up the interpreter.
        Local<bool> hold(Finalizer::getPreventFinalization(), true);
        TclObject::initInterpreter(interp);
        preLoad();
        postLoad();
    }
    // Outside the hold: in the wait-forever mode run never returns, and the
    // event loop it runs must be free to finalize objects.
    run();
    return TCL_OK;
}

void Initializer::preLoad() { srand((unsigned)getpid()); }

void Initializer::postLoad() {
    Tcl_Interp* interp = TclObject::getInterpreter();
    Tcl_CallWhenDeleted(interp, interpDeleteProc, nullptr);
    Tcl_CreateExitHandler(tclExitHandler, nullptr);

    TclObject utilities;
    utilities << "namespace"
              << "eval"
              << "::Utilities"
              << "";
    utilities.eval();

    initialize_version_info();
    PelmartclUtlInit(interp);

    Tcl_CreateObjCommand(interp, "::object::finalize", QueueCollector::finalize, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::object::finalize_internal", QueueCollector::finalize_internal,
                         nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "_quickExit", quickExitCommand, nullptr, nullptr);

    // Objects queued before the collector listened sent their event to
    // nobody: the first timer is armed here. Its pass runs once start-up has
    // released its hold.
    QueueCollector* collector = QueueCollector::singleton();
    CollectQueue::singleton()->addListener(collector);
    collector->fire(CollectQueueNonEmptyEvent());

    TclObject::setenv("V2_IS_PURE_TCL", isPureTcl.get() ? "1" : "0");

    // The script library's entry.
    evalScript("source \"$::env(V2_HOME)/tcl/Basics/init.tcl\"");

    const String& name = currentApplicationName.get();
    if (!name.isEmpty()) {
        // The name as one list word, so that no character of it is read as
        // Tcl syntax.
        TclObject call;
        call << "::Application::initCurrentApplication" << name;
        StringBuffer script(80, true);
        script << "pelmar_package_require Application\n" << call.getString() << "\n";
        evalScript(script.makeString());
    }

    if (createSlaveIpc.get()) {
        TclObject command;
        command << "eval" << kSlaveScript;
        command.eval_ex();
    }
}

void Initializer::run() {
    if (!createSlaveIpc.get() && !waitForever.get()) return;
    TclObject tk;
    {
        TclLocal quiet("::Utilities::dontDisplayErrors", TclObject(1));
        TclObject command;
        command << "package"
                << "present"
                << "Tk";
        tk = command.eval();
    }
    if (!tk.isEmpty()) return;  // Tk's main function runs Tk's event loop
    TclObject command;
    command << "eval" << kWaitForeverScript;
    command.eval_ex();
}

int Initializer::doLoad_or_exit(Tcl_Interp* interp) {
    try {
        return doLoad(interp);
    } catch (Exception* e) {
        _jyx_telva_utl::OutputStream& out = _jyx_telva_utl::SystemIO::out();
        e->print(out);
        out << "\n";
        out.flush();
        _jyx_telva_utl::OutputStream::flushall();
        _exit(1);
    }
}

void Initializer::setInterpDeleteCallback(void (*callback)()) { interpDeleteCallback = callback; }

void Initializer::onExit() { Tcl_DeleteExitHandler(tclExitHandler, nullptr); }

void Initializer::interpDeleteProc(ClientData, Tcl_Interp*) {
    if (interpDeleteCallback != nullptr) interpDeleteCallback();
    TclObject::initInterpreter(nullptr);
}

void Initializer::tclExitHandler(ClientData) {
    if (interpDeleteCallback != nullptr) interpDeleteCallback();
    QueueCollector::singleton()->halt();
    TclObject::initInterpreter(nullptr);
}

int Initializer::quickExitCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?returnCode?");
        return TCL_ERROR;
    }
    int code = 0;
    if (objc == 2 && Tcl_GetIntFromObj(interp, objv[1], &code) != TCL_OK) return TCL_ERROR;
    _exit(code);
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
