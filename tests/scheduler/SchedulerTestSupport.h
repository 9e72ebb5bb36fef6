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
#include "tcl/EventWait.h"

namespace scheduler_test {

// The event loop with a guard timer of 5 ms (tcl/EventWait.h).
inline bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    return _jyx_telva_tcl::utl::waitUntil(done, milliseconds, 5);
}
inline void pump(int milliseconds) { _jyx_telva_tcl::utl::pump(milliseconds, 5); }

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
