// The run-control commands of a simulation document against the logging
// companion: the exact requests each sends, the run-for time breakpoint and
// its bookkeeping, the refusals, the timing-model switch and the update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentManager.h"
#include "document/tcl/DocumentBuilder.h"
#include "simulation/RunControlCommands.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;

class RunControlCommandsTest : public SimulationTest {
  protected:
    static std::string withoutLineEnd(std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // A document over the companion, stopped with its target alive.
    Document* stoppedSimulation() {
        Document* document = makeOpenSimulation(dir.path("log"));
        gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
        newRequests();
        return document;
    }

    static std::string word(const char* w) {
        return std::string(
                   "::v2::gdb::gui_tcl_call {eval ::v2::gdb::Simulator::do_on_current_simulator ") +
               w + "} 0";
    }
    // The logged conversation of the debuggee script made of `words`.
    static std::string script(std::initializer_list<TclObject> words) {
        return text(
            listOf({"::v2::gdb::gui_tcl_call",
                    listOf({"::v2::Conversation::schedule_debuggee_script", listOf(words)}), 1}));
    }
};

TEST_F(RunControlCommandsTest, EachCommandSendsItsExactRequest) {
    Document* document = stoppedSimulation();
    // clang-format off
    const struct {
        const char* command;
        bool busy;
        Lines expected;
    } cases[] = {
        {"ContinueCommand",             false, {word("continue_command")}},
        {"StepCommand",                 false, {word("step_command")}},
        {"NextCommand",                 false, {word("next_command")}},
        {"FinishCommand",               false, {word("finish_command")}},
        {"StepToNextProcessCommand",    false, {word("step_to_next_process_command")}},
        {"StepToNextTimeCommand",       false, {word("step_to_next_time_command")}},
        {"StepToNextDeltaCycleCommand", false, {word("step_to_next_delta_command")}},
        {"SendSIGINTCommand",           false, {word("go_to_prompt")}},
        {"UntilCommand",                false, {"::v2::gdb::gui_tcl_call {::v2::gdb::v2_entry::until {} 0} 1"}},
        {"PauseCommand",                true,  {"::v2::gdb::gui_tcl_call pelmar_gdb_stop 0"}},
        {"UpdateSimulationCommand",     false,
            {"::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy {::v2::gdb::stop_and_eval_and_keep_state pelmar_send_idle} 1} 0",
             script({"::pelmar_sc::update_simulation"})}},
    };
    // clang-format on
    for (const auto& c : cases) {
        setDebuggerState(gdbOf(document), c.busy, true);
        newRequests();
        EXPECT_EQ(runCommand(document, c.command), "") << c.command;
        EXPECT_EQ(newRequests(), c.expected) << c.command;
    }
    setDebuggerState(gdbOf(document), false, true);
    newRequests();
    // A file and a line are one location, reached once (the file alone
    // would be taken for a function).
    runCommand(document, "UntilCommand", "FileName {my file.cc} LineNumber 12");
    EXPECT_EQ(newRequests(),
              Lines{"::v2::gdb::gui_tcl_call {::v2::gdb::v2_entry::until {my file.cc:12} 1} 1"});
}

TEST_F(RunControlCommandsTest, RunForPlacesOneTemporaryTimeBreakpoint) {
    Document* document = stoppedSimulation();
    EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "-1");
    // 10 ns at 1 ps from 5000: the target 15000, no breakpoint to remove.
    set(document, SimInterfaces::CurrentTime, "5000 0");
    EXPECT_EQ(runCommand(document, "RunForCommand", "Magnitude 10 TimeUnit ns"), "");
    EXPECT_EQ(newRequests(), (Lines{script({"::pelmar_sc::add_breakpoint_on_time", "15000"}),
                                    word("run_for_command")}));
    EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "15000");
    // From 15000: the old one goes, the new one comes.
    set(document, SimInterfaces::CurrentTime, "15000 0");
    runCommand(document, "RunForCommand", "Magnitude 10 TimeUnit ns");
    EXPECT_EQ(newRequests(), (Lines{script({"::pelmar_sc::remove_breakpoint_on_time", "15000"}),
                                    script({"::pelmar_sc::add_breakpoint_on_time", "25000"}),
                                    word("run_for_command")}));
    // The same target: only the run.
    runCommand(document, "RunForCommand", "Magnitude 10 TimeUnit NS");
    EXPECT_EQ(newRequests(), Lines{word("run_for_command")}) << "NS is nanoseconds";
    // A negative magnitude would run for nothing, to the program's end past
    // a breakpoint where it stands: refused, nothing sent, nothing changed.
    EXPECT_EQ(runCommand(document, "RunForCommand", "Magnitude -3 TimeUnit us"),
              "error: Cannot run for -3 us: the time is less than the simulation's time "
              "resolution");
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "25000");
    // A time past the simulation's range (2^63 - 1 ticks), alone or from
    // now, is refused saying so: nothing sent, nothing changed.
    const std::string beyond =
        ": the time is beyond the simulation's range "
        "(9223372.036854775807 s)";
    // clang-format off
    const struct {
        const char* arguments;
        std::string refusal;
    } beyondRange[] = {
        {"Magnitude 1e400 TimeUnit ns",                "Cannot run for 1e+400 ns" + beyond},
        {"Magnitude 1e300 TimeUnit ns",                "Cannot run for 1e+300 ns" + beyond},
        {"Magnitude 18446744073709551616 TimeUnit ps", "Cannot run for 1.84467e+19 ps" + beyond},
        {"Magnitude 9223372036854775 TimeUnit ns",     "Cannot run for 9.22337e+15 ns" + beyond},
    };
    // clang-format on
    for (const auto& c : beyondRange) {
        EXPECT_EQ(runCommand(document, "RunForCommand", c.arguments), "error: " + c.refusal);
        EXPECT_TRUE(newRequests().empty()) << c.arguments;
        EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "25000");
    }
    // An unknown or missing unit: nothing sent, nothing changed.
    for (const char* arguments :
         {"Magnitude 10 TimeUnit sec", "Magnitude 10 TimeUnit cycles", "Magnitude 10"}) {
        EXPECT_EQ(runCommand(document, "RunForCommand", arguments), "error: Invalid time unit")
            << arguments;
        EXPECT_TRUE(newRequests().empty()) << arguments;
        EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "25000");
    }
}

TEST_F(RunControlCommandsTest, RunForKeepsItsBreakpointWhenTheRunIsRefused) {
    Document* document = stoppedSimulation();
    set(document, SimInterfaces::CurrentTime, "0 0");
    // CanContinueWhenGdbBusyFlag lets the command run while the program
    // runs, and the debugger answers the simulator word with an error:
    // the breakpoint went first.
    set(document, SimInterfaces::CanContinueWhenGdbBusyFlag, "1");
    GdbSession* gdb = gdbOf(document);
    setDebuggerState(gdb, true, true);
    newRequests();
    gdb->ipcBusyCallback(TclObject());
    EXPECT_EQ(runCommand(document, "RunForCommand", "Magnitude 1 TimeUnit ns"), "")
        << "disabled while IPC busy: skipped";
    EXPECT_TRUE(newRequests().empty());
    gdb->ipcIdleCallback(TclObject());
    _jyx_telva_utl::Local<long double> magnitude(
        _jyx_telva_v2::simulation::RunForCommand::Magnitude, 2);
    _jyx_telva_utl::Local<String> unit(_jyx_telva_v2::simulation::RunForCommand::TimeUnit,
                                       String("ns"));
    gdb->ipcBusyCallback(TclObject());
    EXPECT_EQ(withoutLineEnd(testsupport::thrownText([&] {
                  _jyx_telva_v2::simulation::RunForCommand::singleton()->run(sessionOf(document));
              })),
              "Command is disabled");
    EXPECT_EQ(var(document, SimInterfaces::OldTmpBreakTime), "2000")
        << "set before the refused request";
    gdb->ipcIdleCallback(TclObject());
}

TEST_F(RunControlCommandsTest, TheTimingModelSwitchesOnlyOnAChange) {
    Document* document = stoppedSimulation();
    const std::string at = "::v2::gdb::gui_tcl_call ::v2::switch_to_at_model 1";
    const std::string lt = "::v2::gdb::gui_tcl_call ::v2::switch_to_lt_model 1";
    // A new document: both empty, the link sent nothing.
    EXPECT_EQ(var(document, SimInterfaces::CurrentTimingModel), "");
    EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "");
    // Just after a start both read UNKNOWN: LT is asked for.
    set(document, SimInterfaces::CurrentTimingModel, "UNKNOWN");
    EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "UNKNOWN");
    EXPECT_TRUE(newRequests().empty()) << "UNKNOWN sends nothing";
    runCommand(document, "SwitchToLTModeCommand");
    EXPECT_EQ(newRequests(), Lines{lt});
    EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "LT");
    runCommand(document, "SwitchToATModeCommand");
    EXPECT_EQ(newRequests(), Lines{at});
    EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "AT");
    runCommand(document, "SwitchToATModeCommand");
    EXPECT_TRUE(newRequests().empty()) << "the same model again";
    // Lower case is no model: copied, not sent.
    set(document, SimInterfaces::CurrentTimingModel, "lt");
    EXPECT_EQ(var(document, SimInterfaces::ActualTimingModel), "lt");
    EXPECT_TRUE(newRequests().empty());
    // The program's report writes ActualTimingModel first: no request.
    set(document, SimInterfaces::CurrentTimingModel, "LT");
    newRequests();
    set(document, SimInterfaces::ActualTimingModel, "AT");
    set(document, SimInterfaces::CurrentTimingModel, "AT");
    EXPECT_TRUE(newRequests().empty());
}

TEST_F(RunControlCommandsTest, EnableRulesWhileRunningAndTheSoftwareStep) {
    Document* document = stoppedSimulation();
    GdbSession* gdb = gdbOf(document);
    setDebuggerState(gdb, true, true);
    discharge();
    // While the program runs (and cannot be continued) the enabled ones.
    const char* names[] = {"ContinueCommand",       "StepCommand",
                           "NextCommand",           "FinishCommand",
                           "RunForCommand",         "StepToNextProcessCommand",
                           "StepToNextTimeCommand", "StepToNextDeltaCycleCommand",
                           "SendSIGINTCommand",     "PauseCommand",
                           "UntilCommand"};
    std::string enabled;
    for (const char* name : names)
        if (_jyx_telva_document::DocumentManager::isCommandEnabled(document, name))
            enabled += std::string(name) + " ";
    EXPECT_EQ(enabled,
              "StepToNextProcessCommand StepToNextTimeCommand StepToNextDeltaCycleCommand "
              "SendSIGINTCommand PauseCommand ");
    // While IPC busy: none.
    gdb->ipcBusyCallback(TclObject());
    for (const char* name : names)
        EXPECT_FALSE(_jyx_telva_document::DocumentManager::isCommandEnabled(document, name))
            << name;
    gdb->ipcIdleCallback(TclObject());
    // The software step follows its parameter, whatever the debugger does.
    setDebuggerState(gdb, false, true);
    discharge();
    const char* step = "GoToNextSoftwareInstructionCommand";
    EXPECT_FALSE(_jyx_telva_document::DocumentManager::isCommandEnabled(document, step));
    std::string variable =
        run(("set " + std::string(_jyx_telva_document::tcl::DocumentBuilder(document)
                                      .getEnableVariableName(step)
                                      .c_str()))
                .c_str());
    EXPECT_EQ(variable, "0");
    set(document, SimInterfaces::EnableGoToNextSoftwareInstruction, "1");
    discharge();
    EXPECT_EQ(run(("set " + std::string(_jyx_telva_document::tcl::DocumentBuilder(document)
                                            .getEnableVariableName(step)
                                            .c_str()))
                      .c_str()),
              "1")
        << "the enable link follows the parameter";
    newRequests();
    runCommand(document, step);
    EXPECT_EQ(newRequests(),
              Lines{"::v2::gdb::gui_tcl_call ::v2::gdb::next_software_instruction_cmd 1"});
}

}  // namespace
}  // namespace simulation_test
