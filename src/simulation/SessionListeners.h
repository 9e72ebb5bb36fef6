// The listeners through which a session hears the debugger, the analysis
// windows and its TLM and profiling clients.
//
// The session is none of these listeners itself: it holds one adapter per
// event it hears, and each adapter hands its event to one method of the
// session, the way a row of the callback table names the method that
// handles it (SimulationSession.h, onModel). The rows:
//
// clang-format off
//   adapter              listener of                event                                handler of the session     heard from
//   DebuggerOpened       GdbSessionListener         GdbConnectionOpenEvent               debuggerConnectionOpened   the document's GdbSession
//   DebuggerClosed       GdbSessionListener         GdbConnectionClosedEvent             debuggerConnectionClosed     (listenToDebugger)
//   UpdateRequested      AnalysisInterfaceListener  RequestUpdateSimulationEvent         updateSimulationRequested  AnalysisInterface, from the
//   UpdateTreeRequested  AnalysisInterfaceListener  RequestUpdateTreeEvent               updateTreeRequested          session's constructor
//   SyncTimeRequested    AnalysisInterfaceListener  RequestSyncTimeFromAnalysisEvent     syncTimeRequested
//   TlmClientDead        TlmClientListener          TlmClientListener::ClientDeadEvent   tlmClientDead              each TLM client attached
//   ProfilingClientDead  ProfilingClientListener    ProfilingClientListener::ClientDeadEvent
//                                                                                        profilingClientDead        each profiling client attached
// clang-format on
//
// Lifetimes: the session holds its adapters (made by its constructor); the
// sources hold them weakly, as they held the session; an adapter holds the
// session weakly, does nothing once it is gone, and holds it for the call.
//
// Main thread only.
#ifndef SIMULATION_SESSIONLISTENERS_H
#define SIMULATION_SESSIONLISTENERS_H

#include "analysis_interface/AnalysisInterface.h"
#include "gdb/GdbEvents.h"
#include "object/Object.h"
#include "simulation/SessionClients.h"
#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace simulation {

// A Listener whose fire for Event calls the session's Handler.
template <class Listener, class Event, void (SimulationSession::*Handler)(const Event&)>
class SessionAdapter : public Listener {
  public:
    explicit SessionAdapter(SimulationSession* session) : session(session) {}
    using Listener::fire;
    void fire(const Event& event) override {
        SimulationSession* live = session;
        if (live == nullptr) return;
        _jyx_telva_object::ObjRef<SimulationSession> keep(live);
        (live->*Handler)(event);
    }

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

namespace listeners {
typedef SimulationSession S;
typedef _jyx_telva_gdb::GdbSessionListener Gdb;
typedef analysis_interface::AnalysisInterfaceListener Analysis;
typedef tlm_client::TlmClientListener Tlm;
typedef profiling_client::ProfilingClientListener Profiling;

// clang-format off
typedef SessionAdapter<Gdb, _jyx_telva_gdb::GdbConnectionOpenEvent,   &S::debuggerConnectionOpened>  DebuggerOpened;
typedef SessionAdapter<Gdb, _jyx_telva_gdb::GdbConnectionClosedEvent, &S::debuggerConnectionClosed>  DebuggerClosed;
typedef SessionAdapter<Analysis, analysis_interface::RequestUpdateSimulationEvent,
                       &S::updateSimulationRequested>                                              UpdateRequested;
typedef SessionAdapter<Analysis, analysis_interface::RequestUpdateTreeEvent,
                       &S::updateTreeRequested>                                                    UpdateTreeRequested;
typedef SessionAdapter<Analysis, analysis_interface::RequestSyncTimeFromAnalysisEvent,
                       &S::syncTimeRequested>                                                      SyncTimeRequested;
typedef SessionAdapter<Tlm, Tlm::ClientDeadEvent, &S::tlmClientDead>                               TlmClientDead;
typedef SessionAdapter<Profiling, Profiling::ClientDeadEvent, &S::profilingClientDead>             ProfilingClientDead;
// clang-format on
}  // namespace listeners

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONLISTENERS_H
