// The scaffold of the public commands on design handles (see
// SessionHandleCommands.h).
#include "simulation/SessionHandleCommands.h"

#include "afs/AFSSession.h"
#include "object/Object.h"
#include "simulation/MasterTraceManager.h"
#include "systemc/Introspection.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

// Runs one command on design handles and folds its written text, its result and its error into one
// Tcl value or one exception. The header's template supplies the run function, which gets the
// parser, the buffer and the trace manager. Text "a" with result "b" comes back as "a", newline,
// "b", newline.
SimulationSession::TclObject SimulationSession::runOnHandles(const TclObject& arguments,
                                                             HandleCommandRun run) {
    systemc::Introspection* introspection = getIntrospection();
    if (introspection == nullptr) return TclObject();
    UpdateTree updateTree(this);
    _jyx_telva_utl::StringBuffer output(80);
    TclObject result;
    {
        // The reference holds the parser session while the command runs; the block ends before the
        // output is put together.
        _jyx_telva_object::ConstObjRef<afs::AFSSession> parser(
            afs::getDefaultAFSSession(introspection));
        try {
            result = run(parser.operator->(), &output, getTraceManager(), arguments);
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
