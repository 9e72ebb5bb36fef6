// A recorded run of the sample virtual prototype (samples/router, built by
// v2_project build: the CTest fixture gdb.sample_build) under qemu and the
// real debugger side through the gdb shell, as a user makes one: stopped
// after elaboration (the run's design and types databases written and
// loaded), AccelerateAnalysis on, cpu.socket traced with the public trace
// command (the program's tracer records its transactions through its
// recorder, v2_recorder), then run to 160 ns in two steps (the time of
// its last activity: the program ends there, where nothing is left to do,
// after the stop). At each stop the
// program's recording position is handed to the session's converter
// (v2_converter through invoke.exe), whose report follows (the test prints
// how long after the stop: a figure, not a bound a busy machine could break);
// the binary script then holds one started and ended transaction per
// access the memories counted. Last, qemu killed with SIGKILL before the
// program's end: the recorder ends with its input and the recording stays
// readable. One run for the phases; the recorded run is copied to
// V2_RECORDED_RUN_COPY when set (the analysis window's test reads it).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/ConversionModel.h"
#include "simulation/TraceModel.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/Programs.h"
#include "support/ThrownText.h"

namespace simulation_test {
namespace {

// The converter's reports as the session's client hears them.
class Reports : public _jyx_telva_v2::simulation::ConverterClientListener {
  public:
    void fire(const WaveDatabaseUpdatedEvent& event) override {
        ++wave;
        reached = text(event.first);
    }
    void fire(const AnalysisDatabaseUpdatedEvent&) override { ++analysis; }
    int wave = 0;
    int analysis = 0;
    std::string reached;
};

// What an analysis window open on the run hears: the run's data changed.
class AnalysisRefreshes : public _jyx_telva_v2::analysis_interface::AnalysisInterfaceListener {
  public:
    using _jyx_telva_v2::analysis_interface::AnalysisInterfaceListener::fire;
    void fire(const _jyx_telva_v2::analysis_interface::AnalysisDataChangedEvent& event) override {
        directories.push_back(event.directory.isNull() ? "" : event.directory.c_str());
    }
    std::vector<std::string> directories;
};

// The processes whose parent is `parent` and whose name is `name`.
std::vector<long> childrenNamed(long parent, const std::string& name) {
    std::vector<long> found;
    for (long pid : gdb_test::descendantsOf(parent)) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/comm");
        std::string comm;
        if (std::getline(status, comm) && comm == name) found.push_back(pid);
    }
    return found;
}

// The count of lines of `text` that begin with `prefix`.
int linesBeginning(const std::string& text, const std::string& prefix) {
    int count = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) ++count;
        at = end + 1;
    }
    return count;
}

class SampleRecordingTest : public LiveWatchTest {
  protected:
    // The program's recording position at its last stop.
    static unsigned long long recordingPosition(GdbSession* gdb) {
        return std::strtoull(
            text(gdb->call_ex(listOf({"::gdb::control::recording_position"}), true)).c_str(),
            nullptr, 10);
    }
};

TEST_F(SampleRecordingTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    SimulationSession* session = sessionOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    const std::string run = dir.path("run1");
    const std::string script = run + "/JYX_TELVA_SIM_history.data";
    RecordingTools tools(V2_DESIGN_TOOL, V2_TYPES_DB_TOOL, V2_RECORDER, V2_CONVERTER);
    {
        SCOPED_TRACE("stopped after elaboration, the run's databases written and loaded");
        // The run's directory, as the session's start gives it.
        TclObject environment = withSessionDatabases(
            document, V2_SAMPLE_BUILD "/build/one_initiator",
            listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2_SIMULATION_DIRECTORY", run.c_str()}));
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SAMPLE_BUILD "/build/one_initiator", "",
                                             environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(sessionLoadedDesign(document)) << log();
        EXPECT_EQ(recordingPosition(gdb), 0u) << "nothing is recorded yet";
    }
    ObjRef<Reports> reports(new Reports);
    ObjRef<AnalysisRefreshes> refreshes(new AnalysisRefreshes);
    _jyx_telva_v2::analysis_interface::AnalysisInterface::singleton()->addListener(refreshes);
    ASSERT_NE(_jyx_telva_v2::simulation::ConversionModel::of(session)->getClient(), nullptr);
    {
        _jyx_telva_v2::simulation::ConverterClientListener* listener = reports;
        _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient()->addListener(listener);
    }
    {
        SCOPED_TRACE("cpu.socket traced by the public trace command, AccelerateAnalysis on");
        main->addModel(_jyx_telva_v2::Interfaces::AccelerateAnalysis,
                       new _jyx_telva_document::tcl::StringVariableModel(
                           String("::sample_recording_AccelerateAnalysis"), "1"));
        EXPECT_EQ(testsupport::thrownText([&] {
                      _jyx_telva_v2::simulation::TraceModel::of(session)->public_command_trace(
                          listOf({"cpu.socket"}));
                  }),
                  "")
            << log();
        discharge();
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    // Runs for `nanoseconds`, then has the converter convert up to the
    // recording position of the stop; the position, and the milliseconds
    // from the stop to the converter's report.
    auto runAndConvert = [&](const char* nanoseconds, unsigned long long& position,
                             long long& milliseconds) {
        // Run-for counts from the current time, the last stop's.
        const TclObject stop = lastStop(gdb);
        const std::string now = stop.getElementCount() < 3
                                    ? std::string("0 0")
                                    : text(stop.getElement(1)) + " " + text(stop.getElement(2));
        setAll(document, {{"CurrentTime", now.c_str()}});
        discharge();
        ASSERT_EQ(runCommand(document, "RunForCommand",
                             std::string("Magnitude ") + nanoseconds + " TimeUnit ns"),
                  "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        position = recordingPosition(gdb);
        const int before = reports->wave;
        const auto stopped = std::chrono::steady_clock::now();
        EXPECT_EQ(testsupport::thrownText([&] {
                      _jyx_telva_v2::simulation::ConversionModel::of(session)->update(position);
                  }),
                  "");
        EXPECT_TRUE(gdb_test::waitUntil([&] { return reports->wave > before; }, kWait));
        milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - stopped)
                           .count();
    };
    unsigned long long first = 0, second = 0;
    long long firstWait = 0, secondWait = 0;
    {
        SCOPED_TRACE("run for 100 ns: part of the transactions recorded and converted");
        runAndConvert("100", first, firstWait);
        EXPECT_GT(first, 0u) << log();
        // The analysis database grew: the window open on the run refreshes.
        EXPECT_TRUE(gdb_test::waitUntil([&] { return reports->analysis >= 1; }, kWait));
        ASSERT_GE(refreshes->directories.size(), 1u);
        EXPECT_EQ(refreshes->directories.back(), run);
    }
    {
        SCOPED_TRACE("on to 160 ns, the program's last activity: the rest, the same way");
        runAndConvert("60", second, secondWait);
        EXPECT_GT(second, first);
        std::printf(
            "recording %llu bytes at 100 ns, %llu at 160 ns; converted %lld ms and %lld ms "
            "after the stops (wave database at %s)\n",
            first, second, firstWait, secondWait, reports->reached.c_str());
    }
    {
        SCOPED_TRACE("one transaction per access the memories counted");
        gdb->gdb_cmd_ex("frame function sc_main", true);
        const int accesses = std::atoi(printed(gdb, "ram0.count").c_str()) +
                             std::atoi(printed(gdb, "ram1.count").c_str());
        gdb->gdb_cmd_ex("frame 0", true);
        EXPECT_EQ(accesses, 16);
        const testsupport::ProgramRun dump = testsupport::runProgram(
            std::string(V2_BINARY_SCRIPT_TOOL) + " dump " + testsupport::quote(script));
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(linesBeginning(dump.out, "::v2::wave_db::initialize_transaction_track 1 "), 1)
            << dump.out;
        EXPECT_EQ(linesBeginning(dump.out, "::v2::wave_db::start_transaction 1 "), accesses);
        EXPECT_EQ(linesBeginning(dump.out, "::v2::wave_db::end_transaction 1 "), accesses);
        // The analysis database: the tracer's socket pair, named by its
        // visible-name descriptor, with one item per access, and its node.
        const testsupport::ProgramRun tracks = testsupport::runProgram(
            std::string(V2_ANALOG_DB_TOOL) + " query tracks " + testsupport::quote(run));
        EXPECT_EQ(tracks.status, 0) << tracks.err;
        const std::string pair = "cpu_tracer=>";
        EXPECT_NE(tracks.out.find(pair + "\tnode (kind 1)\n"), std::string::npos) << tracks.out;
        EXPECT_NE(
            tracks.out.find(pair + " BOTH @\tsocket\t" + std::to_string(accesses) + " items\t"),
            std::string::npos)
            << tracks.out;
        EXPECT_NE(tracks.out.find(pair + " WRITE @\tsocket\t" + std::to_string(accesses / 2) +
                                  " items\t"),
                  std::string::npos)
            << tracks.out;
        // Each access lasts the memory's 10 ns (the delay it annotates), one
        // after the other: 4 bytes per 10 ns in every 10 ns of the run.
        const std::string both = testsupport::quote(pair + " BOTH");
        const testsupport::ProgramRun throughput = testsupport::runProgram(
            std::string(V2_ANALOG_DB_TOOL) + " query lines " + testsupport::quote(run) +
            " data-throughput 0 160000 16 " + both);
        EXPECT_EQ(throughput.status, 0) << throughput.err;
        EXPECT_EQ(linesBeginning(throughput.out, ""), 16) << throughput.out;
        for (int i = 0; i < 16; ++i) {
            const std::string segment = std::to_string(i * 10000) + " " +
                                        std::to_string(i == 15 ? 160001 : (i + 1) * 10000) +
                                        " 400\n";
            EXPECT_NE(throughput.out.find(segment), std::string::npos) << throughput.out;
        }
        const testsupport::ProgramRun latency =
            testsupport::runProgram(std::string(V2_ANALOG_DB_TOOL) + " query lines " +
                                    testsupport::quote(run) + " latency 0 160000 1 " + both);
        EXPECT_EQ(latency.out, "0 160001 10\n") << latency.err;
    }
    {
        SCOPED_TRACE("qemu killed in the middle of the run: no recorder left, the files read");
        const long qemu = gdb->getTargetId();
        const std::vector<long> recorders = childrenNamed(qemu, "v2_recorder");
        ASSERT_EQ(recorders.size(), 1u) << "the program's recorder runs";
        ::kill(pid_t(qemu), SIGKILL);
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait));
        EXPECT_TRUE(gdb_test::waitGone(recorders[0], kWait)) << "the recorder ends with its input";
        const testsupport::ProgramRun dump = testsupport::runProgram(
            std::string(V2_BINARY_SCRIPT_TOOL) + " dump " + testsupport::quote(script));
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(linesBeginning(dump.out, "::v2::wave_db::end_transaction 1 "), 16);
        const testsupport::ProgramRun wave = testsupport::runProgram(
            std::string(V2_WAVE_DB_TOOL) + " dump " + testsupport::quote(script + ".wave_db"));
        EXPECT_EQ(wave.status, 0) << wave.err;
        // The recorded run, for the analysis window's test of it.
        if (const char* keep = std::getenv("V2_RECORDED_RUN_COPY")) {
            std::error_code error;
            std::filesystem::remove_all(keep, error);
            std::filesystem::copy(run, keep, std::filesystem::copy_options::recursive, error);
            EXPECT_FALSE(error) << keep << ": " << error.message();
        }
    }
    long gdbPid = gdb->getGdbPid();
    closeLive(gdb, runner, gdbPid, gdb->getTargetId());
}

}  // namespace
}  // namespace simulation_test
