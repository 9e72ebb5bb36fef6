// The scheduler on Tcl timers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "object/Finalizer.h"
#include "object/Object.h"
#include "scheduler/SchedulerTestSupport.h"
#include "scheduler/TclScheduler.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_scheduler::Action;
using _jyx_telva_scheduler::tcl::TclScheduler;
using scheduler_test::SchedulerTest;
using scheduler_test::waitUntil;

// Records its runs in a shared log; `body` runs inside run().
class LoggingAction : public Action {
  public:
    // The log is held by reference, so the vector has to outlive the action. The tests declare it
    // before their references to actions, and it is therefore destroyed after them.
    LoggingAction(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void run() override {
        // Logging comes before the body, so a body already finds its own run counted in
        // log.size(), and a body that throws still leaves its entry.
        log.push_back(name);
        // Calling an empty std::function would throw, so actions without a body stop after
        // logging.
        if (body) body(this);
    }

    std::vector<std::string>& log;
    std::string name;
    // Receives the running action, so that a body can reschedule it without capturing a reference
    // to it.
    std::function<void(LoggingAction*)> body;
};

// Null and never scheduled actions are accepted by schedule(), cancel() and exists() alike. The
// count of 0 at the end shows that schedule(1, nullptr) registered nothing.
TEST_F(SchedulerTest, NullAndIdleActionsAreNoOperations) {
    TclScheduler* scheduler = TclScheduler::singleton();
    EXPECT_EQ(scheduler, TclScheduler::singleton());
    std::vector<std::string> log;
    ObjRef<LoggingAction> idle(new LoggingAction(log, "idle"));
    scheduler->schedule(1, nullptr);
    scheduler->cancel(nullptr);
    scheduler->cancel(idle);
    EXPECT_FALSE(scheduler->exists(nullptr));
    EXPECT_FALSE(scheduler->exists(idle));
    EXPECT_EQ(scheduler->getPendingCount(), 0u);
    scheduler->checkInvariants();
}

// The due time decides the order, not the order of the calls: "late" is scheduled first with 60 ms
// and runs last. The two actions with 20 ms run in the order in which they were scheduled.
TEST_F(SchedulerTest, ActionsRunOnceAfterTheirDelayInTimerOrder) {
    TclScheduler* scheduler = TclScheduler::singleton();
    std::vector<std::string> log;
    ObjRef<LoggingAction> late(new LoggingAction(log, "late"));
    ObjRef<LoggingAction> early(new LoggingAction(log, "early"));
    ObjRef<LoggingAction> alsoEarly(new LoggingAction(log, "also early"));
    // Taken before the first schedule() call, so the measured time cannot come out shorter than
    // the longest delay through the test's own doing.
    auto start = std::chrono::steady_clock::now();
    scheduler->schedule(60, late);
    scheduler->schedule(20, early);
    scheduler->schedule(20, alsoEarly);
    EXPECT_TRUE(scheduler->exists(late));
    EXPECT_EQ(scheduler->getPendingCount(), 3u);
    scheduler->checkInvariants();

    // The timers fire only while the event loop runs, which waitUntil() does for at most 2000 ms.
    // The assertion ends the test on a time-out, as the checks below need all three entries.
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; }, 2000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    EXPECT_EQ(log, (std::vector<std::string>{"early", "also early", "late"}));
    EXPECT_FALSE(scheduler->exists(late));
    EXPECT_EQ(scheduler->getPendingCount(), 0u);
    // Another 50 ms of the event loop would bring a repeated run to light.
    scheduler_test::pump(50);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(SchedulerTest, CancelledActionsNeverRun) {
    TclScheduler* scheduler = TclScheduler::singleton();
    std::vector<std::string> log;
    ObjRef<LoggingAction> cancelled(new LoggingAction(log, "cancelled"));
    ObjRef<LoggingAction> kept(new LoggingAction(log, "kept"));
    scheduler->schedule(20, cancelled);
    // Due after the cancelled action: once "kept" has run at 40 ms, the 20 ms of the other have
    // passed as well, so its absence from the log means something.
    scheduler->schedule(40, kept);
    scheduler->cancel(cancelled);
    EXPECT_FALSE(scheduler->exists(cancelled));
    EXPECT_TRUE(scheduler->exists(kept));
    scheduler->checkInvariants();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }, 2000));
    scheduler_test::pump(50);
    EXPECT_EQ(log, std::vector<std::string>{"kept"});
}

TEST_F(SchedulerTest, CancellingDropsTheSchedulersReference) {
    std::vector<std::string> log;
    // A weak reference does not keep the action alive and reads as null once the action is
    // finalized, which makes the release observable.
    WeakObjRef<LoggingAction> watch;
    {
        // A plain pointer on purpose: an ObjRef here would hold the action itself and hide whether
        // the scheduler still does.
        LoggingAction* action = new LoggingAction(log, "dropped");
        watch = action;
        TclScheduler::singleton()->schedule(20, action);
        TclScheduler::singleton()->cancel(action);
    }
    Finalizer::run();
    EXPECT_EQ(static_cast<LoggingAction*>(watch), nullptr);
}

TEST_F(SchedulerTest, AnActionNobodyHoldsStillRuns) {
    std::vector<std::string> log;
    WeakObjRef<LoggingAction> watch;
    {
        LoggingAction* action = new LoggingAction(log, "unheld");
        watch = action;
        TclScheduler::singleton()->schedule(20, action);
    }
    // A finalization pass while it is pending leaves it alone.
    Finalizer::run();
    // The scheduler's own reference is the only one left at this point, so it must be what kept
    // the action through the pass.
    ASSERT_NE(static_cast<LoggingAction*>(watch), nullptr);
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }, 2000));
    // After its run nobody holds it: the next pass finalizes it.
    Finalizer::run();
    EXPECT_EQ(static_cast<LoggingAction*>(watch), nullptr);
}

// An action counts as no longer pending once its run begins, which is what lets it schedule itself
// again from inside run().
TEST_F(SchedulerTest, RunningActionIsIdleAndMayRescheduleItself) {
    TclScheduler* scheduler = TclScheduler::singleton();
    std::vector<std::string> log;
    std::vector<bool> pendingWhileRunning;
    std::vector<bool> heldWhileRunning;
    ObjRef<LoggingAction> action(new LoggingAction(log, "tick"));
    action->body = [&](LoggingAction* self) {
        pendingWhileRunning.push_back(scheduler->exists(self));
        // Finalization is held off during a run, so a pass started from inside an action cannot
        // take away objects that are in use further up the stack.
        heldWhileRunning.push_back(Finalizer::getPreventFinalization().get());
        // The current run is already logged: the sizes 1 and 2 reschedule, 3 ends the chain.
        if (log.size() < 3) {
            scheduler->schedule(10, self);
            pendingWhileRunning.push_back(scheduler->exists(self));
        }
    };
    scheduler->schedule(10, action);
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; }, 2000));
    // The first two runs each add false on entry and true after rescheduling; the third adds only
    // its false, which makes five values.
    EXPECT_EQ(pendingWhileRunning, (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(heldWhileRunning, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(scheduler->exists(action));
    scheduler->checkInvariants();
}

TEST_F(SchedulerTest, ExceptionsOfActionsAreSwallowed) {
    TclScheduler* scheduler = TclScheduler::singleton();
    std::vector<std::string> log;
    ObjRef<LoggingAction> failing(new LoggingAction(log, "failing"));
    failing->body = [](LoggingAction*) {
        _jyx_telva_utl::Exception::throwException("an action failed");
    };
    ObjRef<LoggingAction> next(new LoggingAction(log, "next"));
    scheduler->schedule(10, failing);
    // Due 20 ms after the failing action, so its run proves that the exception did not stop the
    // event loop or the later timers.
    scheduler->schedule(30, next);
    ASSERT_TRUE(waitUntil([&] { return log.size() == 2; }, 2000));
    EXPECT_EQ(log, (std::vector<std::string>{"failing", "next"}));
    // The failure must not leave its message behind as the interpreter's result, where a later
    // command could take it for its own.
    EXPECT_EQ(Tcl_GetStringResult(interp), std::string(""));
    // It can be scheduled again.
    scheduler->schedule(10, failing);
    EXPECT_TRUE(scheduler->exists(failing));
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; }, 2000));
    EXPECT_FALSE(scheduler->exists(failing));
}

// One action has at most one timer. The second call discards the 10 ms timer and starts afresh
// with 100 ms, so the count stays at 1 and the action runs once.
TEST_F(SchedulerTest, SchedulingAPendingActionReplacesItsTimer) {
    TclScheduler* scheduler = TclScheduler::singleton();
    std::vector<std::string> log;
    ObjRef<LoggingAction> action(new LoggingAction(log, "once"));
    auto start = std::chrono::steady_clock::now();
    scheduler->schedule(10, action);
    scheduler->schedule(100, action);
    EXPECT_EQ(scheduler->getPendingCount(), 1u);
    scheduler->checkInvariants();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }, 2000));
    // The lower bound tells the two timers apart: a surviving first timer would have ended the
    // wait after about 10 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    scheduler_test::pump(50);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(SchedulerTest, ADestroyedSchedulerFiresNothing) {
    std::vector<std::string> log;
    WeakObjRef<LoggingAction> watch;
    {
        // A scheduler of its own instead of the singleton, so that it can go away while an action
        // is pending. The check in TearDown() looks only at the singleton and would not notice
        // leftovers here.
        ObjRef<TclScheduler> own(new TclScheduler);
        LoggingAction* action = new LoggingAction(log, "orphan");
        watch = action;
        own->schedule(10, action);
    }
    Finalizer::run();
    // Well beyond the 10 ms delay: a Tcl timer that outlived its scheduler would fire here and
    // write to the log.
    scheduler_test::pump(50);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(static_cast<LoggingAction*>(watch), nullptr);
}

}  // namespace
