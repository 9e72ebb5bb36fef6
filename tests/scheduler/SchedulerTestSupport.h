// Shared fixture of the scheduler tests: the Tcl test interpreter (the
// scheduler's timers are Tcl timers) and bounded runs of the event loop.
#ifndef TESTS_SCHEDULER_SCHEDULERTESTSUPPORT_H
#define TESTS_SCHEDULER_SCHEDULERTESTSUPPORT_H

#include <gtest/gtest.h>
#include <tcl.h>

#include <chrono>
#include <functional>

#include "object/Finalizer.h"
#include "scheduler/TclScheduler.h"
#include "support/TclTestSupport.h"

namespace scheduler_test {

// Runs the event loop until `done` holds or `milliseconds` have passed;
// returns the last value of `done`.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        // A guard timer bounds each wait for an event.
        Tcl_TimerToken guard = Tcl_CreateTimerHandler(
            5, [](ClientData) {}, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        Tcl_DeleteTimerHandler(guard);
    }
    return true;
}

// Runs the event loop for `milliseconds`.
inline void pump(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

class SchedulerTest : public tcl_test::TclTest {
  protected:
    void TearDown() override {
        _jyx_telva_scheduler::tcl::TclScheduler::singleton()->checkInvariants();
        EXPECT_EQ(_jyx_telva_scheduler::tcl::TclScheduler::singleton()->getPendingCount(), 0u)
            << "a test left an action pending";
        _jyx_telva_object::Finalizer::run();
        tcl_test::TclTest::TearDown();
    }
};

}  // namespace scheduler_test

#endif  // TESTS_SCHEDULER_SCHEDULERTESTSUPPORT_H
