// The listeners through which a session hears the debugger, the analysis
// windows and its TLM and profiling clients.
//
// The session is none of these listeners itself: it holds one adapter per
// event it hears, and each adapter hands its event to one handler below,
// the way a row of the callback table names the method that handles it
// (SimulationSession.h, onModel). The rows:
//
// clang-format off
//   adapter              listener of                event                                     handler                    heard from
//   DebuggerOpened       GdbSessionListener         GdbConnectionOpenEvent                    debuggerConnectionOpened   the document's GdbSession
//   DebuggerClosed       GdbSessionListener         GdbConnectionClosedEvent                  debuggerConnectionClosed     (listenToDebugger)
//   UpdateRequested      AnalysisInterfaceListener  RequestUpdateSimulationEvent              updateSimulationRequested  AnalysisInterface, from the
//   UpdateTreeRequested  AnalysisInterfaceListener  RequestUpdateTreeEvent                    updateTreeRequested          session's wiring (attach)
//   SyncTimeRequested    AnalysisInterfaceListener  RequestSyncTimeFromAnalysisEvent          syncTimeRequested
//   RunGoingOnAsked      AnalysisInterfaceListener  RunGoingOnQuestion                        runGoingOnAsked
//   TlmClientDead        TlmClientListener          TlmClientListener::ClientDeadEvent        tlmClientDead              each TLM client attached
//   ProfilingClientDead  ProfilingClientListener    ProfilingClientListener::ClientDeadEvent  profilingClientDead        each profiling client attached
// clang-format on
//
// attach, called by the session's maker right after construction, makes the
// adapters and hands them to the session (SimulationSession::hearThrough),
// and gives it its farewell (sessionEnding), so that the session needs
// nothing above it.
//
// Lifetimes: the session holds its adapters (made by attach); the
// sources hold them weakly, as they held the session; an adapter holds the
// session weakly, does nothing once it is gone, and holds it for the
// handler's call.
//
// Re-entry: the analysis windows' requests run the document's commands,
// which may re-enter Tcl. Main thread only.
#ifndef SIMULATION_SESSIONLISTENERS_H
#define SIMULATION_SESSIONLISTENERS_H

#include "analysis_interface/AnalysisInterface.h"
#include "gdb/GdbEvents.h"
#include "object/Object.h"
#include "simulation/SessionClients.h"
#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace simulation {

// A Listener whose fire for Event calls Handler with the session.
template <class Listener, class Event, void (*Handler)(SimulationSession*, const Event&)>
class SessionAdapter : public Listener {
  public:
    explicit SessionAdapter(SimulationSession* session) : session(session) {}
    using Listener::fire;
    void fire(const Event& event) override {
        SimulationSession* live = session;
        if (live == nullptr) return;
        _jyx_telva_object::ObjRef<SimulationSession> keep(live);
        Handler(live, event);
    }

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

namespace listeners {
// Makes the session's adapters, one per row above, hands them to it (from
// now on it hears the analysis interface) and sets its farewell to
// sessionEnding. Once per session, by its maker.
void attach(SimulationSession* session);
// The session's farewell, run by its destructor: it leaves the registry
// (SimulationMap.h: "simulation_closed"), then the converter's client of its
// document is cancelled (ConversionModel.h).
void sessionEnding(SimulationSession* session);

// The aliases follow the debugger's connection: made for the debugger's
// connection when it opens, for the session's unique identifier when it
// closes.
void debuggerConnectionOpened(SimulationSession* session,
                              const _jyx_telva_gdb::GdbConnectionOpenEvent& event);
void debuggerConnectionClosed(SimulationSession* session,
                              const _jyx_telva_gdb::GdbConnectionClosedEvent& event);
// The analysis windows' requests, for the session whose
// SimulationDirectory is the same file as the request's directory (other
// spellings of it, links followed; a directory that does not exist matches
// nothing): UpdateSimulationCommand, then, when the request says
// `changed`, StepToNextDeltaCycleCommand with SaveDeltaCycles, else
// StepToNextTimeCommand (each skipped when disabled); the tree request
// sends the session's update-tree event.
void updateSimulationRequested(SimulationSession* session,
                               const analysis_interface::RequestUpdateSimulationEvent& event);
void updateTreeRequested(SimulationSession* session,
                         const analysis_interface::RequestUpdateTreeEvent& event);
// An analysis window's question whether a run goes on in a directory: the
// session of that directory (the same file, as above) whose program has
// not ended says so: the debugger runs it and its at-exit report has not
// come.
void runGoingOnAsked(SimulationSession* session,
                     const analysis_interface::RunGoingOnQuestion& question);
// An analysis window's Sync Time: the waveform viewer's waves of this
// simulation follow the window's view (its start, end and run time, in
// that order), then the session's live TLM clients its start.
void syncTimeRequested(SimulationSession* session,
                       const analysis_interface::RequestSyncTimeFromAnalysisEvent& event);
// A client's end: it is removed from the session.
void tlmClientDead(SimulationSession* session,
                   const tlm_client::TlmClientListener::ClientDeadEvent& event);
void profilingClientDead(SimulationSession* session,
                         const profiling_client::ProfilingClientListener::ClientDeadEvent& event);

typedef _jyx_telva_gdb::GdbSessionListener Gdb;
typedef analysis_interface::AnalysisInterfaceListener Analysis;
typedef tlm_client::TlmClientListener Tlm;
typedef profiling_client::ProfilingClientListener Profiling;

// clang-format off
typedef SessionAdapter<Gdb, _jyx_telva_gdb::GdbConnectionOpenEvent,   &debuggerConnectionOpened>  DebuggerOpened;
typedef SessionAdapter<Gdb, _jyx_telva_gdb::GdbConnectionClosedEvent, &debuggerConnectionClosed>  DebuggerClosed;
typedef SessionAdapter<Analysis, analysis_interface::RequestUpdateSimulationEvent,
                       &updateSimulationRequested>                                              UpdateRequested;
typedef SessionAdapter<Analysis, analysis_interface::RequestUpdateTreeEvent,
                       &updateTreeRequested>                                                    UpdateTreeRequested;
typedef SessionAdapter<Analysis, analysis_interface::RequestSyncTimeFromAnalysisEvent,
                       &syncTimeRequested>                                                      SyncTimeRequested;
typedef SessionAdapter<Analysis, analysis_interface::RunGoingOnQuestion,
                       &runGoingOnAsked>                                                        RunGoingOnAsked;
typedef SessionAdapter<Tlm, Tlm::ClientDeadEvent, &tlmClientDead>                               TlmClientDead;
typedef SessionAdapter<Profiling, Profiling::ClientDeadEvent, &profilingClientDead>             ProfilingClientDead;
// clang-format on

}  // namespace listeners

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONLISTENERS_H
