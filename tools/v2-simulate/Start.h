// v2_simulate's run: the session made by the script library's creator on
// a simulation directory, the program started as the windows start it and
// stopped at sc_main (a program without sc_main or without the run-time
// library's control refused), then at the elaboration stop and after
// -runfor as the start options ask; the browser opened for browse, the
// commands run (Verbs.h), and the run ended.
//
// The debugger is closed (the program and qemu end with it), the gdb shell
// is ended and reaped, and the simulation directory is removed when the
// commands are done or one fails, unless V2_SIMULATE_DIRECTORY names the
// directory the run is to use: it is made when missing and kept (the
// recording and the databases stay there for the viewers; the run is saved
// at its end, as the window saves a run it closes, so that the next run
// there starts with its traces restored). The program's
// types database, imported at its first run's elaboration stop, is kept
// for its later runs in V2_TYPES_CACHE (the user's
// $XDG_CACHE_HOME/telva/types, else $HOME/.cache/telva/types, unless set;
// set empty, nothing is kept): the debugger side takes it from there
// instead of importing again (v2home/tcl/gdb/kept_types.tcl).
// What the program and the debugger side print goes to this program's
// standard output and error as they print it.
//
// Whatever ends the tool, nothing of its run goes on: the gdb shell ends
// with its connection (it asks the debugger to end, SIGTERM), the debugger
// dies with the shell and qemu with the debugger (a parent-death signal,
// SIGKILL), and a watcher process of the tool's own removes the scratch
// directory (TMPDIR/v2_simulate-XXXXXX) once the tool and every process it
// started are gone, so even a SIGKILL of the tool alone leaves nothing.
#ifndef V2_SIMULATE_START_H
#define V2_SIMULATE_START_H

#include "v2-simulate/Shared.h"

namespace _jyx_telva_v2 {
namespace simulate {

// The session: made, opened, driven, closed (run.commandsText read from
// run.commandsFile, checked first). Returns the exit status.
int simulate(Run& run);

}  // namespace simulate
}  // namespace _jyx_telva_v2

#endif  // V2_SIMULATE_START_H
