// The scheduler on Tcl timers: every scheduled action gets a Tcl timer of its
// own (Tcl_CreateTimerHandler), so actions run from Tcl's event loop, the
// main loop or any nested one (vwait), never on another thread.
//
// Per action: idle -> pending (schedule) -> running (its timer fired; it is
// idle again while run() runs, so run() may schedule it anew) -> idle, or
// pending again; pending -> idle on cancel. While pending, the scheduler
// holds a strong reference to the action, so it runs even when nobody else
// refers to it; while it runs, finalization is held off.
//
// Invariant (checkInvariants, debug builds): an action is either absent from
// the map (idle or running) or present exactly once together with one armed
// Tcl timer whose context names it (pending).
//
// Actions due at the same time run in the order in which Tcl fires their
// timers; the scheduler adds no ordering of its own. Scheduling an action
// that is already pending replaces its timer (it then runs once, after the
// new delay).
//
// Main thread only: scheduling, cancelling and running happen on the thread
// of the Tcl event loop; nothing is locked except the one-time creation of
// the singleton.
#ifndef SCHEDULER_TCLSCHEDULER_H
#define SCHEDULER_TCLSCHEDULER_H

#include <cstddef>
#include <cstdint>

#include "scheduler/Scheduler.h"

namespace _jyx_telva_scheduler {
namespace tcl {

namespace impl {
class SchedulerImpl;
}

class TclScheduler : public Scheduler {
  public:
    // The process-wide scheduler, made at the first call and kept for the
    // rest of the process.
    static TclScheduler* singleton();

    TclScheduler();
    // Deletes the timers of every pending action and drops the actions.
    ~TclScheduler() override;

    // Arms a Tcl timer of `delay` milliseconds (handed to Tcl unchanged) for
    // `action` and keeps the action until it fires or is cancelled. Null
    // does nothing; a pending action is re-armed.
    void schedule(int32_t delay, Action* action) override;
    // Deletes the pending action's timer and drops the scheduler's reference
    // (an action nobody else holds is then finalized later). Nothing for null
    // or an action that is not pending.
    void cancel(Action* action) override;
    // True exactly while `action` is pending; false for null and while the
    // action runs from its own timer.
    bool exists(Action* action) override;

    // How many actions are pending (diagnostics and tests).
    std::size_t getPendingCount() const;
    // Asserts the invariant at the top of this file (debug builds).
    void checkInvariants() const;

  private:
    impl::SchedulerImpl* implementation;  // owned
};

}  // namespace tcl
}  // namespace _jyx_telva_scheduler

#endif  // SCHEDULER_TCLSCHEDULER_H
