// The tracing side of a session (see SimulationSession.h, "Tracing"): the
// trace socket modes, the debugger side's trace callbacks, the public
// commands on handles, the extra traces of TLM sockets, the transcript, and
// the analysis windows' requests to the session.
//
// What a traced socket brings along (doAdditionalTraces, no visitor):
//
// clang-format off
//   traced handle                    trace_socket_with_data_and_phase     trace_socket_only
//   a socket attribute               its socket, unless traced            the same
//   a TLM socket                     its socket and signal-protocol       its signal-protocol attributes;
//                                    attributes not traced yet            nothing when the socket has no
//                                                                         signal-protocol attribute
//   a module that is a TLM tracer    the same, of the module              nothing
//   anything else                    nothing                              nothing
// clang-format on
//
// Each extra trace is written to the transcript as its own "trace PATH"
// line, so that a replay repeats it whatever the mode then is.
//
// The transcript (JYX_TELVA_SIM_transcript.tcl in the simulation directory)
// is a script of the public interpreter: one line per trace command, a list
// of the words
//
//   ?@MAGNITUDE? COMMAND ARGUMENTS...
//
// MAGNITUDE being CurrentTime in the default unit, left out while it is
// below one unit. Nothing is written while the public interpreter's
// ::v2::simulation::public::impl::dontWriteTranscript reads true (replays
// and bulk traces). A line is never glued to a previous one that lacks its
// newline.
//
// Re-entry: the trace manager, the public interpreter (the hidden_trace
// hook) and the document commands run by the analysis requests evaluate
// Tcl; a session may die under any of them, so every loop holds the
// session weakly or re-reads what it needs.
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/VariableModels.h"
#include "shell/Shell.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/RunControlCommands.h"
#include "simulation/SessionHandleCommands.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceTclCommands.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

const char kSocketWithDataAndPhaseText[] = "trace_socket_with_data_and_phase";
const char kSocketOnlyText[] = "trace_socket_only";

// The public interpreter's switch of the transcript, and the script hook of
// the public trace command (left to users' scripts; undefined by default).
const char kTranscriptOffVariable[] = "::v2::simulation::public::impl::dontWriteTranscript";
const char kHiddenTraceProcedure[] = "::v2::simulation::public::impl::hidden_trace";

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

// The introspection of `session`; throws "Introspection not found".
systemc::Introspection& requireIntrospection(const SimulationSession* session) {
    systemc::Introspection* introspection = session->getIntrospection();
    if (introspection == nullptr) Exception::throwException(String("Introspection not found"));
    return *introspection;
}

// The handle an item of the debugger side's callbacks names: a descriptor,
// else, for one word, a hierarchical path (its visible name); null for
// neither.
const systemc::Handle* resolveItem(systemc::Introspection& introspection, const TclObject& item) {
    const systemc::Handle* handle = introspection.getHandle(nullptr, item);
    if (handle != nullptr || item.getElementCount() != 1) return handle;
    return introspection.getHandleByVisibleName(String(item.getString()));
}

TclObject pathWord(const systemc::Handle* handle) {
    return TclObject::listOf({handle->getHandleAFSPathString()});
}

TclObject newTraceList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// The direct children of a handle, held for the walk (the handles a trace
// request may drop from the tree stay alive until the walk is over).
class HeldChildren : public _jyx_telva_utl::Collector<const systemc::Handle*> {
  public:
    bool collect(const systemc::Handle* handle) override {
        if (handle != nullptr) children.emplace_back(handle);
        return true;
    }
    std::vector<_jyx_telva_object::ConstObjRef<systemc::Handle>> children;
};

// The last byte of the file at `path`; -1 for an empty or unreadable file.
int transcriptLastByte(const String& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    int last = -1;
    if (std::fseek(file, -1, SEEK_END) == 0) last = std::fgetc(file);
    std::fclose(file);
    return last == EOF ? -1 : last;
}

}  // namespace

// ---- Trace socket modes ---------------------------------------------------------

String SimulationSession::traceSocketModeToString(int mode) {
    if (mode == TRACE_SOCKET_WITH_DATA_AND_PHASE) return String(kSocketWithDataAndPhaseText);
    if (mode == TRACE_SOCKET_ONLY) return String(kSocketOnlyText);
    return currentTraceModeText();
}

int SimulationSession::stringToTraceSocketMode(const String& text) {
    if (textIs(text, kSocketWithDataAndPhaseText)) return TRACE_SOCKET_WITH_DATA_AND_PHASE;
    if (textIs(text, kSocketOnlyText)) return TRACE_SOCKET_ONLY;
    return textIs(currentTraceModeText(), kSocketOnlyText) ? TRACE_SOCKET_ONLY
                                                           : TRACE_SOCKET_WITH_DATA_AND_PHASE;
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

// ---- The analysis windows' requests ----------------------------------------------

void SimulationSession::fire(const analysis_interface::RequestUpdateSimulationEvent& event) {
    Document* owner = getDocument();
    if (owner == nullptr) return;
    if (!_jyx_telva_utl::ShellUtilities::areFilesSame(event.directory.c_str(),
                                                      getSimulationDirectory().c_str()))
        return;
    _jyx_telva_object::ObjRef<Document> keep(owner);
    DocumentManager::runCommand(owner, UpdateSimulationCommand::ID);
    if (!event.changed) return;
    if (getIntegerFromModel(owner, SaveDeltaCycles) != 0)
        DocumentManager::runCommand(owner, StepToNextDeltaCycleCommand::ID);
    else
        DocumentManager::runCommand(owner, StepToNextTimeCommand::ID);
}

void SimulationSession::fire(const analysis_interface::RequestUpdateTreeEvent& event) {
    if (getDocument() == nullptr) return;
    if (!_jyx_telva_utl::ShellUtilities::areFilesSame(event.directory.c_str(),
                                                      getSimulationDirectory().c_str()))
        return;
    _jyx_telva_object::WeakObjRef<SimulationSession> self(this);
    SimulationSession* alive = self;
    if (alive != nullptr) alive->sendUpdateTreeEvent();
}

// ---- The debugger side's callbacks ------------------------------------------------

// The walk of trace and untrace (`tracing` tells which): the handles of the
// items, each recorded in the transcript and handed to the trace manager
// (with its additional traces when tracing), and after "-wave" the names
// files, each through the public command of its title.
TclObject SimulationSession::traceOrUntraceItems(const TclObject& items, bool tracing) {
    systemc::Introspection& introspection = requireIntrospection(this);
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(&introspection);
    bool waveFiles = false;
    for (int i = 0; i < items.getElementCount(); ++i) {
        TclObject item = items.getElement(i);
        if (textIs(String(item.getString()), "-wave")) {
            waveFiles = true;
            continue;
        }
        if (waveFiles) {
            TclObject words =
                TclObject::listOf({"-wave", getWaveTitleByWaveFile(String(item.getString()))});
            try {
                if (tracing)
                    public_command_trace(words);
                else
                    public_command_untrace(words);
            } catch (Exception*) {
            }
            continue;
        }
        const systemc::Handle* handle = resolveItem(introspection, item);
        if (handle == nullptr) continue;
        _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);
        recordTraceCommand(String(tracing ? "trace" : "untrace"), pathWord(handle));
        if (tracing) {
            if (traceManager != nullptr) traceManager->trace(handle);
            doAdditionalTraces(handle);
        } else if (traceManager != nullptr) {
            traceManager->untrace(handle);
        }
    }
    return TclObject();
}

TclObject SimulationSession::trace(const TclObject& items) {
    return traceOrUntraceItems(items, true);
}

TclObject SimulationSession::untrace(const TclObject& items) {
    return traceOrUntraceItems(items, false);
}

TclObject SimulationSession::traceTransactions(const TclObject& arguments) {
    return public_command_trace_transactions(arguments);
}

TclObject SimulationSession::untraceTransactions(const TclObject& arguments) {
    return public_command_untrace_transactions(arguments);
}

TclObject SimulationSession::traceBindingsMethods(const TclObject& items) {
    systemc::Introspection& introspection = requireIntrospection(this);
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(&introspection);
    for (int i = 0; i < items.getElementCount(); ++i) {
        const systemc::Handle* handle = resolveItem(introspection, items.getElement(i));
        if (handle == nullptr) continue;
        _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);
        recordTraceCommand(String("trace_transactions"), pathWord(handle));
        if (traceManager != nullptr) traceManager->traceBindingsMethods(handle);
    }
    return TclObject();
}

TclObject SimulationSession::untraceBindingsMethods(const TclObject& items) {
    systemc::Introspection& introspection = requireIntrospection(this);
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(&introspection);
    for (int i = 0; i < items.getElementCount(); ++i) {
        const systemc::Handle* handle = resolveItem(introspection, items.getElement(i));
        if (handle == nullptr) continue;
        _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);
        recordTraceCommand(String("untrace_transactions"), pathWord(handle));
        if (traceManager != nullptr) traceManager->untraceBindingsMethods(handle);
    }
    return TclObject();
}

TclObject SimulationSession::untraceAllBindingsMethods(const TclObject&) {
    untraceAllBindingsMethods();
    return TclObject();
}

TclObject SimulationSession::untraceAllHandles(const TclObject&) {
    untraceAllHandles();
    return TclObject();
}

void SimulationSession::untraceAllBindingsMethods() {
    systemc::Introspection* introspection = getIntrospection();
    if (introspection == nullptr) return;
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(introspection);
    recordTraceCommand(String("untrace_transactions"), TclObject::listOf({"-tree", "-unlimited"}));
    if (traceManager != nullptr) traceManager->untraceAllBindingsMethods(introspection);
}

void SimulationSession::untraceAllHandles() {
    systemc::Introspection* introspection = getIntrospection();
    if (introspection == nullptr) return;
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(introspection);
    recordTraceCommand(String("untrace"), TclObject::listOf({"-tree", "-unlimited"}));
    if (traceManager != nullptr) traceManager->untraceAllHandles(introspection);
}

void SimulationSession::untraceAll() {
    untraceAllBindingsMethods();
    untraceAllHandles();
}

// ---- The transcript ---------------------------------------------------------------

void SimulationSession::recordTraceCommand(const String& command, const TclObject& arguments) {
    if (publicInterpreter != nullptr) {
        Tcl_Interp* child = publicInterpreter->getTclInterp();
        Tcl_Obj* off = child == nullptr
                           ? nullptr
                           : Tcl_GetVar2Ex(child, kTranscriptOffVariable, nullptr, TCL_GLOBAL_ONLY);
        int value = 0;
        if (off != nullptr && Tcl_GetBooleanFromObj(nullptr, off, &value) == TCL_OK && value != 0)
            return;
    }
    String path = get_transcript_file_name();
    if (path.isEmpty()) return;

    long double magnitude = getCurrentTime().getMagnitude(getTimeParams());
    TclObject line = newTraceList();
    // From one whole unit on (the magnitude's integer part is not 0).
    if (magnitude >= 1.0L) {
        StringBuffer word(80, true);
        word << "@" << magnitude;
        line << TclObject(String(word));
    }
    line << TclObject(command);
    for (int i = 0; i < arguments.getElementCount(); ++i) line << arguments.getElement(i);

    int last = transcriptLastByte(path);
    FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return;
    if (last != -1 && last != '\n') std::fputc('\n', file);
    std::fputs(line.getString(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

// ---- Additional traces of TLM sockets ---------------------------------------------

TclObject SimulationSession::doAdditionalTraces(const systemc::Handle* handle,
                                                systemc::TraceVisitor* visitor) {
    TclObject traced = newTraceList();
    if (handle == nullptr) return traced;
    _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);

    // Tracing an attribute of a socket traces the socket.
    auto* attribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(handle);
    if (attribute != nullptr && attribute->isSocketAttribute()) {
        const systemc::Handle* socket = handle->getParentHandle();
        if (socket == nullptr || socket->isTraced()) return traced;
        if (visitor != nullptr) {
            socket->trace(*visitor);
        } else {
            recordTraceCommand(String("trace"), pathWord(socket));
            if (traceManager != nullptr) traceManager->trace(socket);
            traced << socket->getDescriptor();
        }
        return traced;
    }

    const bool socketOnly = stringToTraceSocketMode(currentTraceModeText()) == TRACE_SOCKET_ONLY;
    const systemc::Handle* owner = nullptr;
    auto* target = dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle);
    auto* initiator = dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle);
    if (target != nullptr || initiator != nullptr) {
        const systemc::Handle* signalProtocol = target != nullptr
                                                    ? target->getAttributeForSignalProtocol()
                                                    : initiator->getAttributeForSignalProtocol();
        if (socketOnly && visitor == nullptr && signalProtocol == nullptr) return traced;
        owner = handle;
    } else {
        if (socketOnly && visitor == nullptr) return traced;
        auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
        if (module == nullptr || module->representAsTelvaTlmTracer() == nullptr) return traced;
        owner = handle;
    }

    HeldChildren children;
    owner->getHandleChildren(children);
    _jyx_telva_object::WeakObjRef<SimulationSession> self(this);
    for (const auto& child : children.children) {
        if (static_cast<SimulationSession*>(self) == nullptr) break;
        auto* childAttribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(
            static_cast<const systemc::Handle*>(child));
        if (childAttribute == nullptr) continue;
        const bool signalProtocolAttribute = childAttribute->isSignalProtocolAttribute();
        if (!childAttribute->isSocketAttribute() && !signalProtocolAttribute) continue;
        if (visitor != nullptr) {
            if (!socketOnly || signalProtocolAttribute || childAttribute->isTraced())
                childAttribute->trace(*visitor);
            continue;
        }
        if (childAttribute->isTraced() || (socketOnly && !signalProtocolAttribute)) continue;
        recordTraceCommand(String("trace"), pathWord(childAttribute));
        if (traceManager != nullptr) traceManager->trace(childAttribute);
    }
    return traced;
}

TclObject SimulationSession::doAdditionalTraces(const TclObject& descriptors) {
    TclObject traced = newTraceList();
    systemc::Introspection* introspection = getIntrospection();
    if (introspection == nullptr) return traced;
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(introspection);
    for (int i = 0; i < descriptors.getElementCount(); ++i) {
        const systemc::Handle* handle =
            introspection->getHandle(nullptr, descriptors.getElement(i));
        if (handle == nullptr) continue;
        TclObject more = doAdditionalTraces(handle);
        for (int j = 0; j < more.getElementCount(); ++j) traced << more.getElement(j);
    }
    return traced;
}

// ---- The public commands on handles -----------------------------------------------

TclObject SimulationSession::public_command_find(const TclObject& arguments) {
    return public_command_on_handles<systemc::FindForTraceTclCommand>(arguments);
}

TclObject SimulationSession::public_command_trace(const TclObject& arguments) {
    if (publicInterpreter != nullptr) {
        // A user's script may take over the trace command; when it fails
        // (as the undefined procedure does) the built-in one runs.
        try {
            return publicInterpreter->eval_ex(
                TclObject::listOf({"eval", kHiddenTraceProcedure, arguments}));
        } catch (Exception*) {
        }
    }
    TclObject output;
    {
        Local<SimulationSession*> bind(TraceTclCommandWithWave::currentSimulationSession, this);
        output = public_command_on_handles<TraceTclCommandWithWave>(arguments);
    }
    recordTraceCommand(String("trace"), arguments);
    return output;
}

TclObject SimulationSession::public_command_untrace(const TclObject& arguments) {
    TclObject output;
    {
        Local<SimulationSession*> bind(UntraceTclCommandWithWave::currentSimulationSession, this);
        output = public_command_on_handles<UntraceTclCommandWithWave>(arguments);
    }
    recordTraceCommand(String("untrace"), arguments);
    return output;
}

TclObject SimulationSession::public_command_trace_transactions(const TclObject& arguments) {
    TclObject output = public_command_on_handles<systemc::TraceMethodsTclCommand>(arguments);
    recordTraceCommand(String("trace_transactions"), arguments);
    return output;
}

TclObject SimulationSession::public_command_untrace_transactions(const TclObject& arguments) {
    TclObject output = public_command_on_handles<systemc::UntraceMethodsTclCommand>(arguments);
    recordTraceCommand(String("untrace_transactions"), arguments);
    return output;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
