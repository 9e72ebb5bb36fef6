// The HDL simulator shell's control on the real debugger side
// (v2home/bin/telva_gdb with the counting program run natively): the
// debugger side's ::v2::gdb::HqoSimulator::resimulate calls the program back
// with ::v2::simulation::restart and its arguments (here a stand-in of the
// session's callback that writes "ok" as a new start does), so the restart
// is Handled; its quit ends the debugger, whose end writes "quit" into
// ResimulateTrigger, which ends the quit's wait; nothing is left. When the
// debugger side answers the quit but stays, nothing writes the trigger: the
// wait expires, its box is shown, and the trigger says "failed".
#include <gtest/gtest.h>
#include <signal.h>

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
    // The debugger's end reaches the document: its resimulate-trigger link
    // writes "quit", which ends the quit's wait before it expires.
    EXPECT_EQ(triggerValue(), "quit") << "the debugger's end wrote the trigger";
    if (hasTk) {
        std::vector<SeenBox> boxes = seenBoxes();
        EXPECT_EQ(boxes.size(), 0u) << "no wait expired";
    }
}

// The quit's wait on the trigger expires: the debugger side takes the quit
// but does not end, so nothing writes ResimulateTrigger. Short periods (300
// ms a step) keep it bounded.
TEST_F(ExternalControlTest, TheQuitsWaitExpiresWhenNothingWritesTheTrigger) {
    _jyx_telva_v2::simulation::impl::setStepPeriodDivisor(10);
    ObjRef<gdb_test::GdbRunner> runner(new gdb_test::GdbRunner(dir.path("gdb.log")));
    document = makeSimulation("", runner);
    session = sessionOf(document);
    gdb = gdbOf(document);
    trigger = session->getResimulateTrigger()->getVariableName().c_str();
    gdb->open(gdb_test::startRequest(V2_COUNTING_NATIVE, "0", listOf({}),
                                     listOf({gdb_test::breakpointRecord("step")})));
    ASSERT_TRUE(gdb->isAlive());
    ASSERT_TRUE(gdb_test::waitUntil([&] { return gdb->isTargetAlive() && !gdb->isBusy(); }, kWait))
        << gdb_test::readFile(runner->log);
    const long gdbPid = gdb->getGdbPid();
    // The debugger side records the quit and stays.
    gdb->weak_call_ex(listOf({"proc", "::v2::gdb::HqoSimulator::quit", "",
                              "variable calls\nlappend calls [list quit]\nreturn"}),
                      true);
    run("set " + trigger + " ok");
    if (hasTk) expectBoxes({"yes"});
    ObjRef<BorqSimulationControl> control(new BorqSimulationControl(session));
    ObjRef<CountingControlListener> listener(new CountingControlListener);
    control->addListener(listener);
    const long long start = now();
    control->quit();
    const long long took = now() - start;
    EXPECT_EQ(listener->events, 1);
    EXPECT_EQ(triggerValue(), "failed") << "nothing wrote the trigger: the quit's wait expired";
    EXPECT_GE(took, 300) << "the wait lasted its period";
    EXPECT_LT(took, 10000) << "bounded";
    EXPECT_EQ(text(gdb->weak_call_ex(listOf({"::v2::gdb::HqoSimulator::recorded"}), true)),
              text(listOf({listOf({"quit"})})))
        << "the debugger side was asked once";
    EXPECT_TRUE(gdb->isAlive()) << "a wait on the trigger kills nothing";
    if (hasTk) {
        std::vector<SeenBox> boxes = seenBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "only the wait on the trigger expired";
        EXPECT_EQ(boxes[0].message,
                  "Timeout expired during the execution of Drup Quit command.\nDo you want to "
                  "stop waiting ?\nPress <Yes> to stop waiting.\nPress <No> to continue "
                  "waiting.\n");
    }
    // The debugger ends as its own quit ends it (its program with it).
    gdb->weak_call_ex(listOf({"after", "20", "gdb_quit 0"}), true);
    if (!gdb_test::waitGone(gdbPid, kWait)) ::kill(pid_t(gdbPid), SIGKILL);
    EXPECT_TRUE(gdb_test::waitGone(gdbPid, kWait));
    _jyx_telva_v2::simulation::impl::setStepPeriodDivisor(1);
}

}  // namespace
}  // namespace companions_test
