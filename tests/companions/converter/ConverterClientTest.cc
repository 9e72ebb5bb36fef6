// The converter client against the converter (v2_converter,
// started by the installation's invoke.exe): the start on first use with the
// environment taken from the session, the protocol as the converter logs it
// (V2_CONVERTER_LOG), the callbacks routed to the client and delivered to its
// listeners, cancel, and the guards of creation. One process per case; each
// converter is killed by process id at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "companions/converter/ConverterTestSupport.h"
#include "companions/wave/ConverterClient.h"
#include "document/RecordReplay.h"
#include "wave_db/WaveDbTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::ConverterClient;
using _jyx_telva_v2::simulation::ConverterClientListener;
using _jyx_telva_v2::simulation::ConverterSession;
using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;

// A session whose answers are plain fields, so a test can change them between two starts of the
// converter. The defaults reach the converter as the time parameters "1000.0 1000".
class TestSession : public ConverterSession {
  public:
    String getSimulationDirectory() const override { return directory; }
    Document* getConverterDocument() const override { return document; }
    double getTimeResolution() const override { return resolution; }
    unsigned long long getDefaultTimeUnitTicks() const override { return ticks; }

    String directory;
    // Weak, so the session does not keep the document alive. Left unset it reads as null, the case
    // in which the variables derived from the document are unset.
    _jyx_telva_object::WeakObjRef<Document> document;
    double resolution = 1000.0;
    unsigned long long ticks = 1000;
};

// Records the events as "wave FIRST|SECOND" and "analysis FIRST|SECOND";
// throws after recording when `fail`.
class Recorder : public ConverterClientListener {
  public:
    void fire(const WaveDatabaseUpdatedEvent& e) override {
        add("wave", e.client, e.first, e.second);
    }
    void fire(const AnalysisDatabaseUpdatedEvent& e) override {
        add("analysis", e.client, e.first, e.second);
    }
    // Records before it throws, so a failing listener still shows what it heard. The three vectors
    // grow together: index i in each belongs to the same event. A first value of {7 1} and a
    // second of {{r}}, written as Tcl words, are noted as "wave 7 1|{r}".
    void add(const char* kind, ConverterClient* client, const TclObject& first,
             const TclObject& second) {
        events.push_back(std::string(kind) + " " + first.getString() + "|" + second.getString());
        clients.push_back(client);
        // Sampled while the event is being delivered, since the flag may differ again by the time
        // the test looks.
        recording.push_back(_jyx_telva_document::RecordReplay::recordEnabledFlag);
        if (fail) _jyx_telva_utl::Exception::throwException("listener failed");
    }
    std::vector<std::string> events;
    std::vector<ConverterClient*> clients;
    // The recording state each event was heard in.
    std::vector<bool> recording;
    bool fail = false;
};

class ConverterClientTest : public ConverterTest {
  protected:
    // Reads the environment through Tcl's ::env and gives "<unset>" for a variable that does not
    // exist, which keeps it apart from one that is set but empty.
    std::string env(const char* name) {
        return run(("if {[info exists ::env(" + std::string(name) + ")]} {set ::env(" + name +
                    ")} else {set _ <unset>}")
                       .c_str());
    }
    // A callback call with "-overrideconnection NAME"; its result or
    // "error: " and the message.
    std::string call(const char* command, const std::string& name, const char* arguments) {
        return callback(command, name, arguments);
    }
};

TEST_F(ConverterClientTest, StartEnvironmentProtocolCallbacksAndCancel) {
    Document* document = makeSimulation();
    // The one option switched on, so that exactly one flag in the expected environment is 1 and a
    // mix-up between the flags would show.
    Interfaces::setBooleanToModel(document, Interfaces::SaveDeltaCycles, true);
    ObjRef<TestSession> session(new TestSession);
    // The space in the directory name checks that the path travels as a single list element.
    session->directory = String(dir.path("run 1").c_str());
    session->document = document;
    session->resolution = 0.5;
    // The largest unsigned 64-bit value, 2^64 - 1. Passed through a signed integer anywhere on its
    // way it would come out as -1.
    session->ticks = 18446744073709551615ull;
    ObjRef<ConverterClient> client(ConverterClient::createConverterClient(session));
    ASSERT_NE(client, nullptr);
    ObjRef<Recorder> first(new Recorder), second(new Recorder);
    // The listener added first is the one that fails, so that the second one's events show whether
    // delivery goes on after an exception.
    first->fail = true;
    client->addListener(first);
    client->addListener(second);
    {
        SCOPED_TRACE("made: nothing started, callbacks find no client");
        // Creating a client starts no process; the first request does.
        EXPECT_FALSE(client->getConnection()->isValid());
        EXPECT_TRUE(logLines().empty());
        EXPECT_EQ(call("::v2::simulation::wave_db_updated", "none", "{1 0} {}"),
                  "error: Unable to find Connection Object");
    }
    std::string name;
    {
        SCOPED_TRACE("add_tracks starts the converter with the session's environment");
        client->addTracks(listOf({"T"}), true);
        // Tracked as soon as it runs, so that the process is killed at the end even if a later
        // assertion leaves the test.
        track(client);
        // Taken after the start, because the name belongs to the running connection: the converter
        // started at the end of this test has another one.
        name = client->getTclConnectionName().c_str();
        EXPECT_EQ(env("CONVERTER_TIME_PARAMS"), "0.5 18446744073709551615");
        std::vector<std::string> lines = logLines();
        // The converter logs its environment once, when it starts, and then one line per request.
        // Both lines are there when addTracks() returns, so no wait is needed.
        ASSERT_EQ(lines.size(), 2u);
        // Built as a Tcl list so that quoting matches the log: the directory with its space gets
        // braces, and so do the two time parameters, which form one element.
        TclObject expected =
            listOf({"environment", "CONVERTER_SIMULATION_DIRECTORY", dir.path("run 1").c_str(),
                    "CONVERTER_HAS_DELTAS", "1", "CONVERTER_HAS_COUNTERS", "0",
                    "CONVERTER_HAS_EVENT_DEBUGGING", "0", "CONVERTER_HAS_STACK_LOGGING", "0",
                    "CONVERTER_POST_SIMULATION_MODE", "0", "CONVERTER_TIME_PARAMS",
                    "0.5 18446744073709551615"});
        EXPECT_EQ(lines[0], expected.getString());
        EXPECT_EQ(lines[1], "add_tracks 1 T");
        client->addTracks(listOf({"a b", "c"}), false);
        // The flag false is sent as 0. The track list is one argument, hence the outer braces, and
        // the name "a b" needs a pair of its own.
        EXPECT_EQ(logLines().back(), "add_tracks 0 {{a b} c}");
    }
    {
        SCOPED_TRACE("update: logged, answered with wave_db_updated {0 0} {} (no recording)");
        client->update(18446744073709551615ull);
        EXPECT_EQ(logLines().back(), "update 18446744073709551615");
        // The request is logged at once, but its answer comes back later as a callback, so the
        // test has to wait for it. It waits on second, the listener whose hearing is in doubt.
        ASSERT_TRUE(gdb_test::waitUntil([&] { return !second->events.empty(); }, kConverterWait));
        EXPECT_EQ(first->events, std::vector<std::string>({"wave 0 0|"}))
            << "a listener that throws is skipped, the next one still hears";
        EXPECT_EQ(second->events, first->events);
        EXPECT_EQ(second->clients[0], client.operator->());
    }
    {
        SCOPED_TRACE("callbacks on the converter's order; missing arguments empty");
        // Makes the converter itself call back, with one argument after the command's name. The
        // event's second value is then empty, so the listener notes "analysis x|".
        TclObject order = listOf(
            {"::v2::wave_db::converter::callback", "::v2::simulation::analysis_db_updated", "x"});
        EXPECT_EQ(text(client->getConnection()->call_ex(order)), "ok {}");
        EXPECT_EQ(second->events.back(), "analysis x|");
        // The same kind of callback made from this side, with the connection's name choosing the
        // client.
        EXPECT_EQ(call("::v2::simulation::wave_db_updated", name, "{7 1} {{r}}"), "");
        EXPECT_EQ(second->events.back(), "wave 7 1|{r}");
        // Compares against a vector of as many false values as there are events, so each delivery
        // so far is checked, not just the last.
        EXPECT_EQ(second->recording, std::vector<bool>(second->events.size(), false))
            << "what listeners write is not the user's action";
        // Recording is off during delivery alone; afterwards the flag is back to true, although
        // the first listener threw each time.
        EXPECT_TRUE(_jyx_telva_document::RecordReplay::recordEnabledFlag);
    }
    {
        SCOPED_TRACE("cancel: sent, closed, later callbacks find no client");
        client->cancel();
        EXPECT_FALSE(client->getConnection()->isValid());
        EXPECT_EQ(logLines().back(), "cancel");
        // Uses the name saved before the cancel: a closed connection's name no longer leads to the
        // client, even though the client object still exists.
        EXPECT_EQ(call("::v2::simulation::wave_db_updated", name, "{8 0} {}"),
                  "error: Unable to find Connection Object");
        EXPECT_TRUE(gdb_test::waitGone(converters.back(), kConverterWait)) << "the converter ends";
    }
    {
        SCOPED_TRACE("a later update starts a new converter");
        // The client outlives its converter. Another request starts a new process under a new
        // connection name, with the listeners still attached.
        client->update(3);
        track(client);
        EXPECT_NE(std::string(client->getTclConnectionName().c_str()), name);
        EXPECT_EQ(logLines().back(), "update 3");
        client->cancel();
    }
}

// A recording in `directory` of `events` changes of the track "<a>", the
// time advancing by 10 and the delta count by 1 before each; the offset
// after each change.
std::vector<uint64_t> writeRecording(const std::string& directory, unsigned events) {
    std::filesystem::create_directories(directory);
    EXPECT_TRUE(std::filesystem::is_directory(directory)) << directory;
    // The script is given these three when it is made, and addEvent() takes no time. Changing the
    // variables before an event is what sets that event's time and delta count.
    uint64_t time = 0, deltas = 0, delta = 0;
    ObjRef<DbOutDatabaseBinaryScript> script(new DbOutDatabaseBinaryScript(
        (directory + "/JYX_TELVA_SIM_history.data").c_str(), time, deltas, delta));
    // The width of 4 bytes must match the int32_t written in the loop.
    const uint32_t track = script->initializeDatabaseTrack(wave_db_test::Specification("<a>"), 4);
    std::vector<uint64_t> ends;
    // For three events the values 0, 1 and 2 are written at times 10, 20 and 30 with delta counts
    // 1, 2 and 3.
    for (unsigned i = 0; i < events; ++i) {
        time += 10;
        deltas += 1;
        const int32_t value = int32_t(i);
        script->addEvent(track, &value, 4);
        // The position just behind change i. Sent as an update, ends[i] lets the converter read up
        // to and including that change.
        ends.push_back(script->getWritePosition());
    }
    // Closed before returning, so the converter meets a finished file.
    script->close();
    return ends;
}

TEST_F(ConverterClientTest, TheRecordingConvertedUpdateByUpdateAndCancelledMidStream) {
    Document* document = makeSimulation();
    ObjRef<TestSession> session(new TestSession);
    session->directory = String(dir.path("run").c_str());
    session->document = document;
    const std::vector<uint64_t> ends = writeRecording(dir.path("run"), 3);
    ObjRef<ConverterClient> client(ConverterClient::createConverterClient(session));
    ObjRef<Recorder> reports(new Recorder);
    client->addListener(reports);
    {
        SCOPED_TRACE(
            "updates sent at once: each answered by its own report, in order, the analysis "
            "database's report after the wave database's when it grew");
        // The first field must be the name the recording uses, "<a>", for the track to be found
        // there.
        client->addTracks(listOf({listOf({"<a>", "a", "a", "int", "5", "4", "0", ""})}), true);
        track(client);
        // The four updates are sent without waiting in between. The first reaches change 1 (time
        // 10, delta 1) and gives two reports, the next two bring nothing new and give one wave
        // report each, and the last reaches change 3 (time 30, delta 3) and gives two more: six in
        // all.
        client->update(ends[0]);
        client->update(ends[0] + 1);  // inside the next record: nothing more
        client->update(0);            // nothing new
        client->update(ends[2]);
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return reports->events.size() == 6; }, kConverterWait));
        EXPECT_EQ(reports->events,
                  std::vector<std::string>({"wave 10 1|", "analysis 10 1|", "wave 10 1|",
                                            "wave 10 1|", "wave 30 3|", "analysis 30 3|"}));
        wave_db_test::Reading converted(dir.path("run") + "/JYX_TELVA_SIM_history.data.wave_db");
        EXPECT_EQ(converted.forward("<a>").size(), 4u) << "the initial value and three changes";
        std::ifstream last(dir.path("run") + "/JYX_TELVA_SIM_LastSummaryTime");
        std::string time;
        last >> time;
        EXPECT_EQ(time, "30");
    }
    {
        SCOPED_TRACE(
            "the time the run reached, told with an update: the analysis database's "
            "run time from then on, never moved back");
        // Opens the file on every call, because the converter rewrites it between the cases.
        auto summaryTime = [&] {
            std::ifstream last(dir.path("run") + "/JYX_TELVA_SIM_LastSummaryTime");
            std::string time;
            last >> time;
            return time;
        };
        // clang-format off
        const struct {
            // The recording is already converted up to time 30. Reaching 55 moves the run time on,
            // so the analysis database reports although no change was added. Reaching 40
            // afterwards lies behind 55, so there is just the wave report and the file keeps 55.
            unsigned long long value, reached;
            std::vector<std::string> reports;
            const char* time;
        } cases[] = {
            {ends[2], 55, {"wave 30 3|", "analysis 30 3|"}, "55"},
            {0,       40, {"wave 30 3|"},                   "55"},
        };
        // clang-format on
        for (const auto& c : cases) {
            // The reports of a case are counted from here, since the list keeps those of the
            // earlier updates.
            const size_t before = reports->events.size();
            client->update(c.value, c.reached);
            // The time reached is sent as a second argument; the updates above, given without one,
            // are logged with the offset alone.
            EXPECT_EQ(logLines().back(),
                      "update " + std::to_string(c.value) + " " + std::to_string(c.reached));
            ASSERT_TRUE(gdb_test::waitUntil(
                [&] { return reports->events.size() >= before + c.reports.size(); },
                kConverterWait));
            // A report that is not there is not coming: the next update's
            // reports follow this one's.
            client->update(0);
            ASSERT_TRUE(gdb_test::waitUntil(
                [&] { return reports->events.size() > before + c.reports.size(); },
                kConverterWait));
            EXPECT_EQ(
                std::vector<std::string>(reports->events.begin() + long(before),
                                         reports->events.begin() + long(before + c.reports.size())),
                c.reports);
            EXPECT_EQ(summaryTime(), c.time);
        }
        // A word, a negative number and 2^64, which is one more than the largest value allowed.
        for (const char* reached : {"x", "-1", "18446744073709551616"}) {
            bool refused = false;
            try {
                // Sent directly over the connection, because an unsigned 64-bit argument could not
                // carry these texts.
                client->getConnection()->call_ex(
                    listOf({"::v2::wave_db::converter::update", "3", reached}));
            } catch (_jyx_telva_utl::Exception* e) {
                // Set only when the message names the refused value, so a call that fails for some
                // other reason still fails the test.
                refused =
                    std::string(e->toOneLine().c_str())
                        .find(std::string("The reached of update is no unsigned 64-bit integer: ") +
                              reached) != std::string::npos;
            }
            EXPECT_TRUE(refused) << reached;
        }
    }
    // Ends this converter before the directory changes: the environment is handed over at the
    // start, so the new directory takes effect with the next process.
    client->cancel();

    SCOPED_TRACE("cancel while a long recording is converted: the converter ends at once");
    const std::string longRun = dir.path("long");
    session->directory = String(longRun.c_str());
    // Long enough that the conversion should still be under way when the cancel arrives.
    const unsigned events = 1000000;
    writeRecording(longRun, events);
    // An offset beyond the end of the recording asks for everything in it.
    client->update(UINT64_MAX);
    // The process id is noted before the cancel, to have something to wait for once the connection
    // is closed.
    const long pid = track(client);
    client->cancel();
    EXPECT_TRUE(gdb_test::waitGone(pid, kConverterWait));
    {
        wave_db_test::Reading converted(longRun + "/JYX_TELVA_SIM_history.data.wave_db");
        // A complete conversion would hold 1000001 entries, the initial value and a million
        // changes. Fewer show that it was cut short. The database is read after the process has
        // gone, so nothing writes to it any more.
        EXPECT_LT(converted.forward("<a>").size(), events + 1u) << "stopped before the end";
    }

    SCOPED_TRACE("the client serves the next run: its recording is converted and reported");
    const std::string next = dir.path("next");
    session->directory = String(next.c_str());
    const std::vector<uint64_t> nextEnds = writeRecording(next, 2);
    // Taken before the update, so that the wait below is not met by reports of the earlier runs.
    const size_t before = reports->events.size();
    client->update(nextEnds[1]);
    track(client);
    ASSERT_TRUE(
        gdb_test::waitUntil([&] { return reports->events.size() > before; }, kConverterWait));
    // Two changes end at time 20 with delta count 2; the times start anew with the new recording.
    EXPECT_EQ(reports->events.back(), "wave 20 2|");
    wave_db_test::Reading converted(next + "/JYX_TELVA_SIM_history.data.wave_db");
    // The initial value and two changes. The test adds no track after the cancel, yet "<a>" is in
    // the wave database of this run too.
    EXPECT_EQ(converted.forward("<a>").size(), 3u);
}

TEST_F(ConverterClientTest, MissingValuesUnsetTheirVariables) {
    // Gives two variables old values first. A client that merely skipped what the session lacks
    // would leave "stale" behind and pass it on to the converter.
    run("set ::env(CONVERTER_HAS_DELTAS) stale; set ::env(CONVERTER_SIMULATION_DIRECTORY) stale");
    ObjRef<TestSession> session(new TestSession);  // no directory, no document
    ObjRef<ConverterClient> client(ConverterClient::createConverterClient(session));
    client->update(0);
    track(client);
    // CONVERTER_TIME_PARAMS is not in the list: it comes from the session's own numbers, which
    // have defaults even without a directory or document.
    for (const char* name : {"CONVERTER_SIMULATION_DIRECTORY", "CONVERTER_HAS_DELTAS",
                             "CONVERTER_HAS_COUNTERS", "CONVERTER_HAS_EVENT_DEBUGGING",
                             "CONVERTER_HAS_STACK_LOGGING", "CONVERTER_POST_SIMULATION_MODE"})
        EXPECT_EQ(env(name), "<unset>") << name;
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    // Unset variables are left out of the logged environment, so one pair remains. Its value has
    // braces because of the space between the two numbers.
    EXPECT_EQ(lines[0], "environment CONVERTER_TIME_PARAMS {1000.0 1000}");
    EXPECT_EQ(lines[1], "update 0");
    client->cancel();
}

TEST_F(ConverterClientTest, CreationGuardsAndCancelBeforeUse) {
    ObjRef<TestSession> session(new TestSession);
    EXPECT_EQ(ConverterClient::createConverterClient(nullptr), nullptr);
    {
        // Raises the flag for this block alone; Local puts the old value back at the closing
        // brace, and the two creations below depend on that.
        _jyx_telva_utl::Local<bool> creating(ConverterClient::clientIsCreating, true);
        EXPECT_EQ(ConverterClient::createConverterClient(session), nullptr);
    }
    ObjRef<ConverterClient> one(ConverterClient::createConverterClient(session));
    ObjRef<ConverterClient> two(ConverterClient::createConverterClient(session));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Two clients exist by now, yet the callback command and the connection builder are there
    // once: they are shared, and the connection name tells the clients apart.
    EXPECT_EQ(run("llength [info commands ::v2::simulation::wave_db_updated]"), "1");
    EXPECT_EQ(run("llength [itcl::find objects ::v2::simulation::converterConnectionBuilder]"),
              "1");
    EXPECT_EQ(run("set ::Net::Ipc::builders(WaveDbConverter)"),
              "::Net::Ipc::BuildThroughFactory ::v2::simulation::converterConnectionBuilder");
    // Cancelling a client that was never used must not start a converter just to tell it to stop,
    // so the log stays empty.
    one->cancel();
    EXPECT_FALSE(one->getConnection()->isValid());
    EXPECT_TRUE(logLines().empty()) << "nothing started";
    {
        SCOPED_TRACE("a client nobody keeps goes with the next pass");
        // The new client is held by a weak reference alone. With no ObjRef to keep it, the
        // finalizer's pass destroys it and the reference turns null.
        _jyx_telva_object::WeakObjRef<ConverterClient> loose(
            ConverterClient::createConverterClient(session));
        _jyx_telva_object::Finalizer::run();
        EXPECT_EQ(static_cast<ConverterClient*>(loose), nullptr);
    }
}

}  // namespace
}  // namespace simulation_test
