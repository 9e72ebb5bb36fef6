// The bounded waits of the external controls (see TimeoutWaits.h).
#include "companions/external/TimeoutWaits.h"

#include <cstring>

namespace _jyx_telva_v2 {
namespace simulation {
namespace impl {

using _jyx_telva_scheduler::tcl::TimeoutAction;
using _jyx_telva_scheduler::tcl::TimeoutExpiredInteraction;
using _jyx_telva_scheduler::tcl::TimeoutMessageBox;
using _jyx_telva_tcl::utl::TclObject;

namespace {

// Stays at 1 or more, because its one setter replaces zero and negative values; stepPeriod can
// therefore divide without a test.
int32_t periodDivisor = 1;

}  // namespace

// The division drops the remainder: with divisor 50, 1000 ms becomes 20 ms. With divisor 5000,
// 3000 ms gives 0 and is raised to 1, so a period never becomes zero.
int32_t stepPeriod(int32_t milliseconds) {
    int32_t scaled = milliseconds / periodDivisor;
    return scaled > 0 ? scaled : 1;
}

void setStepPeriodDivisor(int32_t divisor) { periodDivisor = divisor > 0 ? divisor : 1; }

// ---- The box ------------------------------------------------------------------------

ControlMessageBox::ControlMessageBox(const char* message, TimeoutStatus* answer)
    : message(message), answer(answer) {}

ControlMessageBox::~ControlMessageBox() {}

// Uses eval, not eval_ex, so a failing box yields a null result instead of an exception.
TimeoutStatus ControlMessageBox::openMessageBox() {
    TclObject box;
    box << "tk_messageBox"
        << "-title"
        << "Timeout Expired"
        << "-type"
        << "yesno"
        << "-message" << message << "-default"
        << "yes";
    // Tk's modal loop runs here; a failure of the box is no answer.
    TclObject chosen = box.eval();
    // The fallback for a null result and for any text other than "no" and "yes", such as the
    // "aborted" of a box closed by stopAsking.
    TimeoutStatus status = TimeoutAction::TIMEOUT_DONE;
    if (!chosen.isNull()) {
        if (strcmp(chosen.getString(), "no") == 0) status = TimeoutAction::CONTINUE_WAITING;
        if (strcmp(chosen.getString(), "yes") == 0) status = TimeoutAction::STOP_WAITING;
    }
    *answer = status;
    return status;
}

// ---- The actions ------------------------------------------------------------------

ControlTimeoutAction::ControlTimeoutAction(TimeoutExpiredInteraction* box)
    : TimeoutActionWithInteraction(box), aborted(false) {}

ControlTimeoutAction::~ControlTimeoutAction() {}

// With a 3000 ms step whose box is closed by an event, the first expiry sets the flag and returns
// CONTINUE_WAITING, so the invoke runs again; if the step is still blocked 3000 ms later,
// STOP_WAITING breaks it. The translation stays local: the shared answer keeps TIMEOUT_DONE, which
// is why later steps get no box.
TimeoutStatus ControlTimeoutAction::timeoutExpired() {
    if (aborted) return TimeoutAction::STOP_WAITING;
    TimeoutStatus status = TimeoutActionWithInteraction::timeoutExpired();
    if (status == TimeoutAction::TIMEOUT_DONE) {
        // Once more, then the wait is broken without asking.
        aborted = true;
        return TimeoutAction::CONTINUE_WAITING;
    }
    return status;
}

// A step without a box has no interaction, so the events that call this then do nothing.
void ControlTimeoutAction::stopAsking() {
    if (TimeoutExpiredInteraction* box = getInteraction()) box->stopAsking();
}

// The action has two base classes, so it registers itself explicitly through its listener base.
RpcTimeoutExpiredAction::RpcTimeoutExpiredAction(TimeoutExpiredInteraction* box,
                                                 _jyx_telva_tcl::net::Connection* watched)
    : ControlTimeoutAction(box), connection(watched) {
    _jyx_telva_tcl::net::ConnectionListener* listener = this;
    if (watched != nullptr) watched->addListener(listener);
}

RpcTimeoutExpiredAction::~RpcTimeoutExpiredAction() {}

void RpcTimeoutExpiredAction::breakWaiting() {
    if (_jyx_telva_tcl::net::Connection* watched = connection) watched->abort();
}

// Closes only the question, not the wait: the blocked call has to notice the closing by itself.
void RpcTimeoutExpiredAction::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    stopAsking();
}

void RpcTimeoutExpiredAction::fire(const _jyx_telva_tcl::net::AnswerReadyEvent&) { stopAsking(); }

WaitForResimulateTriggerTimeoutAction::WaitForResimulateTriggerTimeoutAction(
    TimeoutExpiredInteraction* box, _jyx_telva_document::tcl::StringVariableModel* watched)
    : ControlTimeoutAction(box), trigger(watched) {
    _jyx_telva_document::tcl::VariableListener* listener = this;
    if (watched != nullptr) watched->addListener(listener);
}

WaitForResimulateTriggerTimeoutAction::~WaitForResimulateTriggerTimeoutAction() {}

// The write does two things: it ends the ::vwait, and it leaves a text that resimulate reads
// afterwards and turns into NotHandled.
void WaitForResimulateTriggerTimeoutAction::breakWaiting() {
    if (_jyx_telva_document::tcl::StringVariableModel* watched = trigger) {
        watched->setValue(TclObject("failed"));
    }
}

void WaitForResimulateTriggerTimeoutAction::fire(
    const _jyx_telva_document::tcl::VariableChangedEvent&) {
    stopAsking();
}

// Runs from a time-out action, where a script error must not keep the caller from closing the
// debugger session next; eval therefore takes the place of eval_ex.
void breakExternalResimulating(const _jyx_telva_utl::String& debuggerConnection) {
    TclObject command;
    command << "::v2::main::Net::break_external_resimulating" << debuggerConnection;
    command.eval();
}

// ---- The trigger --------------------------------------------------------------------

void waitForTrigger(_jyx_telva_document::tcl::StringVariableModel* trigger) {
    // The current value is not looked at, so a write made before this call does not end the wait.
    // Callers first check that the trigger is still empty.
    TclObject wait;
    wait << "::vwait" << trigger->getVariableName();
    // Ends at the next write of the variable, whoever makes it.
    wait.eval_ex();
}

// A missing trigger reads the same as an empty one, so callers that must tell them apart test the
// pointer first.
_jyx_telva_utl::String triggerValue(_jyx_telva_document::tcl::StringVariableModel* trigger) {
    if (trigger == nullptr) return _jyx_telva_utl::String("");
    return trigger->getString();
}

}  // namespace impl
}  // namespace simulation
}  // namespace _jyx_telva_v2
