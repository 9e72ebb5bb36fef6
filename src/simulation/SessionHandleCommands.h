// The scaffold every public command of a session on design handles runs in
// (SimulationSession::public_command_on_handles): the trace family of
// systemc/TraceCommands.h and the commands of TraceTclCommands.h.
//
//   1  no introspection (no design yet): the null value, no error
//   2  an UpdateTree scope: the session's listeners hear of the change
//      however the call ends
//   3  COMMAND(the introspection's default namespace session, a text
//      buffer, the session's trace manager), operation limit 100, run
//      with `arguments` through its doit
//   4  an Exception: printed into the buffer after what the command wrote,
//      and one Exception carrying the whole buffer thrown
//   5  nothing written: the command's result; else the buffer, followed by
//      "\n", the result and "\n" when the result has text (a run gives the
//      empty text: the report stays as the command wrote it)
//
// Steps 1, 2, 4 and 5 are SimulationSession::runOnHandles
// (SessionHandleCommands.cc); this header only makes and runs the command,
// so that its users pay for the command classes they name and nothing more.
//
// A command class's doit is called statically, so a class may hide
// AFSTclCommand::doit with a form of its own (AcquireTclCommand takes the
// wave name first). Binding the class's currentSimulationSession is the
// caller's, around the whole scaffold.
//
// Include this header only in the files that instantiate the template.
#ifndef SIMULATION_SESSIONHANDLECOMMANDS_H
#define SIMULATION_SESSIONHANDLECOMMANDS_H

#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace simulation {

template <class Command>
SimulationSession::TclObject SimulationSession::public_command_on_handles(
    const TclObject& arguments) {
    return runOnHandles(arguments,
                        [](const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* output,
                           systemc::TraceManager* traces, const TclObject& words) {
                            Command command(parser, output, traces);
                            return command.doit(words);
                        });
}

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONHANDLECOMMANDS_H
