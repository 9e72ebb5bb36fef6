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
// A command class does not derive from the tag `always`, so the general template would reject such
// a row. This specialization tests the reverse instead: C must derive neither from
// SimulationCommand::Rule nor from TlmTraceCommandRule. A row naming TlmTraceCommandRule itself
// goes through the general template.
template <class C>
struct HasRule<C, always>
    : std::integral_constant<bool, !std::is_base_of<SimulationCommand::Rule, C>::value &&
                                       !std::is_base_of<TlmTraceCommandRule, C>::value> {};

// Fits the plain function pointer of the add column: the class and the rule are fixed by the
// instantiation, so only the builder and the name remain as arguments. Taking the address for a
// row instantiates the body, and with it the check below, even if the function is never called.
template <class C, class R>
void addCommand(_jyx_telva_document::tcl::DocumentBuilder& builder, const char* name) {
    // A row that named EnabledWhenTargetAlive for ContinueCommand would stop the build here: the
    // class does derive from that rule, but also from EnabledWhenTargetCanContinue, which HasRule
    // excludes.
    static_assert(HasRule<C, R>::value, "the table's rule is the command class's");
    builder.addTclCommand(C::singleton(), C::ID, name);
}

// The simulator word of command class C: its own kSimulatorWord
// (RunControlCommands.h), null for a class without one.
template <class C, class = void>
struct WordOf {
    static constexpr const char* value = nullptr;
};
// Chosen when C::kSimulatorWord is a valid expression; otherwise the substitution fails quietly
// and the general template supplies null. The lookup also finds an inherited member, so a class
// derived from a command with a word reports that word unless it declares its own.
template <class C>
struct WordOf<C, std::void_t<decltype(C::kSimulatorWord)>> {
    static constexpr const char* value = C::kSimulatorWord;
};

}  // namespace

// clang-format off
#define V2_SIMULATION_COMMAND(C, R) \
    { #C, &addCommand<C, R>, &C::ID, #R, WordOf<C>::value }
// The macro makes the name and rule texts from the same tokens that select the class and the rule
// type, so text and type cannot drift apart: the QuitCommand row holds "QuitCommand" and
// "EnabledWhenAlive". The loops below take their bounds from the array, so a new row needs no
// other change in them.
const SimulationCommandRow kSimulationCommands[] = {
//                        command                                  rule
    V2_SIMULATION_COMMAND(ResimulateCommand,                       always),
    V2_SIMULATION_COMMAND(QuitCommand,                             EnabledWhenAlive),
    V2_SIMULATION_COMMAND(SetStackLevelCommand,                    EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(SetCurrentProcessCommand,                EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(OpenNewWaveCommand,                      always),
    V2_SIMULATION_COMMAND(NotifyWaveEventCommand,                  always),
    V2_SIMULATION_COMMAND(SaveSimulationCommand,                   always),
    V2_SIMULATION_COMMAND(ContinueCommand,                         EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(RunForCommand,                           EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(PauseCommand,                            EnabledWhenAliveAndBusy),
    V2_SIMULATION_COMMAND(SendSIGINTCommand,                       EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(StepCommand,                             EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(StepToNextDeltaCycleCommand,             EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(StepToNextTimeCommand,                   EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(StepToNextProcessCommand,                EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(NextCommand,                             EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(UntilCommand,                            EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(FinishCommand,                           EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(GoToNextSoftwareInstructionCommand,      EnabledWhenTargetCanContinue),
    V2_SIMULATION_COMMAND(AddProcessMethodEventBreakpointsCommand, EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(AddGdbBreakpointCommand,                 EnabledWhenAliveAndIpcIdle),
    V2_SIMULATION_COMMAND(DeleteGdbBreakpointsCommand,             EnabledWhenDeadOrIpcIdle),
    V2_SIMULATION_COMMAND(EnableGdbBreakpointsCommand,             EnabledWhenAliveAndIpcIdle),
    V2_SIMULATION_COMMAND(DisableGdbBreakpointsCommand,            EnabledWhenAliveAndIpcIdle),
    V2_SIMULATION_COMMAND(DeleteAllGdbBreakpointsCommand,          EnabledWhenDeadOrIpcIdle),
    V2_SIMULATION_COMMAND(EnableAllGdbBreakpointsCommand,          EnabledWhenDeadOrIpcIdle),
    V2_SIMULATION_COMMAND(DisableAllGdbBreakpointsCommand,         EnabledWhenDeadOrIpcIdle),
    V2_SIMULATION_COMMAND(AddBreakOnTimeCommand,                   EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(AcquireFileCommand,                      always),
    V2_SIMULATION_COMMAND(TraceFileCommand,                        always),
    V2_SIMULATION_COMMAND(UntraceFileCommand,                      always),
    V2_SIMULATION_COMMAND(SaveBreakpointsCommand,                  always),
    V2_SIMULATION_COMMAND(LoadBreakpointsCommand,                  EnabledWhenAliveAndIpcIdle),
    V2_SIMULATION_COMMAND(UpdateSimulationCommand,                 EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(SwitchToATModeCommand,                   EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(SwitchToLTModeCommand,                   EnabledWhenTargetAlive),
    V2_SIMULATION_COMMAND(AddTlmTraceCommand,                      TlmTraceCommandRule),
    V2_SIMULATION_COMMAND(DeleteTlmTraceCommand,                   TlmTraceCommandRule),
    V2_SIMULATION_COMMAND(AddTraceCommand,                         always),
    V2_SIMULATION_COMMAND(DeleteTraceCommand,                      always),
    V2_SIMULATION_COMMAND(UntraceAllCommand,                       always),
};
// clang-format on
#undef V2_SIMULATION_COMMAND

// The header declares the array without a bound, so its size can be computed only where the
// initializer is visible; other sources have to use this constant.
const size_t kSimulationCommandCount = sizeof(kSimulationCommands) / sizeof(kSimulationCommands[0]);

void registerSimulationCommands(_jyx_telva_document::tcl::DocumentBuilder& builder) {
    // The name passed on is a string literal, valid for the whole run of the program.
    for (const SimulationCommandRow& row : kSimulationCommands) row.add(builder, row.name);
}

// Compares addresses, not contents: `id` has to be the ID object of the command class itself, and
// a copy of it finds nothing. A null result can mean a row without a word or an identifier that is
// not in the table.
const char* simulatorWordOf(const _jyx_telva_object::InterfaceID& id) {
    for (const SimulationCommandRow& row : kSimulationCommands)
        if (row.id == &id) return row.word;
    return nullptr;
}

TclObject simulationCommandList() {
    TclObject list;
    list.makeEmptyList();
    // A null word becomes empty text, so each element has three fields and a script can read the
    // third without testing the length. The ContinueCommand element begins with ContinueCommand
    // and EnabledWhenTargetCanContinue.
    for (const SimulationCommandRow& row : kSimulationCommands)
        list << TclObject::listOf({row.name, row.rule, row.word != nullptr ? row.word : ""});
    return list;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
