// The simulation session: construction, destruction, finding, the plain
// accessors and the lists of clients (see SimulationSession.h; the
// callbacks, aliases and public commands are in SessionCallbacks.cc, the
// wiring of a new session in SessionListeners.cc).
#include "simulation/SimulationSession.h"

#include <algorithm>
#include <cstdlib>

#include "companions/external/ExternalSimulationControl.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "gdb/GdbSession.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "shell/Shell.h"
#include "simulation/SimulationParameters.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/MarkingTraceManager.h"
#include "tcl/Interpreter.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "types/TypesDataLoader.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::Interpreter;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// ---- Listeners ------------------------------------------------------------------

SimulationSessionListener::~SimulationSessionListener() {}
// The empty bodies are defaults: a notification that a listener does not handle is dropped here.
void SimulationSessionListener::fire(const TlmClientsChanged&) {}
void SimulationSessionListener::fire(const ProfilingClientsChanged&) {}
void SimulationSessionListener::fire(const UpdateTree&) {}
void SimulationSessionListener::fire(const ElaborationDone&) {}

// ---- Statics --------------------------------------------------------------------

_jyx_telva_object::ModelID<SimulationSession> SimulationSession::ID;
const char* const SimulationSession::simulationPrefix = "Simulation: ";
const char* const SimulationSession::simulationStoragePrefix = "JYX_TELVA_SIM_";
// Shared by construction and renewInvocationId, which both increment it before use, so the first
// number handed out is 1 and a number taken by one session is not given to the next. Starting
// below zero or resetting it would break lookups by invocation id.
int32_t SimulationSession::simulation_session_number = 0;

// The registry is created on first use and held through a heap-allocated reference that is not
// deleted. It therefore outlives static destruction, and a session destroyed late in process exit
// can still remove itself in its destructor.
_jyx_telva_tcl::net::ConnectionObjectsMap<SimulationSession>* SimulationSession::sessions() {
    static _jyx_telva_object::ObjRef<
        _jyx_telva_tcl::net::ConnectionObjectsMap<SimulationSession>>* held =
        new _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::ConnectionObjectsMap<SimulationSession>>(
            new _jyx_telva_tcl::net::ConnectionObjectsMap<SimulationSession>);
    return *held;
}

namespace {

// The hidden commands of a safe interpreter that users' scripts get, in
// this order.
const char* const kExposedCommands[] = {"source", "file",     "socket", "open",       "pwd", "glob",
                                        "exec",   "encoding", "load",   "fconfigure", "puts"};

// The script library's init script of the public interpreter, under V2_HOME.
const char kInitScript[] = "tcl/v2/simulation/public/init.tcl";

}  // namespace

// ---- Construction and destruction -------------------------------------------------

SimulationSession::SimulationSession(Document* owner)
    : invocationId(++simulation_session_number),
      sessionNumber(invocationId),
      document(owner),
      isElaborated(false),
      isAtExit(false) {
    publicInterpreter = new Interpreter(Interpreter::SAFE);
    // A safe interpreter starts with commands such as "source", "exec" and "open" hidden, so they
    // must be exposed before the init script is sourced and before the command names are collected
    // below.
    for (const char* command : kExposedCommands) publicInterpreter->expose(command, nullptr);
    // The snapshot is taken after exposing and before the init script runs. languageWords thus
    // holds the interpreter's own commands and the exposed ones, but not the procedures that
    // init.tcl defines. Moving this step down would mix the two groups.
    TclObject language = publicInterpreter->eval(TclObject::listOf({"info", "commands"}));
    for (int i = 0; i < language.getElementCount(); ++i)
        languageWords.insert(language.getElement(i).getString(""));
    // The errors of the three steps below are ignored: the interpreter stays
    // usable without the environment or the init script.
    TclObject get;
    // Tcl's safe interpreters come without the ::env array, so its contents are read outside the
    // public interpreter as one flat name and value list, then set inside it as a single word. The
    // result is a copy: later changes to the process environment do not reach the public
    // interpreter.
    get << "array"
        << "get"
        << "::env";
    TclObject environment = get.eval();
    if (!environment.isNull()) {
        TclObject set;
        set << "array"
            << "set"
            << "::env" << environment;
        publicInterpreter->eval(set);
    }
    // Sourced after ::env is filled, so that the init script can already read the environment. An
    // unset or empty V2_HOME skips the step.
    const char* home = std::getenv("V2_HOME");
    if (home != nullptr && *home != '\0') {
        TclObject source;
        source << "source" << ShellUtilities::chainPath(home, kInitScript);
        publicInterpreter->eval(source);
    }
    TclObject unique;
    unique << "::Utilities::createUniqueIdentifier"
           << "SimulationSession";
    TclObject identifier = unique.eval();
    // A failed call and an empty answer are treated alike. In the fallback the number makes the
    // name distinct, for example "SimulationSession3" for the third session constructed when no id
    // was renewed before.
    if (!identifier.isNull() && *identifier.getString() != '\0') {
        uniqueIdentifier = String(identifier.getString());
    } else {
        // Without the script library: still a name of its own.
        StringBuffer name(64, true);
        name << "SimulationSession" << sessionNumber;
        uniqueIdentifier = String(name);
    }
    // Registration and the hand-over to the document come last, so whoever finds the session
    // through either one meets an interpreter and an identifier that are already set. A session
    // without a document is still registered.
    sessions()->addElement(this);
    if (owner != nullptr) owner->addOwnedObject(this);
}

// The session leaves the registry first, so a lookup there no longer returns it while it is being
// torn down. The farewell callback runs next, while the interpreter, external control and trace
// manager are still held. It must not keep the pointer it gets, because the object is gone once
// the destructor ends. The explicit resets fix the release order independently of the order in
// which the members are declared.
SimulationSession::~SimulationSession() {
    sessions()->removeElement(this);
    if (farewell != nullptr) farewell(this);
    publicInterpreter = nullptr;
    externalControl = nullptr;
    traceManager = nullptr;
}

// Must run before clients are added, because addTlmClient and addProfilingClient pass the adapters
// stored here to each new client. The analysis request listeners go to the process-wide
// AnalysisInterface instead.
void SimulationSession::hearThrough(const Adapters& made) {
    adapters = made;
    for (auto& listener : adapters.analysisRequests)
        analysis_interface::AnalysisInterface::singleton()->addListener(
            static_cast<analysis_interface::AnalysisInterfaceListener*>(listener));
}

// ---- Finding --------------------------------------------------------------------

SimulationSession* SimulationSession::getSimulationSession(Document* document) {
    return document != nullptr ? document->getModel(ID) : nullptr;
}

Document* SimulationSession::getDocument(const SimulationSession* session) {
    return session != nullptr ? session->getDocument() : nullptr;
}

Document* SimulationSession::getDocument() const { return document; }

// Walks the open documents rather than the registry, so a session without a document is not found.
// The ids are collected first and looked up afterwards, and documents without a session are passed
// over. The match is on the current invocation id: if a session numbered 1 is renewed to 2,
// searching for 1 gives null.
SimulationSession* SimulationSession::findSimulationSessionByInvocationId(int32_t id) {
    struct Collect : _jyx_telva_utl::OutIterator<int> {
        void push(int value) override { ids.push_back(value); }
        std::vector<int> ids;
    } all;
    _jyx_telva_document::DocumentManager* manager =
        _jyx_telva_document::DocumentManager::singleton();
    manager->getAllDocuments(all);
    for (int documentId : all.ids) {
        SimulationSession* session = getSimulationSession(manager->getDocument(documentId));
        if (session != nullptr && session->invocationId == id) return session;
    }
    return nullptr;
}

// An attached control that is disabled counts as none, as does a null document or one without a
// session.
bool SimulationSession::hasExternalSimulationControl(Document* document) {
    SimulationSession* session = getSimulationSession(document);
    return session != nullptr && session->externalControl != nullptr &&
           session->externalControl->isEnabled();
}

// Changes the invocation id alone. sessionNumber and uniqueIdentifier keep the values from
// construction, so names built from them stay valid while the old invocation id stops matching.
void SimulationSession::renewInvocationId() { invocationId = ++simulation_session_number; }

// ---- Accessors ------------------------------------------------------------------

_jyx_telva_gdb::GdbSession* SimulationSession::getGdbSession() const {
    Document* owner = getDocument();
    // The cast also gives null when the model stored under this id is of another type, so callers
    // must be ready for null even with a document.
    return owner != nullptr ? dynamic_cast<_jyx_telva_gdb::GdbSession*>(
                                  owner->getModel(_jyx_telva_gdb::GdbSession::ID))
                            : nullptr;
}

types::TypesDataHolder* SimulationSession::getTypesDataHolder() const {
    Document* owner = getDocument();
    return owner != nullptr
               ? dynamic_cast<types::TypesDataHolder*>(owner->getModel(types::TypesDataHolder::ID))
               : nullptr;
}

top::Top* SimulationSession::getTop() const { return top::Top::getTop(getDocument()); }

// The accessors from here to getDesignMemory form a chain from document to top to introspection to
// design data. A missing link gives null at the end, so each caller has one check to make.
systemc::Introspection* SimulationSession::getIntrospection() const {
    top::Top* top = getTop();
    return top != nullptr ? top->getIntrospection() : nullptr;
}

const systemc::DesignRootHandle* SimulationSession::getDesignRoot() const {
    systemc::Introspection* introspection = getIntrospection();
    return introspection != nullptr ? introspection->getDesignRoot() : nullptr;
}

design::DesignMemory* SimulationSession::getDesignMemory() const {
    systemc::Introspection* introspection = getIntrospection();
    return introspection != nullptr ? introspection->getDesignMemory() : nullptr;
}

// Each call reads the document's variables afresh and returns an independent value that is not
// completed. Changing the result does not affect the document until storeToDocument is called on
// it.
SimulationParameters SimulationSession::getSimulationParameters() const {
    return SimulationParameters(getDocument());
}

namespace {

// Turns an absent variable into "", so the text accessors built on this do not return the null
// String.
String textOf(Document* document,
              const _jyx_telva_object::ModelID<Interfaces::StringVariableModel>& id) {
    String text = Interfaces::getStringFromModel(document, id);
    return text.isNull() ? String("") : text;
}

}  // namespace

String SimulationSession::getExecutable() const { return textOf(getDocument(), Executable); }

String SimulationSession::getSimulationDirectory() const {
    return textOf(getDocument(), SimulationDirectory);
}

Interfaces::StringVariableModel* SimulationSession::getResimulateTrigger() const {
    Document* owner = getDocument();
    return owner != nullptr ? owner->getModel(ResimulateTrigger) : nullptr;
}

String SimulationSession::getActualTimingModel() const {
    return textOf(getDocument(), ActualTimingModel);
}

String SimulationSession::getCurrentTimingModel() const {
    return textOf(getDocument(), CurrentTimingModel);
}

void SimulationSession::save() {
    if (Document* owner = getDocument()) owner->storeAllNamedObjects(nullptr);
}

// A dead target alone is not enough, since it is also dead before the program starts. Having
// elaborated or reached exit shows that it did run. With GDB alive, the target dead and
// isElaborated true the answer is true; with both marks false it is false.
bool SimulationSession::hasProgramEnded() const {
    const GdbStatusFlags flags = getGdbStatus();
    return flags.alive && !flags.targetAlive && (isElaborated || isAtExit);
}

SimulationSession::GdbStatusFlags SimulationSession::getGdbStatus() const {
    _jyx_telva_gdb::GdbSession* gdb = getGdbSession();
    // Without a GDB session all flags read false, which makes hasProgramEnded false as well.
    if (gdb == nullptr) return GdbStatusFlags{false, false, false, false};
    return GdbStatusFlags{gdb->isAlive(), gdb->isBusy(), gdb->isTargetAlive(), gdb->isIpcBusy()};
}

String SimulationSession::getTclConnectionName() const {
    _jyx_telva_gdb::GdbSession* gdb = getGdbSession();
    _jyx_telva_tcl::net::RpcConnection* connection =
        gdb != nullptr ? gdb->getConnection() : nullptr;
    // The connection's name is used only while the connection is valid; otherwise the session's
    // own identifier stands in, so the returned name can change over the session's life.
    if (connection != nullptr && connection->isValid())
        return String(connection->getTclConnection().getString());
    return uniqueIdentifier;
}

// Without a project, an executable /w/run.exe and the directory /w/sim give "Simulation:
// run.exe(sim)" with the prefix. When the project is found, its name and a colon come first and
// the executable is reduced to its root name. A project name that finds no project is handled like
// no project.
String SimulationSession::getSimulationVisibleName(bool withPrefix) const {
    Document* owner = getDocument();
    StringBuffer name(256, true);
    if (withPrefix) name << simulationPrefix;
    String executable = getExecutable();
    String projectName = getStringFromModel(owner, SimulatingProjectName);
    project::Project* project =
        !projectName.isEmpty() ? project::Project::getProjectByNameOrPath(projectName) : nullptr;
    if (project != nullptr) {
        name << project::Project::getProjectNameInEnvironment(project) << ":"
             << _jyx_telva_shell::Shell::file_rootname(
                    ShellUtilities::basename(executable).c_str());
    } else {
        name << ShellUtilities::basename(executable);
    }
    name << "(" << ShellUtilities::basename(getSimulationDirectory()) << ")";
    return String(name);
}

// Passing null detaches the current control, after which hasExternalSimulationControl answers
// false.
void SimulationSession::useExternalSimulationControl(ExternalSimulationControl* control) {
    if (control == externalControl) return;
    externalControl = control;
}

// ---- TLM and profiling clients ---------------------------------------------------

namespace {

// The list as it is now, each client held for the walk.
template <class C>
std::vector<_jyx_telva_object::ObjRef<C>> copyOf(
    const std::vector<_jyx_telva_object::ObjRef<C>>& list) {
    // Returning by value is the point: a client called during the walk may cause clients to be
    // added or removed, which would invalidate iterators into the member list. The copied
    // references also keep a removed client alive until the walk ends. Clients added meanwhile are
    // not visited.
    return list;
}

// The list takes its reference before the listener is registered. Duplicates are not filtered, so
// a client added twice has two entries.
template <class C, class L>
void attach(std::vector<_jyx_telva_object::ObjRef<C>>& list, C* client, L* listener) {
    list.emplace_back(client);
    client->addListener(listener);
}

template <class C>
void detach(std::vector<_jyx_telva_object::ObjRef<C>>& list, C* client) {
    // Compares by identity and removes all entries for the client. Dropping the last reference may
    // destroy it, so the pointer must not be used after this call.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [client](const _jyx_telva_object::ObjRef<C>& entry) {
                                  return static_cast<C*>(entry) == client;
                              }),
               list.end());
}

}  // namespace

void SimulationSession::addTlmClient(TlmClient* client) {
    if (client == nullptr) return;
    // The cast selects the listener interface of the adapter, from which attach deduces its
    // listener type.
    attach(tlmClients, client, static_cast<tlm_client::TlmClientListener*>(adapters.tlmClient));
    notifyListeners(SimulationSessionListener::TlmClientsChanged{this});
}

void SimulationSession::removeTlmClient(TlmClient* client) {
    if (client == nullptr) return;
    detach(tlmClients, client);
    // Sent after the list has changed, so listeners that query it see the new state. It is also
    // sent when the client was not in the list.
    notifyListeners(SimulationSessionListener::TlmClientsChanged{this});
}

// Clients that are no longer alive are skipped but stay in the list until removeTlmClient is
// called for them.
void SimulationSession::getTlmClients(_jyx_telva_utl::OutIterator<TlmClient*>& out) {
    for (auto& client : copyOf(tlmClients))
        if (client->isAlive()) out.push(client);
}

void SimulationSession::refreshTlmClients() {
    for (auto& client : copyOf(tlmClients))
        if (client->isAlive()) client->refresh();
}

void SimulationSession::syncTimeInTlmClients(int64_t time) {
    // Liveness is tested for each client just before its call, so one that dies because of an
    // earlier client's update is skipped.
    for (auto& client : copyOf(tlmClients))
        if (client->isAlive()) client->syncTime(time);
}

void SimulationSession::addProfilingClient(ProfilingClient* client) {
    if (client == nullptr) return;
    // Mirrors addTlmClient with the profiling adapter, and notifies once the client is listed and
    // listened to.
    attach(profilingClients, client,
           static_cast<profiling_client::ProfilingClientListener*>(adapters.profilingClient));
    notifyListeners(SimulationSessionListener::ProfilingClientsChanged{this});
}

void SimulationSession::removeProfilingClient(ProfilingClient* client) {
    if (client == nullptr) return;
    detach(profilingClients, client);
    notifyListeners(SimulationSessionListener::ProfilingClientsChanged{this});
}

void SimulationSession::getProfilingClients(_jyx_telva_utl::OutIterator<ProfilingClient*>& out) {
    for (auto& client : copyOf(profilingClients))
        if (client->isAlive()) out.push(client);
}

// Works on a copy, as the TLM walks do, so a refresh may lead to removeProfilingClient without
// disturbing the loop.
void SimulationSession::refreshProfilingClients() {
    for (auto& client : copyOf(profilingClients))
        if (client->isAlive()) client->refresh();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
