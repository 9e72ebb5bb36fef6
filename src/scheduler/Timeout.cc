// Time-outs on the scheduler (see Timeout.h).
#include "scheduler/Timeout.h"

#include "object/Finalizer.h"
#include "scheduler/TclScheduler.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_scheduler {
namespace tcl {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Local;

TimeoutAction::~TimeoutAction() {}

TimeoutAction::Invoke::Invoke(int32_t period, TimeoutAction* action)
    : period(period), action(action) {}

TimeoutAction::Invoke::~Invoke() {}

void TimeoutAction::Invoke::run() {
    if (action == nullptr) return;
    switch (action->timeoutExpired()) {
        case CONTINUE_WAITING:
            // The scheduler took this action out of its map before calling run(), so this arms a
            // fresh timer. The period counts from the answer, not from the last expiry: with 5000
            // ms and a question left open for 3000 ms, the next expiry comes 8000 ms after the
            // last one.
            TclScheduler::singleton()->schedule(period, this);
            break;
        case STOP_WAITING:
            action->breakWaiting();
            break;
        // TIMEOUT_DONE lands here: the wait goes on, but with no timer armed no further question
        // comes.
        default:
            break;
    }
}

void TimeoutAction::doWithTimeout(Action* work, int32_t period, TimeoutAction* timeout) {
    if (work == nullptr) return;
    Local<bool> noFinalization(Finalizer::getPreventFinalization(), true);
    if (timeout == nullptr) {
        work->run();
        return;
    }
    // Built before the work starts, so that its destructor cancels the timer on a normal return
    // and on an exception alike.
    TimeoutHolder holder(period, new Invoke(period, timeout));
    work->run();
}

TimeoutHolder::TimeoutHolder(int32_t period, Action* action)
    : action(action), noFinalization(new Local<bool>(Finalizer::getPreventFinalization(), true)) {
    TclScheduler::singleton()->schedule(period, action);
}

TimeoutHolder::~TimeoutHolder() {
    noFinalization.reset();
    // Does nothing when the time-out has fired and was not armed again, since the action is then
    // no longer pending.
    TclScheduler::singleton()->cancel(action);
}

TimeoutExpiredInteraction::~TimeoutExpiredInteraction() {}

TimeoutActionWithInteraction::TimeoutActionWithInteraction(TimeoutExpiredInteraction* interaction)
    : interaction(interaction) {}

TimeoutActionWithInteraction::~TimeoutActionWithInteraction() {}

TimeoutAction::Status TimeoutActionWithInteraction::timeoutExpired() {
    if (interaction == nullptr) return STOP_WAITING;
    return interaction->askUser();
}

TimeoutMessageBox::TimeoutMessageBox() : asking(false) {}

TimeoutMessageBox::~TimeoutMessageBox() {}

TimeoutAction::Status TimeoutMessageBox::askUser() {
    // Cleared however openMessageBox() ends.
    struct Asking {
        explicit Asking(bool& flag) : flag(flag) { flag = true; }
        ~Asking() { flag = false; }
        bool& flag;
    } scope(asking);
    return openMessageBox();
}

void TimeoutMessageBox::stopAsking() {
    // The flag is set only while askUser() is on the stack, so a call gets past this only from
    // code run during openMessageBox(), such as an event handler.
    if (!asking) return;
    _jyx_telva_tcl::utl::TclObject command;
    command << "exit_from_current_tk_messageBox"
            << "aborted";
    // Re-enters Tcl; the box's own event loop returns once this is done.
    command.eval();
}

}  // namespace tcl
}  // namespace _jyx_telva_scheduler
