// The session's callback table (SimulationSession::callbackTable, its rows
// in SessionCallbacks.cc) read as commands of the main interpreter, as
// aliases of a session's public interpreter and as documentation.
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

// createGdbConnectionCommands, then the public alias of each row that has
// one in `session`'s public interpreter, carrying "-overrideconnection" and
// `connection`.
void createAliases(SimulationSession* session, const _jyx_telva_utl::String& connection);
// Makes `alias` in the session's public interpreter an alias of the main
// interpreter's `target` (of `alias` itself when `target` is null) with
// "-overrideconnection" and `connection` in front. Nothing for a null
// alias or without a public interpreter.
void createPublicMappedAlias(SimulationSession* session, const char* alias, const char* target,
                             const _jyx_telva_utl::String& connection);
// The same without leading arguments.
void createPublicAlias(SimulationSession* session, const char* alias, const char* target);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONCALLBACKS_H
