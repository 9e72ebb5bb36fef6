// The model of one debugged simulation run: the object that the commands of
// a simulation document, the browser trees, the simulation Tcl API and the
// callbacks of the debugger and of the simulated program all reach.
//
// A simulation document (SimulationDocument.h) holds one session under
// SimulationSession::ID. The session keeps almost all of its visible state
// in the document's variables (Interfaces.h); of its own it keeps:
//
//   invocationId        names the current run to the simulated program;
//                       renewed only by a start through an external control
//                       that leaves the start to the caller
//   sessionNumber       names the session to the registry and the Tcl API;
//                       never changes. Both come from the process-wide
//                       counter simulation_session_number (the first
//                       session is 1)
//   traceManager        batches the trace requests (MasterTraceManager.h)
//   externalControl     the attached HDL front end's control, or null
//   publicInterpreter   the safe child interpreter of users' scripts
//   uniqueIdentifier    the session's own connection name
//   isElaborated, isAtExit
//                       the run elaborated; the program reported its end
//                       (with atExitReport, how it ended). Both cleared by
//                       each start
//
// The session hears the debugger, the analysis windows and its clients
// through adapters, one per event, that call its handlers (SessionListeners.h).
//
// Wiring. The session sits below the models that do its work: it includes
// none of them. Its maker (the document's builder, SimulationDocument.cc)
// wires it right after construction, in this order: its trace manager
// (useTraceManager), its adapters and its farewell (listeners::attach,
// SessionListeners.h), then its public aliases for uniqueIdentifier
// (createAliases, SessionCallbacks.h), which also registers the callbacks
// the first time.
//
// Ownership: the document owns the session (its model and an owned object);
// the session holds the document weakly, so every operation first reads the
// document and does nothing, or answers null, empty or false, once it is
// gone. The session owns its trace manager, control and interpreter.
//
// The document's other models do the session's work by concern: the
// converter's client and its reports (ConversionModel.h), the watches
// (WatcherModel.h), the current process (CurrentProcessModel.h), the
// reports of the elaboration stop and of each later stop
// (PostElaborationModel.h), the special breakpoints (BreakpointModel.h),
// the run's life cycle (LifeCycleModel.h), the waves (WaveModel.h), the
// traces (TraceModel.h), the acquisitions into the viewers
// (AcquisitionModel.h), the simulated time and its callbacks
// (SessionTime.h), the console's requests (SessionConsole.h), the processes
// and the steps users' scripts ask for (SessionProcesses.h) and the
// evaluations of users' scripts (SessionScripts.h). Every row of the
// callback table names the model that handles it (onModel). Loading a
// simulation directory (SessionLoading.h), the view options
// (SessionViewOptions.h), the starting environment (SessionEnvironment.h),
// the transcript's replay (SessionTranscript.h), the simulation directory's
// files (SessionFiles.h), the tree selections acquired into waves
// (SessionTreeSelections.h) and the public aliases (SessionCallbacks.h) are
// functions over the session.
//
// The public interpreter is Tcl's safe interpreter with `source`, `file`,
// `socket`, `open`, `pwd`, `glob`, `exec`, `encoding`, `load`, `fconfigure`
// and `puts` exposed, a copy of ::env, and the script library's
// tcl/v2/simulation/public/init.tcl sourced; the commands it has before
// that script (Tcl's language) are kept as its language's words, which a
// console line may begin with (isLanguageWord, isPublicConsoleWord). PROBLEM: it is no sandbox:
// `exec`, `open` and `socket` give a user's script the process's rights, by
// design (users' scripts drive their own runs).
//
// Callbacks (SessionCallbacks.cc). The debugger side and the simulated
// program call back through commands of the main interpreter named
// ::v2::simulation::..., registered once per process (with the first
// session) and dispatched through the process-wide weak list of sessions
// by connection name (tcl/net/ConnectionObjectsMap.h): a leading
// "-overrideconnection NAME" names the session, else the connection that
// delivered the call does; the last session answering to the name is
// called. Every callback runs with the recording of user actions held off
// (document/RecordReplay.h), and so do the debugger session's ::gdb::
// callbacks once the first session exists (GdbSession::CallbackScope): what
// a companion writes into the document is no user action, and a replayed
// log must not write it over a live run.
//
// A session's connection name (getTclConnectionName) is its debugger's
// connection while that is valid, else uniqueIdentifier. The public
// aliases, through which users' scripts reach the public commands, carry
// "-overrideconnection NAME" with that name: created for uniqueIdentifier,
// re-pointed to the debugger's connection when it opens and back when it
// closes.
//
// Re-entry: the constructor evaluates Tcl (the interpreter, the init
// script, the unique identifier); every public evaluation, the user
// scripts and the debugger calls may re-enter the program, the latter in
// nested event loops in which any callback may run.
//
// Main thread only.
#ifndef SIMULATION_SIMULATIONSESSION_H
#define SIMULATION_SIMULATIONSESSION_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/external/ExternalSimulationControl.h"
#include "gdb/GdbEvents.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "sctime/SimTime.h"
#include "simulation/Interfaces.h"
#include "simulation/SessionClients.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}
namespace _jyx_telva_gdb {
class GdbSession;
}
namespace _jyx_telva_tcl {
namespace utl {
class Interpreter;
}
namespace net {
template <class T>
class ConnectionObjectsMap;
}
}  // namespace _jyx_telva_tcl

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_v2 {
namespace afs {
class AFSSession;
}
namespace design {
class DesignMemory;
}
namespace project {
class Project;
}
namespace systemc {
class DesignRootHandle;
class Handle;
class MarkingTraceManager;
class TraceManager;
class TraceVisitor;
class Introspection;
class IntrospectionHolder;
}  // namespace systemc
namespace top {
class Top;
}
namespace types {
class TypesData;
class TypesDataHolder;
}  // namespace types
namespace simulation {

class MasterTraceManager;
class SimulationParameters;
class SimulationSession;
class TimeParamsHolder;

// The session's own listeners. No class of the program implements them yet;
// each notification carries the session.
class SimulationSessionListener : public _jyx_telva_object::DefaultObject {
  public:
    struct TlmClientsChanged {
        SimulationSession* session;
    };
    struct ProfilingClientsChanged {
        SimulationSession* session;
    };
    struct UpdateTree {
        SimulationSession* session;
    };
    struct ElaborationDone {
        SimulationSession* session;
    };

    ~SimulationSessionListener() override;
    // Each does nothing by default.
    virtual void fire(const TlmClientsChanged& event);
    virtual void fire(const ProfilingClientsChanged& event);
    virtual void fire(const UpdateTree& event);
    virtual void fire(const ElaborationDone& event);
};

class SimulationSession : public _jyx_telva_object::Model<SimulationSessionListener>,
                          public Interfaces,
                          public external_simulation_control::ControlledSimulation {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_document::Document Document;
    typedef external_simulation_control::ExternalSimulationControl ExternalSimulationControl;

    static _jyx_telva_object::ModelID<SimulationSession> ID;

    // The identifier no session has.
    static const int32_t NOT_A_SESSION_ID = 0;
    // "Simulation: ", the prefix of the visible name.
    static const char* const simulationPrefix;
    // "JYX_TELVA_SIM_", the prefix of the files a simulation document
    // stores in its simulation directory.
    static const char* const simulationStoragePrefix;

    // The process-wide counter of sessions and runs (0 at start).
    static int32_t simulation_session_number;

    // The four flags of the debugger, in this order.
    struct GdbStatusFlags {
        bool alive;
        bool busy;
        bool targetAlive;
        bool ipcBusy;
    };

    // Builds the session of `document` (the steps of the file comment, in
    // the order: numbers, public interpreter with its commands, environment
    // and init script, unique identifier, the list of sessions, owned by the
    // document). A missing V2_HOME, init script or environment copy is
    // ignored. Does not register itself under ID, and is not wired yet (see
    // Wiring at the top: the document's maker does both).
    explicit SimulationSession(Document* document);
    // Leaves the list of sessions, runs its farewell (which leaves the
    // registry, announcing "simulation_closed", and cancels the converter's
    // client), then releases what it owns.
    ~SimulationSession() override;

    // ---- Wiring (see the top) ------------------------------------------------

    // The adapters through which the session hears (SessionListeners.h).
    struct Adapters {
        _jyx_telva_object::ObjRef<_jyx_telva_gdb::GdbSessionListener> debuggerOpened;
        _jyx_telva_object::ObjRef<_jyx_telva_gdb::GdbSessionListener> debuggerClosed;
        _jyx_telva_object::ObjRef<analysis_interface::AnalysisInterfaceListener>
            analysisRequests[4];
        _jyx_telva_object::ObjRef<tlm_client::TlmClientListener> tlmClient;
        _jyx_telva_object::ObjRef<profiling_client::ProfilingClientListener> profilingClient;
    };
    // Holds `made` for the session's life and adds its analysis adapters, in
    // order, to the analysis interface. Once, by the session's maker.
    void hearThrough(const Adapters& made);
    // What the destructor runs once the session has left the list of
    // sessions; null runs nothing. Once, by the session's maker.
    typedef void (*Farewell)(SimulationSession* session);
    void setFarewell(Farewell farewell) { this->farewell = farewell; }
    // Holds `manager` (made over this session) as the trace manager for the
    // session's life. Once, by the session's maker, before anything traces;
    // defined with the manager (MasterTraceManager.cc).
    void useTraceManager(MasterTraceManager* manager);

    // ---- Finding ------------------------------------------------------------

    // The model under ID of `document`; null for null or none.
    static SimulationSession* getSimulationSession(Document* document);
    // The session's document; null for a null session or a dead document.
    static Document* getDocument(const SimulationSession* session);
    Document* getDocument() const override;
    // The session of the first live document whose invocationId is `id`.
    static SimulationSession* findSimulationSessionByInvocationId(int32_t id);
    // Whether the document's session has an enabled external control.
    static bool hasExternalSimulationControl(Document* document);

    int32_t getSessionNumber() const { return sessionNumber; }
    int32_t getInvocationId() const { return invocationId; }
    // Takes the next number of the counter as the invocation identifier (a
    // start through an external control that left the start to its caller).
    void renewInvocationId() override;

    // ---- Accessors (null, empty or false without a document or data) -------

    Document* getDesignDocument() const { return getDocument(); }
    _jyx_telva_gdb::GdbSession* getGdbSession() const override;
    // The types database is the holder's (TypesDataHolder::getTypesData).
    types::TypesDataHolder* getTypesDataHolder() const;
    // The design top, which is the introspection holder of the run's design.
    top::Top* getTop() const;
    // The design top's introspection, its design root and design memory.
    systemc::Introspection* getIntrospection() const;
    const systemc::DesignRootHandle* getDesignRoot() const;
    design::DesignMemory* getDesignMemory() const;
    // The time base and its values: TimeParamsHolder::of and timeParamsOf
    // (TimeParamsHolder.h).

    // The start options read from the document (the set of a null document
    // once it is gone).
    SimulationParameters getSimulationParameters() const;
    // The texts of Executable, SimulationDirectory, ActualTimingModel,
    // CurrentTimingModel ("" when missing).
    String getExecutable() const;
    String getSimulationDirectory() const override;
    // The document's ResimulateTrigger (what the external controls wait on).
    StringVariableModel* getResimulateTrigger() const override;
    String getActualTimingModel() const;
    String getCurrentTimingModel() const;
    // Stores every named object of the document.
    void save();
    // The debugger's flags; all false without a debugger session.
    GdbStatusFlags getGdbStatus() const;
    // The debugger's connection while it is valid, else uniqueIdentifier.
    String getTclConnectionName() const;
    const String& getUniqueIdentifier() const { return uniqueIdentifier; }
    // "[Simulation: ][PROJECT:]EXECUTABLE(DIRECTORY)": with a project named
    // by SimulatingProjectName that exists, its name and the executable's
    // base name without extension; else the executable's base name; then
    // the simulation directory's base name in parentheses.
    String getSimulationVisibleName(bool withPrefix) const;

    // The trace manager (useTraceManager; MasterTraceManager.cc).
    MasterTraceManager* getTraceManager() const;
    ExternalSimulationControl* getExternalSimulationControl() const { return externalControl; }
    // Replaces the control (the same one again changes nothing).
    void useExternalSimulationControl(ExternalSimulationControl* control);
    _jyx_telva_tcl::utl::Interpreter* getPublicInterpreter() const { return publicInterpreter; }
    // Whether `word` names a command of Tcl's language in the public
    // interpreter: one it had as it was made, before init.tcl and any
    // user's script (a user's procedure never is one).
    bool isLanguageWord(const std::string& word) const { return languageWords.count(word) != 0; }

    bool getIsElaborated() const { return isElaborated; }
    bool getIsAtExit() const { return isAtExit; }
    // Whether the run's program has ended: the debugger lives on without
    // its program, which elaborated or told its end.
    bool hasProgramEnded() const;
    // How the program ended, as at_exit_callback was told (the debugger
    // side's {exited STATUS} or {signalled SIGNAL}); empty before the end
    // of the current run, or when the reporter did not say.
    const TclObject& getAtExitReport() const { return atExitReport; }

    // The simulation directory's files: free functions of SessionFiles.h.

    // ---- Callbacks and aliases (SessionCallbacks.cc) ------------------------

    // Where a public command's alias lies in the public interpreter: none
    // (no public command), under ::v2::simulation::public::impl:: (the
    // installation's tcl/v2/simulation/public/init.tcl gives users' scripts
    // a plain command of the same name around it), or the plain global name
    // (the callback's last word).
    enum class AliasPlace { NONE, IMPL, GLOBAL };
    // One callback: its name after "::v2::simulation::", the method it
    // reaches (run with the recording of user actions held off), where its
    // public alias lies, and who sends it in a run.
    struct CallbackRow {
        const char* name;
        TclObject (SimulationSession::*method)(const TclObject&);
        AliasPlace alias;
        const char* sentBy;
    };
    // Every callback, in the order of registration: the one list that
    // registration, the aliases and describeCallbacks read (callbackRows;
    // the functions that read it: SessionCallbacks.h).
    static const std::vector<CallbackRow>& callbackTable();
    // The public aliases of the rows: createAliases (SessionCallbacks.h).
    // Whether a console's line (jyx_telva_eval_on_simulation: the window's
    // debugger line, v2_simulate's eval) whose first word is `word` is the
    // public interpreter's; else it is the debugger's, a command line.
    // Decided from the session's own words (the aliases of the rows above,
    // the language its interpreter was made with, less gdb's words), never
    // by evaluating the line: the rule's table is in SessionCallbacks.cc.
    bool isPublicConsoleWord(const std::string& word) const;

    // The session hears `gdb` from now on: its aliases follow the debugger's
    // connection (SessionListeners.h).
    void listenToDebugger(_jyx_telva_gdb::GdbSession* gdb);

    // The evaluations in the public interpreter, the user script and the
    // public commands show_file and remote_puts: the document's
    // SessionScripts (SessionScripts.h). A conversation with the simulated
    // program goes through the debugger session
    // (GdbSession::makeConversationWithDebuggee).

    // ---- Life cycle (LifeCycleModel.h; the commands in StartCommands.h) -----

    // The program reported its end: the words of at_exit_callback are kept
    // as its at-exit report (LifeCycleModel).
    void markAtExit(const TclObject& report) {
        isAtExit = true;
        atExitReport = report;
    }
    // A new run is not elaborated yet (the start command).
    void clearElaborated() { isElaborated = false; }
    // A new program has not ended yet (every start, a reset's too).
    void clearAtExit() {
        isAtExit = false;
        atExitReport = TclObject();
    }

    // Opening a simulation directory and loading its databases:
    // SessionLoading.h. The elaboration stop's and each later stop's reports
    // are the document's PostElaborationModel's (PostElaborationModel.h).

    // The simulated time (CurrentTime, LastEventTime) and the time
    // callbacks: SessionTime.h.

    // The processes of a run, the names of its events and the steps users'
    // scripts ask for: the document's SessionProcesses (SessionProcesses.h).

    // ---- TLM and profiling clients (SessionClients.h) ----------------------
    // Attached in order, a client once per attachment; the session listens
    // to each once. Null is ignored. Adding and removing notify the
    // session's listeners (TlmClientsChanged, ProfilingClientsChanged).
    // Every walk goes over a copy taken when it begins: a client that
    // detaches itself, or another, inside refresh disturbs nothing, and the
    // walk visits exactly the clients attached when it began. Clients that
    // are not alive are skipped silently.
    typedef tlm_client::TlmClient TlmClient;
    typedef profiling_client::ProfilingClient ProfilingClient;
    void addTlmClient(TlmClient* client);
    // Removes every entry of the client (the session stays its listener).
    void removeTlmClient(TlmClient* client);
    void getTlmClients(_jyx_telva_utl::OutIterator<TlmClient*>& out);
    void refreshTlmClients();
    void syncTimeInTlmClients(int64_t time);
    void addProfilingClient(ProfilingClient* client);
    void removeProfilingClient(ProfilingClient* client);
    void getProfilingClients(_jyx_telva_utl::OutIterator<ProfilingClient*>& out);
    void refreshProfilingClients();
    // A client's end removes it (SessionListeners.h).

    // ---- Tracing (SessionTracing.h; the tracing itself is TraceModel.h) ----
    //
    // The trace socket modes and the update-tree notification stay the
    // session's (the modes' texts are SessionTracing.h's); the marking and
    // the lines to the simulated program are the trace manager's
    // (MasterTraceManager.h).

    // The trace socket modes: what a traced TLM socket brings along.
    enum TraceSocketMode {
        TRACE_SOCKET_WITH_DATA_AND_PHASE = 0,  // its socket and signal-protocol attributes
        TRACE_SOCKET_ONLY = 1                  // its signal-protocol attributes only
    };

    // A scope after which the session's listeners hear that the trace state
    // changed (sendUpdateTreeEvent), also when it is left by an exception,
    // provided the session still lives.
    class UpdateTree {
      public:
        explicit UpdateTree(SimulationSession* session);
        ~UpdateTree();
        UpdateTree(const UpdateTree&) = delete;
        UpdateTree& operator=(const UpdateTree&) = delete;

      private:
        _jyx_telva_object::WeakObjRef<SimulationSession> session;
    };
    // Tells every live listener, in order, that the traced tree changed; a
    // listener that throws is skipped.
    void sendUpdateTreeEvent();
    // The analysis windows' requests to the session: SessionListeners.h.

    // The scaffold every public handle command runs in (defined in
    // SessionHandleCommands.h): COMMAND made over the introspection's
    // namespace session, a text buffer and the trace manager, run with
    // `arguments`; its output (and result) as the result.
    template <class Command>
    TclObject public_command_on_handles(const TclObject& arguments);
    // Makes and runs one command of the scaffold.
    typedef TclObject (*HandleCommandRun)(const afs::AFSSession* parser,
                                          _jyx_telva_utl::OutputStream* output,
                                          systemc::TraceManager* traces,
                                          const TclObject& arguments);
    // The scaffold around `run` (SessionHandleCommands.cc).
    TclObject runOnHandles(const TclObject& arguments, HandleCommandRun run);

    // ---- Bulk traces and trace restore (TraceModel.h) ----------------------

    // The run got past elaboration (the post-elaboration step): restored
    // traces are acquired to analysis from now on.
    void markElaborated() { isElaborated = true; }

    // ---- Acquisition (AcquisitionModel.h) -----------------------------------

    struct Acquire {
        enum Mode { ACQUIRE_ONLY = 0, ACQUIRE_AND_TRACE = 1, DEFAULT = 2 };
        // The text of modes 0 and 1; the main document's AcquireMode for others.
        static String modeToString(int mode);
        // "acquire_only" 0, "acquire_and_trace" 1; any other text the current
        // AcquireMode (0 when it is "acquire_only", else 1).
        static int stringToMode(const String& text);
    };

    // Tree selections acquired into waves, their containers' sizes asked
    // first: functions of SessionTreeSelections.h.

    // The process-wide list of sessions the callbacks are dispatched
    // through (created on first use, kept until exit).
    static _jyx_telva_tcl::net::ConnectionObjectsMap<SimulationSession>* sessions();

  private:
    // A callback handled by the document's model Model (found under
    // Model::ID): its Method run with the recording of user actions held
    // off, the model kept alive meanwhile. Empty without the document or
    // the model.
    template <class Model, TclObject (Model::*Method)(const TclObject&)>
    TclObject onModel(const TclObject& arguments);
    // The rows of callbackTable (SessionCallbacks.cc).
    static const CallbackRow callbackRows[];

    int32_t invocationId;
    int32_t sessionNumber;
    _jyx_telva_object::WeakObjRef<Document> document;
    // The MasterTraceManager of useTraceManager, held through its base: the
    // session's code needs no more of it than its release.
    _jyx_telva_object::ObjRef<systemc::MarkingTraceManager> traceManager;
    _jyx_telva_object::ObjRef<ExternalSimulationControl> externalControl;
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::utl::Interpreter> publicInterpreter;
    // The public interpreter's commands as it was made (isLanguageWord).
    std::unordered_set<std::string> languageWords;
    String uniqueIdentifier;
    bool isElaborated;
    bool isAtExit;
    TclObject atExitReport;
    std::vector<_jyx_telva_object::ObjRef<TlmClient>> tlmClients;
    std::vector<_jyx_telva_object::ObjRef<ProfilingClient>> profilingClients;
    // The adapters through which the session hears (hearThrough) and the
    // farewell (setFarewell).
    Adapters adapters;
    Farewell farewell = nullptr;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONSESSION_H
