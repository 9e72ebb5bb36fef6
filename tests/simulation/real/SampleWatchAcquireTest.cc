// Watches on the sample virtual prototype (samples/router, built by
// v2_project build: the CTest fixture gdb.sample_build) under qemu and the
// real debugger side through the gdb shell: stopped after elaboration (the
// run's design and types databases written by the debugger side, loaded
// on the program's side too, with its TLM socket pairs as after
// elaboration), run for 105 ns, then ram0.count watched through the
// document's watch model equals gdb's print; then cpu.socket acquired
// through the session's public wave commands into a wave of the stand-in
// viewer (v2home/bin/wave_viewer.tcl): the open wave receives the signal
// description of the socket's pair. One run for the phases.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "companions/wave/WaveConnection.h"
#include "simulation/WaveModel.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/ScopedEnv.h"
#include "support/ThrownText.h"

namespace simulation_test {
namespace {

class SampleWatchAcquireTest : public LiveWatchTest {};

TEST_F(SampleWatchAcquireTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    const std::string description = dir.path("design.txt");
    testsupport::ScopedEnv designTool("V2_DESIGN_TOOL", V2_DESIGN_TOOL);
    testsupport::ScopedEnv typesTool("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    {
        SCOPED_TRACE("stopped after elaboration, the run's databases written and loaded");
        TclObject environment =
            withSessionDatabases(document, V2_SAMPLE_BUILD "/build/one_initiator",
                                 listOf({"V2_STOP_AFTER_ELABORATION", "1",
                                         "V2SimulationDesignDescription", description.c_str()}));
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SAMPLE_BUILD "/build/one_initiator", "",
                                             environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(sessionLoadedDesign(document)) << log();
    }
    {
        SCOPED_TRACE("run for 105 ns");
        setAll(document, {{"CurrentTime", "0 0"}});
        discharge();
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 105 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
    }
    {
        SCOPED_TRACE("ram0.count as gdb prints it");
        const std::string count = descriptorOf(document, "ram0.count");
        ASSERT_NE(count, "");
        std::vector<ObjRef<KeptWatch>> watches = watchAll(document, {count}, 'd');
        ASSERT_EQ(watches.size(), 1u);
        EXPECT_EQ(watches[0]->ready, 1) << log();
        gdb->gdb_cmd_ex("frame function sc_main", true);
        EXPECT_EQ(watches[0]->value(), printed(gdb, "ram0.count"));
        gdb->gdb_cmd_ex("frame 0", true);
    }
    {
        SCOPED_TRACE("cpu.socket acquired into the viewer's wave w1");
        // The stand-in viewer and converter of the source tree's v2home.
        testsupport::ScopedEnv root("V2_INSTALLATION_ROOT",
                                    (project_test::sourceDir() + "/v2home").c_str());
        const std::string viewerLog = dir.path("viewer.log");
        testsupport::ScopedEnv viewerLogEnv("V2_WAVE_VIEWER_LOG", viewerLog.c_str());
        testsupport::ScopedEnv converter("V2_CONVERTER_PROGRAM", V2_CONVERTER);
        testsupport::ScopedEnv converterLog("V2_CONVERTER_LOG", dir.path("converter.log").c_str());
        auto* session = sessionOf(document);
        std::string report;
        EXPECT_EQ(testsupport::thrownText([&] {
                      auto* waves = _jyx_telva_v2::simulation::WaveModel::of(session);
                      waves->waveCreate(listOf({"w1"}));
                      waves->waveOpen(listOf({"w1"}));
                      report = text(waves->waveAdd(listOf({"w1", "cpu.socket"})));
                  }),
                  "")
            << log();
        discharge();
        EXPECT_EQ(report, "Acquired 1 data elements to w1.\n");
        ASSERT_NE(_jyx_telva_wave::WaveConnection::get(true), nullptr) << "the viewer was started";
        // The open wave received the socket's signal description in one
        // acquire request (after the empty one of its opening).
        std::vector<std::string> acquires;
        for (const std::string& line : gdb_test::readLines(viewerLog))
            if (line.find("request ") == 0 && line.find(" acquire ") != std::string::npos &&
                line.find("SignalDescription") != std::string::npos &&
                line.find("cpu.socket") != std::string::npos)
                acquires.push_back(line);
        ASSERT_EQ(acquires.size(), 1u) << gdb_test::readFile(viewerLog);
        // The socket stands for its socket pair: the transactions' tracks.
        EXPECT_NE(acquires[0].find("__save__"), std::string::npos) << acquires[0];
        // The names file is the viewer's business once the wave is open.
        EXPECT_EQ(gdb_test::readFile(dir.path("run1") + "/w1.wave"), "");
        long viewer = _jyx_telva_wave::WaveConnection::get(true)->getPid();
        if (viewer > 0) kill(pid_t(viewer), SIGTERM);
    }
    long gdbPid = gdb->getGdbPid();
    long qemu = gdb->getTargetId();
    closeLive(gdb, runner, gdbPid, qemu);
}

}  // namespace
}  // namespace simulation_test
