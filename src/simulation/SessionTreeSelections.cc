// Placeholder definitions, replaced by the real ones.
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {
[[noreturn]] void unbuiltTreeSelections(const char* what) {
    _jyx_telva_utl::Exception::throwException(String("not built yet: ") + what);
}
}  // namespace

void SimulationSession::acquireDescriptorsToWave(const TclObject&, const TclObject&,
                                                 const String&) {
    unbuiltTreeSelections("acquireDescriptorsToWave");
}
void SimulationSession::restoreStlSizesForAcquire() {
    unbuiltTreeSelections("restoreStlSizesForAcquire");
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
