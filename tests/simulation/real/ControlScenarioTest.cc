// Run control on a real SystemC program: the run-time's check program
// (target/runtime/check/ControlCheck.cc, linked with the run-time library) under
// qemu-i386 and the installation's debugger side, through the gdb shell,
// driven by the simulation document's commands as the window runs them.
// One chain for the phases: the stop after elaboration, a run for 10 ns,
// the next delta cycle and time step, AT with a timed action on the way (a
// user's script, run in the simulation's public interpreter), the
// software step in the processor's thread, the run to the end; no shell,
// gdb or qemu left.
#include <gtest/gtest.h>

#include <string>

#include "simulation/real/LiveControlSupport.h"

namespace simulation_test {
namespace {

class ControlScenarioTest : public LiveControlTest {};

TEST_F(ControlScenarioTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    long gdbPid = -1, qemu = -1;
    {
        SCOPED_TRACE("started: the stop after elaboration");
        TclObject environment =
            listOf({"V2_STOP_AFTER_ELABORATION", "1", "V2_IO_DEBUG_ENABLED", "1"});
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_CONTROL_CHECK, "100", environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        ASSERT_TRUE(gdb->isTargetAlive()) << log();
        gdbPid = gdb->getGdbPid();
        qemu = gdb->getTargetId();
        EXPECT_EQ(text(lastStop(gdb)), "elaborated 0 0 {}") << log();
        // The stack is the program's: it begins at SystemC's frame that the
        // run-time's stop hooks into, none of the run-time's shown.
        EXPECT_EQ(gdb->getCurrentStack().getFrame(0).function.c_str(),
                  std::string("sc_core::sc_module::start_simulation()"));
        EXPECT_EQ(text(gdb->gdb_cmd_ex("info breakpoints", true)),
                  "No breakpoints or watchpoints.\n")
            << "the control's breakpoint is internal";
        discharge();
        EXPECT_EQ(var(document, SimInterfaces::GdbStatusModel), "1 0 1 0");
    }
    {
        SCOPED_TRACE("run for 10 ns");
        set(document, SimInterfaces::CurrentTime, "0 0");
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 10 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "time") << text(stop);
        EXPECT_EQ(text(stop.getElement(1)), "10000") << text(stop);
        std::string ticks = printed(gdb, "control_check_ticks");
        EXPECT_TRUE(ticks == "10" || ticks == "11") << ticks;
        EXPECT_EQ(printed(gdb, "control_check_lt"), "1");
    }
    {
        SCOPED_TRACE("the next delta cycle, then the next time step");
        long long delta = lastStop(gdb).getElement(2).getLongLong(-1);
        discharge();
        ASSERT_EQ(runCommand(document, "StepToNextDeltaCycleCommand"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "delta");
        EXPECT_EQ(text(stop.getElement(1)), "10000");
        EXPECT_EQ(stop.getElement(2).getLongLong(-1), delta + 1);
        discharge();
        ASSERT_EQ(runCommand(document, "StepToNextTimeCommand"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "timestep");
        long long time = stop.getElement(1).getLongLong(-1);
        EXPECT_TRUE(time > 10000 && time <= 11000) << time;
    }
    {
        SCOPED_TRACE("AT, a timed action at 30 ns, the run to 51 ns");
        discharge();
        ASSERT_EQ(runCommand(document, "SwitchToATModeCommand"), "");
        EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "AT");
        std::string name = gdb->getTclConnectionName().c_str();
        // A user's script: it runs in the simulation's public interpreter.
        EXPECT_EQ(callback("::v2::simulation::public::schedule", name,
                           "{30 1 ns 0} {set ::fired [info exists "
                           "::v2::simulation::public::impl::dontWriteTranscript]}"),
                  "timed_action1");
        set(document, SimInterfaces::CurrentTime, "11000 0");
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 40 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(1)), "51000") << "the action's stop went on unseen";
        EXPECT_EQ(
            text(SessionScripts::of(sessionOf(document))->publicEval(listOf({"set ::fired"}))),
            "1");
        EXPECT_NE(printed(gdb, "control_check_at"), "0");
        EXPECT_EQ(printed(gdb, "control_check_lt"), "2") << "LT up to the switch";
    }
    {
        SCOPED_TRACE("the software step stops in the processor's thread");
        set(document, SimInterfaces::EnableGoToNextSoftwareInstruction, "1");
        discharge();
        ASSERT_EQ(runCommand(document, "GoToNextSoftwareInstructionCommand"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "software");
        EXPECT_EQ(text(stop.getElement(3)), "cpu.run");
        EXPECT_STREQ(gdb->getActualCurrentProcessPath().c_str(), "cpu.run");
    }
    {
        SCOPED_TRACE("continued to the end");
        discharge();
        ASSERT_EQ(runCommand(document, "ContinueCommand"), "");
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return !gdb->isTargetAlive() && !gdb->isBusy(); }, kWait))
            << log();
        EXPECT_NE(log().find("control_check: ticks 100 "), std::string::npos) << log();
    }
    {
        SCOPED_TRACE("closed: no gdb or qemu left");
        closeLive(gdb, runner, gdbPid, qemu);
    }
}

}  // namespace
}  // namespace simulation_test
