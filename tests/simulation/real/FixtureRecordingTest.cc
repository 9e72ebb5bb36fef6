// A recorded signal of the SystemC fixture (tests/debuggee/sc_fixture.cc)
// under qemu-i386 and the installation's debugger side, through the gdb
// shell: top.initiator.counter (an sc_signal<int>) traced by the session at
// the elaboration stop (the debugger side marks its current value), the
// program run for 10 ns three times; at each stop the session's converter
// converts the recording up to the program's recording position, and the
// counter's events in the wave database then end with the value gdb prints
// at that stop. One run for the phases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "simulation/ConversionModel.h"
#include "simulation/TraceModel.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/Programs.h"

namespace simulation_test {
namespace {

// The converter's wave reports as the session's client hears them.
class WaveReports : public _jyx_telva_v2::simulation::ConverterClientListener {
  public:
    void fire(const WaveDatabaseUpdatedEvent&) override { ++count; }
    void fire(const AnalysisDatabaseUpdatedEvent&) override {}
    int count = 0;
};

// The value of the last event at or before `time` of the track `name` of
// the wave database `file`, as `v2_wave_db dump --events` prints it (its
// bytes in hexadecimal, most significant first); "" when none.
std::string valueAt(const std::string& file, const std::string& name, long long time) {
    const testsupport::ProgramRun dump =
        testsupport::runProgram(std::string(V2_WAVE_DB_TOOL) + " dump " + testsupport::quote(file) +
                                " --track " + testsupport::quote(name) + " --events");
    std::string value;
    bool inEvents = false;
    for (const std::string& line : testsupport::lines(dump.out)) {
        if (line == "  events") {
            inEvents = true;
            continue;
        }
        if (!inEvents || line.compare(0, 4, "    ") != 0) continue;
        const size_t blank = line.find(' ', 4);
        if (blank == std::string::npos) continue;
        if (std::atoll(line.substr(4, blank - 4).c_str()) <= time) value = line.substr(blank + 1);
    }
    return value;
}

class FixtureRecordingTest : public LiveWatchTest {};

TEST_F(FixtureRecordingTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    SimulationSession* session = sessionOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    const std::string run = dir.path("run1");
    const std::string wave = run + "/JYX_TELVA_SIM_history.data.wave_db";
    RecordingTools tools(V2_DESIGN_TOOL, V2_TYPES_DB_TOOL, V2_RECORDER, V2_CONVERTER);
    {
        SCOPED_TRACE("stopped after elaboration, the counter traced");
        TclObject environment = withSessionDatabases(
            document, V2_SC_FIXTURE,
            listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2_SIMULATION_DIRECTORY", run.c_str()}));
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SC_FIXTURE, "100000000", environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(sessionLoadedDesign(document)) << log();
        const std::string counter = descriptorOf(document, "top.initiator.counter");
        ASSERT_NE(counter, "");
        EXPECT_EQ(testsupport::thrownText([&] {
                      _jyx_telva_v2::simulation::TraceModel::of(session)->trace(
                          listOf({TclObject(counter.c_str())}));
                  }),
                  "");
        discharge();
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    ObjRef<WaveReports> reports(new WaveReports);
    {
        _jyx_telva_v2::simulation::ConverterClientListener* listener = reports;
        _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient()->addListener(listener);
    }
    unsigned long long previous = 0;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE("stop " + std::to_string(step));
        // Run-for counts from the current time, the last stop's.
        const std::string now =
            step == 1 ? std::string("0 0")
                      : text(lastStop(gdb).getElement(1)) + " " + text(lastStop(gdb).getElement(2));
        setAll(document, {{"CurrentTime", now.c_str()}});
        discharge();
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 10 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        const long long time = std::atoll(text(lastStop(gdb).getElement(1)).c_str());
        EXPECT_EQ(time, step * 10000LL);
        gdb->gdb_cmd_ex("frame function sc_main", true);
        const int seen =
            std::atoi(printed(gdb, "sc_main::top.initiator.counter.m_cur_val").c_str());
        gdb->gdb_cmd_ex("frame 0", true);
        const unsigned long long position = std::strtoull(
            text(gdb->call_ex(listOf({"::gdb::control::recording_position"}), true)).c_str(),
            nullptr, 10);
        EXPECT_GT(position, previous) << "the counter changed since the last stop";
        previous = position;
        const int before = reports->count;
        _jyx_telva_v2::simulation::ConversionModel::of(session)->update(position);
        ASSERT_TRUE(gdb_test::waitUntil([&] { return reports->count > before; }, kWait));
        char expected[16];
        std::snprintf(expected, sizeof expected, "%08x", unsigned(seen));
        EXPECT_EQ(valueAt(wave, "top.initiator.counter", time), expected)
            << "gdb sees " << seen << " at " << time;
    }
    long gdbPid = gdb->getGdbPid();
    long qemu = gdb->getTargetId();
    closeLive(gdb, runner, gdbPid, qemu);
}

}  // namespace
}  // namespace simulation_test
