// The handlers of the events a session hears (SessionListeners.h).
#include "simulation/SessionListeners.h"

#include "companions/wave/WaveInterface.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "gdb/GdbSession.h"
#include "simulation/ConversionModel.h"
#include "simulation/RunControlCommands.h"
#include "simulation/SessionCallbacks.h"
#include "simulation/SimulationMap.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {
namespace listeners {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;

// Connects a session to the debugger, the analysis windows and its clients, and carries out what
// they ask. Events reach the handlers through the adapters made here, which skip a session that is
// gone. Update, tree and run questions are compared with the session's simulation directory, so a
// request for another run passes by without effect. The farewell is set here too, so that the
// session's end undoes its registration and stops its conversion.
void attach(SimulationSession* session) {
    SimulationSession::Adapters adapters;
    adapters.debuggerOpened = new DebuggerOpened(session);
    adapters.debuggerClosed = new DebuggerClosed(session);
    adapters.analysisRequests[0] = new UpdateRequested(session);
    adapters.analysisRequests[1] = new UpdateTreeRequested(session);
    adapters.analysisRequests[2] = new SyncTimeRequested(session);
    adapters.analysisRequests[3] = new RunGoingOnAsked(session);
    adapters.tlmClient = new TlmClientDead(session);
    adapters.profilingClient = new ProfilingClientDead(session);
    session->hearThrough(adapters);
    session->setFarewell(sessionEnding);
}

void sessionEnding(SimulationSession* session) {
    SimulationMap::singleton()->unRegisterSimulation(session);
    if (ConversionModel* conversion = ConversionModel::of(session)) conversion->cancel();
}

void debuggerConnectionOpened(SimulationSession* session,
                              const _jyx_telva_gdb::GdbConnectionOpenEvent&) {
    createAliases(session, session->getTclConnectionName());
}

void debuggerConnectionClosed(SimulationSession* session,
                              const _jyx_telva_gdb::GdbConnectionClosedEvent&) {
    createAliases(session, session->getUniqueIdentifier());
}

void updateSimulationRequested(SimulationSession* session,
                               const analysis_interface::RequestUpdateSimulationEvent& event) {
    Document* owner = session->getDocument();
    if (owner == nullptr) return;
    if (!_jyx_telva_utl::ShellUtilities::areFilesSame(event.directory.c_str(),
                                                      session->getSimulationDirectory().c_str()))
        return;
    // The first command may re-enter Tcl and release the document, and the owner is used again for
    // the step after it; the reference keeps it valid until both are done.
    _jyx_telva_object::ObjRef<Document> keep(owner);
    DocumentManager::runCommand(owner, UpdateSimulationCommand::ID);
    if (!event.changed) return;
    // Any nonzero SaveDeltaCycles steps by one delta cycle; zero steps to the next time.
    if (Interfaces::getIntegerFromModel(owner, Interfaces::SaveDeltaCycles) != 0)
        DocumentManager::runCommand(owner, StepToNextDeltaCycleCommand::ID);
    else
        DocumentManager::runCommand(owner, StepToNextTimeCommand::ID);
}

void updateTreeRequested(SimulationSession* session,
                         const analysis_interface::RequestUpdateTreeEvent& event) {
    if (session->getDocument() == nullptr) return;
    if (!_jyx_telva_utl::ShellUtilities::areFilesSame(event.directory.c_str(),
                                                      session->getSimulationDirectory().c_str()))
        return;
    _jyx_telva_object::WeakObjRef<SimulationSession> self(session);
    SimulationSession* alive = self;
    if (alive != nullptr) alive->sendUpdateTreeEvent();
}

// The answer travels back in the question itself. A session only ever raises goingOn to true and
// never clears it, so one that does not match leaves another session's yes in place.
void runGoingOnAsked(SimulationSession* session,
                     const analysis_interface::RunGoingOnQuestion& question) {
    _jyx_telva_gdb::GdbSession* gdb = session->getGdbSession();
    // The cheap tests come before the comparison of files, and a question already answered is left
    // at once. The at-exit test is needed besides the target's, since a program that has reported
    // its exit can still be alive in the debugger.
    if (question.goingOn || gdb == nullptr || !gdb->isAlive() || !gdb->isTargetAlive() ||
        session->getIsAtExit())
        return;
    if (_jyx_telva_utl::ShellUtilities::areFilesSame(question.directory.c_str(),
                                                     session->getSimulationDirectory().c_str()))
        question.goingOn = true;
}

// The viewer gets the whole view, but the TLM clients only its start: they follow a point in time,
// not a range.
void syncTimeRequested(SimulationSession* session,
                       const analysis_interface::RequestSyncTimeFromAnalysisEvent& event) {
    _jyx_telva_wave::WaveInterface::singleton()->syncTimeWaves(
        session->getDocument(), event.startTime, event.endTime, event.runtime);
    session->syncTimeInTlmClients(event.startTime);
}

// One adapter serves all TLM clients of the session, so the event has to say which of them ended.
void tlmClientDead(SimulationSession* session,
                   const tlm_client::TlmClientListener::ClientDeadEvent& event) {
    session->removeTlmClient(event.client);
}

// As with the TLM clients, the client comes from the event because the adapter is shared.
void profilingClientDead(SimulationSession* session,
                         const profiling_client::ProfilingClientListener::ClientDeadEvent& event) {
    session->removeProfilingClient(event.client);
}

}  // namespace listeners
}  // namespace simulation
}  // namespace _jyx_telva_v2
