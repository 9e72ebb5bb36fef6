// The view options of a simulation document's session: the document's
// view_options::ViewOptionsManager made anew over the session's design
// namespace (SessionViewOptions.cc).
//
// Re-entry: loading and storing the option files evaluates Tcl. Main thread
// only.
#ifndef SIMULATION_SESSIONVIEWOPTIONS_H
#define SIMULATION_SESSIONVIEWOPTIONS_H

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// The view options anew: a manager already registered first stores its
// simulation level into SimulationDirectory; then a new
// view_options::ViewOptionsManager over the introspection holder replaces
// it under ViewOptionsManager::ID and loads the option files with the
// simulating project's key (none without a project) and
// SimulationDirectory. Nothing for a null session or without a document.
void reloadViewOptions(SimulationSession* session);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONVIEWOPTIONS_H
