// Users' scripts of a simulation document's session: evaluations in the
// session's public interpreter asked by the console and the debugger side,
// the user script of the elaboration stop, and the public commands that
// reach the viewer and the debugger side (SessionScripts.cc). The rows of
// the session's callback table name the callbacks' methods; the
// interpreter itself, its aliases and its making are the session's
// (SimulationSession.h, SessionCallbacks.h).
//
// Ownership: the document owns the model (registered as SessionScripts::ID
// by the document's maker); the model holds the session weakly, so every
// operation does nothing, or answers empty, once the session is gone.
//
// Re-entry: every evaluation runs users' scripts, which may re-enter the
// program and wait in nested event loops. Main thread only.
#ifndef SIMULATION_SESSIONSCRIPTS_H
#define SIMULATION_SESSIONSCRIPTS_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class SessionScripts : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_object::ModelID<SessionScripts> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static SessionScripts* of(const SimulationSession* session);

    explicit SessionScripts(SimulationSession* session);
    ~SessionScripts() override;

    // ::v2::simulation::public_eval SCRIPT: `eval` with the first argument
    // in the public interpreter; its result. The error is thrown.
    TclObject publicEval(const TclObject& arguments);
    // ::v2::simulation::public_eval_and_return_action SCRIPT: the same,
    // printing the result (or the error's text) with the public
    // interpreter's `puts`; answers the trace manager's flushScript, so that
    // the trace requests the evaluation made go back with the answer.
    TclObject publicEvalAndReturnAction(const TclObject& arguments);
    // Sources `path` in the public interpreter with
    // ::v2::simulation::public::impl::dontWriteTranscript bound to 1. An
    // error is written, "\nError executing user script:\n" ERROR "\n", to the
    // debugger side's standard error (nothing while its IPC is busy) and
    // goes no further. Nothing for an empty path.
    void eval_user_script(const String& path);
    // ::v2::simulation::public::show_file FILE: shows the file
    // (Interfaces::showFile, no position). Empty result.
    TclObject public_command_show_file(const TclObject& arguments);
    // ::v2::simulation::public::remote_puts ARGS...: {eval puts ARGS}
    // through the debugger's weak_call_ex, waiting: the debugger side
    // prints as its `puts` does ("Command is disabled" while its IPC is
    // busy). Empty without a debugger session.
    TclObject public_command_remote_puts(const TclObject& arguments);

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONSCRIPTS_H
