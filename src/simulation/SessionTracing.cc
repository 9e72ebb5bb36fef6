// Placeholder definitions, replaced by the real ones.
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {
[[noreturn]] void unbuiltTracing(const char* what) {
    _jyx_telva_utl::Exception::throwException(String("not built yet: ") + what);
}
}  // namespace

String SimulationSession::traceSocketModeToString(int) {
    unbuiltTracing("traceSocketModeToString");
}
int SimulationSession::stringToTraceSocketMode(const String&) {
    unbuiltTracing("stringToTraceSocketMode");
}
SimulationSession::UpdateTree::UpdateTree(SimulationSession* s) : session(s) {}
SimulationSession::UpdateTree::~UpdateTree() {}
void SimulationSession::sendUpdateTreeEvent() {}
TclObject SimulationSession::trace(const TclObject&) { unbuiltTracing("trace"); }
TclObject SimulationSession::untrace(const TclObject&) { unbuiltTracing("untrace"); }
TclObject SimulationSession::traceTransactions(const TclObject&) {
    unbuiltTracing("traceTransactions");
}
TclObject SimulationSession::untraceTransactions(const TclObject&) {
    unbuiltTracing("untraceTransactions");
}
TclObject SimulationSession::traceBindingsMethods(const TclObject&) {
    unbuiltTracing("traceBindingsMethods");
}
TclObject SimulationSession::untraceBindingsMethods(const TclObject&) {
    unbuiltTracing("untraceBindingsMethods");
}
TclObject SimulationSession::untraceAllBindingsMethods(const TclObject&) {
    unbuiltTracing("untraceAllBindingsMethods");
}
TclObject SimulationSession::untraceAllHandles(const TclObject&) {
    unbuiltTracing("untraceAllHandles");
}
void SimulationSession::untraceAllBindingsMethods() { unbuiltTracing("untraceAllBindingsMethods"); }
void SimulationSession::untraceAllHandles() { unbuiltTracing("untraceAllHandles"); }
void SimulationSession::untraceAll() { unbuiltTracing("untraceAll"); }
void SimulationSession::recordTraceCommand(const String&, const TclObject&) {
    unbuiltTracing("recordTraceCommand");
}
TclObject SimulationSession::doAdditionalTraces(const systemc::Handle*, systemc::TraceVisitor*) {
    unbuiltTracing("doAdditionalTraces");
}
TclObject SimulationSession::doAdditionalTraces(const TclObject&) {
    unbuiltTracing("doAdditionalTraces");
}
TclObject SimulationSession::public_command_find(const TclObject&) {
    unbuiltTracing("public_command_find");
}
TclObject SimulationSession::public_command_trace(const TclObject&) {
    unbuiltTracing("public_command_trace");
}
TclObject SimulationSession::public_command_untrace(const TclObject&) {
    unbuiltTracing("public_command_untrace");
}
TclObject SimulationSession::public_command_trace_transactions(const TclObject&) {
    unbuiltTracing("public_command_trace_transactions");
}
TclObject SimulationSession::public_command_untrace_transactions(const TclObject&) {
    unbuiltTracing("public_command_untrace_transactions");
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
