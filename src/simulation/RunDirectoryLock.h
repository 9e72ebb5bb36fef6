// One run at a time in a simulation directory.
//
// A run holds an exclusive lock (flock) on its simulation directory itself,
// through a descriptor of the directory kept open (close-on-exec) for as
// long as the run may write there. A second run of any front end
// (v2_simulate with V2_SIMULATE_DIRECTORY, the main window's Run > Simulate
// in this or another telva) is refused before anything of it is made or
// read in the directory: two programs would otherwise write the same files,
// and one console would show the other's program. The lock goes with its
// descriptor: a holder that ends however it ends (a SIGKILL too) lets go.
//
// Main thread or any: no shared state.
#ifndef SIMULATION_RUNDIRECTORYLOCK_H
#define SIMULATION_RUNDIRECTORYLOCK_H

#include <string>

namespace _jyx_telva_v2 {
namespace simulation {

// Takes the lock on `directory` (which must exist): the descriptor the
// caller keeps open for as long as its run lasts, and closes to let go. -1
// with `refusal` set when it cannot be taken:
//   "the simulation directory DIR is in use by another run"
//   "cannot open DIR: REASON", "cannot lock DIR: REASON"
int lockRunDirectory(const std::string& directory, std::string& refusal);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_RUNDIRECTORYLOCK_H
