// The builder of simulation documents, and the two ways to obtain one:
// create (a new simulation from a parameter set) and load (the directory of
// an earlier run).
//
// A builder makes the document of type DocumentTypeSimulation (its creation
// recorded for replay), stores the simulation directory made absolute and
// gives it to the document as its storage directory with the prefix
// "JYX_TELVA_SIM_": stored variables always land in the simulation
// directory, also after the process changed its current directory. The
// build (doBuild with the main document as parent) then runs:
//
//   createVariables     the base's, then SimulationNamesFiles
//   createOwnVariables  the variables and models of SimulationDocument.h's
//                       table, in its order; the debugger session runs over
//                       an InternalGdbRunner for the document and the
//                       builder's runner, waiting the runner's time-out (0
//                       without a live runner); last the session's
//                       converter client
//   createConstants     the base's, then SimulationCommandList
//                       (SimulationCommands.h)
//   createCommands      the commands of the simulation, the rows of
//                       kSimulationCommands (SimulationCommands.h), each
//                       under its class name
//   createLinks         the debugger-state links (DebuggerLinks.h, in their
//                       order), then the TclAPINotifier (TclAPINotifier.h)
//
// The document has no window: post-build is the base's.
//
// create (parameters, runner):
//   1. a builder on the parameters' simulation directory, the runner, the
//      first flag true, not post-simulation; built
//   2. no document: null
//   3. the parameters written into the document, their simulation
//      directory made absolute (completed first; a
//      completion error, "Error: Invalid project name ..." or "Could not
//      find design ...", passes out: the document is built but neither
//      saved, listed nor registered)
//   4. with RestoreLastTracing, the directory's stored TraceList and
//      TraceBindingsList read (the last run's traces, which post-elaboration
//      traces again: PostElaborationModel.h); none there, or none readable,
//      leaves them empty
//   5. the session saved (every named object into the directory)
//   6. updateSimulationLists
//   7. the session registered (SimulationMap.h: "simulation_opened")
// load (directory, runner, first, postSimulation): the same with the given
// arguments, and instead of 3 to 5 the session loads what the directory
// holds (loadSimulationDirectory, SessionLoading.h).
//
// updateSimulationLists (document): the document's SimulationDirectory goes
// to the project named by its SimulatingProjectName when that is loaded,
// else into the main document's ExternalSimulations list unless an equal
// element is there (listSimulationDirectory, SessionFiles.h, which the start
// command calls too).
//
// The whole of create and load runs with the recording of user actions held
// off (document/RecordReplay.h): they are called by the creator, the
// analysis dialog, callbacks and v2_simulate, never as a user's action, and
// a replay must not write a new document's initial values over a live one.
//
// The creator of this program's simulations: the Tcl command
//   ::v2::simulation::builder::create OPTIONS TIMEOUT
// (registerCreatorCommand, once per process) takes the start options of a
// new simulation document (stop after elaboration, little-endian, the last
// tracing restored, the process's directory, V2_SYSTEMC_VERSION, V2_VP_PLUS
// beginning with "1", the rest off or empty), then OPTIONS (a command line as
// a word list, SimulationParameters::updateFromCommandLineArguments: a
// wrong -runfor is the command's error), and creates the
// document with an InstallationGdbRunner waiting TIMEOUT milliseconds for
// the gdb shell. It returns the document's identifier. The script
// library's ::v2::main::Net::create_simulation calls it.
//
// Lifetime: a builder lives for one build; the document lives on, held by
// the document manager and the top-level documents. The builder holds its
// runner weakly; the debugger session owns its InternalGdbRunner, which
// keeps the GdbRunner alive as long as the debugger session lives.
//
// Main thread only; the build evaluates Tcl.
#ifndef SIMULATION_SIMULATIONDOCUMENTBUILDER_H
#define SIMULATION_SIMULATIONDOCUMENTBUILDER_H

#include "document/Document.h"
#include "gdb/GdbRunner.h"
#include "object/Object.h"
#include "simulation/SimulationDocument.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {
class SimulationParameters;
}  // namespace simulation
}  // namespace _jyx_telva_v2

namespace _jyx_telva_v2 {
namespace simulation {
namespace builder {

class SimulationDocumentBuilder : public SimulationDocumentBase {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // The application runner of a simulation's debugger session: run()
    // starts the debugger for the document through the GdbRunner. It holds
    // the document weakly and the GdbRunner strongly (either may be none:
    // then run() does nothing).
    class InternalGdbRunner : public _jyx_telva_tcl::net::ApplicationRunner {
      public:
        InternalGdbRunner(Document* document, GdbRunner* runner);
        ~InternalGdbRunner() override;
        // GdbRunner::run for the document when both are there; its
        // exceptions pass on.
        void run() override;

        GdbRunner* getRunner() const { return runner; }

      private:
        _jyx_telva_object::WeakObjRef<Document> document;
        _jyx_telva_object::ObjRef<GdbRunner> runner;
    };

    // Makes the document (see the top) for `directory` (relative or
    // absolute) and `runner` (null: none).
    SimulationDocumentBuilder(const String& directory, GdbRunner* runner, bool first,
                              bool postSimulation);
    // The same over explicit settings: their runner (an application runner
    // of the caller's) and time-out stand when they have no GdbRunner.
    explicit SimulationDocumentBuilder(const SimulationDocumentSettings& settings);
    ~SimulationDocumentBuilder() override;

    // Builds with the main document as parent; the document, or null when
    // its build failed.
    Document* build();

    // See the top.
    static Document* create(SimulationParameters parameters, GdbRunner* runner);
    static Document* load(const String& directory, GdbRunner* runner, bool first,
                          bool postSimulation);
    static void updateSimulationLists(Document* document);

    // Registers ::v2::simulation::builder::create in the current
    // interpreter, once per process.
    static void registerCreatorCommand();

    // A new InternalGdbRunner of the document and `runner`.
    _jyx_telva_tcl::net::ApplicationRunner* makeInternalGdbRunner(GdbRunner* runner) override;

    bool isFirst() const { return first; }
    const String& getAbsoluteDirectory() const { return absoluteDirectory; }

  protected:
    void createConstants() override;
    void createCommands() override;
    void createLinks() override;

  private:
    _jyx_telva_object::WeakObjRef<GdbRunner> runner;
    String absoluteDirectory;
    bool first;
    bool postSimulation;
};

}  // namespace builder

// Makes a simulation document under `parent` (may be null) with the
// builder of simulation documents over `settings` and registers the session
// (SimulationDocument.h). Returns the document; null when its build failed.
_jyx_telva_document::Document* createSimulationDocument(_jyx_telva_document::Document* parent,
                                                        const SimulationDocumentSettings& settings);
}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONDOCUMENTBUILDER_H
