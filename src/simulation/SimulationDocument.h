// The making of a simulation document: its variables, its models and its
// session, from one table (SimulationDocument.cc). The builder of simulation
// documents (SimulationDocumentBuilder.h) derives from the table's builder
// and adds the commands and links.
//
// One simulation run is one document of type DocumentTypeSimulation. The
// table defines every variable once: its kind, default and whether it is
// stored; the builder creates them in the table's order, with the models in
// their place (italic rows of the table). What is stored is a named object
// of the document, written by a deferred store link after each change to
// the file "JYX_TELVA_SIM_" + name in the simulation directory (made
// absolute when the document is made, so that a later change of the
// process's directory moves nothing).
//
// clang-format off
//   kind      defaults that are not literal
//   string    SimulationDirectory, IpXactOutputDirectory: the directory made absolute;
//             SystemCVersion: V2_SYSTEMC_VERSION ("" unset);
//             WorkingDirectory: the process's current directory
//   boolean   EnableVPPLUS: V2_VP_PLUS begins with "1";
//             PostSimulationMode: the settings' flag
//   integer   CurrentStackLevel -1; long long OldTmpBreakTime -1 (all bits set)
//   list      every list starts {}
//   set       TraceList, TraceBindingsList, HistoricTraceList,
//             HistoricTraceBindingsList, StlAcquiredSizeList: empty, stored
// clang-format on
//
// The booleans that start true: StopAfterElaboration, RestoreLastTracing,
// IsLittleEndian, OverwriteSimulationDirectory (and EnableVPPLUS,
// PostSimulationMode by their sources).
//
// Models: the session (SimulationSession::ID), wired as it is made (its
// trace manager, adapters, farewell and public aliases: SimulationSession.h,
// "Wiring"); the design top
// (simulation::Top, under top::Top::ID and IntrospectionHolder::ID, named
// "IntrospectionHolder"); an empty TypesDataHolder; the debugger session
// (GdbSession::ID, named "GdbSession", storing enabled), with the session
// among its listeners, over the settings' runner, or, with a GdbRunner or
// runnerFromGdbRunner, over an InternalGdbRunner of the document and the
// GdbRunner (held under GdbRunner::ID when there is one) waiting its
// time-out (0 without one); the time base (TimeParamsHolder::ID, named
// "TimeParamsHolder", storing enabled, with its store link); an empty
// CompilationModel; after WatchRoots the watch model (WatcherModel::ID) and
// the current-process model (Interfaces::CurrentProcess,
// CurrentProcessModel.h). Last the conversion model (ConversionModel::ID)
// with its converter client (a Tcl error of the client's set-up throws),
// then the models of the session's concerns; the conversion and trace
// models reach the acquisitions through the acquirers handed to them here
// (setPipelineAcquirer, setAnalysisAcquirer). The project's
// SimulationNamesFiles list is made by the variable step, before all
// others, so that it takes the parent's value.
//
// createSimulationDocument (SimulationDocumentBuilder.h) makes a document
// through the builder with the recording of user actions held off: a
// document made outside a command records only its creation, never its
// variables. The session is registered with the registry (SimulationMap.h)
// at the end, which announces "simulation_opened".
//
// The routine's caller keeps the document alive (a strong reference taken
// before the next finalization pass); the document owns everything above.
// Main thread only; the making evaluates Tcl.
#ifndef SIMULATION_SIMULATIONDOCUMENT_H
#define SIMULATION_SIMULATIONDOCUMENT_H

#include "document/tcl/DocumentBuilder.h"
#include "gdb/GdbRunner.h"
#include "object/Object.h"
#include "simulation/Interfaces.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

struct SimulationDocumentSettings {
    // The simulation directory as given (relative or absolute).
    _jyx_telva_utl::String directory;
    // The document stands for finished results.
    bool postSimulationMode = false;
    // Starts the debugger when the session opens (held strongly by the
    // debugger session); null: the session cannot open.
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::ApplicationRunner> runner;
    // Milliseconds the debugger session waits for its connection.
    long long debuggerTimeout = 60000;
    // The runner of the debugger through the gdb shell. When set it stands
    // for `runner` and `debuggerTimeout`: the document holds it under
    // GdbRunner::ID, and the debugger session starts the debugger with its
    // run for this document and waits its time-out.
    _jyx_telva_object::ObjRef<GdbRunner> gdbRunner;
    // The debugger session runs over the document's own runner of
    // gdbRunner even without one (which then starts nothing and waits 0).
    bool runnerFromGdbRunner = false;
};

// Builds the variables and models of the table. The builder of simulation
// documents derives from it for its commands and links.
class SimulationDocumentBase : public _jyx_telva_document::tcl::DocumentBuilder, public Interfaces {
  public:
    SimulationDocumentBase(_jyx_telva_document::Document* document,
                           const SimulationDocumentSettings& settings);

    // The application runner of the debugger session over `runner` (null:
    // none) for the document: the builder's InternalGdbRunner.
    virtual _jyx_telva_tcl::net::ApplicationRunner* makeInternalGdbRunner(GdbRunner* runner) = 0;

  protected:
    // The base's variables, then SimulationNamesFiles.
    void createVariables() override;
    // The table's other rows, in order, then the conversion model.
    void createOwnVariables() override;

    const SimulationDocumentSettings& getSettings() const { return settings; }

  private:
    SimulationDocumentSettings settings;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONDOCUMENT_H
