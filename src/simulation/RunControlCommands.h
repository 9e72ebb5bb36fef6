// The run-control commands of a simulation document: moving the debugged
// program forward or stopping it, choosing the timing model, refreshing the
// simulation, selecting a frame and a process.
//
// Each command is a singleton of its class (CommandClass), registered by the
// simulation document under its class name; what it sends goes through the
// document's GdbSession (gdb/GdbSession.h) and is answered before `run`
// returns. A missing GdbSession makes a command do nothing.
//
// clang-format off
//   command                             rule                          request
//   ContinueCommand                     TargetCanContinue             its simulator word
//   StepCommand                         TargetCanContinue             its simulator word
//   NextCommand                         TargetCanContinue             its simulator word
//   FinishCommand                       TargetCanContinue             its simulator word
//   RunForCommand                       TargetCanContinue             time breakpoint scripts, then
//                                                                     its simulator word (below)
//   StepToNextProcessCommand            TargetAlive                   its simulator word
//   StepToNextTimeCommand               TargetAlive                   its simulator word
//   StepToNextDeltaCycleCommand         TargetAlive                   its simulator word
//   SendSIGINTCommand                   TargetAlive                   its simulator word
//   PauseCommand                        AliveAndBusy                  {pelmar_gdb_stop}
//   UntilCommand                        TargetCanContinue             {::v2::gdb::v2_entry::until FILE LINE}
//   SwitchToLTModeCommand               TargetAlive                   CurrentTimingModel := "LT"
//   SwitchToATModeCommand               TargetAlive                   CurrentTimingModel := "AT"
//   UpdateSimulationCommand             TargetAlive                   deferred stop of pelmar_send_idle,
//                                                                     then the debuggee script
//                                                                     {::pelmar_sc::update_simulation}
//   GoToNextSoftwareInstructionCommand  TargetCanContinue and         {::v2::gdb::next_software_instruction_cmd}
//                                       EnableGoToNextSoftwareInstruction
//   SetStackLevelCommand                TargetAlive                   GdbSession::frame(NewStackLevel)
//   SetCurrentProcessCommand            TargetAlive                   CurrentProcessModel (CurrentProcessModel.h)
// clang-format on
//
// A command's simulator word is its class's kSimulatorWord (the table of
// SimulationCommands.h shows it), sent as
// {eval ::v2::gdb::Simulator::do_on_current_simulator WORD} through the
// throwing call ("Connection with gdb is not valid", "Command is disabled",
// or the debugger's error).
//
// RunForCommand (arguments Magnitude, a long double, and TimeUnit): the unit
// is looked up first ("fs" to "ms" and "s" in either case; anything else,
// the null text too, throws "Invalid time unit" before anything is sent).
// The target is CurrentTime's ticks plus the duration (the magnitude in the
// unit, rounded half up; 0 ticks for a negative magnitude or one that does
// not fit), as unsigned 64 bits. When it differs from OldTmpBreakTime, the
// old breakpoint is removed ({::pelmar_sc::remove_breakpoint_on_time OLD},
// unless OldTmpBreakTime is -1), the new one placed
// ({::pelmar_sc::add_breakpoint_on_time NEW}, unless NEW is all ones), both
// as debuggee scripts in unsigned decimal, and OldTmpBreakTime := NEW; then
// the simulator word. The breakpoint scripts and OldTmpBreakTime come before
// the throwing request, so a refused request leaves them done.
//
// The timing model: the switch commands only write CurrentTimingModel;
// SwitchToTimingModelLink (DebuggerLinks.h) copies the request into
// ActualTimingModel and asks the debugger (::v2::switch_to_lt_model or
// ::v2::switch_to_at_model, exact case) when they differed.
//
// Main thread only.
#ifndef SIMULATION_RUNCONTROLCOMMANDS_H
#define SIMULATION_RUNCONTROLCOMMANDS_H

#include "document/CommandClass.h"
#include "document/tcl/DocumentBuilder.h"
#include "simulation/SimulationCommand.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::CommandClass;

// The commands that send simulator words, each with its word in its own
// row (kSimulatorWord: null for none), where the table of
// SimulationCommands.h reads it.
// clang-format off
#define V2_SIMULATOR_WORD_COMMAND(Name, Rule, Word)                                   \
    class Name : public CommandClass<Name, SimulationCommand::Rule> {                 \
      public:                                                                         \
        static constexpr const char* kSimulatorWord = Word;                           \
        using ObjectCommand<SimulationSession>::run;                                  \
        void run(SimulationSession* session) override;                                \
    }
V2_SIMULATOR_WORD_COMMAND(ContinueCommand,              EnabledWhenTargetCanContinue,  "continue_command");
V2_SIMULATOR_WORD_COMMAND(StepCommand,                  EnabledWhenTargetCanContinue,  "step_command");
V2_SIMULATOR_WORD_COMMAND(NextCommand,                  EnabledWhenTargetCanContinue,  "next_command");
V2_SIMULATOR_WORD_COMMAND(FinishCommand,                EnabledWhenTargetCanContinue,  "finish_command");
V2_SIMULATOR_WORD_COMMAND(StepToNextProcessCommand,     EnabledWhenTargetAlive,        "step_to_next_process_command");
V2_SIMULATOR_WORD_COMMAND(StepToNextTimeCommand,        EnabledWhenTargetAlive,        "step_to_next_time_command");
V2_SIMULATOR_WORD_COMMAND(StepToNextDeltaCycleCommand,  EnabledWhenTargetAlive,        "step_to_next_delta_command");
V2_SIMULATOR_WORD_COMMAND(SendSIGINTCommand,            EnabledWhenTargetAlive,        "go_to_prompt");
V2_SIMULATOR_WORD_COMMAND(PauseCommand,                 EnabledWhenAliveAndBusy,       nullptr);
V2_SIMULATOR_WORD_COMMAND(SwitchToLTModeCommand,        EnabledWhenTargetAlive,        nullptr);
V2_SIMULATOR_WORD_COMMAND(SwitchToATModeCommand,        EnabledWhenTargetAlive,        nullptr);
V2_SIMULATOR_WORD_COMMAND(UpdateSimulationCommand,      EnabledWhenTargetAlive,        nullptr);
#undef V2_SIMULATOR_WORD_COMMAND
// clang-format on

class RunForCommand
    : public CommandClass<RunForCommand, SimulationCommand::EnabledWhenTargetCanContinue> {
  public:
    static _jyx_telva_utl::LocalVariable<long double> Magnitude;
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> TimeUnit;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"Magnitude", Magnitude}, {"TimeUnit", TimeUnit}};
    static constexpr const char* kSimulatorWord = "run_for_command";

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// Until and the software step run the program on, as Continue does: not
// while it runs, nor after its end.
class UntilCommand
    : public CommandClass<UntilCommand, SimulationCommand::EnabledWhenTargetCanContinue> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> FileName;
    static _jyx_telva_utl::LocalVariable<int> LineNumber;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"FileName", FileName}, {"LineNumber", LineNumber}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// Enabled when the program can be continued and the document's
// EnableGoToNextSoftwareInstruction is true; its enable link follows that
// variable too.
class GoToNextSoftwareInstructionCommand
    : public CommandClass<GoToNextSoftwareInstructionCommand,
                          SimulationCommand::EnabledWhenTargetCanContinue> {
  public:
    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
    using ObjectCommand<SimulationSession>::isEnabled;
    bool isEnabled(SimulationSession* session) override;

  protected:
    const _jyx_telva_object::ModelID<BooleanVariableModel>* extraEnableVariable() const override {
        return &EnableGoToNextSoftwareInstruction;
    }
};

// Selects frame NewStackLevel in the debugger (nothing when it is already
// the selected one).
class SetStackLevelCommand
    : public CommandClass<SetStackLevelCommand, SimulationCommand::EnabledWhenTargetAlive> {
  public:
    static _jyx_telva_utl::LocalVariable<int> NewStackLevel;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NewStackLevel", NewStackLevel}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;

    // A changed CurrentStackLevel runs the command (DebuggerLinks.cc).
    class StackLevelLink;
};

// Asks the debugger to make the process ProcessHierarchicalPath (a
// hierarchical path, or the run-time name of a dynamic process, mapped to
// its pool handle) the logical current process.
class SetCurrentProcessCommand
    : public CommandClass<SetCurrentProcessCommand, SimulationCommand::EnabledWhenTargetAlive> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> ProcessHierarchicalPath;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ProcessHierarchicalPath", ProcessHierarchicalPath}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_RUNCONTROLCOMMANDS_H
