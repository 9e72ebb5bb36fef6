// The bounded waits of the external simulation controls.
//
// Every step of an external restart or quit (BorqSimulationControl.h,
// VizedudedSimulationControl.h) blocks in a nested event loop: a remote call
// waiting for its answer, or a ::vwait on the ResimulateTrigger variable.
// Each such step is a timed step with a period T (ms):
//
//   1. a message box of the call, bound to the call's shared answer, but
//      only while that answer is still CONTINUE_WAITING; otherwise none;
//   2. a time-out action on that box (the four below);
//   3. a TimeoutAction::Invoke with period T, kept scheduled T ms after the
//      step's start by a TimeoutHolder for the time of the step
//      (scheduler/Timeout.h);
//   4. the blocking call, once;
//   5. the holder's end cancels the invoke, whatever its state.
//
// When the invoke runs (a Tcl timer: only inside some nested event loop) it
// asks the action: with a box, the box asks the user ("Timeout Expired",
// yes/no, default yes); without one, the wait is broken at once.
//
//   answer                      effect
//   "no"   CONTINUE_WAITING     asked again T ms later, any number of times
//   "yes"  STOP_WAITING         the action's breakWaiting ends the step
//   other  TIMEOUT_DONE         (the box closed as "aborted": the awaited
//                               event came, or tk_messageBox failed)
//
// Decision: a box closed as "aborted" re-arms its step's invoke once, and
// that next expiry breaks the wait without a box; otherwise a step whose
// box was closed by an event that did not end it (an answer of another
// call on the same connection) would wait without bound.
//
// One answer governs the rest of the call: the box writes every answer into
// the shared answer, so after a "yes" or an "aborted" the remaining steps of
// the same call get no box and break their waits at their first expiry.
//
// The actions and what ends an open box ("aborted", through
// exit_from_current_tk_messageBox):
//
//   action                           closes the box on          breakWaiting
//   RpcTimeoutExpiredAction          an answer on, or the       aborts the
//                                    closing of, its connection connection
//   WaitForResimulateTrigger-        any write of the trigger   sets the trigger
//   TimeoutAction                                               to "failed"
//   the controls' KillGdbWhen-       as RpcTimeoutExpiredAction (BorqSimulation-
//   TimeoutExpired                   on the debugger's          Control.h,
//                                    connection                 VizedudedSimulation-
//                                                               Control.h)
//
// Lifetimes: an action is owned by its invoke, a box by its action; the
// actions refer to their connection, trigger or debugger session weakly and
// do nothing for one that is gone. The shared answer lives in the frame of
// the control's call; the holder's end guarantees that no box of the call
// runs after it.
//
// The periods of the controls go through stepPeriod, which tests shorten
// (setStepPeriodDivisor); the program runs them as written.
//
// Main thread only. A box runs Tk's modal loop inside the step's nested loop;
// the events that close it arrive in that loop.
#ifndef COMPANIONS_EXTERNAL_TIMEOUTWAITS_H
#define COMPANIONS_EXTERNAL_TIMEOUTWAITS_H

#include <cstdint>

#include "document/tcl/VariableModels.h"
#include "object/Object.h"
#include "scheduler/Timeout.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"

namespace _jyx_telva_v2 {
namespace simulation {
namespace impl {

typedef _jyx_telva_scheduler::tcl::TimeoutAction::Status TimeoutStatus;

// The period of a timed step: `milliseconds` divided by the divisor (1
// unless a test set another), at least 1.
int32_t stepPeriod(int32_t milliseconds);
// Tests only: shortens every step period by `divisor` (1 restores them).
void setStepPeriodDivisor(int32_t divisor);

// The yes/no box of a control's call, bound to the call's shared answer.
class ControlMessageBox : public _jyx_telva_scheduler::tcl::TimeoutMessageBox {
  public:
    // `message` is a static text; `answer` outlives every use of the box.
    ControlMessageBox(const char* message, TimeoutStatus* answer);
    ~ControlMessageBox() override;
    // tk_messageBox -title "Timeout Expired" -type yesno -message MESSAGE
    // -default yes: "no" CONTINUE_WAITING, "yes" STOP_WAITING, anything else
    // (a failure of the box too) TIMEOUT_DONE; written into the shared
    // answer and returned.
    TimeoutStatus openMessageBox() override;

    const char* getMessage() const { return message; }

  private:
    const char* message;
    TimeoutStatus* answer;
};

// The base of the controls' time-out actions: the interaction's decision,
// with the rule of the file comment for a box closed as "aborted".
class ControlTimeoutAction : public _jyx_telva_scheduler::tcl::TimeoutActionWithInteraction {
  public:
    explicit ControlTimeoutAction(_jyx_telva_scheduler::tcl::TimeoutExpiredInteraction* box);
    ~ControlTimeoutAction() override;
    // STOP_WAITING once a box closed as "aborted" (the expiry after it);
    // else the box's answer (STOP_WAITING without a box), an "aborted" one
    // turned into CONTINUE_WAITING.
    TimeoutStatus timeoutExpired() override;
    // Closes the box, if it is open, as "aborted".
    void stopAsking();

  private:
    bool aborted;
};

// Watches a remote call on one connection.
class RpcTimeoutExpiredAction : public ControlTimeoutAction,
                                public _jyx_telva_tcl::net::ConnectionListener {
  public:
    // Listens to `connection` (weakly, once; nothing for null).
    RpcTimeoutExpiredAction(_jyx_telva_scheduler::tcl::TimeoutExpiredInteraction* box,
                            _jyx_telva_tcl::net::Connection* connection);
    ~RpcTimeoutExpiredAction() override;
    // Aborts the connection when it still exists, which ends the call.
    void breakWaiting() override;
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::AnswerReadyEvent& event) override;
    using _jyx_telva_tcl::net::ConnectionListener::fire;

    _jyx_telva_tcl::net::Connection* getConnection() const { return connection; }

  private:
    _jyx_telva_object::WeakObjRef<_jyx_telva_tcl::net::Connection> connection;
};

// Watches the ::vwait on a ResimulateTrigger.
class WaitForResimulateTriggerTimeoutAction : public ControlTimeoutAction,
                                              public _jyx_telva_document::tcl::VariableListener {
  public:
    // Listens to `trigger` (weakly, once; nothing for null).
    WaitForResimulateTriggerTimeoutAction(_jyx_telva_scheduler::tcl::TimeoutExpiredInteraction* box,
                                          _jyx_telva_document::tcl::StringVariableModel* trigger);
    ~WaitForResimulateTriggerTimeoutAction() override;
    // Sets the trigger to "failed" when it still exists, which ends the wait.
    void breakWaiting() override;
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;

  private:
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::tcl::StringVariableModel> trigger;
};

// Runs `call` as a timed step of `period` ms watched by `action`.
template <class Call>
void timedStep(int32_t period, _jyx_telva_scheduler::tcl::TimeoutAction* action, Call call) {
    int32_t scaled = stepPeriod(period);
    _jyx_telva_object::ObjRef<_jyx_telva_scheduler::tcl::TimeoutAction::Invoke> invoke(
        new _jyx_telva_scheduler::tcl::TimeoutAction::Invoke(scaled, action));
    _jyx_telva_scheduler::tcl::TimeoutHolder holder(scaled, invoke);
    call();
}

// Evaluates ::v2::main::Net::break_external_resimulating with the
// debugger's connection name (its failure ignored): the first half of the
// controls' KillGdbWhenTimeoutExpired.
void breakExternalResimulating(const _jyx_telva_utl::String& debuggerConnection);
// ::vwait on the trigger's variable, once (a Tcl error throws).
void waitForTrigger(_jyx_telva_document::tcl::StringVariableModel* trigger);
// The trigger's text ("" for none).
_jyx_telva_utl::String triggerValue(_jyx_telva_document::tcl::StringVariableModel* trigger);

}  // namespace impl
}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // COMPANIONS_EXTERNAL_TIMEOUTWAITS_H
