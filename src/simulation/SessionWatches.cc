// The session's watch callback (see SimulationSession.h, Watches).
#include "gdb/GdbSession.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatcherModel.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// The answer's shapes are access/WatchMessages.h's.
TclObject SimulationSession::watchResultsReceivedCallback(const TclObject& arguments) {
    Document* document = getDocument();
    if (document == nullptr) return TclObject();
    auto* model = document->getModel(WatcherModel::ID);
    if (model == nullptr) return TclObject();
    if (getIntrospection() == nullptr)
        _jyx_telva_utl::Exception::throwException(String("Introspection not found"));
    model->receiveRequestsResults(arguments);
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
