// The life of a run as the windows drive it (the simulation document's
// ResimulateCommand and QuitCommand through ::Document::runCommand), on the
// real debugger side, on the sample virtual prototype (samples/router's
// one_initiator, built by the CTest fixture gdb.sample_build) under
// qemu-i386, one gdb for the phases: a start that stops before elaboration
// (in sc_main, no module of the user's made) and then after it, qemu's
// environment exactly the session's starting environment, the run-time's
// settings read back from its state block, the start's breakpoint records
// set (what cannot be set reported pending); a reset the debugger side
// makes (reset_started, the same gdb, a new qemu, time 0, reset_finished);
// a new run in the same gdb (the start command's reuse mode) with other
// settings and the same breakpoints, not doubled; an attach to qemu
// refused, the run going on; the quit leaving no gdb and no qemu.
// (NativeAttachTest.cc: the attach mode on a native program.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "simulation/real/StartLifeSupport.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

TEST_F(StartLifeTest, Scenario) {
    const std::string executable = V2_SAMPLE_BUILD "/build/one_initiator";
    // In gdb's environment (the runner starts it from ours), never in the
    // program's.
    testsupport::ScopedEnv leak("TELVA_GDB_SIDE_ONLY", "gdb's own");
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    gdb_test::Watchdog watchdog(gdbLog, gdb_test::kLiveWatchdogSeconds);
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    _jyx_telva_v2::simulation::initTclAPI();
    run("namespace eval ::v2 {}; set ::v2_batch_simulation_running 1; "
        "set ::v2::last_gdb_server_port none");
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    // What the program hears of a reset, in order, and the document's time
    // when it hears that the reset finished.
    run("set ::resetHeard {}\n"
        "foreach name {reset_started reset_finished} {\n"
        "    trace add execution ::v2::simulation::$name enter [list apply {{name args} {\n"
        "        lappend ::resetHeard $name}} $name]\n"
        "}");
    const std::string description = dir.path("run design.txt");
    set(document, SimInterfaces::Executable, executable.c_str());
    set(document, SimInterfaces::StopBeforeElaboration, "1");
    set(document, SimInterfaces::StopAfterElaboration, "1");
    set(document, SimInterfaces::SaveDeltaCycles, "1");
    set(document, SimInterfaces::IsLittleEndian, "1");
    set(document, SimInterfaces::EnvironmentList,
        text(listOf({"V2SimulationDesignDescription", description.c_str(), "USER_TEXT",
                     "a b; $(c) \"d\"", "PATH", "/x/bin"}))
            .c_str());
    // A watchpoint on what the program does not have cannot be set.
    const TclObject unset = listOf(
        {-1, "", "", 0, "", "watchpoint", 1, 0, "", 0, 0, -1, 0, "telva_no_such_variable", "", -1});
    set(document, SimInterfaces::RestBreakpointList,
        text(listOf({gdb_test::breakpointRecord("Memory::b_transport"),
                     gdb_test::breakpointRecord("telva_no_such_function"), unset}))
            .c_str());
    const Environment started = startingEnvironment(document);
    ASSERT_EQ(started.count("V2_RUNNING_UNDER_GDB"), 1u);
    ASSERT_EQ(started.at("V2_SIMULATION_DIRECTORY"), dir.path("run1"));
    {
        SCOPED_TRACE("started by the start command");
        ASSERT_EQ(runCommand(document, "ResimulateCommand"), "") << log();
        ASSERT_TRUE(gdb->isAlive());
        // The reply: what could not be set, and the debugger's port.
        EXPECT_EQ(var(document, SimInterfaces::RestBreakpointList), text(listOf({unset})));
        EXPECT_GT(std::atol(run("set ::v2::last_gdb_server_port").c_str()), 0);
    }
    const long gdbPid = gdb->getGdbPid();
    long qemu = gdb->getTargetId();
    ASSERT_GT(gdbPid, 0) << log();
    ASSERT_GT(qemu, 0) << log();
    {
        SCOPED_TRACE("stopped before elaboration");
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        TclObject stack = ask(gdb, listOf({"gdb_stack"}));
        EXPECT_EQ(text(stack.getElement(2).getElement(0).getElement(2)), "sc_main") << text(stack);
        EXPECT_EQ(stopOf(gdb), "") << "no stop of the run-time's yet";
        // Only the run-time's own module (made before sc_main).
        EXPECT_EQ(moduleCount(gdb), "1") << log();
        EXPECT_FALSE(std::ifstream(description).good()) << "no description before elaboration";
        // Exactly the starting environment: nothing of gdb's own.
        EXPECT_EQ(environmentOf(qemu), started) << "qemu " << qemu;
        // The run-time's settings, read back from its state block.
        EXPECT_EQ(call(gdb, listOf({"::gdb::control::run_settings"})), settingsOf(started));
        EXPECT_NE(settingsOf(started).find("V2_HAS_DELTAS 1 "), std::string::npos);
        // The records: one set, one gdb's pending one (no location yet),
        // one that cannot be set at all now, answered and kept for a later
        // try.
        EXPECT_EQ(recordsOn(gdb, "Memory::b_transport"), 1);
        EXPECT_EQ(recordsOn(gdb, "telva_no_such_function"), 1);
        TclObject records = ask(gdb, listOf({"::gdb::breakpoints::records"}));
        for (int i = 0; i < records.getElementCount(); ++i)
            EXPECT_EQ(
                text(records.getElement(i).getElement(12)),
                text(records.getElement(i).getElement(13)) == "telva_no_such_function" ? "1" : "0");
        EXPECT_EQ(text(ask(gdb, listOf({"set", "::gdb::breakpoints::pending"}))),
                  text(listOf({unset})));
    }
    {
        SCOPED_TRACE("continued: the run-time's elaboration stop");
        EXPECT_EQ(call(gdb, listOf({"::v2::gdb::continue_and_eval", ""})), "");
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, kWait)) << log();
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}") << log();
        EXPECT_EQ(moduleCount(gdb), "6") << "cpu, cpu_tracer, bus, ram0, ram1 and the run-time's";
        EXPECT_TRUE(std::ifstream(description).good());
    }
    {
        SCOPED_TRACE("reset: a new qemu under the same gdb, between reset_started and _finished");
        set(document, SimInterfaces::CurrentTime, "5 1 0");
        run("set ::resetHeard {}");
        std::string answer = call(gdb, listOf({"::v2::gdb::reset_simulation"}));
        const long fresh = std::atol(answer.c_str());
        EXPECT_GT(fresh, 0) << answer << log();
        EXPECT_NE(fresh, qemu);
        EXPECT_TRUE(gdb_test::waitUntil(
            [&] { return run("set ::resetHeard") == "reset_started reset_finished"; }, kWait))
            << run("set ::resetHeard");
        // The start command's reset mode put the document's time back.
        EXPECT_EQ(var(document, SimInterfaces::CurrentTime), "0 0 0");
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "the old qemu " << qemu;
        EXPECT_TRUE(gdb_test::processExists(gdbPid));
        EXPECT_EQ(gdb->getGdbPid(), gdbPid);
        qemu = fresh;
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        // Before elaboration again, at time 0, no stop of the run-time's.
        TclObject stack = ask(gdb, listOf({"gdb_stack"}));
        EXPECT_EQ(text(stack.getElement(2).getElement(0).getElement(2)), "sc_main");
        EXPECT_EQ(output(gdb, "telva_v2_control_state.time"), "0");
        EXPECT_EQ(output(gdb, "telva_v2_control_state.stops"), "0");
        EXPECT_EQ(environmentOf(qemu), started);
        // gdb's breakpoints stay for the new process.
        EXPECT_EQ(recordsOn(gdb, "Memory::b_transport"), 1);
        EXPECT_EQ(call(gdb, listOf({"::v2::gdb::continue_and_eval", ""})), "");
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, kWait)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}");
    }
    {
        SCOPED_TRACE("the start command's reuse mode: a new run, other settings, the same records");
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        set(document, SimInterfaces::StopBeforeElaboration, "0");
        set(document, SimInterfaces::SaveDeltaCycles, "0");
        set(document, SimInterfaces::EnableEventDebugging, "1");
        set(document, SimInterfaces::EnableStackLogging, "1");
        const Environment reused = startingEnvironment(document);
        EXPECT_EQ(runCommand(document, "ResimulateCommand", "AttachMode reuse"), "") << log();
        const long fresh = std::atol(call(gdb, listOf({"gdb_program", "id"})).c_str());
        EXPECT_NE(fresh, qemu);
        EXPECT_GT(fresh, 0);
        EXPECT_TRUE(gdb_test::waitGone(qemu, kWait)) << "the old qemu " << qemu;
        EXPECT_EQ(gdb->getGdbPid(), gdbPid);
        qemu = fresh;
        ASSERT_TRUE(gdb_test::waitUntil([&] { return stopOf(gdb) != ""; }, kWait)) << log();
        ASSERT_TRUE(waitProgramStopped(gdb)) << log();
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}") << "no stop before elaboration now";
        EXPECT_EQ(environmentOf(qemu), reused);
        EXPECT_EQ(call(gdb, listOf({"::gdb::control::run_settings"})), settingsOf(reused));
        EXPECT_NE(settingsOf(reused).find("V2_HAS_STACK_LOG 1 "), std::string::npos);
        // The previous run's records set again, none doubled; the one that
        // cannot be set is kept again.
        EXPECT_EQ(recordsOn(gdb, "Memory::b_transport"), 1);
        EXPECT_EQ(recordsOn(gdb, "telva_no_such_function"), 1);
        EXPECT_EQ(text(ask(gdb, listOf({"set", "::gdb::breakpoints::pending"}))),
                  text(listOf({unset})));
    }
    {
        SCOPED_TRACE("an attach to the program under qemu is refused; the run goes on");
        std::string answer = call(gdb, listOf({"pelmar_start_simulation", qemu, executable.c_str(),
                                               "", listOf({}), listOf({})}));
        EXPECT_EQ(answer, "error: Cannot attach to process " + std::to_string(qemu) +
                              ": it runs under qemu-i386, and qemu-user cannot be attached to "
                              "(its gdbstub exists only when qemu is started with it); start "
                              "the program from the debugger instead.\n");
        EXPECT_TRUE(gdb_test::processExists(qemu));
        EXPECT_EQ(call(gdb, listOf({"gdb_program", "alive"})), "1");
        EXPECT_EQ(stopOf(gdb), "elaborated 0 0 {}");
    }
    {
        SCOPED_TRACE("quit: no gdb, no qemu left");
        EXPECT_EQ(runCommand(document, "QuitCommand"), "");
        EXPECT_FALSE(gdb->isAlive());
        EXPECT_EQ(var(document, SimInterfaces::ResimulateTrigger), "quit");
        closeLive(gdb, runner, gdbPid, qemu);
    }
}

}  // namespace
}  // namespace simulation_test
