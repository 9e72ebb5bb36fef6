// Opening a run's simulation directory and loading its two databases
// (SessionLoading.cc).
//
// The design database (getDesignMemoryFileName, ".dgn") and the types
// database (getSimulationTypesDataFilePath, ".db") of the simulation
// directory are held by the document's Top (its introspection holder) and
// TypesDataHolder. Pointing a holder at its file again only asks the shared
// holder to re-read a file that changed on disk (its listeners hear of a
// change then, the model's own listeners not); a new file tells the model's
// listeners once.
//
// Each does nothing for a null session. Re-entry: loading the named objects
// and the view options evaluates Tcl. Main thread only.
#ifndef SIMULATION_SESSIONLOADING_H
#define SIMULATION_SESSIONLOADING_H

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// Opening an existing simulation directory (the document builder): every
// named object but "IntrospectionHolder", the databases, and with a loaded
// design the "IntrospectionHolder" object, the view options, the socket
// pairs and the historic traces. Nothing without a document.
void loadSimulationDirectory(SimulationSession* session);
// loadTypesData, then the Top to the design database, then the types data
// handed to the loaded design memory.
void loadDesignData(SimulationSession* session);
// The TypesDataHolder to the types database.
void loadTypesData(SimulationSession* session);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONLOADING_H
