// The tracing side the session keeps: the texts of the trace socket modes
// (SimulationSession::TraceSocketMode) here, the update-tree notification
// (SimulationSession::UpdateTree, sendUpdateTreeEvent) defined in
// SessionTracing.cc too. The tracing itself is the document's TraceModel
// (TraceModel.h).
//
// Main thread only.
#ifndef SIMULATION_SESSIONTRACING_H
#define SIMULATION_SESSIONTRACING_H

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

// The text of modes 0 and 1; the main document's TraceMode for others.
_jyx_telva_utl::String traceSocketModeToString(int mode);
// "trace_socket_with_data_and_phase" 0, "trace_socket_only" 1; any other
// text the current TraceMode (1 when it is "trace_socket_only", else 0).
int stringToTraceSocketMode(const _jyx_telva_utl::String& text);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONTRACING_H
