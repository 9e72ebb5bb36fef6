// The debugger session: status and events, opening and closing, the four
// ways of sending and the callbacks (see GdbSession.h).
#include "gdb/GdbSession.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gdb/Interpreters.h"
#include "tcl/Utilities.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "utl/Exception.h"
#include "utl/OneTime.h"
#include "utl/ShellCommand.h"

namespace _jyx_telva_gdb {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::net::ConnectionObjectsMap;
using _jyx_telva_tcl::net::RpcConnection;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

_jyx_telva_object::InterfaceID GdbSession::ID;

GdbSessionListener::~GdbSessionListener() {}
void GdbSessionListener::fire(const GdbConnectionOpenEvent&) {}
void GdbSessionListener::fire(const GdbConnectionClosedEvent&) {}
void GdbSessionListener::fire(const GdbBeforeStatusChangedEvent&) {}
void GdbSessionListener::fire(const GdbStatusChangedEvent&) {}
void GdbSessionListener::fire(const GdbIpcStatusChangedEvent&) {}
void GdbSessionListener::fire(const GdbBreakpointListChangedEvent&) {}
void GdbSessionListener::fire(const GdbStackLevelChangedEvent&) {}
void GdbSessionListener::fire(const GdbPostElaborationSucceededEvent&) {}
void GdbSessionListener::fire(const GdbPostElaborationFailedEvent&) {}
void GdbSessionListener::fire(const GdbVarObjListChangedEvent&) {}
void GdbSessionListener::fire(const GdbSmallHelpVarObjChangedEvent&) {}

namespace {

// The messages of the refusals.
const char kNotValid[] = "Connection with gdb is not valid";
const char kDisabled[] = "Command is disabled";

// The open sessions by connection (weakly), through which the callbacks find
// their session; made with the first session, kept until exit.
ConnectionObjectsMap<GdbSession>* gdbSessionMap() {
    // The holder is a heap object that nothing here deletes. A plain static reference would be
    // destroyed at exit, while Tcl commands created from the map could still be called.
    static std::atomic<uint32_t> state{0};
    static ObjRef<ConnectionObjectsMap<GdbSession>>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(state, holder, [] {
        return new ObjRef<ConnectionObjectsMap<GdbSession>>(new ConnectionObjectsMap<GdbSession>);
    });
    return *holder;
}

// A list of the given words.
// The deferred form `form` (continue or stop) of `script`, as the call
// expression's inner expression.
TclObject deferred(const char* form, const TclObject& script) {
    // The script goes in as one list element, so blanks or braces in it cannot split it into
    // further words of the call.
    return TclObject::listOf({debugger::doWhenNotBusy, TclObject::listOf({form, script}), 1});
}

}  // namespace

// ---- Construction and destruction ------------------------------------------------

GdbSession::GdbSession(_jyx_telva_tcl::net::ApplicationRunner* runner, long long timeout)
    : connection(
          new RpcConnection("Gdb", new RunAndWaitForConnection("Gdb", runner, false, timeout))),
      ipcBusy(false),
      alive(false),
      busy(false),
      targetAlive(false),
      gdbPid(-1),
      targetId(-1),
      currentTid(0),
      currentStackLevel(-1) {
    // Both lists start as empty lists, not as null values, so that readers and appenders need no
    // null case before the first callback.
    breakpointList.makeEmptyList();
    varObjsToDelete.makeEmptyList();
    registerCallbacks();
    // Before the session becomes a listener of its connection: a failure
    // here leaves no weak entry of a session that was never made.
    createStatusMutex();
    connection->addListener(this);
}

// The order matters: the debugger is asked to kill its target while the connection is still open,
// then it is killed itself, and the connection closes last.
GdbSession::~GdbSession() {
    destroyStatusMutex();
    // The closing below is not reported back to this session.
    connection->removeListener(this);
    // Holds until the end of the destructor, so it covers the kill request as well as the closing.
    _jyx_telva_tcl::utl::TclLocal quiet("::Utilities::dontDisplayErrors", TclObject(1));
    // A pid of -1 is the mark for no known debugger, and the test keeps that mark from being used
    // as a process id.
    if (gdbPid != -1) {
        killTarget();
        _jyx_telva_utl::killProcess(gdbPid);
        gdbPid = -1;
    }
    connection->close();
    // Needed although the connection was just closed: this session no longer listens to it, so
    // nothing else would take the session out of the map of open sessions.
    forgetConnection();
    // The roots hold this session strongly only through their list here:
    // a root still in it is not holding it (the session would not be dying).
    rootVarObjs.clear();
}

// ---- Status and events -----------------------------------------------------------

void GdbSession::setStatus(const GdbStatus& status) {
    // The flags and the mutex are both written before the first event, so a listener that reads
    // the session, or calls waitForIdle, finds the two in agreement.
    alive = status.alive;
    busy = status.busy;
    targetAlive = status.targetAlive;
    TclObject set = TclObject::listOf({"set", statusMutex, busy ? "busy" : "idle"});
    set.eval();  // an error leaves the mutex as it was
    notify(GdbBeforeStatusChangedEvent());
    notify(GdbStatusChangedEvent());
}

// Everything is reset before setStatus because setStatus calls the listeners synchronously. Were
// it called first, they would see a closed session that still has the old stack level and
// breakpoints.
void GdbSession::clearState() {
    gdbPid = -1;
    currentTid = 0;
    currentStack.clear();
    breakpointList.makeEmptyList();
    currentStackLevel = -1;
    actualProcess = String();
    logicalProcess = String();
    setStatus(GdbStatus{false, false, false});
}

void GdbSession::createStatusMutex() {
    TclObject create = TclObject::listOf({"::Mutex::createMutex"});
    // What is kept is the name of the mutex variable; setStatus and waitForIdle use it as the
    // operand of the Tcl command "set".
    statusMutex = TclObject(create.eval_ex().getString());
}

void GdbSession::destroyStatusMutex() {
    if (statusMutex.isNull()) return;
    TclObject::listOf({"::Mutex::deleteMutex", statusMutex}).eval();
}

// Being woken does not mean idle. setStatus writes the mutex at each call, so a second busy
// callback for a program already running ends the wait with "busy" still in the variable; the loop
// then reads it and waits again.
void GdbSession::waitForIdle() const {
    for (;;) {
        TclObject value = TclObject::listOf({"set", statusMutex}).eval_ex();
        if (strcmp(value.getString(), "idle") == 0) return;
        // Re-enters the event loop until the variable is written.
        TclObject::listOf({"::Mutex::waitOnMutex", statusMutex}).eval_ex();
    }
}

// ---- Opening and closing ---------------------------------------------------------

TclObject GdbSession::open(const TclObject& startRequest) {
    if (alive) {
        TclObject nothing;
        nothing.makeEmptyList();
        return nothing;
    }
    // clearState leaves ipcBusy alone, so a connection lost in the middle of a remote call can
    // leave it set. Without this reset call_ex below would refuse the start request. The queued
    // deletions name objects of the previous debugger and mean nothing to the new one.
    ipcBusy = false;
    varObjsToDelete.makeEmptyList();
    // Starts the debugger and waits for it in a nested event loop; an
    // Exception of the runner or of the wait passes on.
    connection->makeValid();
    if (!connection->isValid()) Exception::throwException(kNotValid);
    tclConnectionName = String(connection->getTclConnection().getString());
    notify(GdbConnectionOpenEvent());
    // The session must be in the map before the start request is sent: while call_ex waits, the
    // debugger's callbacks arrive and are routed through this map.
    gdbSessionMap()->addElement(this);
    gdbPid = connection->getPid();
    setStatus(GdbStatus{true, false, false});

    TclObject requests;
    requests.makeEmptyList();
    // Each root travels inside the start request, so its pending mark is cleared before the call.
    // Otherwise an IPC-idle callback during the wait would run sendPendingVarObjs and create the
    // same object a second time.
    for (const auto& root : rootVarObjs) {
        requests << getVarObjRequest(root);
        root->setRequestPending(false);
    }
    TclObject request(startRequest);
    // Gives the request a list of its own before appending, so the caller's startRequest keeps its
    // length. The root requests are added as one further element, an empty list when there are no
    // roots.
    request.makeNotSharedList();
    request << requests;
    // A refusal or the debugger's error passes on; the flags stay.
    TclObject reply = call_ex(request, true);

    // For a reply {4711 a b} the target id becomes 4711 and the result is {a b}. A first element
    // that is no number gives -1, the mark for no target, and a reply of one element gives an
    // empty list.
    TclObject first = reply.getElement(0);
    targetId = first.getLong(-1);
    TclObject rest;
    rest.makeEmptyList();
    if (reply.getElementCount() > 1) rest.replaceElements(0, 0, reply, 1, reply.getElementCount());
    return rest;
}

void GdbSession::closeConnection(KillGdbMode mode) {
    if (mode == KillGdb && gdbPid != -1) {
        killTarget();
        _jyx_telva_utl::killProcess(gdbPid);
        gdbPid = -1;
    }
    // An open connection reports its closing at once (fire below).
    connection->close();
    forgetConnection();
}

void GdbSession::close(KillGdbMode mode) {
    closeConnection(mode);
    clearState();
}

// The event goes out first, so that its listeners can still read the connection name and the
// session is still in the map if they look for it.
void GdbSession::forgetConnection() {
    notify(GdbConnectionClosedEvent());
    gdbSessionMap()->removeElement(this);
    tclConnectionName = String();
}

namespace {
// How long closing waits for the debugger to kill its target.
constexpr long kKillTargetWait = 10000;
}  // namespace

void GdbSession::killTarget() {
    if (targetId == -1) return;
    if (!ipcBusy) {
        // A stuck debugger never answers: past the wait the target is
        // killed from here, so that closing a session ends its program.
        const auto asked = std::chrono::steady_clock::now();
        // An empty reply alone does not tell a stuck debugger from a call that failed at once, so
        // the elapsed time decides: empty after 200 ms sends no signal from here, empty after
        // 10000 ms kills the target. The steady clock keeps changes of the system time out of the
        // measurement.
        const TclObject reply = connection->weakCallWithin(
            make_call_expression(TclObject::listOf({debugger::killTarget}), true), kKillTargetWait);
        if (reply.isNull() &&
            std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(kKillTargetWait))
            _jyx_telva_utl::killProcess(targetId);
    }
    targetId = -1;
}

// Goes through gdb_cmd and therefore call: with the IPC busy or the connection not valid, nothing
// is sent and nothing is thrown.
void GdbSession::kill() { gdb_cmd("kill", true); }

// Listeners of the closed event still see the flags and the stack as they were; the status events
// that clearState fires afterwards come with everything reset.
void GdbSession::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    forgetConnection();
    clearState();
}

void GdbSession::fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent&) {}

void GdbSession::fire(const _jyx_telva_tcl::net::AnswerReadyEvent&) {}

// ---- Requests --------------------------------------------------------------------

TclObject GdbSession::make_call_expression(const TclObject& expression, bool wait) {
    // Waiting for the debugger command "info locals" gives {::v2::gdb::gui_tcl_call
    // {::gdb_immediate {info locals}} 1}; the expression stays a nested list and is not joined
    // into the call.
    return TclObject::listOf({debugger::guiTclCall, expression, wait ? 1 : 0});
}

TclObject GdbSession::make_gdb_cmd_expression(const String& line) {
    // The whole line is one element, so Tcl on the other side does not split it or substitute a
    // dollar sign or bracket in it.
    return TclObject::listOf(
        {debugger::gdbImmediate, TclObject(line.isNull() ? "" : line.c_str())});
}

bool GdbSession::awaitIpcIdle(long milliseconds) {
    // An event served below may drop the last outside reference to the session; this one keeps the
    // members valid until the return.
    _jyx_telva_object::ObjRef<GdbSession> hold(this);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (ipcBusy && connection->isValid() && std::chrono::steady_clock::now() < deadline) {
        // Woken at least every 10 ms, so that the deadline is looked at.
        Tcl_TimerToken guard = Tcl_CreateTimerHandler(
            10, [](ClientData) {}, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        // If the timer has already fired, deleting its token does nothing; if another event came
        // first, this keeps old timers from piling up over the rounds.
        Tcl_DeleteTimerHandler(guard);
    }
    // The result rests on the state and not on the deadline: a debugger that became free in the
    // last round still counts. With 0 milliseconds the loop is not entered and this is a plain
    // test.
    return !ipcBusy && connection->isValid();
}

TclObject GdbSession::call(const TclObject& expression, bool wait) {
    // The caller gets the same empty value for a refusal and for a failed call; where the
    // difference matters, call_ex is the sender to use.
    if (ipcBusy || !connection->isValid()) return TclObject();
    // Re-enters the event loop until the debugger answers.
    return connection->call(make_call_expression(expression, wait));
}

TclObject GdbSession::weak_call(const TclObject& expression, bool wait) {
    if (ipcBusy) return TclObject();
    return connection->weakCall(make_call_expression(expression, wait));
}

TclObject GdbSession::call_ex(const TclObject& expression, bool wait) const {
    // Validity is tested first because ipcBusy can outlive its connection; the message then names
    // the lost connection and not a disabled command.
    if (!connection->isValid()) Exception::throwException(kNotValid);
    if (ipcBusy) Exception::throwException(kDisabled);
    return connection->call_ex(make_call_expression(expression, wait));
}

TclObject GdbSession::weak_call_ex(const TclObject& expression, bool wait) {
    if (ipcBusy) Exception::throwException(kDisabled);
    return connection->weakCall_ex(make_call_expression(expression, wait));
}

// This and the next three senders differ only in the sender they pass the wrapped line to, and
// take their guard and failure behaviour from it.
TclObject GdbSession::gdb_cmd(const String& line, bool wait) {
    return call(make_gdb_cmd_expression(line), wait);
}

TclObject GdbSession::weak_gdb_cmd(const String& line, bool wait) {
    return weak_call(make_gdb_cmd_expression(line), wait);
}

TclObject GdbSession::gdb_cmd_ex(const String& line, bool wait) {
    return call_ex(make_gdb_cmd_expression(line), wait);
}

TclObject GdbSession::weak_gdb_cmd_ex(const String& line, bool wait) {
    return weak_call_ex(make_gdb_cmd_expression(line), wait);
}

void GdbSession::continue_and_eval(const TclObject& script) {
    call(deferred(debugger::continueAndEval, script), false);
}

void GdbSession::stop_and_eval_and_keep_state(const TclObject& script) {
    call(deferred(debugger::stopAndEval, script), false);
}

void GdbSession::stop_and_eval_gdb_expression_and_keep_state(const String& line) {
    // The expression is turned into its text because the debugger evaluates it later as a script:
    // "tbreak f" becomes the script ::gdb_immediate {tbreak f}, which still hands the line over as
    // one word.
    stop_and_eval_and_keep_state(TclObject(make_gdb_cmd_expression(line).getString()));
}

void GdbSession::makeConversationWithDebuggee(const TclObject& script) {
    call(TclObject::listOf({debugger::scheduleDebuggeeScript, script}), true);
}

void GdbSession::callSimulatorGuiCommand(const TclObject& command) {
    call_ex(TclObject::listOf({"eval", debugger::doOnCurrentSimulator, command}), false);
}

_jyx_telva_tcl::net::OutStringsCache GdbSession::getOutStringsCache() const {
    if (ipcBusy || !connection->isValid()) return _jyx_telva_tcl::net::OutStringsCache(TclObject());
    return _jyx_telva_tcl::net::OutStringsCache(
        TclObject(connection->getTclConnection().getString()));
}

void GdbSession::requireAlive() const {
    if (!alive) Exception::throwException(kDisabled);
}

void GdbSession::requireAliveAndNotBusy() const {
    // Here busy means that the program is running. ipcBusy is not looked at; the sender that
    // follows tests it, and call_ex refuses with the same text.
    if (!alive || busy) Exception::throwException(kDisabled);
}

// ---- Callbacks -------------------------------------------------------------------

namespace {

GdbSession::CallbackScopeMaker callbackScopeMaker = nullptr;

}  // namespace

GdbSession::CallbackScope::~CallbackScope() {}

void GdbSession::setCallbackScopeMaker(CallbackScopeMaker maker) { callbackScopeMaker = maker; }

// Taking the callback as a template argument gives each one a member function of its own with the
// plain signature that createCommand is given, with no table to look up at run time.
template <TclObject (GdbSession::*Callback)(const TclObject&)>
TclObject GdbSession::inCallbackScope(const TclObject& arguments) {
    // The unique_ptr ends the scope on the way out, also when the callback throws. It has to be
    // made before the callback runs, since setStatus and the other notifications happen inside it.
    std::unique_ptr<CallbackScope> scope(callbackScopeMaker != nullptr ? callbackScopeMaker()
                                                                       : nullptr);
    return (this->*Callback)(arguments);
}

void GdbSession::registerCallbacks() {
    // Once is enough for later sessions too: the commands are bound to member functions and not to
    // a session, and the map picks the session at each call.
    static bool registered = false;
    if (registered) return;
    registered = true;
    ConnectionObjectsMap<GdbSession>* map = gdbSessionMap();
    map->createCommand("::gdb::busy_callback",
                       &GdbSession::inCallbackScope<&GdbSession::busyCallback>);
    map->createCommand("::gdb::idle_callback",
                       &GdbSession::inCallbackScope<&GdbSession::idleCallback>);
    map->createCommand("::gdb::stack_level_callback",
                       &GdbSession::inCallbackScope<&GdbSession::stackLevelCallback>);
    map->createCommand("::gdb::ipc_busy_callback",
                       &GdbSession::inCallbackScope<&GdbSession::ipcBusyCallback>);
    map->createCommand("::gdb::ipc_idle_callback",
                       &GdbSession::inCallbackScope<&GdbSession::ipcIdleCallback>);
    map->createCommand("::gdb::update_breakpoints_callback",
                       &GdbSession::inCallbackScope<&GdbSession::updateBreakpointsCallback>);
    map->createCommand("::gdb::post_elaboration_callback",
                       &GdbSession::inCallbackScope<&GdbSession::postElaborationCallback>);
    map->createCommand("::gdb::update_varobjs",
                       &GdbSession::inCallbackScope<&GdbSession::updateVarObjs>);
}

TclObject GdbSession::busyCallback(const TclObject& arguments) {
    // A missing argument counts as a target that is not alive. alive is set along with busy, as
    // the invariant on the flags demands.
    setStatus(GdbStatus{true, true, arguments.getElement(0).getBoolean(false)});
    return TclObject();
}

TclObject GdbSession::idleCallback(const TclObject& arguments) {
    // Checked before anything changes: frames that are not a list and a
    // level that is not an integer are the callback's error.
    TclObject frames = arguments.getElement(1);
    int frameCount = 0;
    // The length is asked for its check alone: it fails when the frames do not parse as a list,
    // and the interpreter then holds the message that throwTclError passes on.
    if (!frames.isNull() &&
        Tcl_ListObjLength(TclObject::getInterpreter(), frames.getTclObj(), &frameCount) != TCL_OK) {
        TclObject::throwTclError();
    }
    TclObject levelElement = arguments.getElement(3);
    if (levelElement.isNull()) Exception::throwException("The idle callback has no stack level");
    int level = levelElement.getInteger_ex();

    // From here on the session changes, and all of it before setStatus, whose listeners read the
    // new stack and level. Arguments {7 {f1 f2} 0 1 1 a b} store thread 7, the two frames with 0
    // kept, level 1 and the processes a and b, and report the target alive.
    currentTid = arguments.getElement(0).getLong(0);
    currentStack.change(frames, arguments.getElement(2).getInteger(0));
    currentStackLevel = level;
    TclObject actual = arguments.getElement(5);
    TclObject logical = arguments.getElement(6);
    actualProcess = String(actual.getString());
    logicalProcess = String(logical.getString());
    setStatus(GdbStatus{true, false, arguments.getElement(4).getBoolean(false)});
    return TclObject();
}

TclObject GdbSession::stackLevelCallback(const TclObject& arguments) {
    // A missing or unreadable level becomes -1, the value for no level. The flags and the mutex
    // are untouched, so waitForIdle is not woken by this.
    currentStackLevel = arguments.getElement(0).getInteger(-1);
    notify(GdbStackLevelChangedEvent());
    return TclObject();
}

TclObject GdbSession::ipcBusyCallback(const TclObject&) {
    ipcBusy = true;
    notify(GdbIpcStatusChangedEvent());
    return TclObject();
}

TclObject GdbSession::ipcIdleCallback(const TclObject&) {
    // The flag is cleared first, since weak_call, which sends the queued deletions, sends nothing
    // while it is set. The pending roots come last, so that a root a listener has just added and
    // left pending is sent in the same pass.
    ipcBusy = false;
    flushVarObjDeletions();
    notify(GdbIpcStatusChangedEvent());
    sendPendingVarObjs();
    return TclObject();
}

TclObject GdbSession::updateBreakpointsCallback(const TclObject& arguments) {
    TclObject list = arguments.getElement(0);
    // Stores an empty list for a missing argument, so getBreakpointList hands out a list here too.
    // The stored list is replaced as a whole, not merged.
    if (list.isNull()) list.makeEmptyList();
    breakpointList = list;
    notify(GdbBreakpointListChangedEvent());
    return TclObject();
}

TclObject GdbSession::postElaborationCallback(const TclObject& arguments) {
    // A missing or unreadable argument is reported as a failed elaboration.
    if (arguments.getElement(0).getBoolean(false)) {
        notify(GdbPostElaborationSucceededEvent());
    } else {
        notify(GdbPostElaborationFailedEvent());
    }
    return TclObject();
}

// ---- Invariants ------------------------------------------------------------------

void GdbSession::checkInvariants() const {
#ifndef NDEBUG
    // The cast serves the comparison with the non-const pointers that the map hands out; nothing
    // is changed through it.
    GdbSession* self = const_cast<GdbSession*>(this);
    struct Finder : _jyx_telva_utl::OutIterator<GdbSession*> {
        explicit Finder(GdbSession* wanted) : wanted(wanted) {}
        void push(GdbSession* session) override { found = found || session == wanted; }
        GdbSession* wanted;
        bool found = false;
    } finder(self);
    gdbSessionMap()->getElements(finder);
    // Compares two truth values, so it fails both for a session in the map without a name and for
    // a named session outside the map.
    assert(finder.found == !tclConnectionName.isNull() &&
           "a session is in the map of open sessions exactly while it has a connection name");
    assert((alive || (!busy && !targetAlive && currentStack.getFrameCount() == 0)) &&
           "a session that is not alive has no running target and no stack");
    for (const auto& root : rootVarObjs) {
        assert(root->getSession() == this && "every root names its session");
    }
#endif
}

}  // namespace _jyx_telva_gdb
