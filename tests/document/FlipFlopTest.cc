// The deferred command queue: coalescing, discharges refused and re-armed,
// failures of one command, documents being destroyed, and the recording
// hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/RecordReplay.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "utl/Exception.h"

namespace {

using namespace document_test;
using _jyx_telva_document::tcl::DisableFlipFlop;
using _jyx_telva_document::tcl::FlipFlop;

// Fixture around the one shared queue that FlipFlop::singleton() returns. The tests schedule
// (document, command) pairs, discharge the queue and compare three things: the log the commands
// write, the number of armed timers, and the recording hold the queue takes while pairs wait.
class FlipFlopTest : public DocumentTest {
  protected:
    // The base fixture is set up first. The invariants are then checked, so a queue left
    // inconsistent shows up here and not in the middle of a test.
    void SetUp() override {
        DocumentTest::SetUp();
        queue = FlipFlop::singleton();
        queue->checkInvariants();
    }

    // The number of `after` events armed in the interpreter.
    int armedTimers() { return std::stoi(run("llength [after info]")); }

    FlipFlop* queue = nullptr;
};

TEST_F(FlipFlopTest, EachPairRunsOncePerDischargeHoweverOftenItWasScheduled) {
    Log log;
    Document* first = makeDocument(typeA(), "First");
    Document* second = makeDocument(typeA(), "Second");
    LoggingCommand* command = hold(new LoggingCommand(log, "command"));
    // 200 calls in all, but they name just two distinct pairs, so two entries wait and one timer
    // is armed.
    for (int i = 0; i < 100; ++i) {
        queue->scheduleCommand(first, command);
        queue->scheduleCommand(second, command);
    }
    EXPECT_EQ(queue->getPendingCount(), 2u);
    EXPECT_EQ(armedTimers(), 1) << "one timer per set, not per pair";
    EXPECT_TRUE(queue->isCharged());
    queue->checkInvariants();
    queue->discharge();
    // Sorted because the test does not fix which document's pair runs first.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"command@First", "command@Second"}));
    EXPECT_FALSE(queue->isCharged());
    // A discharge uses up its pairs, so a second one finds nothing and the log stays at two
    // entries.
    queue->discharge();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(FlipFlopTest, ThePendingTimerDischargesFromTheEventLoop) {
    _jyx_telva_document::tcl::createCommands();
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    queue->scheduleCommand(document, hold(new LoggingCommand(log, "later")));
    EXPECT_TRUE(log.empty());
    // The test never calls discharge() itself, so the entry can only come from the timer firing
    // while waitUntil lets events run.
    EXPECT_TRUE(scheduler_test::waitUntil([&] { return !log.empty(); }, 2000));
    EXPECT_EQ(log, (Log{"later@Doc"}));
}

TEST_F(FlipFlopTest, APairScheduledWhileItRunsRunsAgainInTheNextRoundOfTheDischarge) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* command = hold(new LoggingCommand(log, "again"));
    LoggingCommand* follower = hold(new LoggingCommand(log, "follower"));
    command->body = [&](Document* d) {
        // The command logs before it calls its body, so the size is 1 in the first run and larger
        // in the second. Without this condition the command would reschedule itself in every
        // round.
        if (log.size() == 1) {
            queue->scheduleCommand(d, command);
            queue->scheduleCommand(d, follower);
            // A nested discharge (from a nested event loop) is refused.
            queue->discharge();
        }
    };
    queue->scheduleCommand(document, command);
    // Taken after scheduling, so this count already includes the timer of the first set.
    int before = armedTimers();
    queue->discharge();
    // The pairs the first round scheduled ran in a second round, without
    // their timer (cancelled); the refused discharge arms one again.
    std::sort(log.begin() + 1, log.end());
    EXPECT_EQ(log, (Log{"again@Doc", "again@Doc", "follower@Doc"}));
    EXPECT_FALSE(queue->isCharged());
    // Worked through: the first set's timer goes (-1), the second set's timer is armed and
    // cancelled (0), and the refused nested discharge arms one (+1), which gives the starting
    // count again.
    EXPECT_EQ(armedTimers(), before)
        << "the two sets' timers cancelled, the refused discharge's armed";
    EXPECT_EQ(RecordReplay::disableRequestsCount, 0);
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);
    // Stands in for the timer still armed: with no pairs left, such a late discharge runs nothing.
    queue->discharge();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(FlipFlopTest, LinksThatKeepSchedulingEachOtherWaitForTheTimerAfterTheLastRound) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* command = hold(new LoggingCommand(log, "forever"));
    // Each run queues the same pair again, so every round has exactly one command to run and the
    // log size equals the number of rounds.
    command->body = [&](Document* d) { queue->scheduleCommand(d, command); };
    queue->scheduleCommand(document, command);
    int before = armedTimers();
    queue->discharge();
    EXPECT_EQ(log.size(), size_t(FlipFlop::kMostRounds));
    EXPECT_TRUE(queue->isCharged());
    EXPECT_EQ(armedTimers(), before) << "one timer, the pending set's";
    EXPECT_EQ(RecordReplay::disableRequestsCount, 1) << "the hold stays while pairs wait";
    queue->checkInvariants();
    queue->discharge();
    // The pair left over starts a fresh discharge with its own full allowance of rounds.
    EXPECT_EQ(log.size(), size_t(2 * FlipFlop::kMostRounds));
    // Without a body the waiting pair runs once more and queues nothing, so the queue empties and
    // gives its recording hold back.
    command->body = nullptr;
    queue->discharge();
    EXPECT_FALSE(queue->isCharged());
    EXPECT_EQ(RecordReplay::disableRequestsCount, 0);
}

TEST_F(FlipFlopTest, ADischargeAskedNowRunsOnlyWhatWaitsAndCancelsItsTimer) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* command = hold(new LoggingCommand(log, "now"));
    int before = armedTimers();
    queue->dischargeNow();
    EXPECT_EQ(armedTimers(), before) << "nothing waits: no discharge";
    queue->scheduleCommand(document, command);
    EXPECT_EQ(armedTimers(), before + 1);
    {
        DisableFlipFlop held;
        // While the hold is in place the call must leave the pair queued, because the
        // dischargeNow() after this block still expects to run it.
        queue->dischargeNow();
        EXPECT_TRUE(log.empty()) << "held off";
    }
    // Asked from inside a running discharge: the next round takes it.
    command->body = [&](Document* d) {
        if (log.size() == 1) {
            queue->scheduleCommand(d, command);
            // The nested call returns without running the pair just queued, which the size of 1 on
            // the next line shows. The outer call picks the pair up in its second round.
            queue->dischargeNow();
            EXPECT_EQ(log.size(), 1u);
        }
    };
    queue->dischargeNow();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(queue->isCharged());
    // Unlike a refused discharge(), neither refused dischargeNow() leaves a timer behind: before +
    // 1 from scheduling, less the one cancelled, is before.
    EXPECT_EQ(armedTimers(), before) << "the set's timer cancelled, none armed again";
}

TEST_F(FlipFlopTest, AHeldQueueKeepsItsPairsUntilTheLastHoldEnds) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    queue->scheduleCommand(document, hold(new LoggingCommand(log, "held")));
    {
        DisableFlipFlop outer;
        {
            DisableFlipFlop inner;
            queue->discharge();
        }
        // The inner hold has ended but the outer one still counts, so this discharge is refused as
        // well.
        queue->discharge();
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(queue->getPendingCount(), 1u);
        // Clears every timer, including the one armed by scheduling, so the single timer counted
        // after the block must have been armed when the outer hold ended.
        run("foreach event [after info] {after cancel $event}");
    }
    EXPECT_EQ(armedTimers(), 1) << "the refused discharge is armed again";
    queue->discharge();
    EXPECT_EQ(log, (Log{"held@Doc"}));
}

TEST_F(FlipFlopTest, AFailingCommandIsReportedAndTheOthersStillRun) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* failing = hold(new LoggingCommand(log, "failing"));
    failing->body = [](Document*) {
        _jyx_telva_utl::Exception::throwException("the command failed");
    };
    queue->scheduleCommand(document, failing);
    queue->scheduleCommand(document, hold(new LoggingCommand(log, "fine")));
    queue->discharge();
    std::sort(log.begin(), log.end());
    // The failing command is in the log too, because it logs before its body throws.
    EXPECT_EQ(log, (Log{"failing@Doc", "fine@Doc"}));
    ASSERT_EQ(reports().size(), 1u);
    // rfind with position 0 can match only at the start, so this checks that the report begins
    // with the exception's text.
    EXPECT_EQ(reports()[0].rfind("the command failed\n\nCommand: ", 0), 0u) << reports()[0];
    EXPECT_NE(reports()[0].find("LoggingCommand"), std::string::npos) << reports()[0];
    // The recording hold is given back even though a command threw during the discharge.
    EXPECT_EQ(RecordReplay::disableRequestsCount, 0);
}

TEST_F(FlipFlopTest, DisabledCommandsAreSkippedAndDyingDocumentsIgnored) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* command = hold(new LoggingCommand(log, "ruled"));
    queue->scheduleCommand(document, command);
    // Disabled after it was scheduled: the rule is asked when the pair runs, not when it is
    // queued.
    command->setEnabled(false);
    // A pair with a null document or a null command must be ignored without failing.
    queue->scheduleCommand(nullptr, command);
    queue->scheduleCommand(document, nullptr);
    queue->discharge();
    EXPECT_TRUE(log.empty());

    // A pair scheduled while its document is being destroyed is dropped.
    struct SchedulingDeleter : Document::Deleter {
        void removeDocument(Document* dying) override {
            FlipFlop::singleton()->scheduleCommand(dying, command);
        }
        Command* command;
    };
    LoggingCommand* late = hold(new LoggingCommand(log, "late"));
    {
        ObjRef<Document> dying(new Document(typeB(), "Dying"));
        auto* deleter = new SchedulingDeleter;
        // The field has no initial value, so it must be set before the document can call the
        // deleter.
        deleter->command = late;
        dying->addDeleter(deleter);
    }
    // Run before the checks so that the destruction, and with it the deleter's attempt to
    // schedule, is over by then.
    Finalizer::run();
    EXPECT_EQ(queue->getPendingCount(), 0u);
    EXPECT_FALSE(queue->isCharged());
}

TEST_F(FlipFlopTest, PairsOfOneDocumentCanBeRemoved) {
    Log log;
    Document* kept = makeDocument(typeA(), "Kept");
    Document* dropped = makeDocument(typeA(), "Dropped");
    LoggingCommand* command = hold(new LoggingCommand(log, "command"));
    queue->scheduleCommand(kept, command);
    queue->scheduleCommand(dropped, command);
    queue->removeCommandsForDocument(dropped);
    // A null document matches no pair, so the one for "Kept" must survive this call.
    queue->removeCommandsForDocument(nullptr);
    queue->discharge();
    EXPECT_EQ(log, (Log{"command@Kept"}));
}

TEST_F(FlipFlopTest, ADischargeGivesBackOnlyTheRecordingHoldTheQueueTook) {
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);
    // Nothing was scheduled, so the queue holds no disable request. A discharge that gave one back
    // regardless would push the count below zero.
    queue->discharge();
    queue->discharge();
    EXPECT_EQ(RecordReplay::disableRequestsCount, 0) << "no hold was taken, none is given back";
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);

    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    queue->scheduleCommand(document, hold(new LoggingCommand(log, "command")));
    // The hold is taken when the pair is scheduled, not when it runs, so recording stays off for
    // the whole wait.
    EXPECT_EQ(RecordReplay::disableRequestsCount, 1);
    EXPECT_FALSE(RecordReplay::recordEnabledFlag);
    queue->discharge();
    EXPECT_EQ(RecordReplay::disableRequestsCount, 0);
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);
}

}  // namespace
