// The whole debugger of a run, through the installation's gdb shell: the
// shell connects as "GdbShell", starts telva_gdb, which connects as "Gdb";
// on the start request the SystemC fixture (i386) stops in sc_main under
// qemu-i386 with libsystemc's symbols loaded from the link map. Closing the
// debugger and dropping the document leave no shell, gdb, qemu or program
// (by process id). One chain for the phases of the scenario.
#include <gtest/gtest.h>

#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

const int kWait = 60000;

class GdbShellChainTest : public SimulationTest {};

TEST_F(GdbShellChainTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    long shell = -1, gdbPid = -1, qemu = -1, program = -1;
    {
        SCOPED_TRACE("run: shell, then gdb as its child, connected as Gdb");
        TclObject breakpoints = listOf({gdb_test::breakpointRecord("sc_main")});
        std::string thrown = testsupport::thrownText(
            [&] { gdb->open(gdb_test::startRequest(V2_SC_FIXTURE, "", listOf({}), breakpoints)); });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(gdb->isAlive());
        shell = runner->getShellPid();
        gdbPid = gdb->getGdbPid();
        program = gdb->getTargetId();
        ASSERT_GT(shell, 0);
        ASSERT_GT(gdbPid, 0);
        EXPECT_EQ(parentOf(gdbPid), shell);
        EXPECT_EQ(std::string(runner->getConnection()->getName().c_str()), "GdbShell");
        EXPECT_TRUE(runner->getConnection()->isValid());
        EXPECT_EQ(gdb_test::readFile("/proc/" + std::to_string(shell) + "/comm").substr(0, 4),
                  "tcls")
            << "the shell is the installation's tclsh program";
    }
    {
        SCOPED_TRACE("stopped in sc_main under qemu, libsystemc loaded");
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return gdb->isTargetAlive() && !gdb->isBusy(); }, kWait))
            << log();
        EXPECT_EQ(gdb->getCurrentStack().getFrame(0).function.c_str(), std::string("sc_main"));
        qemu = childNamed(gdbPid, "qemu-i386");
        EXPECT_GT(qemu, 0) << "qemu runs the program as gdb's child";
        EXPECT_EQ(qemu, program) << "the target is the program under qemu";
        // The link map's libraries are symbol files of gdb's: the function
        // lies in libsystemc's text.
        std::string symbol = text(gdb->gdb_cmd_ex("info symbol 'sc_core::sc_time_stamp()'", true));
        EXPECT_NE(symbol.find("sc_core::sc_time_stamp() in section .text of "), std::string::npos)
            << symbol;
        EXPECT_NE(symbol.find("libsystemc"), std::string::npos) << symbol;
    }
    {
        SCOPED_TRACE("closed, the document gone: no shell, gdb, qemu or program");
        gdb->close(GdbSession::KillGdb);
        EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait)) << "gdb " << gdbPid;
        EXPECT_TRUE(gdb_test::waitGone(program, kWait)) << "program " << program;
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "qemu " << qemu;
        documents.clear();
        runner = nullptr;
        _jyx_telva_object::Finalizer::run();
        EXPECT_TRUE(gdb_test::waitGone(shell, kWait)) << "shell " << shell;
    }
}

}  // namespace
}  // namespace simulation_test
