// Whether the SystemC build a simulation document was made for fits the one
// this program runs with: the start command's first check
// (ResimulateCommand, StartCommands.h; LifeCycleModel::check_SystemC_compatibility
// is the same check under the life cycle's name). Below the models and the
// commands: it reads the document's SystemCVersion and the environment only.
//
// Main thread only.
#ifndef SIMULATION_SYSTEMCCOMPATIBILITY_H
#define SIMULATION_SYSTEMCCOMPATIBILITY_H

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace simulation {

// Throws "Wrong SystemC version: RUNNING.\nPlease invoke Telva with
// REQUIRED." when the running version (V2_SYSTEMC_VERSION) does not fit
// the document's SystemCVersion: equal texts (both absent too) fit;
// else the first of the families hqo*, nc*, socd* (Tcl's string match)
// that names either must name both; none naming either fits.
void checkSystemCCompatibility(_jyx_telva_document::Document* document);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SYSTEMCCOMPATIBILITY_H
