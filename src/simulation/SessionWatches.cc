// The session's watch callback (see SimulationSession.h, Watches).
#include "gdb/GdbSession.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatcherModel.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// The debugger side calls back with the two arguments BATCH VALUES; a call
// with the one argument {BATCH VALUES} (the evaluator's own shape) is taken
// as the same answer.
TclObject SimulationSession::watchResultsReceived(const TclObject& arguments) {
    Document* document = getDocument();
    if (document == nullptr) return TclObject();
    auto* model = document->getModel(WatcherModel::ID);
    if (model == nullptr) return TclObject();
    if (getIntrospection() == nullptr)
        _jyx_telva_utl::Exception::throwException(String("Introspection not found"));
    if (arguments.getElementCount() == 1 && arguments.getElement(0).getElementCount() == 2)
        model->receiveRequestsResults(arguments.getElement(0));
    else
        model->receiveRequestsResults(arguments);
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
