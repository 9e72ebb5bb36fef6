// Time-outs over blocking steps that run the event loop. The question is
// answered by a scripted message box, a test hook instead of a real dialog.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "object/Finalizer.h"
#include "object/Object.h"
#include "scheduler/SchedulerTestSupport.h"
#include "scheduler/TclScheduler.h"
#include "scheduler/Timeout.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_scheduler::Action;
using _jyx_telva_scheduler::tcl::TclScheduler;
using _jyx_telva_scheduler::tcl::TimeoutAction;
using _jyx_telva_scheduler::tcl::TimeoutActionWithInteraction;
using _jyx_telva_scheduler::tcl::TimeoutHolder;
using _jyx_telva_scheduler::tcl::TimeoutMessageBox;
using _jyx_telva_tcl::utl::TclObject;
using scheduler_test::SchedulerTest;
using scheduler_test::waitUntil;

// A blocking step: runs the event loop until it is told to stop (at most
// `limit` ms), like a remote call waiting for its answer.
//
// kUntilBroken: a step that only a break ends. Its limit only turns a
// time-out that never breaks into a failure instead of a hang; no load
// reaches it, so the break is what ended the step.
const int kUntilBroken = 60000;
class BlockingStep : public Action {
  public:
    explicit BlockingStep(int limit) : limit(limit), done(false), runs(0) {}
    void run() override {
        ++runs;
        limitReached = !waitUntil([this] { return done; }, limit);
        if (fail) _jyx_telva_utl::Exception::throwException("the step failed");
    }

    int limit;
    bool done;
    int runs;
    bool fail = false;
    bool limitReached = false;  // the last run ended by its limit, not told to stop
};

// A message box whose answers are scripted: each question takes the next
// answer ("no", "yes", or "modal": a Tcl vwait on ::test::box, which only
// exit_from_current_tk_messageBox ends, like Tk's modal box).
class ScriptedBox : public TimeoutMessageBox {
  public:
    TimeoutAction::Status openMessageBox() override {
        ++questions;
        std::string answer = answers.empty() ? "no" : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer == "modal") {
            TclObject wait;
            wait << "vwait"
                 << "::test::box";
            wait.eval();
            answer = TclObject().getValueFromVariable("::test::box").getString();
        }
        if (answer == "no") return TimeoutAction::CONTINUE_WAITING;
        if (answer == "yes") return TimeoutAction::STOP_WAITING;
        return TimeoutAction::TIMEOUT_DONE;
    }

    std::deque<std::string> answers;
    int questions = 0;
};

// Breaks the wait of a step.
class BreakingTimeout : public TimeoutActionWithInteraction {
  public:
    BreakingTimeout(ScriptedBox* box, BlockingStep* step)
        : TimeoutActionWithInteraction(box), step(step) {}
    void breakWaiting() override {
        ++breaks;
        step->done = true;
    }

    ObjRef<BlockingStep> step;
    int breaks = 0;
};

class TimeoutTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The script library's procedure, over the scripted box's variable.
        run("set ::exits {}");
        run("proc exit_from_current_tk_messageBox {answer} {"
            "    lappend ::exits $answer; set ::test::box $answer"
            "}");
    }
};

TEST_F(TimeoutTest, WithoutWorkOrTimeout) {
    TimeoutAction::doWithTimeout(nullptr, 10, nullptr);
    ObjRef<BlockingStep> step(new BlockingStep(0));
    step->done = true;
    TimeoutAction::doWithTimeout(step, 10, nullptr);
    EXPECT_EQ(step->runs, 1);
    EXPECT_EQ(TclScheduler::singleton()->getPendingCount(), 0u);
}

TEST_F(TimeoutTest, AskedAgainAfterNoAndStoppedAfterYes) {
    ObjRef<BlockingStep> step(new BlockingStep(kUntilBroken));
    ObjRef<ScriptedBox> box(new ScriptedBox);
    box->answers = {"no", "no", "yes"};
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    auto start = std::chrono::steady_clock::now();
    TimeoutAction::doWithTimeout(step, 40, timeout);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(box->questions, 3);
    EXPECT_EQ(timeout->breaks, 1);
    EXPECT_FALSE(step->limitReached) << "the step ended by the break";
    // Three periods passed before the third question: waits only lengthen
    // them.
    EXPECT_GE(elapsed, std::chrono::milliseconds(120));
    // Nothing is asked after the wait.
    scheduler_test::pump(100);
    EXPECT_EQ(box->questions, 3);
    EXPECT_FALSE(box->isAsking());
}

TEST_F(TimeoutTest, AStepEndingBeforeThePeriodIsNeverQuestioned) {
    ObjRef<BlockingStep> step(new BlockingStep(20));
    ObjRef<ScriptedBox> box(new ScriptedBox);
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    TimeoutAction::doWithTimeout(step, 200, timeout);
    EXPECT_EQ(TclScheduler::singleton()->getPendingCount(), 0u);
    scheduler_test::pump(300);
    EXPECT_EQ(box->questions, 0);
    EXPECT_EQ(timeout->breaks, 0);
}

TEST_F(TimeoutTest, AnyOtherAnswerSilencesTheTimeout) {
    ObjRef<BlockingStep> step(new BlockingStep(250));
    ObjRef<ScriptedBox> box(new ScriptedBox);
    box->answers = {"no", "whatever"};
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    TimeoutAction::doWithTimeout(step, 30, timeout);
    EXPECT_EQ(box->questions, 2);
    EXPECT_EQ(timeout->breaks, 0);
}

TEST_F(TimeoutTest, TheAnswerArrivingCloseTheOpenBox) {
    ObjRef<BlockingStep> step(new BlockingStep(3000));
    ObjRef<ScriptedBox> box(new ScriptedBox);
    box->answers = {"modal"};
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    // The awaited event, while the box is open: the owner withdraws the
    // question.
    TclObject::createCommand("test::arrive", [&](const TclObject&) {
        step->done = true;
        box->stopAsking();
        return TclObject();
    });
    run("after 150 test::arrive");
    TimeoutAction::doWithTimeout(step, 30, timeout);
    EXPECT_EQ(box->questions, 1);
    EXPECT_EQ(timeout->breaks, 0);
    EXPECT_EQ(run("set ::exits"), "aborted");
    scheduler_test::pump(100);
    EXPECT_EQ(box->questions, 1);
}

TEST_F(TimeoutTest, StopAskingWithoutABoxIsSilent) {
    ObjRef<ScriptedBox> box(new ScriptedBox);
    box->stopAsking();
    EXPECT_EQ(run("set ::exits"), "");
    // A later expiry still asks.
    ObjRef<BlockingStep> step(new BlockingStep(3000));
    box->answers = {"yes"};
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    TimeoutAction::doWithTimeout(step, 20, timeout);
    EXPECT_EQ(box->questions, 1);
    EXPECT_EQ(timeout->breaks, 1);
    // An error of the script library's procedure is ignored.
    run("rename exit_from_current_tk_messageBox {}");
    box->answers = {"modal"};
    TclObject::createCommand("test::arrive", [&](const TclObject&) {
        box->stopAsking();
        run("set ::test::box aborted");
        return TclObject();
    });
    run("after 60 test::arrive");
    step->done = false;
    step->limit = 200;
    TimeoutAction::doWithTimeout(step, 20, timeout);
    EXPECT_EQ(box->questions, 2);
}

TEST_F(TimeoutTest, WithoutInteractionTheFirstExpiryBreaks) {
    ObjRef<BlockingStep> step(new BlockingStep(kUntilBroken));
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(nullptr, step));
    TimeoutAction::doWithTimeout(step, 30, timeout);
    EXPECT_EQ(timeout->breaks, 1);
    EXPECT_FALSE(step->limitReached) << "the step ended by the break";
}

TEST_F(TimeoutTest, AFailingStepPassesItsExceptionAndEndsTheTimeout) {
    ObjRef<BlockingStep> step(new BlockingStep(20));
    step->fail = true;
    ObjRef<ScriptedBox> box(new ScriptedBox);
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    try {
        // The time-out is far beyond the step, so that a loaded machine never
        // lets it expire first; the pending count shows it was cancelled.
        TimeoutAction::doWithTimeout(step, 5000, timeout);
        ADD_FAILURE() << "no exception";
    } catch (_jyx_telva_utl::Exception* e) {
        EXPECT_EQ(e->toString(), _jyx_telva_utl::String("the step failed\n"));
    }
    EXPECT_EQ(TclScheduler::singleton()->getPendingCount(), 0u);
    scheduler_test::pump(100);
    EXPECT_EQ(box->questions, 0);
}

// A time-out whose decision fails.
class FailingTimeout : public TimeoutAction {
  public:
    Status timeoutExpired() override {
        ++asked;
        _jyx_telva_utl::Exception::throwException("cannot decide");
    }
    void breakWaiting() override {}
    int asked = 0;
};

TEST_F(TimeoutTest, AFailingDecisionIsDroppedAndNotRearmed) {
    ObjRef<BlockingStep> step(new BlockingStep(200));
    ObjRef<FailingTimeout> timeout(new FailingTimeout);
    TimeoutAction::doWithTimeout(step, 20, timeout);
    EXPECT_EQ(timeout->asked, 1);
}

TEST_F(TimeoutTest, HoldersKeepFinalizationOffAndCancelAtTheEnd) {
    ObjRef<ScriptedBox> box(new ScriptedBox);
    ObjRef<BlockingStep> step(new BlockingStep(0));
    ObjRef<BreakingTimeout> timeout(new BreakingTimeout(box, step));
    _jyx_telva_object::WeakObjRef<Action> invoke;
    {
        TimeoutAction::Invoke* made = new TimeoutAction::Invoke(500, timeout);
        invoke = made;
        TimeoutHolder holder(500, made);
        EXPECT_TRUE(TclScheduler::singleton()->exists(made));
        EXPECT_TRUE(Finalizer::getPreventFinalization().get());
        EXPECT_FALSE(Finalizer::run());
    }
    EXPECT_FALSE(Finalizer::getPreventFinalization().get());
    EXPECT_EQ(TclScheduler::singleton()->getPendingCount(), 0u);
    // Nobody holds the invoke any more.
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(static_cast<Action*>(invoke), nullptr);
    EXPECT_EQ(box->questions, 0);
}

}  // namespace
