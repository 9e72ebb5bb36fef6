// The trace manager of a simulation session (see MasterTraceManager.h).
#include "simulation/MasterTraceManager.h"

#include <cstring>

#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StorableModels.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "gdb/GdbSession.h"
#include "simulation/SimulationCommand.h"
#include "simulation/SimulationSession.h"
#include "systemc/Introspection.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::StorableTclObjectSet;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using systemc::Handle;
using systemc::Introspection;
typedef MasterTraceManager::TclObject TclObject;

namespace {

// The procedures of the simulated program's interpreter that the lines name.
// clang-format off
constexpr const char kTraceWithRange[]              = "::pelmar_sc::do_trace_with_range";
constexpr const char kUntrace[]                     = "::pelmar_sc::do_untrace";
constexpr const char kTraceBindingsMethods[]        = "::pelmar_sc::do_trace_bindings_methods";
constexpr const char kUntraceBindingsMethods[]      = "::pelmar_sc::do_untrace_bindings_methods";
constexpr const char kUntraceAllHandles[]           = "::pelmar_sc::do_untrace_all_handles";
constexpr const char kUntraceAllBindingsMethods[]   = "::pelmar_sc::do_untrace_all_bindings_methods";
// clang-format on

// Whether `handle` has binding 0 (the binding that answers to the empty
// name), made when needed: the gate of the binding requests.
bool hasBindingChild(const Handle* handle) {
    // The static keeps the key from the first call on, so later requests do not look it up again.
    static const uint64_t key =
        systemc::HandleAFSKinds::getAFSKindKey(systemc::HandleAFSKinds::BINDING_AFS_KIND);
    return handle->findHandleChild(key, _jyx_telva_utl::String("")) != nullptr;
}

// Starts a command line as a Tcl list whose element 0 is the procedure name. dropLines relies on
// that position to recognise a line, and the callers append the arguments as further words.
TclObject line(const char* procedure) {
    TclObject words;
    words.makeEmptyList();
    words << procedure;
    return words;
}

}  // namespace

// The command the deferred queue runs to flush the batch: the rule
// EnabledWhenTargetAlive, then flush on the document's session. (A
// member rather than the manager itself: a trace manager is an object
// through a virtual base, a command through a plain one.)
class MasterTraceManager::Flush : public SimulationCommand::EnabledWhenTargetAlive {
  public:
    explicit Flush(MasterTraceManager* manager);
    using SimulationCommand::EnabledWhenTargetAlive::run;
    void run(SimulationSession* session) override;

  private:
    // Weak because the manager owns this command strongly: a strong reference back would form a
    // cycle and keep both alive. It also lets a command still waiting in the deferred queue
    // outlive the manager.
    _jyx_telva_object::WeakObjRef<MasterTraceManager> manager;
};

_jyx_telva_utl::LocalVariable<bool> MasterTraceManager::dontUpdateTraceLists(false);

MasterTraceManager::MasterTraceManager(SimulationSession* session)
    : session(session), flushCommand(new Flush(this)) {
    // The batch must be a list from the start, since queue appends to it and getPendingCount
    // counts its elements.
    batch.makeEmptyList();
}

// The session's side of the manager: the session holds it through its base
// (SimulationSession.h), below this file.
void SimulationSession::useTraceManager(MasterTraceManager* manager) { traceManager = manager; }

// The downcast holds because useTraceManager accepts nothing but a MasterTraceManager. The inner
// cast first takes the held reference to the MarkingTraceManager base, from which the derived type
// can be reached.
MasterTraceManager* SimulationSession::getTraceManager() const {
    return static_cast<MasterTraceManager*>(
        static_cast<systemc::MarkingTraceManager*>(traceManager));
}

MasterTraceManager::Flush::Flush(MasterTraceManager* manager) : manager(manager) {}

// Does nothing when the manager is gone; its batch went with it.
void MasterTraceManager::Flush::run(SimulationSession* target) {
    if (MasterTraceManager* owner = manager) owner->flush(target);
}

MasterTraceManager::~MasterTraceManager() {}

// Looks the list up anew for each request. A null result, from a closed document or a missing
// model, makes the callers skip the bookkeeping while the rest of the request goes on.
StorableTclObjectSet* MasterTraceManager::findList(
    const _jyx_telva_object::ModelID<StorableTclObjectSet>& id) const {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(id) : nullptr;
}

// Appends the whole line as one element, so the batch is a list of lines and dropLines can judge
// each by its first word. Every request asks for a flush.
void MasterTraceManager::queue(const TclObject& words) {
    batch << words;
    scheduleFlush();
}

// The mark, the rows and the lists are updated at once, while the program hears of the trace only
// with the next flush. Until then the user interface state runs ahead of the simulated program.
void MasterTraceManager::trace(const Handle* handle) {
    if (handle == nullptr || session == nullptr) return;
    MarkingTraceManager::trace(handle);
    TclObject descriptor = handle->getDescriptor();
    UpdateTreeCommand::scheduleRows(_jyx_telva_utl::String(descriptor.getString()));
    if (!dontUpdateTraceLists)
        if (StorableTclObjectSet* list = findList(Interfaces::TraceList)) list->insert(descriptor);
    // Kept outside the dontUpdateTraceLists test, so automatic traces are recorded here although
    // TraceList does not show them.
    if (StorableTclObjectSet* list = findList(Interfaces::HistoricTraceList))
        list->insert(descriptor);
    TclObject words = line(kTraceWithRange);
    words << descriptor << handle->getRangeString();
    queue(words);
}

// Mirrors trace but leaves HistoricTraceList alone, so a handle stays in the history after it is
// untraced. A pending trace line for the same handle is not removed; the untrace line follows it
// in the batch, and the last request wins.
void MasterTraceManager::untrace(const Handle* handle) {
    if (handle == nullptr || session == nullptr) return;
    MarkingTraceManager::untrace(handle);
    TclObject descriptor = handle->getDescriptor();
    UpdateTreeCommand::scheduleRows(_jyx_telva_utl::String(descriptor.getString()));
    if (!dontUpdateTraceLists)
        if (StorableTclObjectSet* list = findList(Interfaces::TraceList)) list->erase(descriptor);
    TclObject words = line(kUntrace);
    words << descriptor;
    queue(words);
}

void MasterTraceManager::traceBindingsMethods(const Handle* handle) {
    // The binding test comes last because it can create binding 0 in the handle; null handles and
    // a dead session are turned away before that side effect.
    if (handle == nullptr || session == nullptr || !hasBindingChild(handle)) return;
    MarkingTraceManager::traceBindingsMethods(handle);
    TclObject descriptor = handle->getDescriptor();
    UpdateTreeCommand::scheduleRows(_jyx_telva_utl::String(descriptor.getString()));
    if (!dontUpdateTraceLists)
        if (StorableTclObjectSet* list = findList(Interfaces::TraceBindingsList))
            list->insert(descriptor);
    if (StorableTclObjectSet* list = findList(Interfaces::HistoricTraceBindingsList))
        list->insert(descriptor);
    TclObject words = line(kTraceBindingsMethods);
    words << descriptor;
    queue(words);
}

void MasterTraceManager::untraceBindingsMethods(const Handle* handle) {
    // The same gate as in traceBindingsMethods, so a handle refused there is refused here too and
    // no unmatched untrace line is queued.
    if (handle == nullptr || session == nullptr || !hasBindingChild(handle)) return;
    MarkingTraceManager::untraceBindingsMethods(handle);
    TclObject descriptor = handle->getDescriptor();
    UpdateTreeCommand::scheduleRows(_jyx_telva_utl::String(descriptor.getString()));
    if (!dontUpdateTraceLists)
        if (StorableTclObjectSet* list = findList(Interfaces::TraceBindingsList))
            list->erase(descriptor);
    TclObject words = line(kUntraceBindingsMethods);
    words << descriptor;
    queue(words);
}

void MasterTraceManager::untraceAllHandles(const Introspection* introspection) {
    SimulationSession* owner = session;
    if (owner == nullptr) return;
    MarkingTraceManager::untraceAllHandles(introspection);
    UpdateTreeCommand::scheduleAllRows();
    // Cleared whatever dontUpdateTraceLists says, unlike in the requests for a single handle. The
    // historic list is not touched.
    if (StorableTclObjectSet* list = findList(Interfaces::TraceList)) list->clear();
    // Must come before the conversation, which may run a nested event loop: a flush already
    // waiting could otherwise send the old trace lines from there. With pending lines trace A,
    // traceBindingsMethods B, untrace A, only the line for B remains.
    dropLines({kTraceWithRange, kUntrace});
    if (_jyx_telva_gdb::GdbSession* debugger = owner->getGdbSession())
        debugger->makeConversationWithDebuggee(line(kUntraceAllHandles));
}

// The binding counterpart of untraceAllHandles, with the same order: marks, rows, list, pending
// lines, then the direct conversation. Pending handle lines stay in the batch.
void MasterTraceManager::untraceAllBindingsMethods(const Introspection* introspection) {
    SimulationSession* owner = session;
    if (owner == nullptr) return;
    MarkingTraceManager::untraceAllBindingsMethods(introspection);
    UpdateTreeCommand::scheduleAllRows();
    if (StorableTclObjectSet* list = findList(Interfaces::TraceBindingsList)) list->clear();
    dropLines({kTraceBindingsMethods, kUntraceBindingsMethods});
    // Sent directly and not queued, so it does not wait for the flush command's rule or for the
    // deferred queue.
    if (_jyx_telva_gdb::GdbSession* debugger = owner->getGdbSession())
        debugger->makeConversationWithDebuggee(line(kUntraceAllBindingsMethods));
}

// Rebuilds the batch from the lines that survive, in their old order, which matters because a
// trace and an untrace of one handle do not commute. A flush already scheduled is not withdrawn
// and may find the batch shorter or empty.
void MasterTraceManager::dropLines(std::initializer_list<const char*> procedures) {
    TclObject kept;
    kept.makeEmptyList();
    int count = batch.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject words = batch.getElement(i);
        const char* first = words.getElement(0).getString("");
        bool superseded = false;
        // Compares the text and not the pointers, as the word read back from a Tcl value need not
        // be the constant it was made from.
        for (const char* procedure : procedures)
            superseded = superseded || std::strcmp(first, procedure) == 0;
        if (!superseded) kept << words;
    }
    batch = kept;
}

void MasterTraceManager::scheduleFlush() {
    Document* document = SimulationSession::getDocument(session);
    // The same command object is handed over every time, not a new one per request. Without a
    // document there is no queue entry and the lines stay in the batch.
    if (document != nullptr)
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(document, flushCommand);
}

TclObject MasterTraceManager::flushScript() {
    TclObject script = batch.getEvalForm();
    // Replaced by a new value and made a list again, so that the next request starts a fresh batch
    // and the script handed out does not grow with it.
    batch = TclObject();
    batch.makeEmptyList();
    return script;
}

// The batch is emptied before the conversation starts. Requests that arrive from a nested event
// loop during the send therefore open a new batch with its own flush, and no line goes out twice.
void MasterTraceManager::flush(SimulationSession* target) {
    TclObject script = flushScript();
    _jyx_telva_gdb::GdbSession* debugger = target != nullptr ? target->getGdbSession() : nullptr;
    if (debugger != nullptr) debugger->makeConversationWithDebuggee(script);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
