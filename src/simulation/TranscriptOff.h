// The public interpreter's switch of the transcript: while the global
// variable ::v2::simulation::public::impl::dontWriteTranscript reads true
// there, the trace commands write no line into the transcript (TraceModel.cc
// tells its lines). Users' scripts (eval_user_script), replays of a
// transcript (SessionTranscript.cc), bulk traces (TraceModel.cc) and file
// acquisitions (AcquisitionModel.cc) hold it on for their time.
//
// Re-entry: setting and putting back the variable may run the variable's
// Tcl traces. Main thread only.
#ifndef SIMULATION_TRANSCRIPTOFF_H
#define SIMULATION_TRANSCRIPTOFF_H

#include <memory>

#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace utl {
class Interpreter;
class TclLocal;
}  // namespace utl
}  // namespace _jyx_telva_tcl

namespace _jyx_telva_v2 {
namespace simulation {

// The switch's name, a global variable of the public interpreter.
constexpr char kDontWriteTranscript[] = "::v2::simulation::public::impl::dontWriteTranscript";

// Sets the switch to 1 in `interp` (made the current interpreter while it is
// set) and puts the previous value back there, or unsets it when it had
// none, however the scope ends. Nothing for a null interpreter, or for an
// Interpreter without a Tcl interpreter.
class TranscriptOff {
  public:
    explicit TranscriptOff(Tcl_Interp* interp);
    explicit TranscriptOff(_jyx_telva_tcl::utl::Interpreter* interpreter);
    ~TranscriptOff();
    TranscriptOff(const TranscriptOff&) = delete;
    TranscriptOff& operator=(const TranscriptOff&) = delete;

  private:
    std::unique_ptr<_jyx_telva_tcl::utl::TclLocal> local;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_TRANSCRIPTOFF_H
