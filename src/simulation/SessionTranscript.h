// Playing back the transcript of a simulation directory after elaboration
// (SessionTranscript.cc tells the transcript's format and checks).
//
// Re-entry: the replayed commands and `schedule` evaluate Tcl in the public
// interpreter. Main thread only.
#ifndef SIMULATION_SESSIONTRANSCRIPT_H
#define SIMULATION_SESSIONTRANSCRIPT_H

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// Replays the transcript at `path` in `session`'s public interpreter with
// ::v2::simulation::public::impl::dontWriteTranscript bound to 1
// (TranscriptOff.h): each command word by word in an interpreter that has
// only the transcript's commands, a timed one through the public
// `schedule`. A file with any other line runs nothing; that, or a command's
// error, is written, "\nError replaying the transcript:\n" FILE:LINE: ERROR
// "\n", to the debugger side's standard error and goes no further. A
// missing file, an empty path or a null session replays nothing.
void replayTranscript(SimulationSession* session, const _jyx_telva_utl::String& path);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONTRANSCRIPT_H
