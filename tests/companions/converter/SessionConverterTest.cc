// A simulation session and its converter, against the real converter: the
// client made with the document and kept, the session's environment and
// time parameters at the start, the run's recording converted and reported,
// the wave-database report moving CurrentTime forward only (never recorded as the user's write) and
// refreshing the TLM clients, the
// analysis report reaching the analysis windows' listeners, cancel and reuse
// from run to run, and a quit and the session's end cancelling the converter. One
// process per case; each converter is killed by process id at the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "companions/converter/ConverterTestSupport.h"
#include "companions/wave/ConverterClient.h"
#include "document/RecordReplay.h"
#include "document/tcl/FlipFlop.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionClients.h"
#include "simulation/StartCommands.h"
#include "simulation/TimeParamsHolder.h"
#include "wave_db/WaveDbTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::ConverterClient;
using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::simulation::TimeParamsHolder;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;
namespace analysis_interface = _jyx_telva_v2::analysis_interface;

class CountingTlm : public _jyx_telva_v2::tlm_client::TlmClient {
  public:
    void refresh() override { ++refreshes; }
    bool isAlive() override { return true; }
    void syncTime(int64_t) override {}
    int refreshes = 0;
};

// The directories whose analysis data changed, in order.
class AnalysisWatcher : public analysis_interface::AnalysisInterfaceListener {
  public:
    void fire(const analysis_interface::AnalysisDataChangedEvent& event) override {
        directories.push_back(event.directory.c_str());
    }
    using analysis_interface::AnalysisInterfaceListener::fire;
    std::vector<std::string> directories;
};

// The writes of CurrentTime reported to the record hub, each with whether
// recording was on.
class CurrentTimeWrites : public _jyx_telva_document::RecordReplayListener {
  public:
    void fire(const _jyx_telva_document::VariableSetEvent& e) override {
        if (std::string(e.variableName).find("CurrentTime") == std::string::npos) return;
        writes.push_back(std::string(e.value) +
                         (_jyx_telva_document::RecordReplay::recordEnabledFlag ? " recorded" : ""));
    }
    using _jyx_telva_document::RecordReplayListener::fire;
    std::vector<std::string> writes;
};

class SessionConverterTest : public ConverterTest {
  protected:
    static std::string currentTime(Document* document) {
        return text(document->getModel(Interfaces::CurrentTime)->getValue());
    }
};

TEST_F(SessionConverterTest, OneClientMadeWithTheDocumentAndItsReports) {
    Document* document = makeSimulation();
    auto* session = sessionOf(document);
    ConverterClient* client = _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient();
    ASSERT_NE(client, nullptr) << "the document's maker made the client";
    {
        SCOPED_TRACE("a second creation keeps the client and its one listener entry");
        _jyx_telva_v2::simulation::ConversionModel::of(session)->createClient();
        EXPECT_EQ(_jyx_telva_v2::simulation::ConversionModel::of(session)->getClient(), client);
        int entries = 0;
        for (auto it = client->begin(); it != client->end(); ++it) ++entries;
        EXPECT_EQ(entries, 1);
    }
    ObjRef<CountingTlm> tlm(new CountingTlm);
    session->addTlmClient(tlm);
    ObjRef<AnalysisWatcher> watcher(new AnalysisWatcher);
    analysis_interface::AnalysisInterface::singleton()->addListener(watcher);
    auto* holder = dynamic_cast<TimeParamsHolder*>(document->getModel(TimeParamsHolder::ID));
    ASSERT_NE(holder, nullptr);
    holder->setValues(1000000.0, 40, false);
    // The run's recording: a track whose value changes at time 7.
    const std::string run = dir.path("run1");
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    uint64_t length;
    {
        uint64_t time = 0, deltas = 0, delta = 0;
        ObjRef<DbOutDatabaseBinaryScript> script(new DbOutDatabaseBinaryScript(
            (run + "/JYX_TELVA_SIM_history.data").c_str(), time, deltas, delta));
        const uint32_t track =
            script->initializeDatabaseTrack(wave_db_test::Specification("<a>"), 4);
        time = 7;
        const int32_t value = 1;
        script->addEvent(track, &value, 4);
        length = script->getWritePosition();
        script->close();
    }
    {
        SCOPED_TRACE("update starts the converter with the session's values");
        _jyx_telva_v2::simulation::ConversionModel::of(session)->update(length);
        track(client);
        std::vector<std::string> lines = logLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("CONVERTER_SIMULATION_DIRECTORY " + dir.path("run1")),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("CONVERTER_TIME_PARAMS {1000000.0 40}"), std::string::npos)
            << lines[0];
        // With the time the run has reached: the document's CurrentTime.
        EXPECT_EQ(lines[1], "update " + std::to_string(length) + " 0");
    }
    std::string name = client->getTclConnectionName().c_str();
    {
        SCOPED_TRACE(
            "the report {7 0} of the recording converted: CurrentTime moves there, "
            "the TLM client refreshed");
        ASSERT_TRUE(gdb_test::waitUntil([&] { return tlm->refreshes == 1; }, kConverterWait));
        EXPECT_EQ(currentTime(document), "7 0");
        // The value in the database's order, most significant byte first.
        wave_db_test::Reading converted(run + "/JYX_TELVA_SIM_history.data.wave_db");
        EXPECT_EQ(converted.forward("<a>").back(),
                  (wave_db_test::Event{7, true, std::string("\0\0\0\x01", 4)}));
    }
    // clang-format off
    const struct {
        const char* report;
        const char* current;
    } reports[] = {
        {"{7 3} {}",  "7 3"},   // same time, later delta: later
        {"{7 1} {}",  "7 3"},   // earlier delta: kept
        {"{5 9} {}",  "7 3"},   // earlier time: kept
        {"{18446744073709551615 0} {}", "18446744073709551615 0"},  // unsigned order
        {"{12 0}",    "18446744073709551615 0"},  // no second argument
    };
    // clang-format on
    int refreshes = tlm->refreshes;
    ObjRef<CurrentTimeWrites> writes(new CurrentTimeWrites);
    _jyx_telva_document::RecordReplay::getModelSingleton()->addListener(writes);
    for (const auto& row : reports) {
        SCOPED_TRACE(row.report);
        // Recording is on between reports (nothing deferred holds it).
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        EXPECT_TRUE(_jyx_telva_document::RecordReplay::recordEnabledFlag);
        EXPECT_EQ(callback("::v2::simulation::wave_db_updated", name, row.report), "");
        EXPECT_EQ(currentTime(document), row.current);
        EXPECT_EQ(tlm->refreshes, ++refreshes) << "the TLM clients are refreshed every time";
    }
    _jyx_telva_document::RecordReplay::getModelSingleton()->removeListener(writes);
    EXPECT_EQ(writes->writes, std::vector<std::string>({"{7 3}", "{18446744073709551615 0}"}))
        << "the converter's writes are not the user's";
    {
        SCOPED_TRACE("the analysis report: the simulation directory's data changed");
        EXPECT_EQ(callback("::v2::simulation::analysis_db_updated", name, "{} {}"), "");
        EXPECT_EQ(watcher->directories, std::vector<std::string>({dir.path("run1")}));
    }
    {
        SCOPED_TRACE("cancel: the converter ends, the client stays and serves the next run");
        long first = converters.back();
        _jyx_telva_v2::simulation::ConversionModel::of(session)->cancel();
        EXPECT_EQ(logLines().back(), "cancel");
        EXPECT_TRUE(gdb_test::waitGone(first, kConverterWait));
        EXPECT_EQ(callback("::v2::simulation::wave_db_updated", name, "{99 0} {}"),
                  "error: Unable to find Connection Object");
        EXPECT_EQ(_jyx_telva_v2::simulation::ConversionModel::of(session)->getClient(), client);
        _jyx_telva_v2::simulation::ConversionModel::of(session)->update(0);
        track(client);
        EXPECT_EQ(logLines().back(), "update 0 18446744073709551615") << "CurrentTime now";
        EXPECT_NE(std::string(client->getTclConnectionName().c_str()), name);
    }
    {
        SCOPED_TRACE(
            "a quit cancels the converter at once: its last writes never fall on a next run's "
            "recording");
        long second = converters.back();
        _jyx_telva_v2::simulation::QuitCommand::singleton()->run(document);
        EXPECT_EQ(logLines().back(), "cancel");
        EXPECT_TRUE(gdb_test::waitGone(second, kConverterWait));
        _jyx_telva_v2::simulation::ConversionModel::of(session)->update(0);
        track(client);
        EXPECT_EQ(logLines().back(), "update 0 18446744073709551615");
    }
    {
        SCOPED_TRACE("the session's end cancels the converter");
        long second = converters.back();
        documents.clear();
        _jyx_telva_object::Finalizer::run();
        EXPECT_EQ(logLines().back(), "cancel");
        EXPECT_TRUE(gdb_test::waitGone(second, kConverterWait));
    }
}

}  // namespace
}  // namespace simulation_test
