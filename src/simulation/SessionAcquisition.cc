// Placeholder definitions, replaced by the real ones.
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {
// Joins the method's name to the message and throws. Being noreturn, it lets the methods below
// that have a result type end without a return statement.
[[noreturn]] void unbuiltAcquisition(const char* what) {
    _jyx_telva_utl::Exception::throwException(String("not built yet: ") + what);
}
}  // namespace

// The parameters here and below are unnamed because no argument is looked at: a call ends in the
// exception whatever it is given.
String SimulationSession::Acquire::modeToString(int) { unbuiltAcquisition("modeToString"); }
int SimulationSession::Acquire::stringToMode(const String&) { unbuiltAcquisition("stringToMode"); }
TclObject SimulationSession::acquireData(const TclObject&, int) {
    unbuiltAcquisition("acquireData");
}
TclObject SimulationSession::acquireFile(const String&, int) { unbuiltAcquisition("acquireFile"); }
TclObject SimulationSession::acquirePipelinedTransactionData(const TclObject&, bool) {
    unbuiltAcquisition("acquirePipelinedTransactionData");
}
void SimulationSession::acquireDescriptorsToAnalysis(const TclObject&, bool) {
    unbuiltAcquisition("acquireDescriptorsToAnalysis");
}
// Throws like the others, so a caller gets an exception and no result object.
TclObject SimulationSession::public_command_acquire_to_analysis(const TclObject&) {
    unbuiltAcquisition("public_command_acquire_to_analysis");
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
