// Breakpoints and steps on the SystemC fixture (tests/debuggee/sc_fixture.cc:
// thread "run", method "tick" on a 10 ns clock, events) under qemu-i386 and
// the installation's debugger side, through the gdb shell, driven by the
// simulation document's commands and the debugger's breakpoint requests.
// The breakpoints are set as a row sets them: the user's record with what
// the program compares (an address, or the name of a process), in one
// request; taking one away is the record's change and the session's
// difference (the session of this document has no design to resolve them
// in). One chain: the stop after elaboration, an event breakpoint on "started",
// process breakpoints on "tick" and "run" with that process current, a
// primitive-channel breakpoint on "counter", the step to the next process,
// a logical switch shown at the next stop, the next delta and time step, a
// timed action at its time, a channel breakpoint set while the program
// runs, a pause of the running program; no shell, gdb or qemu left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "simulation/real/LiveControlSupport.h"

namespace simulation_test {
namespace {

const char* const kEventBreakpoint = "::v2::gdb::user_defined::event_breakpoint";
const char* const kProcessBreakpoint = "::v2::gdb::user_defined::process_breakpoint";
const char* const kChannelBreakpoint = "::v2::gdb::user_defined::primitive_channel_breakpoint";

class FixtureControlTest : public LiveControlTest {
  protected:
    // The numbers of the user-defined breakpoints whose shown name is `shown`.
    static TclObject numbersOf(GdbSession* gdb, const std::string& shown) {
        std::string script =
            "set n {}; dict for {k v} $::gdb::breakpoints::userDefined {"
            " if {[lindex [split [lindex $v 0] @] 1] eq {" +
            shown + "}} {lappend n $k} }; set n";
        return gdb->call_ex(listOf({"eval", script.c_str()}), true);
    }
    // What the program compares: {KIND ADDRESSES NAMES}.
    static TclObject at(const char* kind, const std::string& address) {
        return listOf({kind, listOf({address.c_str()}), listOf({})});
    }
    static TclObject named(const char* name) {
        return listOf({"process", listOf({}), listOf({name})});
    }
    // The session's differences of one kind (removed, added, changes; names
    // for processes), as its refresh sends them.
    static void tell(GdbSession* gdb, const char* procedure, const std::string& removed,
                     const std::string& changes) {
        TclObject message =
            listOf({procedure, TclObject(removed.c_str()), listOf({}), TclObject(changes.c_str())});
        if (std::string(procedure) == "::pelmar_sc::update_breakpoints_on_process")
            message << listOf({});
        gdb->makeConversationWithDebuggee(message);
    }
    // Continues and waits for the next reported stop.
    void continueAndWait(Document* document, GdbSession* gdb, const std::string& command) {
        discharge();
        ASSERT_EQ(runCommand(document, command), "");
        ASSERT_TRUE(waitStopped(gdb));
        discharge();
    }
};

TEST_F(FixtureControlTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    long gdbPid = -1, qemu = -1;
    std::string startedAddress;
    {
        SCOPED_TRACE("started: the stop after elaboration");
        TclObject environment = listOf({"V2_STOP_AFTER_ELABORATION", "1"});
        // 100 ms of simulated time: long enough to be paused while it runs.
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SC_FIXTURE, "100000000", environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb)) << log();
        gdbPid = gdb->getGdbPid();
        qemu = gdb->getTargetId();
        EXPECT_EQ(text(lastStop(gdb)), "elaborated 0 0 {}") << log();
        startedAddress = printed(gdb, "(unsigned long)&sc_main::top.initiator.started");
        ASSERT_FALSE(startedAddress.empty());
        ASSERT_TRUE(isdigit(static_cast<unsigned char>(startedAddress[0]))) << startedAddress;
    }
    {
        SCOPED_TRACE("an event breakpoint on started: the tick's notification stops");
        ASSERT_TRUE(gdb->setUserDefinedBreakpoint(
            "started", kEventBreakpoint, startedAddress.c_str(), at("event", startedAddress)));
        ASSERT_TRUE(waitStopped(gdb)) << log();
        continueAndWait(document, gdb, "ContinueCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "event") << text(stop) << log();
        EXPECT_EQ(text(stop.getElement(3)), "") << "no process of the design runs";
        EXPECT_STREQ(gdb->getActualCurrentProcessPath().c_str(), "");
        EXPECT_EQ(printed(gdb, "(unsigned long)telva_v2_control_state.event"), startedAddress);
        // Again at the next clock edge, 10 ns later.
        long long first = stop.getElement(1).getLongLong(-1);
        continueAndWait(document, gdb, "ContinueCommand");
        stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "event") << text(stop);
        EXPECT_EQ(stop.getElement(1).getLongLong(-1), first + 10000) << text(stop);
        // Disabled, it stops nothing more.
        gdb->modifyBreakpoints(numbersOf(gdb, "started"), "disable");
        tell(gdb, "::pelmar_sc::update_breakpoints_on_event", "", startedAddress + " 0");
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    std::string tickAddress;
    {
        SCOPED_TRACE("a process breakpoint on tick: that process is current");
        ASSERT_TRUE(gdb->setUserDefinedBreakpoint("top.initiator.tick", kProcessBreakpoint,
                                                  "{a Design} {a top} {a initiator} {a tick}",
                                                  named("top.initiator.tick")));
        ASSERT_TRUE(waitStopped(gdb)) << log();
        long long before = lastStop(gdb).getElement(1).getLongLong(-1);
        continueAndWait(document, gdb, "ContinueCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "process") << text(stop) << log();
        EXPECT_EQ(text(stop.getElement(3)), "top.initiator.tick");
        EXPECT_EQ(stop.getElement(1).getLongLong(-1), before + 10000) << text(stop);
        EXPECT_STREQ(gdb->getActualCurrentProcessPath().c_str(), "top.initiator.tick");
        // The run-time's hook, called as SystemC hands the method the
        // processor: the method's own code has no frame yet, and the stack
        // begins with the function it is about to enter (address 0), then
        // SystemC's frames; none of the run-time's.
        const auto& stack = gdb->getCurrentStack();
        EXPECT_EQ(std::string(stack.getFrame(0).function.c_str()), "Initiator::tick");
        EXPECT_EQ(std::string(stack.getFrame(0).address.c_str()), "0x0");
        std::string functions;
        for (int i = 1; i < stack.getFrameCount(); ++i)
            functions += std::string(stack.getFrame(i).function.c_str()) + "\n";
        EXPECT_NE(functions.find("sc_core::sc_simcontext::crunch"), std::string::npos) << functions;
        EXPECT_EQ(functions.find("tick"), std::string::npos) << functions;
        EXPECT_EQ(functions.find("telva_v2_"), std::string::npos) << functions;
        // The program stopped itself with its trap, which is no signal of
        // the program's, and gdb keeps no breakpoint on the hook (each one
        // inserted or removed makes qemu translate the program again).
        EXPECT_EQ(printed(gdb, "telva_v2_control_trap"), "1");
        EXPECT_EQ(text(gdb->call_ex(listOf({"::gdb::session::stop_signal"}), true)), "");
        const std::string internal =
            text(gdb->call_ex(listOf({"gdb_execute", "maint info breakpoints"}), true));
        EXPECT_EQ(internal.find("telva_v2_control_stop"), std::string::npos) << internal;
        tickAddress = printed(
            gdb, "(unsigned long)sc_core::sc_curr_simcontext->m_curr_proc_info.process_handle");
        EXPECT_NE(tickAddress, "0");
        gdb->modifyBreakpoints(numbersOf(gdb, "top.initiator.tick"), "delete");
        tell(gdb, "::pelmar_sc::update_breakpoints_on_process", "", "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    {
        SCOPED_TRACE("a process breakpoint on run (a thread): that process is current");
        ASSERT_TRUE(gdb->setUserDefinedBreakpoint("top.initiator.run", kProcessBreakpoint,
                                                  "{a Design} {a top} {a initiator} {a run}",
                                                  named("top.initiator.run")));
        ASSERT_TRUE(waitStopped(gdb)) << log();
        continueAndWait(document, gdb, "ContinueCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "process") << text(stop) << log();
        EXPECT_EQ(text(stop.getElement(3)), "top.initiator.run");
        EXPECT_STREQ(gdb->getActualCurrentProcessPath().c_str(), "top.initiator.run");
        gdb->modifyBreakpoints(numbersOf(gdb, "top.initiator.run"), "delete");
        tell(gdb, "::pelmar_sc::update_breakpoints_on_process", "", "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    {
        SCOPED_TRACE("the session's break sets: tick by its address, counter by its object's");
        auto send = [&](const char* procedure, const std::string& removed, const std::string& added,
                        bool names) {
            TclObject message = listOf({procedure, removed.c_str(), added.c_str(), listOf({})});
            if (names) message << listOf({});
            gdb->makeConversationWithDebuggee(message);
            ASSERT_TRUE(waitStopped(gdb)) << log();
        };
        send("::pelmar_sc::update_breakpoints_on_process", "", tickAddress, true);
        continueAndWait(document, gdb, "ContinueCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "process") << text(stop) << log();
        EXPECT_EQ(text(stop.getElement(3)), "top.initiator.tick");
        send("::pelmar_sc::update_breakpoints_on_process", tickAddress, "", true);
        const std::string counter = printed(gdb, "(unsigned long)&sc_main::top.initiator.counter");
        send("::pelmar_sc::update_breakpoints_on_primitive_channel", "", counter, false);
        continueAndWait(document, gdb, "ContinueCommand");
        stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "event") << text(stop) << log();
        EXPECT_EQ(printed(gdb, "(unsigned long)telva_v2_control_state.event"),
                  printed(gdb, "(unsigned long)sc_main::top.initiator.counter.m_change_event_p"));
        send("::pelmar_sc::update_breakpoints_on_primitive_channel", counter, "", false);
    }
    {
        // A signal stops at the change of its value; the stop names its
        // value-changed event only when SystemC made it (someone waits on
        // it): the watch makes none.
        SCOPED_TRACE("a primitive-channel breakpoint on counter: a change of its value stops");
        const std::string counter = printed(gdb, "(unsigned long)&sc_main::top.initiator.counter");
        ASSERT_TRUE(gdb->setUserDefinedBreakpoint("top.initiator.counter", kChannelBreakpoint,
                                                  "{a Design} {a top} {a initiator} {a counter}",
                                                  at("channel", counter)));
        ASSERT_TRUE(waitStopped(gdb)) << log();
        long long before = lastStop(gdb).getElement(1).getLongLong(-1) / 10000 * 10000;
        continueAndWait(document, gdb, "ContinueCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "event") << text(stop) << log();
        EXPECT_EQ(stop.getElement(1).getLongLong(-1), before + 10000) << text(stop);
        EXPECT_EQ(printed(gdb, "(unsigned long)telva_v2_control_state.event"),
                  printed(gdb, "(unsigned long)sc_main::top.initiator.counter.m_change_event_p"));
        gdb->modifyBreakpoints(numbersOf(gdb, "top.initiator.counter"), "delete");
        tell(gdb, "::pelmar_sc::update_breakpoints_on_primitive_channel", counter, "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    {
        SCOPED_TRACE("the step to the next process");
        continueAndWait(document, gdb, "StepToNextProcessCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "process") << text(stop) << log();
        std::string name = text(stop.getElement(3));
        EXPECT_TRUE(name.rfind("top.", 0) == 0 || name.rfind("data.", 0) == 0 ||
                    name.rfind("fan.", 0) == 0)
            << name;
        EXPECT_STREQ(gdb->getActualCurrentProcessPath().c_str(), name.c_str());
    }
    {
        SCOPED_TRACE("a logical switch, shown at the next stop (the next delta cycle)");
        gdb->call_ex(listOf({"::v2::gdb::switch_to_process", tickAddress.c_str(), "0"}), true);
        long long delta = lastStop(gdb).getElement(2).getLongLong(-1);
        continueAndWait(document, gdb, "StepToNextDeltaCycleCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "delta") << text(stop) << log();
        EXPECT_EQ(stop.getElement(2).getLongLong(-1), delta + 1) << text(stop);
        EXPECT_STREQ(gdb->getLogicalCurrentProcessPath().c_str(), "top.initiator.tick");
        EXPECT_STREQ(gdb->getActualCurrentProcessPath().c_str(), "");
        gdb->call_ex(listOf({"::v2::gdb::switch_to_process", "0", "0"}), true);
    }
    {
        SCOPED_TRACE("the next time step");
        long long time = lastStop(gdb).getElement(1).getLongLong(-1);
        continueAndWait(document, gdb, "StepToNextTimeCommand");
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "timestep") << text(stop) << log();
        long long now = stop.getElement(1).getLongLong(-1);
        EXPECT_TRUE(now > time && now <= time + 10000) << now << " after " << time;
        EXPECT_STREQ(gdb->getLogicalCurrentProcessPath().c_str(), "")
            << "the logical process is the actual one again";
    }
    {
        SCOPED_TRACE("a timed action at its time");
        long long time = lastStop(gdb).getElement(1).getLongLong(-1);
        long long at = (time / 1000 + 30) * 1000;
        std::string name = gdb->getTclConnectionName().c_str();
        std::string when = "{" + std::to_string(at / 1000) + " 1 ns 0}";
        // A user's script: it runs in the simulation's public interpreter,
        // before the stop at its time is reported.
        EXPECT_EQ(callback("::v2::simulation::public::schedule", name,
                           when + " {set ::fired [info exists "
                                  "::v2::simulation::public::impl::dontWriteTranscript]}"),
                  "timed_action1");
        set(document, SimInterfaces::CurrentTime, (std::to_string(time) + " 0").c_str());
        discharge();
        ASSERT_EQ(runCommand(document, "RunForCommand",
                             "Magnitude " + std::to_string(at - time) + " TimeUnit ps"),
                  "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "time") << text(stop);
        EXPECT_EQ(stop.getElement(1).getLongLong(-1), at) << text(stop);
        EXPECT_EQ(
            text(SessionScripts::of(sessionOf(document))->publicEval(listOf({"set ::fired"}))),
            "1");
    }
    {
        SCOPED_TRACE("a channel breakpoint set while the program runs stops it");
        // The clock's events have no watch yet: the running slice is paused
        // so that the library makes one.
        long long time = lastStop(gdb).getElement(1).getLongLong(-1);
        const std::string clock = printed(gdb, "(unsigned long)&sc_main::top.clock");
        discharge();
        ASSERT_EQ(runCommand(document, "ContinueCommand"), "");
        ASSERT_TRUE(gdb_test::waitUntil([&] { return gdb->isBusy(); }, kWait)) << log();
        usleep(300000);
        ASSERT_TRUE(gdb->setUserDefinedBreakpoint(
            "top.clock", kChannelBreakpoint, "{a Design} {a top} {a clock}", at("channel", clock)));
        ASSERT_TRUE(waitStopped(gdb)) << log();
        discharge();
        TclObject stop = lastStop(gdb);
        EXPECT_EQ(text(stop.getElement(0)), "event") << text(stop) << log();
        EXPECT_GT(stop.getElement(1).getLongLong(-1), time) << text(stop);
        gdb->modifyBreakpoints(numbersOf(gdb, "top.clock"), "delete");
        tell(gdb, "::pelmar_sc::update_breakpoints_on_primitive_channel", clock, "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
    }
    {
        SCOPED_TRACE("paused while it runs");
        long long time = lastStop(gdb).getElement(1).getLongLong(-1);
        discharge();
        ASSERT_EQ(runCommand(document, "ContinueCommand"), "");
        ASSERT_TRUE(gdb_test::waitUntil([&] { return gdb->isBusy(); }, kWait)) << log();
        usleep(300000);
        discharge();
        ASSERT_EQ(runCommand(document, "PauseCommand"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        EXPECT_TRUE(gdb->isTargetAlive());
        std::string now = printed(gdb, "sc_core::sc_curr_simcontext->m_curr_time.m_value");
        EXPECT_GT(std::stoll(now), time) << "it ran on before the pause";
    }
    {
        SCOPED_TRACE("closed: no gdb or qemu left");
        closeLive(gdb, runner, gdbPid, qemu);
    }
}

}  // namespace
}  // namespace simulation_test
