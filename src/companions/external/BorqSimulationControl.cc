// The HDL simulator shell's control (see BorqSimulationControl.h).
#include "companions/external/BorqSimulationControl.h"

#include <cstring>

#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::tcl::StringVariableModel;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ObjRef;
using _jyx_telva_scheduler::tcl::TimeoutAction;
using _jyx_telva_scheduler::tcl::TimeoutExpiredInteraction;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
typedef external_simulation_control::ExternalSimulationControl::ResimulateResult ResimulateResult;

// Static text, because the box stores only the pointer and never copies the characters.
const char* const BorqSimulationControl::QuitTimeoutMessageBox::kMessage =
    "Timeout expired during the execution of Drup Quit command.\nDo you want to stop waiting "
    "?\nPress <Yes> to stop waiting.\nPress <No> to continue waiting.\n";
const char* const BorqSimulationControl::ResimulateTimeoutMessageBox::kMessage =
    "Timeout expired during the execution of Drup Restart command.\nDo you want to restart "
    "Drup?\nPress <Yes> to restart Drup.\nPress <No> to continue waiting.\n";

BorqSimulationControl::QuitTimeoutMessageBox::QuitTimeoutMessageBox(impl::TimeoutStatus* answer)
    : ControlMessageBox(kMessage, answer) {}

BorqSimulationControl::ResimulateTimeoutMessageBox::ResimulateTimeoutMessageBox(
    impl::TimeoutStatus* answer)
    : ControlMessageBox(kMessage, answer) {}

// A null debugger is accepted: the base then gets no connection to listen to, and breakWaiting
// later returns at once. With a debugger, an answer on its connection or the closing of it shuts
// an open box.
BorqSimulationControl::KillGdbWhenTimeoutExpired::KillGdbWhenTimeoutExpired(
    TimeoutExpiredInteraction* box, GdbSession* debugger)
    : RpcTimeoutExpiredAction(box, debugger != nullptr ? debugger->getConnection() : nullptr),
      gdb(debugger) {}

BorqSimulationControl::KillGdbWhenTimeoutExpired::~KillGdbWhenTimeoutExpired() {}

// Replaces the base's plain abort of the connection. The script library is told first, while the
// session is still there to give its connection name.
void BorqSimulationControl::KillGdbWhenTimeoutExpired::breakWaiting() {
    if (gdb == nullptr) return;
    impl::breakExternalResimulating(gdb->getTclConnectionName());
    // The script library may have ended the session meanwhile.
    if (GdbSession* debugger = gdb) debugger->close(GdbSession::KillGdb);
}

namespace {

// The session's parts a step needs, looked up anew; a missing one ends the
// call (the message is never shown: the call catches it).
[[noreturn]] void gone() { Exception::throwException("The simulation session is gone."); }

// One exception covers both a lost simulation session and a lost debugger session, so callers use
// the result unchecked. The plain pointer may go stale in the next nested loop, hence a fresh call
// before each remote step.
GdbSession* requireGdb(external_simulation_control::ControlledSimulation* session) {
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr) gone();
    return gdb;
}

// The box of a step: only while the call's answer is still "continue".
template <class Box>
Box* boxFor(impl::TimeoutStatus* answer) {
    // Null makes the step's first expiry break the wait unasked. After a "no" the shared answer is
    // CONTINUE_WAITING and the next step still gets a box; after a "yes" it is STOP_WAITING and
    // the next step gets none.
    return *answer == TimeoutAction::CONTINUE_WAITING ? new Box(answer) : nullptr;
}

// Evaluates `procedure` DEBUGGER-CONNECTION here; a Tcl error throws.
void evaluateWithConnection(const char* procedure, GdbSession* gdb) {
    TclObject command;
    command << procedure << gdb->getTclConnectionName();
    command.eval_ex();
}

// Starts a real list, to which resimulate appends the arguments as one more element: with
// arguments "-a 1" the request has two elements, not three.
TclObject oneWord(const char* word) {
    TclObject list;
    list.makeEmptyList();
    list << word;
    return list;
}

}  // namespace

BorqSimulationControl::BorqSimulationControl(ControlledSimulation* owner) : session(owner) {}

BorqSimulationControl::~BorqSimulationControl() {}

ResimulateResult BorqSimulationControl::resimulate(const String& executable,
                                                   const String& arguments,
                                                   const TclObject& environment) {
    // Built before any step, so that every failure hands back the caller's own values untouched.
    ResimulateResult notHandled(ResimulateResult::NotHandled, executable, arguments, environment);
    ControlledSimulation* owner = session;
    if (owner == nullptr || owner->getDocument() == nullptr) return notHandled;
    GdbSession* gdb = owner->getGdbSession();
    // The outcome of a restart is read from the trigger, so without one the restart is declined
    // before anything is sent; quit goes on without it.
    if (gdb == nullptr || owner->getResimulateTrigger() == nullptr) return notHandled;
    if (!gdb->isAlive() || !gdb->isTargetAlive()) return notHandled;
    // Declared outside the try block so that it outlives every box of the three steps, which keep
    // its address.
    impl::TimeoutStatus answer = TimeoutAction::CONTINUE_WAITING;
    try {
        gdb = requireGdb(session);
        impl::timedStep(
            1000, new KillGdbWhenTimeoutExpired(boxFor<ResimulateTimeoutMessageBox>(&answer), gdb),
            [&] { evaluateWithConnection("::v2::main::Net::start_external_resimulating", gdb); });
        StringVariableModel* trigger =
            session != nullptr ? session->getResimulateTrigger() : nullptr;
        if (trigger == nullptr) gone();
        // Clearing must come before the request: an old "ok" would pass the emptiness test below
        // and be taken for the outcome of this restart.
        trigger->setValue(TclObject(""));
        gdb = requireGdb(session);
        TclObject request = oneWord("::v2::gdb::HqoSimulator::resimulate");
        request << arguments;
        impl::timedStep(
            1000, new KillGdbWhenTimeoutExpired(boxFor<ResimulateTimeoutMessageBox>(&answer), gdb),
            [&] { gdb->weak_call_ex(request, true); });
        trigger = session != nullptr ? session->getResimulateTrigger() : nullptr;
        if (trigger == nullptr) gone();
        impl::timedStep(15000,
                        new impl::WaitForResimulateTriggerTimeoutAction(
                            boxFor<ResimulateTimeoutMessageBox>(&answer), trigger),
                        [&] {
                            // The outcome may be written while the remote call above is still
                            // waiting. Since ::vwait notices only later writes, waiting then could
                            // last until the 15000 ms expiry, so a non-empty trigger ends the step
                            // at once.
                            if (impl::triggerValue(trigger).isEmpty())
                                impl::waitForTrigger(trigger);
                        });
        trigger = session != nullptr ? session->getResimulateTrigger() : nullptr;
        if (trigger == nullptr) gone();
        // Only "failed" is refused; "ok", "quit" or other text counts as handled. A wait broken by
        // the time-out also lands here, because its breakWaiting writes "failed". The exception
        // goes no further than the catch below.
        if (strcmp(impl::triggerValue(trigger).c_str(), "failed") == 0) {
            Exception::throwException("failed");
        }
        return ResimulateResult(ResimulateResult::Handled, executable, arguments, environment);
    } catch (Exception*) {
        return notHandled;
    }
}

void BorqSimulationControl::quit() {
    ControlledSimulation* owner = session;
    // Unlike resimulate, this does not ask whether the debugger and its target are alive.
    if (owner == nullptr || owner->getDocument() == nullptr || owner->getGdbSession() == nullptr) {
        return;
    }
    impl::TimeoutStatus answer = TimeoutAction::CONTINUE_WAITING;
    try {
        GdbSession* gdb = requireGdb(session);
        impl::timedStep(
            3000, new KillGdbWhenTimeoutExpired(boxFor<QuitTimeoutMessageBox>(&answer), gdb),
            [&] { evaluateWithConnection("::v2::main::Net::start_external_quiting", gdb); });
        if (session == nullptr) gone();
        // Removes an earlier outcome, so that the test after the second step sees only what was
        // written since.
        if (StringVariableModel* trigger = session->getResimulateTrigger()) {
            trigger->setValue(TclObject(""));
        }
        gdb = requireGdb(session);
        impl::timedStep(3000,
                        new KillGdbWhenTimeoutExpired(boxFor<QuitTimeoutMessageBox>(&answer), gdb),
                        [&] { gdb->weak_call_ex(oneWord("::v2::gdb::HqoSimulator::quit"), true); });
        if (session == nullptr) gone();
        StringVariableModel* trigger = session->getResimulateTrigger();
        // The run already ended one way or another: nothing to wait for,
        // and nobody to tell.
        if (trigger == nullptr || !impl::triggerValue(trigger).isEmpty()) return;
        // The text is not examined after the wait: "quit" and the time-out's "failed" both lead to
        // the notification.
        impl::timedStep(3000,
                        new impl::WaitForResimulateTriggerTimeoutAction(
                            boxFor<QuitTimeoutMessageBox>(&answer), trigger),
                        [&] { impl::waitForTrigger(trigger); });
    } catch (Exception*) {
    }
    // Reached after a finished wait and after a swallowed exception alike; the early returns above
    // skip it.
    notifyStateChanged();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
