// Deferred one-shot actions and the abstract scheduler that runs them.
//
// Code that wants something done later makes an Action and asks a Scheduler
// (in this program the process-wide TclScheduler, scheduler/TclScheduler.h) to run
// it after a number of milliseconds; it may ask whether the action is still
// pending, or cancel it. An action is pending at most once at a time.
#ifndef SCHEDULER_SCHEDULER_H
#define SCHEDULER_SCHEDULER_H

#include <cstdint>

#include "object/Object.h"

namespace _jyx_telva_scheduler {

// A deferred action: run() once per time it is scheduled.
class Action : public _jyx_telva_object::DefaultObject {
  public:
    ~Action() override;
    // Does the deferred work. An Exception thrown by pointer is dropped by
    // the scheduler; an action that must report a failure does so itself.
    virtual void run() = 0;
};

class Scheduler : public _jyx_telva_object::DefaultObject {
  public:
    ~Scheduler() override;
    // Runs `action` once after `delay` milliseconds. Null does nothing.
    virtual void schedule(int32_t delay, Action* action) = 0;
    // Cancels a pending action; nothing for null or an action that is not
    // pending.
    virtual void cancel(Action* action) = 0;
    // Whether `action` is pending (scheduled, not yet run, not cancelled);
    // false for null.
    virtual bool exists(Action* action) = 0;
};

}  // namespace _jyx_telva_scheduler

#endif  // SCHEDULER_SCHEDULER_H
