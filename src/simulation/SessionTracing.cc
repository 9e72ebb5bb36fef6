// The tracing side the session keeps (SessionTracing.h; SimulationSession.h,
// "Tracing"): the trace socket modes and the update-tree notification (the
// tracing itself is the document's TraceModel, TraceModel.h; the analysis
// windows' requests to the session are handled in SessionListeners.cc).
#include "simulation/SessionTracing.h"

#include <cstring>

#include "document/Document.h"
#include "document/tcl/VariableModels.h"
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

const char kSocketWithDataAndPhaseText[] = "trace_socket_with_data_and_phase";
const char kSocketOnlyText[] = "trace_socket_only";

// The main document's TraceMode; the empty text without it.
String currentTraceModeText() {
    Document* main = Document::getMainDocument();
    if (main == nullptr) return String("");
    auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        main->getModel(_jyx_telva_v2::Interfaces::TraceMode));
    if (model == nullptr) return String("");
    TclObject value = model->getValue();
    return String(value.isNull() ? "" : value.getString());
}

bool textIs(const String& text, const char* expected) {
    return !text.isNull() && std::strcmp(text.c_str(), expected) == 0;
}

}  // namespace

// ---- Trace socket modes ---------------------------------------------------------

String traceSocketModeToString(int mode) {
    if (mode == SimulationSession::TRACE_SOCKET_WITH_DATA_AND_PHASE)
        return String(kSocketWithDataAndPhaseText);
    if (mode == SimulationSession::TRACE_SOCKET_ONLY) return String(kSocketOnlyText);
    return currentTraceModeText();
}

int stringToTraceSocketMode(const String& text) {
    if (textIs(text, kSocketWithDataAndPhaseText))
        return SimulationSession::TRACE_SOCKET_WITH_DATA_AND_PHASE;
    if (textIs(text, kSocketOnlyText)) return SimulationSession::TRACE_SOCKET_ONLY;
    return textIs(currentTraceModeText(), kSocketOnlyText)
               ? SimulationSession::TRACE_SOCKET_ONLY
               : SimulationSession::TRACE_SOCKET_WITH_DATA_AND_PHASE;
}

// ---- The update-tree notification ------------------------------------------------

SimulationSession::UpdateTree::UpdateTree(SimulationSession* s) : session(s) {}

SimulationSession::UpdateTree::~UpdateTree() {
    // Also run while an exception of the guarded code is on its way up: a
    // listener's own exceptions must not free that one.
    _jyx_telva_utl::CurrentExceptionKeeper keep;
    SimulationSession* alive = session;
    if (alive != nullptr) alive->sendUpdateTreeEvent();
}

void SimulationSession::sendUpdateTreeEvent() {
    _jyx_telva_object::ObjRef<SimulationSession> keep(this);
    notifyListeners(SimulationSessionListener::UpdateTree{this});
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
