// The start command's attach mode (the simulation document's
// ResimulateCommand with AttachMode "attach" and AttachingPid) on a running
// native program, the debugger tests' counting program, under the real
// debugger side: the start request's breakpoint set in it and reached as
// it runs; the quit command killing it with the debugger.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "simulation/real/StartLifeSupport.h"

extern char** environ;

namespace simulation_test {
namespace {

TEST_F(StartLifeTest, NativeAttach) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    gdb_test::Watchdog watchdog(gdbLog, gdb_test::kLiveWatchdogSeconds);
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    _jyx_telva_v2::simulation::initTclAPI();
    run("namespace eval ::v2 {}; set ::v2_batch_simulation_running 1");
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    pid_t native = -1;
    const char* argv[] = {V2_COUNTING_NATIVE, "0", nullptr};
    ASSERT_EQ(posix_spawn(&native, V2_COUNTING_NATIVE, nullptr, nullptr, const_cast<char**>(argv),
                          environ),
              0);
    set(document, SimInterfaces::Executable, V2_COUNTING_NATIVE);
    set(document, SimInterfaces::RestBreakpointList,
        text(listOf({gdb_test::breakpointRecord("add")})).c_str());
    EXPECT_EQ(runCommand(document, "ResimulateCommand",
                         "AttachMode attach AttachingPid " + std::to_string(native)),
              "")
        << log();
    EXPECT_EQ(gdb->getTargetId(), long(native));
    EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), "");
    // The running program reaches the breakpoint.
    EXPECT_TRUE(waitProgramStopped(gdb)) << log();
    TclObject stack = ask(gdb, listOf({"gdb_stack"}));
    EXPECT_EQ(text(stack.getElement(2).getElement(0).getElement(2)), "add") << text(stack) << "\n"
                                                                            << log();
    const long gdbPid = gdb->getGdbPid();
    EXPECT_EQ(runCommand(document, "QuitCommand"), "");
    int status = 0;
    EXPECT_TRUE(
        gdb_test::waitUntil([&] { return waitpid(native, &status, WNOHANG) == native; }, kWait))
        << "the attached program is killed with the run";
    closeLive(gdb, runner, gdbPid, native);
    if (waitpid(native, nullptr, WNOHANG) == 0) {
        kill(native, SIGKILL);
        waitpid(native, nullptr, 0);
    }
}

}  // namespace
}  // namespace simulation_test
