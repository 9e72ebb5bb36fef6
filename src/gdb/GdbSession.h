// The program's side of one debugger: the GNU debugger with a Tcl interpreter
// inside it (v2home/tcl/gdb/), which runs the simulated SystemC program. A
// simulation document owns one session as its model (GdbSession::ID).
//
// The session holds the "Gdb" connection, the debugger's status as four
// flags, the current stack, the breakpoint list and the variable objects,
// and tells its listeners of every change (GdbEvents.h). Its operations, by
// file:
//
//   GdbSession.cc             status and events, open, close, destruction,
//                             the four ways of sending, the callbacks
//   GdbSessionExecution.cc    run, step, stop, frames, until, ...
//   GdbSessionBreakpoints.cc  setting and changing breakpoints, the list
//   GdbSessionVarObjs.cc      root variable objects, the stack, save/load
//
// States (the flags alive, busy and targetAlive; setStatus changes them):
//
//   state                alive  busy   targetAlive  entered by
//   closed               false  false  false        construction, clearState
//                                                   (close, connection closed)
//   open, no program     true   false  false        open
//   program running      true   true   as reported  the busy callback
//   program stopped      true   false  as reported  the idle callback
//
// ipcBusy is apart: set by the IPC-busy callback, cleared by the IPC-idle
// callback and by open; while it is set every request is refused ("Command
// is disabled" from the throwing senders, nothing sent by the others). The
// status mutex (a script-library variable, ::Mutex::) reads "busy" while
// busy is set and "idle" otherwise; it starts "idle".
//
// Invariants (checkInvariants, debug builds):
//   1. tclConnectionName is null exactly when the session is not in the
//      process-wide map of open sessions.
//   2. When not alive: busy and targetAlive are false and the stack is empty
//      (callbacks reach only open sessions, and each sets alive).
//   3. Every root in rootVarObjs names this session.
//
// The protocol. Every request is a Tcl list sent over the connection and
// evaluated by the debugger's interpreter (v2home/tcl/gdb/session.tcl
// describes that end):
//
//   request                         shape
//   call expression                 {::v2::gdb::gui_tcl_call EXPRESSION WAIT}
//   debugger command                {::gdb_immediate LINE}, as the expression
//   deferred continue (script S)    call of {::v2::gdb::do_when_not_busy
//                                   {::v2::gdb::continue_and_eval S} 1}, wait 0
//   deferred stop (script S)        the same with stop_and_eval_and_keep_state
//   deferred command (line L)       deferred stop of the text of {::gdb_immediate L}
//   debuggee script S               call of {::v2::Conversation::
//                                   schedule_debuggee_script S}, wait 1
//   simulator command C             {eval ::v2::gdb::Simulator::
//                                   do_on_current_simulator C}, call_ex, wait 0
//
// WAIT 1: the debugger evaluates the expression before it answers, and its
// error is the answer; a command that sets the program going answers once
// the program runs (after the busy callback). WAIT 0: the program does not
// wait for the expression; the debugger may answer first.
//
// The four senders:
//
//   operation     guard                         when refused / failing
//   call          connection valid, !ipcBusy    empty value
//   weak_call     !ipcBusy (sent only while     empty value
//                 the connection is valid)
//   call_ex       connection valid, then        "Connection with gdb is not valid",
//                 !ipcBusy                      then "Command is disabled"; a failed
//                                               call throws the debugger's error
//   weak_call_ex  !ipcBusy                      "Command is disabled"; empty when
//                                               the connection is not valid
//
// Callbacks: eight Tcl commands of this program's interpreter, created with
// the first session and kept for the life of the process, each routed to the
// open session whose connection delivered the call (or that a leading
// "-overrideconnection NAME" names; see tcl/net/ConnectionObjectsMap.h):
//
//   command                             arguments
//   ::gdb::busy_callback                ?targetAlive?
//   ::gdb::idle_callback                tid frames kept level ?targetAlive?
//                                       ?actualProcess? ?logicalProcess?
//   ::gdb::stack_level_callback         ?level?
//   ::gdb::ipc_busy_callback, ::gdb::ipc_idle_callback
//   ::gdb::update_breakpoints_callback  list
//   ::gdb::post_elaboration_callback    ?success?
//   ::gdb::update_varobjs               {name reply}...
//
// Decisions beyond the protocol's letter (obvious faults, decided):
//   - The idle callback checks its frames (a list) and its level (an
//     integer) before it changes anything: a bad one is the callback's error
//     and leaves the session as it was (else busy would stay set and
//     waitForIdle never return). Its elements 5 and 6 are the actual and the
//     logical current process's paths (empty when missing), stored before
//     setStatus, cleared by clearState.
//   - open on a connection that is still not valid after being made valid
//     throws "Connection with gdb is not valid" before it changes anything
//     (flags false, not in the map).
//   - close(KillGdb) kills the debugger by the process id the connection
//     reported, and with it the program (gdb kills what it started).
//   - Variable-object deletions refused while ipcBusy is set are queued and
//     sent at the next IPC-idle callback, before its listeners hear of it.
//
// Re-entry: making the connection valid (open), every request that waits
// for the debugger's reply and waitForIdle run nested event loops, in which
// the debugger's callbacks may change the flags, the stack and the lists
// before the waiting call returns. Listeners are called synchronously.
//
// Main thread only; no timers or time-outs of its own (the wait for the
// debugger's connection is bounded by the constructor's time-out; waitForIdle
// is not bounded).
#ifndef GDB_GDBSESSION_H
#define GDB_GDBSESSION_H

#include <vector>

#include "gdb/GdbEvents.h"
#include "gdb/GdbStack.h"
#include "gdb/VarObj.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/Collector.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {

// The flags setStatus takes (ipcBusy is never part of them).
struct GdbStatus {
    bool alive;
    bool busy;
    bool targetAlive;
};

// ConnectionListener is a public base only because the connection's weak
// listener list finds its listeners by a run-time cast, which cannot reach
// a private base; nobody else uses the session as one. VarObjSession is
// what its roots see of it (VarObj.h).
class GdbSession : public _jyx_telva_object::Model<GdbSessionListener>,
                   public _jyx_telva_tcl::net::ConnectionListener,
                   public _jyx_telva_utl::StorableObject,
                   public VarObjSession {
  public:
    enum KillGdbMode {
        KillGdb = 0,  // kill the target and the debugger, then close
        KeepGdb = 1,  // only close the connection
    };
    enum HowToRemove {
        RemoveAll = 0,
        RemovePermanent = 1,  // the temporary roots stay
    };

    // The interface identifier of the session as a document's model.
    static _jyx_telva_object::InterfaceID ID;

    // A closed session whose debugger `runner` starts (held strongly);
    // `timeout` (milliseconds) bounds the wait for its connection. Creates
    // the callbacks (once per process) and the status mutex, whose failure
    // is thrown. Fires nothing.
    GdbSession(_jyx_telva_tcl::net::ApplicationRunner* runner, long long timeout);
    // Kills the target and the debugger when it has one (script-library
    // error displays suppressed meanwhile), closes the connection (listeners
    // hear GdbConnectionClosedEvent) and deletes the status mutex.
    ~GdbSession() override;

    // ---- Connection, status and events (GdbSession.cc) --------------------

    _jyx_telva_tcl::net::RpcConnection* getConnection() const { return connection; }
    // The text of the connection's library object while open; null otherwise.
    _jyx_telva_utl::String getTclConnectionName() const { return tclConnectionName; }

    bool isAlive() const override { return alive; }
    bool isBusy() const override { return busy; }
    bool isTargetAlive() const override { return targetAlive; }
    bool isIpcBusy() const override { return ipcBusy; }
    // Serves events until the debugger no longer answers a call of ours
    // (isIpcBusy false), its connection is gone or `milliseconds` passed;
    // whether it is free then (false without a valid connection). Re-enters
    // the event loop while it waits.
    bool awaitIpcIdle(long milliseconds);
    // The debugger's process id (-1 when none) and the target's (the first
    // element of the start reply; -1 when none).
    long getGdbPid() const { return gdbPid; }
    long getTargetId() const { return targetId; }
    // The thread of the last idle callback while alive; 0 otherwise.
    long getCurrentTID() const { return alive ? currentTid : 0; }
    // The current processes' paths of the last idle callback (null when none).
    const _jyx_telva_utl::String& getActualCurrentProcessPath() const { return actualProcess; }
    const _jyx_telva_utl::String& getLogicalCurrentProcessPath() const { return logicalProcess; }
    // The last breakpoint list the debugger reported (empty when none).
    const _jyx_telva_tcl::utl::TclObject& getBreakpointList() const { return breakpointList; }

    // Stores the flags, sets the status mutex ("busy" or "idle"; an error
    // is ignored), then fires GdbBeforeStatusChangedEvent and
    // GdbStatusChangedEvent, also when nothing changed.
    void setStatus(const GdbStatus& status);
    // Forgets the debugger's pid, the thread, the stack, the level, the
    // breakpoint list and the current processes, then setStatus(all false).
    // ipcBusy and targetId stay.
    void clearState();

    void createStatusMutex();
    void destroyStatusMutex();
    // Returns once the status mutex reads "idle", waiting on it in nested
    // event loops meanwhile (no time-out). An error of the wait is thrown.
    void waitForIdle() const;

    // Opens the session: starts the debugger and waits for its connection,
    // enters the session in the map of open sessions, sets alive, and sends
    // `startRequest` (a list whose first word is pelmar_start_simulation)
    // with the requests of every root variable object appended, by call_ex
    // and waiting. Returns the reply without its first element (the target
    // id, kept). On an already alive session: an empty list, nothing sent.
    _jyx_telva_tcl::utl::TclObject open(const _jyx_telva_tcl::utl::TclObject& startRequest);
    // KillGdb: killTarget and SIGKILL to the debugger first (when its pid is
    // known). Then closes the connection, forgets it and clears the state.
    void close(KillGdbMode mode);
    // close without clearing the state.
    void closeConnection(KillGdbMode mode);
    // Listeners hear GdbConnectionClosedEvent; the session leaves the map of
    // open sessions; the connection name is forgotten.
    void forgetConnection();
    // Has the debugger kill the target when there is one (weak call, waiting
    // at most 10 s; SIGKILL to the target from here when the debugger does
    // not answer); the target id becomes -1.
    void killTarget();
    // Sends the debugger command "kill" (gdb_cmd, waiting); the reply is
    // dropped.
    void kill();

    // The connection closed: forgetConnection, then clearState.
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    // Nothing.
    void fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::AnswerReadyEvent& event) override;

    // ---- Requests (GdbSession.cc; shapes at the top) ----------------------

    static _jyx_telva_tcl::utl::TclObject make_call_expression(
        const _jyx_telva_tcl::utl::TclObject& expression, bool wait);
    static _jyx_telva_tcl::utl::TclObject make_gdb_cmd_expression(
        const _jyx_telva_utl::String& line);

    _jyx_telva_tcl::utl::TclObject call(const _jyx_telva_tcl::utl::TclObject& expression,
                                        bool wait);
    _jyx_telva_tcl::utl::TclObject weak_call(const _jyx_telva_tcl::utl::TclObject& expression,
                                             bool wait);
    _jyx_telva_tcl::utl::TclObject call_ex(const _jyx_telva_tcl::utl::TclObject& expression,
                                           bool wait) const override;
    _jyx_telva_tcl::utl::TclObject weak_call_ex(const _jyx_telva_tcl::utl::TclObject& expression,
                                                bool wait);
    _jyx_telva_tcl::utl::TclObject gdb_cmd(const _jyx_telva_utl::String& line, bool wait);
    _jyx_telva_tcl::utl::TclObject weak_gdb_cmd(const _jyx_telva_utl::String& line, bool wait);
    _jyx_telva_tcl::utl::TclObject gdb_cmd_ex(const _jyx_telva_utl::String& line, bool wait);
    _jyx_telva_tcl::utl::TclObject weak_gdb_cmd_ex(const _jyx_telva_utl::String& line, bool wait);

    // The deferred forms and the debuggee's scripts go through call: nothing
    // is sent (and nothing thrown) while ipcBusy is set or the connection is
    // not valid.
    void continue_and_eval(const _jyx_telva_tcl::utl::TclObject& script);
    void stop_and_eval_and_keep_state(const _jyx_telva_tcl::utl::TclObject& script);
    void stop_and_eval_gdb_expression_and_keep_state(const _jyx_telva_utl::String& line);
    void makeConversationWithDebuggee(const _jyx_telva_tcl::utl::TclObject& script);
    // A command of the attached HDL simulator front end (call_ex: throws).
    void callSimulatorGuiCommand(const _jyx_telva_tcl::utl::TclObject& command);
    // The strings cache of the connection's library object; bound to an
    // empty handle while the connection is not valid or ipcBusy is set.
    _jyx_telva_tcl::net::OutStringsCache getOutStringsCache() const;

    // ---- Execution control (GdbSessionExecution.cc) -----------------------
    // A failed guard throws "Command is disabled" before anything is sent.

    // alive and not busy: "run ARGUMENTS" (a null text counts as empty, the
    // blank stays) with gdb_cmd_ex, wait 0; runAndWait the same, wait 1.
    void run(const _jyx_telva_utl::String& arguments);
    void runAndWait(const _jyx_telva_utl::String& arguments);
    // alive and not busy: "cont", "step", "next", "finish", "stepi", wait 0.
    void cont();
    void step();
    void next();
    void finish();
    void stepi();
    // alive and not busy: "up", "up N", "down", "down N", "frame", wait 1.
    void up();
    void up(int count);
    void down();
    void down(int count);
    void frame();
    // No guard: nothing when `level` is the stored current level, else the
    // deferred {::v2::gdb::v2_entry::select_frame LEVEL} (the level in the
    // reported stack, which the debugger turns into gdb's).
    void frame(int level);
    // alive: {::v2::gdb::v2_entry::until LOCATION COUNT} with call_ex, wait 1.
    void until(const _jyx_telva_utl::String& location, int count);
    // alive: {::v2::gdb::next_software_instruction_cmd} with call_ex, wait 1.
    void gotoNextSoftwareInstructionCommand();
    // alive and busy: {pelmar_gdb_stop} with call, wait 0.
    void stop();
    // No guard: the deferred continue of ::v2::gdb::sendSIGINT.
    void sendSIGINT();
    // alive and not busy: the deferred command "share" or "share LIBRARY".
    void share();
    void share(const _jyx_telva_utl::String& library);

    // ---- Breakpoints (GdbSessionBreakpoints.cc) ---------------------------

    // alive: the deferred script {::v2::gdb::set_breakpoint RECORD}.
    void setBreakpoint(const _jyx_telva_tcl::utl::TclObject& record);
    // Nothing for an empty list; else alive: {::v2::gdb::set_breakpoints LIST}.
    void setBreakpoints(const _jyx_telva_tcl::utl::TclObject& records);
    // alive and not busy: "tbreak NAME" or "break NAME", gdb_cmd_ex, wait 1.
    void setBreakpointOnFunction(const _jyx_telva_utl::String& function, bool temporary);
    // alive: the deferred command tbreak|break "FILE:LINE" (a backslash and
    // a double quote of the file escaped with a backslash).
    void setBreakpointOnLine(const _jyx_telva_utl::String& file, int line, bool temporary);
    // alive: the deferred script {gdb_set_bp_addr ADDRESS temp|normal}.
    void setBreakpointAtAddress(const _jyx_telva_utl::String& address, bool temporary);
    // alive: the deferred command "user_defined_break @SHOWN@PROCEDURE@DATA".
    void setUserDefinedBreakpoint(const _jyx_telva_utl::String& shown,
                                  const _jyx_telva_utl::String& procedure,
                                  const _jyx_telva_utl::String& data);
    // The same record with what the simulated program compares, in one
    // request: alive: the deferred script {::v2::gdb::user_defined_break
    // @SHOWN@PROCEDURE@DATA KIND ADDRESSES NAMES}, `target` being the list
    // {KIND ADDRESSES NAMES} (the run control's break set, the object's
    // address or none, the name of a process not made yet or none). False
    // when the request could not be handed to the debugger (the IPC busy,
    // the connection gone), which then knows nothing of it.
    bool setUserDefinedBreakpoint(const _jyx_telva_utl::String& shown,
                                  const _jyx_telva_utl::String& procedure,
                                  const _jyx_telva_utl::String& data,
                                  const _jyx_telva_tcl::utl::TclObject& target);
    // Nothing for an empty list; else alive: the deferred command
    // "WORD NUMBERS" (WORD enable, disable or delete).
    void modifyBreakpoints(const _jyx_telva_tcl::utl::TclObject& numbers,
                           const _jyx_telva_utl::String& word);
    // alive: the deferred command WORD alone (every breakpoint).
    void modifyAllBreakpoints(const _jyx_telva_utl::String& word);
    // alive and not busy: {::v2::gdb::procede_restoring_breakpoints} with
    // call, wait 1; its reply (empty when refused).
    _jyx_telva_tcl::utl::TclObject procedeRestoringBreakpoints();

    // The index of the first record numbered `id`; -1 when none.
    int findBreakpointIndexById(int id) const;
    // That record; null when none.
    _jyx_telva_tcl::utl::TclObject getBreakpointById(int id) const;
    // A new list of the records whose master (position 15) is `master`.
    _jyx_telva_tcl::utl::TclObject getSlaveBreakpointList(int master) const;

    // ---- Variable objects and the stack (GdbSessionVarObjs.cc) ------------

    // Appends the root and sends it; on a send failure the listeners still
    // hear of the new root (unless it is for the small help) and the
    // failure is thrown again. A null root is ignored.
    void addRootVarObj(RootVarObj* root);
    // Deletes the root on the debugger side (queued while ipcBusy) and here.
    void removeRootVarObj(RootVarObj* root);
    void removeAllRootVarObjs(HowToRemove how);
    // Sends the root's creation request when it is pending and the debugger
    // and target are alive and not in a remote call; a failure is thrown
    // and leaves it pending.
    void sendVarObj(RootVarObj* root);
    // sendVarObj for every root, failures ignored.
    void sendPendingVarObjs();
    // {name expression format extra}; empty for null.
    static _jyx_telva_tcl::utl::TclObject getVarObjRequest(RootVarObj* root);
    void getRootVarObjs(_jyx_telva_utl::OutIterator<RootVarObj*>& collector);
    // `root` when a root of the list is equal to it; null otherwise.
    RootVarObj* findRootVarObjEqualTo(RootVarObj* root);
    void invalidateVarObjs();
    // The listeners hear GdbVarObjListChangedEvent (a root became permanent).
    void notifyVarObjListChanged() override;
    // The saved forms of the roots, in order.
    _jyx_telva_tcl::utl::TclObject saveRootVarObjs();
    // Restores each saved form and adds it unless an equal root exists. The
    // first failure ends the loading and is thrown.
    void loadRootVarObjs(const _jyx_telva_tcl::utl::TclObject& saved);
    // The saved forms as the file's whole text; failures are ignored.
    void storeData(const char* path) override;
    // The file's text as a list of saved forms (a missing, empty or
    // unreadable file loads nothing).
    void loadData(const char* path) override;

    // The stack while alive, else an empty one.
    const GdbStack& getCurrentStack() const;
    // The level while alive, else -1.
    int getCurrentStackLevel() const { return alive ? currentStackLevel : -1; }

    // ---- The callbacks' operations (each takes the call's argument list) --

    _jyx_telva_tcl::utl::TclObject busyCallback(const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject idleCallback(const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject stackLevelCallback(
        const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject ipcBusyCallback(const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject ipcIdleCallback(const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject updateBreakpointsCallback(
        const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject postElaborationCallback(
        const _jyx_telva_tcl::utl::TclObject& arguments);
    _jyx_telva_tcl::utl::TclObject updateVarObjs(const _jyx_telva_tcl::utl::TclObject& updates);

    // Asserts the invariants at the top of this file (debug builds).
    void checkInvariants() const;

    // A scope held for the length of each of the eight callbacks, made by
    // the maker that a layer above installs (none: nothing is held). The
    // simulation holds the recording of user actions off with it: what the
    // debugger reports, and the links write into documents, is no user's
    // action (simulation/SimulationSession.h).
    class CallbackScope {
      public:
        virtual ~CallbackScope();
    };
    typedef CallbackScope* (*CallbackScopeMaker)();
    // Installs `maker` (null: none), for every session of the process.
    static void setCallbackScopeMaker(CallbackScopeMaker maker);

  private:
    // A callback's operation run inside the installed callback scope.
    template <_jyx_telva_tcl::utl::TclObject (GdbSession::*Callback)(
        const _jyx_telva_tcl::utl::TclObject&)>
    _jyx_telva_tcl::utl::TclObject inCallbackScope(const _jyx_telva_tcl::utl::TclObject& arguments);

    // Creates the eight ::gdb:: commands, once per process.
    static void registerCallbacks();
    // Notifies the listeners of `event`.
    template <class E>
    void notify(const E& event) {
        notifyListeners(event);
    }
    // Throws "Command is disabled" unless the flags allow.
    void requireAlive() const;
    void requireAliveAndNotBusy() const;
    // Sends the queued variable-object deletions (weak_call, waiting).
    void flushVarObjDeletions();
    // Deletes `names` on the debugger side, or queues them while ipcBusy.
    void deleteOnDebugger(const _jyx_telva_tcl::utl::TclObject& names);

    _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::RpcConnection> connection;
    _jyx_telva_utl::String tclConnectionName;
    _jyx_telva_tcl::utl::TclObject statusMutex;
    bool ipcBusy;
    bool alive;
    bool busy;
    bool targetAlive;
    long gdbPid;
    long targetId;
    long currentTid;
    GdbStack currentStack;
    int currentStackLevel;
    _jyx_telva_tcl::utl::TclObject breakpointList;
    std::vector<_jyx_telva_object::ObjRef<RootVarObj>> rootVarObjs;
    _jyx_telva_utl::String actualProcess;
    _jyx_telva_utl::String logicalProcess;
    // Names of variable objects whose deletion waits for the IPC-idle
    // callback.
    _jyx_telva_tcl::utl::TclObject varObjsToDelete;
};

}  // namespace _jyx_telva_gdb

#endif  // GDB_GDBSESSION_H
