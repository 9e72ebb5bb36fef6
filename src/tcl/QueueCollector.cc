/*
 * Drives finalization passes from Tcl timers. A queue event or the Tcl command arms a timer, the
 * timer's command calls run, and a refused pass arms the next timer with a longer delay. The flags
 * decide which of these calls may act, and they are set before each call that can re-enter Tcl, so
 * that nested calls see the new state.
 */
#include "tcl/QueueCollector.h"

#include <cassert>
#include <cstdint>

#include "object/Finalizer.h"
#include "utl/LocalVariable.h"
#include "utl/OneTime.h"

namespace _jyx_telva_tcl {
namespace utl {
namespace impl {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Local;

QueueCollector::QueueCollector() : delay(1), scheduled(false), running(false), halted(false) {}

QueueCollector* QueueCollector::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<QueueCollector>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(state, holder,
                                     [] { return new ObjRef<QueueCollector>(new QueueCollector); });
    return holder->operator->();
}

void QueueCollector::scheduleForLater() {
    if (halted) return;
    // Set before the evaluation: a queue event arriving during it would otherwise arm a second
    // timer.
    scheduled = true;
    TclObject command;
    command << "after" << delay << "::object::finalize_internal";
    // Re-enters Tcl; a failure is reported by eval alone.
    afterId = command.eval();
    checkInvariants();
}

void QueueCollector::runSoon() {
    // A pass in progress settles the delay and the next timer itself when it ends.
    if (halted || running) return;
    delay = 1;
    scheduleForLater();
}

void QueueCollector::run() {
    if (halted || running) return;
    scheduled = false;
    running = true;
    // Destructors run inside; they may re-enter Tcl and this collector.
    bool ran = Finalizer::run();
    // Cleared before scheduleForLater, whose invariant check rejects a timer armed during a pass.
    // If the pass halted the collector, that call arms nothing.
    running = false;
    if (ran) {
        delay = 1;
    } else {
        // 512 is within the limit of 1000 and becomes 1024; 1024 is above it and stays.
        if (delay <= kDoublingLimit) delay *= 2;
        scheduleForLater();
    }
    checkInvariants();
}

void QueueCollector::halt() {
    if (halted) return;
    // Set first, so that nothing re-entered while the timer is cancelled can arm another.
    halted = true;
    if (scheduled) {
        scheduled = false;
        TclObject command;
        command << "after"
                << "cancel" << afterId;
        command.eval();
    }
    checkInvariants();
}

void QueueCollector::fire(const _jyx_telva_object::CollectQueueNonEmptyEvent&) {
    if (halted || scheduled || running) return;
    scheduleForLater();
}

void QueueCollector::fire(const _jyx_telva_object::FinalizerHaltedEvent&) { halt(); }

int QueueCollector::finalize(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    // Makes the calling interpreter current, so the timer is armed there. The reset afterwards
    // drops the identifier that `after` leaves as the result.
    Local<Tcl_Interp*> calling(currentInterp, interp);
    singleton()->runSoon();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int QueueCollector::finalize_internal(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Local<Tcl_Interp*> calling(currentInterp, interp);
    singleton()->run();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

void QueueCollector::checkInvariants() const {
    assert(!(running && scheduled) && "a running pass has no timer of its own");
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 6 & 5 is 4.
    assert(delay >= 1 && delay <= kMaximumDelay && (delay & (delay - 1)) == 0 &&
           "the delay doubles from 1 ms up to 1024 ms");
    assert(!(halted && scheduled) && "a halted collector arms nothing");
}

}  // namespace impl
}  // namespace utl
}  // namespace _jyx_telva_tcl
