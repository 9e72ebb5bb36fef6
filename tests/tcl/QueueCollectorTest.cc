// The finalization timer: its states, the doubling back-off of refused
// passes, re-entry and halting. Passes are run directly here; the real
// timings on the event loop are checked by startup.test.
#include <string>

#include "loader/Initializer.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "support/TclTestSupport.h"
#include "tcl/QueueCollector.h"
#include "utl/LocalVariable.h"

namespace tcl_test {
namespace {

using _jyx_telva_object::CollectQueue;
using _jyx_telva_object::CollectQueueNonEmptyEvent;
using _jyx_telva_object::Finalizer;
using _jyx_telva_object::FinalizerHaltedEvent;
using _jyx_telva_tcl::utl::Initializer;
using _jyx_telva_tcl::utl::impl::QueueCollector;
using _jyx_telva_utl::Local;

int finalized = 0;

class Probe : public _jyx_telva_object::DefaultObject {
  public:
    ~Probe() override { ++finalized; }
};

// What a collector call made from inside a pass saw and did.
struct ReentryRecord {
    bool sawRunning = false;
    int timersBefore = -1;
    int timersAfter = -1;
};
ReentryRecord reentry;

int pendingTimers();

// Calls into the collector while its pass runs.
class ReenteringProbe : public _jyx_telva_object::DefaultObject {
  public:
    ~ReenteringProbe() override {
        QueueCollector* collector = QueueCollector::singleton();
        reentry.sawRunning = collector->isRunning();
        reentry.timersBefore = pendingTimers();
        collector->run();
        collector->runSoon();
        collector->fire(CollectQueueNonEmptyEvent());
        reentry.timersAfter = pendingTimers();
    }
};

int pendingTimers() { return TclObject::evalString("llength [after info]").getInteger(-1); }

class QueueCollectorTest : public TclTest {
  protected:
    void SetUp() override {
        TclTest::SetUp();
        Tcl_CreateObjCommand(interp, "::object::finalize", QueueCollector::finalize, nullptr,
                             nullptr);
        Tcl_CreateObjCommand(interp, "::object::finalize_internal",
                             QueueCollector::finalize_internal, nullptr, nullptr);
        collector = QueueCollector::singleton();
        // A pass that runs leaves the collector idle with the delay 1,
        // whatever earlier tests (with other interpreters) left behind.
        collector->run();
        ASSERT_FALSE(collector->isScheduled());
        ASSERT_EQ(collector->getDelay(), 1);
    }

    QueueCollector* collector = nullptr;
};

TEST_F(QueueCollectorTest, RefusedPassesDoubleTheDelayUpTo1024) {
    int before = finalized;
    std::vector<int> delays;
    {
        Local<bool> hold(Finalizer::getPreventFinalization(), true);
        new Probe();
        for (int i = 0; i < 12; ++i) {
            collector->run();
            delays.push_back(collector->getDelay());
            EXPECT_TRUE(collector->isScheduled());
            EXPECT_EQ(text(collector->getAfterId()).rfind("after#", 0), 0u);
        }
        EXPECT_EQ(finalized, before);
    }
    EXPECT_EQ(delays, (std::vector<int>{2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 1024, 1024}));
    // The armed timer names the doubled delay and the pass command.
    EXPECT_EQ(run(("lindex [after info " + text(collector->getAfterId()) + "] 0").c_str()),
              "::object::finalize_internal");
    run("foreach id [after info] { after cancel $id }");
    // Once the hold is gone a pass runs; the delay is 1 again and nothing is
    // armed until the next object is queued.
    collector->run();
    EXPECT_EQ(finalized, before + 1);
    EXPECT_EQ(collector->getDelay(), 1);
    EXPECT_FALSE(collector->isScheduled());
    EXPECT_EQ(pendingTimers(), 0);
    collector->checkInvariants();
}

TEST_F(QueueCollectorTest, QueueEventsArmOneTimerAndTheEventLoopRunsThePass) {
    CollectQueue::singleton()->addListener(collector);
    int before = finalized;
    new Probe();  // the queue becomes non-empty: the collector hears it
    EXPECT_TRUE(collector->isScheduled());
    EXPECT_EQ(pendingTimers(), 1);
    new Probe();  // no second event, and a pending timer is not doubled
    collector->fire(CollectQueueNonEmptyEvent());
    EXPECT_EQ(pendingTimers(), 1);
    while (finalized < before + 2 && pendingTimers() > 0) TclObject::doOneEvent();
    EXPECT_EQ(finalized, before + 2);
    EXPECT_FALSE(collector->isScheduled());
    CollectQueue::singleton()->removeListener(collector);
}

TEST_F(QueueCollectorTest, FinalizeArmsA1msTimerBesideAPendingOne) {
    {
        Local<bool> hold(Finalizer::getPreventFinalization(), true);
        for (int i = 0; i < 5; ++i) collector->run();
    }
    // Left as the timer would leave it: one timer pending, of 32 ms.
    run("foreach id [after info] { after cancel $id }");
    collector->scheduleForLater();
    EXPECT_EQ(collector->getDelay(), 32);
    EXPECT_EQ(pendingTimers(), 1);
    EXPECT_EQ(run("::object::finalize ignored words"), "");
    EXPECT_EQ(collector->getDelay(), 1);
    EXPECT_EQ(pendingTimers(), 2);
    EXPECT_EQ(run(("lindex [after info " + text(collector->getAfterId()) + "] 0").c_str()),
              "::object::finalize_internal");
    EXPECT_EQ(run("::object::finalize_internal"), "");
    EXPECT_FALSE(collector->isScheduled());
    run("foreach id [after info] { after cancel $id }");
}

TEST_F(QueueCollectorTest, CallsFromInsideAPassDoNothing) {
    reentry = ReentryRecord();
    new ReenteringProbe();
    collector->run();
    EXPECT_TRUE(reentry.sawRunning);
    EXPECT_EQ(reentry.timersAfter, reentry.timersBefore);
    EXPECT_FALSE(collector->isRunning());
    EXPECT_EQ(collector->getDelay(), 1);
}

// The interpreter-deletion procedure calls the callback and forgets the
// interpreter; it does not halt the collector.
int deleteCallbacks = 0;
void countDeleteCallback() { ++deleteCallbacks; }

TEST_F(QueueCollectorTest, InterpreterDeletionForgetsTheInterpreter) {
    Tcl_Interp* other = newInterpreter();
    ASSERT_NE(other, nullptr);
    TclObject::initInterpreter(other);
    Tcl_CallWhenDeleted(other, Initializer::interpDeleteProc, nullptr);
    Initializer::setInterpDeleteCallback(countDeleteCallback);
    deleteCallbacks = 0;
    Tcl_DeleteInterp(other);
    Initializer::setInterpDeleteCallback(nullptr);
    EXPECT_EQ(deleteCallbacks, 1);
    EXPECT_EQ(TclObject::getInterpreter(), nullptr);
    EXPECT_FALSE(collector->isHalted());
    TclObject::initInterpreter(interp);
}

// Halting is for good, so it is looked at in a process of its own.
TEST_F(QueueCollectorTest, AfterTheExitHandlerNothingIsFinalized) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            collector->run();
            {
                Local<bool> hold(Finalizer::getPreventFinalization(), true);
                collector->run();  // refused: a timer is armed
            }
            bool armed = pendingTimers() == 1;
            Initializer::tclExitHandler(nullptr);
            bool forgotten = TclObject::getInterpreter() == nullptr;
            TclObject::initInterpreter(interp);
            bool cancelled = pendingTimers() == 0;
            int before = finalized;
            new Probe();
            Tcl_Eval(interp, "::object::finalize; ::object::finalize_internal");
            collector->fire(CollectQueueNonEmptyEvent());
            collector->fire(FinalizerHaltedEvent());
            bool idle = pendingTimers() == 0 && finalized == before && collector->isHalted();
            exit(armed && forgotten && cancelled && idle ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tcl_test
