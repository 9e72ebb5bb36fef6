// The record and replay hub: record events, the recording state, the
// scopes and the replay timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/RecordReplay.h"
#include "utl/Collector.h"
#include "utl/Exception.h"

namespace {

using namespace document_test;
using _jyx_telva_document::RecordArgumentEvent;
using _jyx_telva_document::RecordCommandEvent;
using _jyx_telva_document::RecordDocumentEvent;
using _jyx_telva_document::RecordDocumentTypeEvent;
using _jyx_telva_document::RecordingStateChangedEvent;
using _jyx_telva_document::RecordInheritDocumentEvent;
using _jyx_telva_document::RecordReplayListener;
using _jyx_telva_document::ReplayDisabledEvent;
using _jyx_telva_document::ReplayEnabledEvent;
using _jyx_telva_document::VariableSetEvent;
using _jyx_telva_scheduler::Action;

// Logs every event as one line; may throw from its command event.
class LoggingListener : public RecordReplayListener {
  public:
    explicit LoggingListener(Log& log) : log(log) {}
    void fire(const RecordDocumentEvent& e) override {
        log.push_back(std::string("document ") + e.document.typeName.c_str());
    }
    void fire(const RecordDocumentTypeEvent& e) override {
        log.push_back(std::string("type ") + e.document.typeName.c_str());
    }
    void fire(const RecordInheritDocumentEvent& e) override {
        log.push_back(std::string("inherit ") + e.parent.typeName.c_str() + " " +
                      e.child.typeName.c_str());
    }
    void fire(const RecordArgumentEvent& e) override {
        log.push_back(std::string("argument ") + e.name + " " + e.value);
    }
    void fire(const RecordCommandEvent& e) override {
        std::string line = std::string("command ") + e.interfaceName;
        for (std::size_t i = 0; i < e.arguments.size(); ++i)
            line += " " + std::string(e.arguments[i]);
        // The flag is read while the event is delivered, so the log shows that a command is
        // announced before its scope switches recording off.
        line += RecordReplay::recordEnabledFlag ? " (recording)" : " (not recording)";
        log.push_back(line);
        // Thrown after the line is logged, so the event still counts as seen here.
        if (throws) _jyx_telva_utl::Exception::throwException("listener failed");
    }
    void fire(const VariableSetEvent& e) override {
        log.push_back(std::string("set ") + e.documentId + " " + e.variableName + " " + e.value);
    }
    void fire(const ReplayEnabledEvent&) override { log.push_back("replay enabled"); }
    void fire(const ReplayDisabledEvent&) override { log.push_back("replay disabled"); }
    void fire(const RecordingStateChangedEvent& e) override {
        log.push_back(e.enabled ? "recording on" : "recording off");
        // Evaluating a script at this point replaces the interpreter's result in the middle of a
        // state change, which ClosingAScopeKeepsTheInterpretersResult needs.
        if (script != nullptr) tcl_test::TclObject::evalString(script);
    }
    Log& log;
    bool throws = false;
    const char* script = nullptr;
};

// A scheduler whose time the test moves by hand.
class ManualScheduler : public _jyx_telva_scheduler::Scheduler {
  public:
    // There is one slot: a second schedule replaces the pending action and its due time. The due
    // time is absolute, so a delay of 50 asked for when now is 30 gives 80.
    void schedule(int32_t delay, Action* action) override {
        pending = action;
        due = now + delay;
    }
    void cancel(Action* action) override {
        // Cancelling an action other than the pending one changes nothing.
        if (pending.operator->() == action) pending = nullptr;
    }
    bool exists(Action* action) override {
        return action != nullptr && pending.operator->() == action;
    }
    // Moves time forward, running the action when it becomes due.
    void advance(int32_t milliseconds) {
        now += milliseconds;
        if (pending != nullptr && due <= now) {
            // The local reference keeps the action alive while it runs. The slot is emptied before
            // the run, so an action that schedules another one does not have it wiped afterwards.
            ObjRef<Action> running(pending);
            pending = nullptr;
            running->run();
        }
    }
    ObjRef<Action> pending;
    int32_t now = 0;
    int32_t due = 0;
};

class RecordReplayTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        listener = hold(new LoggingListener(log));
        // The hub is a singleton that outlives the test, while the listener writes into this
        // fixture's log. TearDown therefore has to remove it.
        RecordReplay::getModelSingleton()->addListener(listener);
        scheduler = hold(new ManualScheduler);
        RecordReplay::setScheduler(scheduler);
    }
    void TearDown() override {
        RecordReplay::getModelSingleton()->removeListener(listener);
        DocumentTest::TearDown();
    }

    Log log;
    LoggingListener* listener = nullptr;
    ManualScheduler* scheduler = nullptr;
};

// Built on the base fixture, so no LoggingListener is registered. The null names and values must
// do no harm when nobody listens.
TEST_F(DocumentTest, RecordOperationsWithoutListenersDoNothing) {
    Document* document = makeDocument(typeA(), "Doc");
    _jyx_telva_utl::StringVector arguments;
    RecordReplay::recordDocument(*document);
    RecordReplay::recordDocumentType(*document);
    RecordReplay::recordInheritDocument(*document, *document);
    RecordReplay::recordArgument(nullptr, nullptr);
    RecordReplay::recordCommand(*document, nullptr, arguments);
    RecordReplay::recordVariableSet(nullptr, nullptr, nullptr);
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);
}

TEST_F(RecordReplayTest, ACommandScopeRecordsThenHoldsRecordingOffAndReplayFollows50msLater) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* document = makeDocument(typeB(), "Doc");
    // Gives two log entries, "document Doc" and then "type Doc".
    Document::recordDocumentCreation(document);
    RecordReplay::recordInheritDocument(*parent, *document);
    _jyx_telva_utl::StringVector arguments;
    arguments.push("Value");
    arguments.push("x y");
    {
        // The constructor reports the command first and only then turns recording and replay off,
        // so listeners see the command while recording is still on.
        RecordReplay scope(*document, "Apply", arguments);
        EXPECT_FALSE(RecordReplay::recordEnabledFlag);
        EXPECT_FALSE(RecordReplay::replayEnabledFlag);
        // An argument recorded inside the scope still reaches the listeners although the flag is
        // off; this is how a running command can add its outcome to the record.
        RecordReplay::recordArgument("OpenFileResult", "f");
        log.push_back("-- the command runs --");
    }
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);
    EXPECT_FALSE(RecordReplay::replayEnabledFlag);
    // The wait starts when the scope closes at time 0 and is due at 50: 49 is too early, one more
    // millisecond reaches it.
    scheduler->advance(49);
    EXPECT_FALSE(RecordReplay::replayEnabledFlag);
    scheduler->advance(1);
    EXPECT_TRUE(RecordReplay::replayEnabledFlag);
    EXPECT_EQ(log, (Log{"document Doc", "type Doc", "inherit Parent Doc",
                        "command Apply Value x y (recording)", "recording off", "replay disabled",
                        "argument OpenFileResult f", "-- the command runs --", "recording on",
                        "replay enabled"}));
}

// A scope restores the state it found, and events come only on a real change. The outer scope logs
// nothing, opening off gives two entries, opening innerOn one, closing it two and closing off one,
// six together.
TEST_F(RecordReplayTest, NestedScopesChangeTheStateOfTheInnerScopeOnly) {
    {
        RecordReplay on(true);
        {
            RecordReplay off(false);
            EXPECT_FALSE(RecordReplay::recordEnabledFlag);
            {
                RecordReplay innerOn(true);
                EXPECT_TRUE(RecordReplay::recordEnabledFlag);
            }
            EXPECT_FALSE(RecordReplay::recordEnabledFlag);
        }
        EXPECT_TRUE(RecordReplay::recordEnabledFlag);
    }
    // "replay disabled" is reported again the second time recording goes off, although replay has
    // not come back in between.
    EXPECT_EQ(log, (Log{"recording off", "replay disabled", "recording on", "recording off",
                        "replay disabled", "recording on"}));
    // Recording went off and on within the same millisecond: one action is
    // pending, and replay comes back once.
    scheduler->advance(50);
    scheduler->advance(50);
    EXPECT_EQ(log.back(), "replay enabled");
    EXPECT_EQ(std::count(log.begin(), log.end(), "replay enabled"), 1);
}

// The first scope closes at 0 and replay is due at 50. The second one closes at 30, cancels that
// wait and starts a new one due at 80, so replay is still off at 60 and returns at 80.
TEST_F(RecordReplayTest, OffAndOnAgainWithin50msRestartsTheWait) {
    { RecordReplay off(false); }
    scheduler->advance(30);
    { RecordReplay off(false); }
    scheduler->advance(30);
    EXPECT_FALSE(RecordReplay::replayEnabledFlag) << "the first wait was cancelled";
    scheduler->advance(20);
    EXPECT_TRUE(RecordReplay::replayEnabledFlag);
    EXPECT_EQ(std::count(log.begin(), log.end(), "replay enabled"), 1);
}

TEST_F(RecordReplayTest, DisableRequestsKeepRecordingOffWhateverTheScopesSay) {
    ++RecordReplay::disableRequestsCount;
    // Changing the count does not touch the flag by itself. This call works the flag out again and
    // reports a change, so it has to follow a change of the count.
    RecordReplay::updateRecordEnabledFlag();
    log.clear();
    {
        RecordReplay on(true);
        EXPECT_FALSE(RecordReplay::recordEnabledFlag);
    }
    // The flag was false before, during and after the scope, so there was no change to report.
    EXPECT_TRUE(log.empty());
    --RecordReplay::disableRequestsCount;
    RecordReplay::updateRecordEnabledFlag();
    EXPECT_EQ(log, (Log{"recording on"}));
    // A count below zero counts as no request.
    RecordReplay::disableRequestsCount = -1;
    RecordReplay::updateRecordEnabledFlag();
    EXPECT_TRUE(RecordReplay::recordEnabledFlag);
    RecordReplay::disableRequestsCount = 0;
    // The flags are static and outlast the test. Running the pending action turns replay on again
    // for the next one.
    scheduler->advance(50);
}

TEST_F(RecordReplayTest, AThrowingListenerDoesNotStopTheOthers) {
    Document* document = makeDocument(typeA(), "Doc");
    listener->throws = true;
    Log second;
    LoggingListener* other = hold(new LoggingListener(second));
    RecordReplay::getModelSingleton()->addListener(other);
    _jyx_telva_utl::StringVector none;
    { RecordReplay scope(*document, "Run", none); }
    // The log named second is local to this test, so the listener that writes into it must leave
    // the hub before the test ends.
    RecordReplay::getModelSingleton()->removeListener(other);
    EXPECT_EQ(second.front(), "command Run (recording)");
    scheduler->advance(50);
}

TEST_F(RecordReplayTest, ClosingAScopeKeepsTheInterpretersResult) {
    // The script runs at both changes, when the scope opens and when it closes. The second run
    // comes after the command has set its result and would replace it with "yes" if the scope did
    // not put the result back.
    listener->script = "set ::clobbered yes";
    {
        RecordReplay off(false);
        Tcl_SetObjResult(interp, Tcl_NewStringObj("the command's result", -1));
    }
    // Checked before the variable, because run evaluates a script and so replaces the result
    // itself.
    EXPECT_EQ(result(), "the command's result");
    EXPECT_EQ(run("set ::clobbered"), "yes");
    scheduler->advance(50);
}

TEST_F(RecordReplayTest, AVariableScopeRecordsTheWriteBeforeHoldingRecordingOff) {
    { RecordReplay write("12", "Model_Title", "{a b}"); }
    EXPECT_EQ(
        log, (Log{"set 12 Model_Title {a b}", "recording off", "replay disabled", "recording on"}));
    scheduler->advance(50);
}

TEST_F(RecordReplayTest, WithoutASchedulerReplayStaysAsItIs) {
    // Without a scheduler nothing could bring replay back after the wait, and the scope leaves the
    // replay flag alone: the log has the two recording events and none for replay.
    RecordReplay::setScheduler(nullptr);
    { RecordReplay off(false); }
    EXPECT_TRUE(RecordReplay::replayEnabledFlag);
    EXPECT_EQ(log, (Log{"recording off", "recording on"}));
}

}  // namespace
