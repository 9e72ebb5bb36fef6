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
// A command class's doit is called statically, so a class may hide
// AFSTclCommand::doit with a form of its own (AcquireTclCommand takes the
// wave name first). Binding the class's currentSimulationSession is the
// caller's, around the whole scaffold.
//
// Include this header only in the files that instantiate the template.
#ifndef SIMULATION_SESSIONHANDLECOMMANDS_H
#define SIMULATION_SESSIONHANDLECOMMANDS_H

#include "afs/AFSSession.h"
#include "object/Object.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationSession.h"
#include "systemc/Introspection.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

template <class Command>
SimulationSession::TclObject SimulationSession::public_command_on_handles(
    const TclObject& arguments) {
    systemc::Introspection* introspection = getIntrospection();
    if (introspection == nullptr) return TclObject();
    UpdateTree updateTree(this);
    _jyx_telva_utl::StringBuffer output(80);
    TclObject result;
    {
        _jyx_telva_object::ConstObjRef<afs::AFSSession> parser(
            introspection->getDefaultAFSSession());
        Command command(parser.operator->(), &output, getTraceManager());
        try {
            result = command.doit(arguments);
        } catch (_jyx_telva_utl::Exception* e) {
            e->print(output);
            _jyx_telva_utl::Exception::throwException(String(output.makeString()));
        }
    }
    String text(output.makeString());
    if (text.isEmpty()) return result;
    if (!result.isEmpty()) {
        output << "\n" << result.getString() << "\n";
        text = String(output.makeString());
    }
    return TclObject(text);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONHANDLECOMMANDS_H
