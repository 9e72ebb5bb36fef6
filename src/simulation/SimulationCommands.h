// The commands of a simulation document, one row each: the one list from
// which the builder registers them and the document's constant
// SimulationCommandList is made for the script library and the tests. The
// table sits above the commands: it includes their headers, none of them
// includes it.
//
// clang-format off
//   column  meaning
//   name    the class name, under which the command is reached from Tcl
//           (::Document::runCommand DOC NAME ...) and its enable variables
//           are named ("Enable_" NAME)
//   add     registers the command on a builder's document under its ID
//   id      the command's interface identifier
//   rule    its enable rule: "always" (no enable variable), a rule of
//           SimulationCommand.h, or TlmTraceCommandRule (TraceWaveCommands.h);
//           checked against the class at compile time. A command whose
//           headers says "and ..." adds a condition to its rule.
//   word    the simulator word it sends to the debugger
//           (::v2::gdb::Simulator::do_on_current_simulator WORD,
//           RunControlCommands.h), read from the class's own
//           kSimulatorWord; null for a class without one
// clang-format on
//
// SimulationCommandList, a constant of every simulation document, holds
// one element {name rule word} per row, in the table's order ("" for no
// word). The simulation window's menus, tool bar and row menu name only
// commands of it (tests/simulation/SimulationCommandsTest.cc checks them,
// and the words against the run-control words tests/gdb/control.test
// drives).
//
// Main thread only.
#ifndef SIMULATION_SIMULATIONCOMMANDS_H
#define SIMULATION_SIMULATIONCOMMANDS_H

#include <cstddef>

#include "document/tcl/DocumentBuilder.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

struct SimulationCommandRow {
    const char* name;
    void (*add)(_jyx_telva_document::tcl::DocumentBuilder& builder, const char* name);
    const _jyx_telva_object::InterfaceID* id;
    const char* rule;
    const char* word;
};

extern const SimulationCommandRow kSimulationCommands[];
extern const size_t kSimulationCommandCount;

// Registers every row's command on `builder`'s document, in the table's
// order.
void registerSimulationCommands(_jyx_telva_document::tcl::DocumentBuilder& builder);

// The simulator word of the command `id`; null when it sends none.
const char* simulatorWordOf(const _jyx_telva_object::InterfaceID& id);

// The table as SimulationCommandList holds it: {name rule word} per row.
_jyx_telva_tcl::utl::TclObject simulationCommandList();

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONCOMMANDS_H
