// Users' scripts of a session (see SessionScripts.h).
#include "simulation/SessionScripts.h"

#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "simulation/Interfaces.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationSession.h"
#include "simulation/TranscriptOff.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::Interpreter;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

_jyx_telva_object::ModelID<SessionScripts> SessionScripts::ID;

// A null session goes to getDocument unchecked, so callers depend on it answering null for one.
SessionScripts* SessionScripts::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

SessionScripts::SessionScripts(SimulationSession* owner) : session(owner) {}

SessionScripts::~SessionScripts() {}

// The two-word list hands the script to `eval` as one argument: `set x 1` runs as `eval {set x
// 1}`. With no session or interpreter the answer is empty, just like that of a script with an
// empty result.
TclObject SessionScripts::publicEval(const TclObject& arguments) {
    SimulationSession* live = session;
    Interpreter* interpreter = live != nullptr ? live->getPublicInterpreter() : nullptr;
    if (interpreter == nullptr) return TclObject();
    return interpreter->eval_ex(TclObject::listOf({"eval", arguments.getElement(0)}));
}

TclObject SessionScripts::publicEvalAndReturnAction(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    if (Interpreter* interpreter = live->getPublicInterpreter()) {
        TclObject printed;
        try {
            printed = interpreter->eval_ex(TclObject::listOf({"eval", arguments.getElement(0)}));
        } catch (Exception* e) {
            printed = TclObject(e->toString());
        }
        // As one list element the text stays a single word: a result `a b` is printed as `puts {a
        // b}`, where two loose words would make `a` the channel.
        interpreter->eval(TclObject::listOf({"puts", printed}));
    }
    // Asked for after the evaluation, so that requests the script has just made are included; a
    // missing public interpreter skips only the evaluation, not this flush.
    MasterTraceManager* traces = live->getTraceManager();
    return traces != nullptr ? traces->flushScript() : TclObject();
}

void SessionScripts::eval_user_script(const String& path) {
    SimulationSession* live = session;
    Interpreter* interpreter = live != nullptr ? live->getPublicInterpreter() : nullptr;
    if (path.isEmpty() || interpreter == nullptr) return;
    Tcl_Interp* child = interpreter->getTclInterp();
    if (child == nullptr) return;
    // The guard lives inside the try block, so unwinding has already put the transcript variable
    // back when the handler below reports the error.
    try {
        // Set in the child, and put back there however the source ends.
        TranscriptOff transcriptOff(child);
        interpreter->eval_ex(TclObject::listOf({"source", path}));
    } catch (Exception* e) {
        StringBuffer text(512, true);
        text << "\n"
             << "Error executing user script:\n"
             << e->toString() << "\n";
        // Without a debugger session the message is dropped; the caller is not told of the failure
        // either way.
        if (_jyx_telva_gdb::GdbSession* gdb = live->getGdbSession())
            gdb->weak_call(TclObject::listOf({"puts", "stderr", String(text)}), true);
    }
}

TclObject SessionScripts::public_command_show_file(const TclObject& arguments) {
    TclObject file = arguments.getElement(0);
    // The session is not consulted here, unlike in the other commands.
    _jyx_telva_v2::Interfaces::showFile(String(file.getString("")), TclObject());
    return TclObject();
}

TclObject SessionScripts::public_command_remote_puts(const TclObject& arguments) {
    SimulationSession* live = session;
    _jyx_telva_gdb::GdbSession* gdb = live != nullptr ? live->getGdbSession() : nullptr;
    if (gdb == nullptr) return TclObject();
    // The arguments go as one list that the remote `eval` joins and splits again: `-nonewline hi`
    // runs as `puts -nonewline hi`.
    return gdb->weak_call_ex(TclObject::listOf({"eval", "puts", arguments}), true);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
