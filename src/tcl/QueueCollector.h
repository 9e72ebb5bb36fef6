// The driver of deferred finalization on the Tcl event loop.
//
// Objects of the model are finalized in passes of Finalizer::run, which
// refuse to work while a prevent-finalization scope is open (start-up, every
// Tcl command of the program, every scheduled action). The collector listens
// to the collect queue and arms a Tcl timer, `after <delay>
// ::object::finalize_internal`, whose command runs one pass. A pass that
// ran resets the delay to 1 ms and arms nothing (the next queued object
// arms a timer through the queue's event); a refused pass re-arms with the
// delay doubled, 1, 2, 4, ... 512, 1024 ms, and then 1024 ms for as long as
// the scope stays open.
//
// States: idle (nothing armed) -> armed (`scheduled`, an `after` pending)
// -> running (inside Finalizer::run) -> idle with delay 1, or armed again
// with a doubled delay. `halted` is final: once Tcl exits no timer is armed
// and no pass runs through the collector.
//
// Invariants (checkInvariants):
//   1. `running` and `scheduled` are never both set.
//   2. `delay` is a power of two from 1 to 1024.
//   3. While halted, nothing is scheduled any more.
//
// PROBLEM: arming while a timer is pending (runSoon, the Tcl command
// ::object::finalize) arms a second timer; `afterId` then names only the
// newer one, so halt cancels only that one. The older timer still calls
// ::object::finalize_internal, which does nothing once halted.
//
// Main thread only: the flags are plain fields and every timer is a Tcl
// evaluation in the current interpreter (which may re-enter the program).
#ifndef TCL_QUEUECOLLECTOR_H
#define TCL_QUEUECOLLECTOR_H

#include <tcl.h>

#include "object/CollectQueue.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace utl {
namespace impl {

class QueueCollector : public _jyx_telva_object::CollectQueueListener {
  public:
    // The process-wide collector, made at the first call and never freed.
    static QueueCollector* singleton();

    // Arms a timer with the current delay, unless halted. Arms another one
    // even when a timer is pending.
    void scheduleForLater();
    // Resets the delay to 1 and arms a timer, unless halted or running.
    void runSoon();
    // Runs one pass now, unless halted or running; see the file comment for
    // what follows a pass that ran or was refused.
    void run();
    // Stops the collector for good and cancels the pending timer.
    void halt();

    // The queue became non-empty: arms a timer with the current delay
    // unless halted, scheduled or running.
    void fire(const _jyx_telva_object::CollectQueueNonEmptyEvent& event) override;
    // Finalization stopped: halt().
    void fire(const _jyx_telva_object::FinalizerHaltedEvent& event) override;

    // The procedures of the Tcl commands ::object::finalize (runSoon) and
    // ::object::finalize_internal (run). Arguments are ignored; the result
    // is empty and the code TCL_OK.
    static int finalize(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    static int finalize_internal(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

    // State, for diagnostics and tests.
    int getDelay() const { return delay; }
    bool isScheduled() const { return scheduled; }
    bool isRunning() const { return running; }
    bool isHalted() const { return halted; }
    // The identifier of the last armed timer; null before the first.
    const TclObject& getAfterId() const { return afterId; }

    // Asserts the invariants above (debug builds).
    void checkInvariants() const;

    // The longest delay; a refused pass doubles the delay while it is at
    // most kDoublingLimit.
    static const int kMaximumDelay = 1024;
    static const int kDoublingLimit = 1000;

  private:
    QueueCollector();

    int delay;       // milliseconds for the next timer
    bool scheduled;  // a timer is armed and has not run a pass yet
    bool running;    // a pass is in progress
    bool halted;     // stopped for good
    TclObject afterId;
};

}  // namespace impl
}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_QUEUECOLLECTOR_H
