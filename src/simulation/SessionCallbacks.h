// The session's callback table (SimulationSession::callbackTable, its rows
// in SessionCallbacks.cc) read as commands of the main interpreter, as
// aliases of the public interpreter and as documentation.
//
// Main thread only.
#ifndef SIMULATION_SESSIONCALLBACKS_H
#define SIMULATION_SESSIONCALLBACKS_H

#include <string>
#include <vector>

#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace simulation {

// "::v2::simulation::" and the row's name.
std::string callbackCommand(const SimulationSession::CallbackRow& row);
// The row's alias in the public interpreter; empty for none.
std::string publicAliasName(const SimulationSession::CallbackRow& row);
// The table as the documentation's Markdown table: one line per callback
// (name, sender, alias), in the order of registration.
std::string describeCallbacks();
// Registers the callbacks of callbackTable, once per process, in order.
void createGdbConnectionCommands();
// The callbacks registered, in their order of registration (empty before
// the first session).
const std::vector<std::string>& getRegisteredCallbacks();

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONCALLBACKS_H
