// Time-outs: watching a blocking step (typically a remote call or a wait for
// a companion, which spins a nested event loop until its answer arrives) and
// asking, each time a period passes without the step ending, what to do.
//
// One watched wait:
//   1. The owner makes a TimeoutAction (usually a TimeoutActionWithInteraction
//      holding a TimeoutMessageBox), an Invoke with the period, and a
//      TimeoutHolder that keeps the Invoke scheduled for its lifetime; or it
//      calls TimeoutAction::doWithTimeout, which does the same around a work
//      action.
//   2. The blocking step runs; its nested event loop services the timers.
//   3. When a period passes, the scheduler runs the Invoke (no longer
//      pending while it runs), which asks the TimeoutAction:
//        CONTINUE_WAITING  the Invoke is armed again for one more period;
//        STOP_WAITING      breakWaiting() ends the blocking step (by aborting
//                          the connection it waits on, say); not re-armed;
//        TIMEOUT_DONE      (or any other value) the time-out goes quiet.
//   4. If the awaited event arrives while a question is open, the owner calls
//      stopAsking() on the interaction: the box closes with "aborted", the
//      answer is TIMEOUT_DONE, nothing is re-armed.
//   5. When the step returns, normally or by exception, the holder ends and
//      cancels a still-pending Invoke: no question after the wait.
//
// Every open holder and every running doWithTimeout holds finalization off,
// so objects released during a watched wait are finalized after it.
//
// An Exception thrown by timeoutExpired(), askUser() or breakWaiting() is
// dropped by the scheduler; the time-out is then not re-armed.
//
// Main thread only, like the scheduler. A message box is modal and runs its
// own event loop, in which further timers, socket events and the owner's
// stopAsking() run.
#ifndef SCHEDULER_TIMEOUT_H
#define SCHEDULER_TIMEOUT_H

#include <cstdint>
#include <memory>

#include "object/Object.h"
#include "scheduler/Scheduler.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_scheduler {
namespace tcl {

// What to do when a period expires.
class TimeoutAction : public _jyx_telva_object::DefaultObject {
  public:
    // The answers; stored as a 32-bit integer.
    enum Status : int32_t { CONTINUE_WAITING = 0, TIMEOUT_DONE = 1, STOP_WAITING = 2 };

    // The action the scheduler runs for a time-out: asks its TimeoutAction
    // (held strongly) and acts on the answer.
    class Invoke : public Action {
      public:
        Invoke(int32_t period, TimeoutAction* action);
        ~Invoke() override;
        // CONTINUE_WAITING: schedules itself again with its period on the
        // process-wide scheduler; STOP_WAITING: breakWaiting(); otherwise
        // nothing.
        void run() override;

        int32_t getPeriod() const { return period; }

      private:
        int32_t period;
        _jyx_telva_object::ObjRef<TimeoutAction> action;
    };

    ~TimeoutAction() override;
    // A period expired: the decision.
    virtual Status timeoutExpired() = 0;
    // Ends the blocking step by whatever means the owner has.
    virtual void breakWaiting() = 0;

    // Runs `work` watched by `timeout` with the period `period` (ms); without
    // a time-out only runs it; a null work does nothing. Finalization is held
    // off for the whole call. An exception of the work passes on after the
    // time-out has been cancelled.
    static void doWithTimeout(Action* work, int32_t period, TimeoutAction* timeout);
};

// Keeps one action scheduled for its lifetime (not copied, lives in any
// frame). It refers to the action weakly: the scheduler keeps it alive while
// it is pending.
class TimeoutHolder {
  public:
    // Holds finalization off and schedules `action` after `period` ms on the
    // process-wide scheduler.
    TimeoutHolder(int32_t period, Action* action);
    // Ends the hold on finalization, then cancels the action if it is still
    // alive and pending.
    ~TimeoutHolder();
    TimeoutHolder(const TimeoutHolder&) = delete;
    TimeoutHolder& operator=(const TimeoutHolder&) = delete;

  private:
    _jyx_telva_object::WeakObjRef<Action> action;
    std::unique_ptr<_jyx_telva_utl::Local<bool>> noFinalization;
};

// The question put when a period expires.
class TimeoutExpiredInteraction : public _jyx_telva_object::DefaultObject {
  public:
    ~TimeoutExpiredInteraction() override;
    // Asks (possibly the user, in a modal dialog) and returns the answer.
    virtual TimeoutAction::Status askUser() = 0;
    // Withdraws a question that is being asked.
    virtual void stopAsking() = 0;
};

// A TimeoutAction that leaves the decision to an interaction (held strongly,
// may be null: the wait is then broken at the first expiry). breakWaiting()
// is the derived class's.
class TimeoutActionWithInteraction : public TimeoutAction {
  public:
    explicit TimeoutActionWithInteraction(TimeoutExpiredInteraction* interaction);
    ~TimeoutActionWithInteraction() override;
    // The interaction's askUser(); STOP_WAITING without an interaction.
    Status timeoutExpired() override;

    TimeoutExpiredInteraction* getInteraction() const { return interaction; }

  private:
    _jyx_telva_object::ObjRef<TimeoutExpiredInteraction> interaction;
};

// An interaction that asks through a modal Tk message box, which the derived
// class shows in openMessageBox(): tk_messageBox with -title, -type yesno,
// -message (telling that <Yes> stops waiting and <No> continues waiting) and
// -default yes; "no" is CONTINUE_WAITING, "yes" STOP_WAITING, and any other
// answer (the "aborted" that stopAsking forces) TIMEOUT_DONE.
class TimeoutMessageBox : public TimeoutExpiredInteraction {
  public:
    TimeoutMessageBox();
    ~TimeoutMessageBox() override;
    // Marks the box open for the time of openMessageBox() and returns its
    // answer.
    TimeoutAction::Status askUser() override;
    // While the box is open, makes it return "aborted" through the script
    // library's `exit_from_current_tk_messageBox aborted` (its result and
    // errors are ignored); nothing otherwise.
    void stopAsking() override;
    // Shows the box, waits for the answer (its own event loop) and returns
    // it.
    virtual TimeoutAction::Status openMessageBox() = 0;

    // True exactly while openMessageBox() runs.
    bool isAsking() const { return asking; }

  private:
    bool asking;
};

}  // namespace tcl
}  // namespace _jyx_telva_scheduler

#endif  // SCHEDULER_TIMEOUT_H
