// Placeholder definitions, replaced by the real ones.
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {
// Throws with the method's name in the message. The noreturn mark is what allows the String
// methods below to have no return statement.
[[noreturn]] void unbuiltBulkTraces(const char* what) {
    _jyx_telva_utl::Exception::throwException(String("not built yet: ") + what);
}
}  // namespace

// The flags are ignored: no trace is set up before the exception leaves the method.
void SimulationSession::traceAllPrimChannelsAllSockets(bool, bool) {
    unbuiltBulkTraces("traceAllPrimChannelsAllSockets");
}
void SimulationSession::traceAllAcChannels() { unbuiltBulkTraces("traceAllAcChannels"); }
void SimulationSession::tracePowerAttributes(const TclObject&) {
    unbuiltBulkTraces("tracePowerAttributes");
}
void SimulationSession::traceHierachicalPaths(const TclObject&) {
    unbuiltBulkTraces("traceHierachicalPaths");
}
void SimulationSession::restoreTraces(bool) { unbuiltBulkTraces("restoreTraces"); }
void SimulationSession::extractSocketPairs() { unbuiltBulkTraces("extractSocketPairs"); }
// The two TclObject references are not assigned, so after the exception the caller's objects still
// hold what they held before the call.
void SimulationSession::defineHierachicalPathsDescriptorsOrCodeExpressions(const TclObject&,
                                                                           TclObject&, TclObject&,
                                                                           bool) {
    unbuiltBulkTraces("defineHierachicalPathsDescriptorsOrCodeExpressions");
}
// Being const does not make this a harmless query: it throws too, so a caller that only wants to
// show the list must expect an exception.
String SimulationSession::getListOfAllTracedData() const {
    unbuiltBulkTraces("getListOfAllTracedData");
}
String SimulationSession::getDescriptorCorrectedVisibleNameFromLogicalPath(const TclObject&) {
    unbuiltBulkTraces("getDescriptorCorrectedVisibleNameFromLogicalPath");
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
