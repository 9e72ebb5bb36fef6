// The commands of a simulation document (see SimulationCommands.h).
#include "simulation/SimulationCommands.h"

#include <type_traits>

#include "simulation/BreakpointCommands.h"
#include "simulation/RunControlCommands.h"
#include "simulation/SimulationCommand.h"
#include "simulation/StartCommands.h"
#include "simulation/TraceWaveCommands.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;

namespace {

// The rules as the table names them.
struct always {};
using EnabledWhenDead = SimulationCommand::EnabledWhenDead;
using EnabledWhenDeadOrIpcIdle = SimulationCommand::EnabledWhenDeadOrIpcIdle;
using EnabledWhenAliveAndBusy = SimulationCommand::EnabledWhenAliveAndBusy;
using EnabledWhenAlive = SimulationCommand::EnabledWhenAlive;
using EnabledWhenAliveAndIpcIdle = SimulationCommand::EnabledWhenAliveAndIpcIdle;
using EnabledWhenTargetAlive = SimulationCommand::EnabledWhenTargetAlive;
using EnabledWhenTargetCanContinue = SimulationCommand::EnabledWhenTargetCanContinue;

// Whether command class C has the rule R: derives from it, and from no rule
// that refines it (EnabledWhenTargetCanContinue refines
// EnabledWhenTargetAlive); `always` derives from no rule.
template <class C, class R>
struct HasRule
    : std::integral_constant<bool, std::is_base_of<R, C>::value &&
                                       (std::is_same<R, EnabledWhenTargetCanContinue>::value ||
                                        !std::is_base_of<EnabledWhenTargetCanContinue, C>::value)> {
};
template <class C>
struct HasRule<C, always>
    : std::integral_constant<bool, !std::is_base_of<SimulationCommand::Rule, C>::value &&
                                       !std::is_base_of<TlmTraceCommandRule, C>::value> {};

template <class C, class R>
void addCommand(_jyx_telva_document::tcl::DocumentBuilder& builder, const char* name) {
    static_assert(HasRule<C, R>::value, "the table's rule is the command class's");
    builder.addTclCommand(C::singleton(), C::ID, name);
}

}  // namespace

#define V2_SIMULATION_COMMAND(C, R, word) \
    { #C, &addCommand < C, R>, &C::ID, #R, word }
// clang-format off
const SimulationCommandRow kSimulationCommands[] = {
//                        command                                  rule                          simulator word
    V2_SIMULATION_COMMAND(ResimulateCommand,                       always,                       nullptr),
    V2_SIMULATION_COMMAND(QuitCommand,                             EnabledWhenAlive,             nullptr),
    V2_SIMULATION_COMMAND(SetStackLevelCommand,                    EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(SetCurrentProcessCommand,                EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(OpenNewWaveCommand,                      always,                       nullptr),
    V2_SIMULATION_COMMAND(NotifyWaveEventCommand,                  always,                       nullptr),
    V2_SIMULATION_COMMAND(SaveSimulationCommand,                   always,                       nullptr),
    V2_SIMULATION_COMMAND(ContinueCommand,                         EnabledWhenTargetCanContinue, "continue_command"),
    V2_SIMULATION_COMMAND(RunForCommand,                           EnabledWhenTargetCanContinue, "run_for_command"),
    V2_SIMULATION_COMMAND(PauseCommand,                            EnabledWhenAliveAndBusy,      nullptr),
    V2_SIMULATION_COMMAND(SendSIGINTCommand,                       EnabledWhenTargetAlive,       "go_to_prompt"),
    V2_SIMULATION_COMMAND(StepCommand,                             EnabledWhenTargetCanContinue, "step_command"),
    V2_SIMULATION_COMMAND(StepToNextDeltaCycleCommand,             EnabledWhenTargetAlive,       "step_to_next_delta_command"),
    V2_SIMULATION_COMMAND(StepToNextTimeCommand,                   EnabledWhenTargetAlive,       "step_to_next_time_command"),
    V2_SIMULATION_COMMAND(StepToNextProcessCommand,                EnabledWhenTargetAlive,       "step_to_next_process_command"),
    V2_SIMULATION_COMMAND(NextCommand,                             EnabledWhenTargetCanContinue, "next_command"),
    V2_SIMULATION_COMMAND(UntilCommand,                            EnabledWhenAliveAndIpcIdle,   nullptr),
    V2_SIMULATION_COMMAND(FinishCommand,                           EnabledWhenTargetCanContinue, "finish_command"),
    V2_SIMULATION_COMMAND(GoToNextSoftwareInstructionCommand,      EnabledWhenAliveAndIpcIdle,   nullptr),
    V2_SIMULATION_COMMAND(AddProcessMethodEventBreakpointsCommand, EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(AddGdbBreakpointCommand,                 EnabledWhenAliveAndIpcIdle,   nullptr),
    V2_SIMULATION_COMMAND(DeleteGdbBreakpointsCommand,             EnabledWhenDeadOrIpcIdle,     nullptr),
    V2_SIMULATION_COMMAND(EnableGdbBreakpointsCommand,             EnabledWhenAliveAndIpcIdle,   nullptr),
    V2_SIMULATION_COMMAND(DisableGdbBreakpointsCommand,            EnabledWhenAliveAndIpcIdle,   nullptr),
    V2_SIMULATION_COMMAND(DeleteAllGdbBreakpointsCommand,          EnabledWhenDeadOrIpcIdle,     nullptr),
    V2_SIMULATION_COMMAND(EnableAllGdbBreakpointsCommand,          EnabledWhenDeadOrIpcIdle,     nullptr),
    V2_SIMULATION_COMMAND(DisableAllGdbBreakpointsCommand,         EnabledWhenDeadOrIpcIdle,     nullptr),
    V2_SIMULATION_COMMAND(AddBreakOnTimeCommand,                   EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(AcquireFileCommand,                      always,                       nullptr),
    V2_SIMULATION_COMMAND(TraceFileCommand,                        always,                       nullptr),
    V2_SIMULATION_COMMAND(UntraceFileCommand,                      always,                       nullptr),
    V2_SIMULATION_COMMAND(SaveBreakpointsCommand,                  always,                       nullptr),
    V2_SIMULATION_COMMAND(LoadBreakpointsCommand,                  EnabledWhenAliveAndIpcIdle,   nullptr),
    V2_SIMULATION_COMMAND(UpdateSimulationCommand,                 EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(SwitchToATModeCommand,                   EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(SwitchToLTModeCommand,                   EnabledWhenTargetAlive,       nullptr),
    V2_SIMULATION_COMMAND(AddTlmTraceCommand,                      TlmTraceCommandRule,          nullptr),
    V2_SIMULATION_COMMAND(DeleteTlmTraceCommand,                   TlmTraceCommandRule,          nullptr),
    V2_SIMULATION_COMMAND(AddTraceCommand,                         always,                       nullptr),
    V2_SIMULATION_COMMAND(DeleteTraceCommand,                      always,                       nullptr),
    V2_SIMULATION_COMMAND(UntraceAllCommand,                       always,                       nullptr),
};
// clang-format on
#undef V2_SIMULATION_COMMAND

const size_t kSimulationCommandCount = sizeof(kSimulationCommands) / sizeof(kSimulationCommands[0]);

void registerSimulationCommands(_jyx_telva_document::tcl::DocumentBuilder& builder) {
    for (const SimulationCommandRow& row : kSimulationCommands) row.add(builder, row.name);
}

const char* simulatorWordOf(const _jyx_telva_object::InterfaceID& id) {
    for (const SimulationCommandRow& row : kSimulationCommands)
        if (row.id == &id) return row.word;
    return nullptr;
}

TclObject simulationCommandList() {
    TclObject list;
    list.makeEmptyList();
    for (const SimulationCommandRow& row : kSimulationCommands)
        list << TclObject::listOf({row.name, row.rule, row.word != nullptr ? row.word : ""});
    return list;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
