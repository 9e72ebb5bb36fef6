// The HDL simulator shell's control on the real debugger side
// (v2home/bin/telva_gdb with the counting program run natively): the
// debugger side's ::v2::gdb::HqoSimulator::resimulate calls the program back
// with ::v2::simulation::restart and its arguments (here a stand-in of the
// session's callback that writes "ok" as a new start does), so the restart
// is Handled; its quit ends the debugger, and the quit's wait on
// ResimulateTrigger then expires; nothing is left.
#include <gtest/gtest.h>

#include "companions/external/BorqSimulationControl.h"
#include "companions/external/ExternalControlTestSupport.h"

namespace companions_test {
namespace {

using _jyx_telva_v2::simulation::BorqSimulationControl;

const int kWait = 30000;

TEST_F(ExternalControlTest, TheShellsRestartAndQuitOnTheRealDebuggerSide) {
    // The real debugger at the real periods: no step should expire.
    _jyx_telva_v2::simulation::impl::setStepPeriodDivisor(1);
    ObjRef<gdb_test::GdbRunner> runner(new gdb_test::GdbRunner(dir.path("gdb.log")));
    document = makeSimulation("", runner);
    session = sessionOf(document);
    gdb = gdbOf(document);
    trigger = session->getResimulateTrigger()->getVariableName().c_str();
    TclObject breakpoints = listOf({gdb_test::breakpointRecord("step")});
    gdb->open(gdb_test::startRequest(V2_COUNTING_NATIVE, "0", listOf({}), breakpoints));
    ASSERT_TRUE(gdb->isAlive());
    ASSERT_TRUE(gdb_test::waitUntil([&] { return gdb->isTargetAlive() && !gdb->isBusy(); }, kWait))
        << gdb_test::readFile(runner->log);
    long gdbPid = gdb->getGdbPid();
    run("set " + trigger + " ok");
    // The session's restart callback as a new start answers it.
    run("proc ::v2::simulation::restart {args} {\n"
        "    lappend ::restarts $args\n"
        "    after 20 [list set " +
        trigger +
        " ok]\n"
        "}");
    ObjRef<BorqSimulationControl> control(new BorqSimulationControl(session));
    ResimulateResult result = control->resimulate(V2_COUNTING_NATIVE, "-a 'b c'", listOf({}));
    EXPECT_EQ(result.status, ResimulateResult::Handled) << gdb_test::readFile(runner->log);
    EXPECT_EQ(run("set ::restarts"), text(listOf({listOf({"-a 'b c'"})})))
        << "the arguments, one word";
    EXPECT_EQ(text(gdb->weak_call_ex(listOf({"::v2::gdb::start_external_resimulating"}), true)),
              "");
    EXPECT_EQ(text(gdb->weak_call_ex(listOf({"::v2::gdb::HqoSimulator::recorded"}), true)),
              text(listOf(
                  {listOf({"resimulate", "-a 'b c'"}), listOf({"start_external_resimulating"})})));
    ObjRef<CountingControlListener> listener(new CountingControlListener);
    control->addListener(listener);
    control->quit();
    EXPECT_EQ(listener->events, 1);
    EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait)) << "the shell's quit ended the debugger";
    EXPECT_TRUE(gdb_test::waitUntil([&] { return !gdb->isAlive(); }, kWait));
    EXPECT_EQ(triggerValue(), "failed") << "nothing wrote the trigger: the quit's wait expired";
    if (hasTk) {
        std::vector<SeenBox> boxes = seenBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "only the quit's wait on the trigger expired";
    }
}

}  // namespace
}  // namespace companions_test
