// The scope that holds the transcript off (see the header).
#include "simulation/TranscriptOff.h"

#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace simulation {

// Holds a Tcl variable at 1 for the life of the object: the interpreter is made current only while
// the guard is created, and destroying the guard ends the hold.
TranscriptOff::TranscriptOff(Tcl_Interp* interp) {
    if (interp == nullptr) return;
    _jyx_telva_utl::Local<Tcl_Interp*> inChild(_jyx_telva_tcl::utl::currentInterp, interp);
    local.reset(new _jyx_telva_tcl::utl::TclLocal(kDontWriteTranscript,
                                                  _jyx_telva_tcl::utl::TclObject(1), interp));
}

TranscriptOff::TranscriptOff(_jyx_telva_tcl::utl::Interpreter* interpreter)
    : TranscriptOff(interpreter != nullptr ? interpreter->getTclInterp() : nullptr) {}

// Defined here because the header only forward-declares TclLocal, and unique_ptr needs the
// complete type to delete it.
TranscriptOff::~TranscriptOff() = default;

}  // namespace simulation
}  // namespace _jyx_telva_v2
