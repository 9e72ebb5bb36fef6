// The record and replay hub (see RecordReplay.h).
#include "document/RecordReplay.h"

#include <atomic>

#include "document/Document.h"
#include "utl/OneTime.h"

namespace _jyx_telva_document {

using _jyx_telva_object::ObjRef;

namespace {

// The delay after which replay is enabled again once recording is back on.
constexpr int32_t kEnableReplayDelay = 50;

// The scheduler's holder; never destroyed, so no reference is dropped while
// the process ends.
ObjRef<_jyx_telva_scheduler::Scheduler>& schedulerHolder() {
    static auto* holder = new ObjRef<_jyx_telva_scheduler::Scheduler>();
    return *holder;
}

}  // namespace

RecordReplayListener::~RecordReplayListener() {}
void RecordReplayListener::fire(const RecordDocumentEvent&) {}
void RecordReplayListener::fire(const RecordDocumentTypeEvent&) {}
void RecordReplayListener::fire(const RecordInheritDocumentEvent&) {}
void RecordReplayListener::fire(const RecordArgumentEvent&) {}
void RecordReplayListener::fire(const RecordCommandEvent&) {}
void RecordReplayListener::fire(const VariableSetEvent&) {}
void RecordReplayListener::fire(const ReplayEnabledEvent&) {}
void RecordReplayListener::fire(const ReplayDisabledEvent&) {}
void RecordReplayListener::fire(const RecordingStateChangedEvent&) {}

// The flag is set before the event goes out, so a listener that reads replayEnabledFlag during
// ReplayEnabledEvent already finds it true.
void EnableReplayAction::run() {
    RecordReplay::replayEnabledFlag = true;
    RecordReplay::getModelSingleton()->notifyListeners(ReplayEnabledEvent{});
}

_jyx_telva_utl::LocalVariable<bool> RecordReplay::recordingEnabledOnStack(true);
// Changing this count has no effect by itself: recordEnabledFlag follows only once
// updateRecordEnabledFlag runs, so whoever raises or lowers it must call that afterwards.
int32_t RecordReplay::disableRequestsCount = 0;
bool RecordReplay::recordEnabledFlag = true;
bool RecordReplay::replayEnabledFlag = true;
bool RecordReplay::recordMode = false;
bool RecordReplay::replayMode = false;

_jyx_telva_scheduler::Scheduler* RecordReplay::getScheduler() { return schedulerHolder(); }

void RecordReplay::setScheduler(_jyx_telva_scheduler::Scheduler* scheduler) {
    schedulerHolder() = scheduler;
}

RecordReplayModel* RecordReplay::getModelSingleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<RecordReplayModel>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(
        state, holder, [] { return new ObjRef<RecordReplayModel>(new RecordReplayModel); });
    return *holder;
}

EnableReplayAction* RecordReplay::getEnableReplayAction() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<EnableReplayAction>* holder = nullptr;
    // One action object serves the whole process, which is what lets onRecordingStateChange ask
    // the scheduler whether it is pending and cancel it by pointer. A new object per request would
    // never match the one scheduled earlier.
    _jyx_telva_utl::impl::createOnce(
        state, holder, [] { return new ObjRef<EnableReplayAction>(new EnableReplayAction); });
    return *holder;
}

// ---- Record operations ------------------------------------------------------------------------

void RecordReplay::recordDocument(Document& document) {
    // The event is a temporary that refers to the document and ends with this statement; a
    // listener that needs the data later must copy it. The same holds for the other record
    // operations.
    getModelSingleton()->notifyListeners(RecordDocumentEvent{document});
}

void RecordReplay::recordDocumentType(Document& document) {
    getModelSingleton()->notifyListeners(RecordDocumentTypeEvent{document});
}

void RecordReplay::recordInheritDocument(Document& parent, Document& child) {
    getModelSingleton()->notifyListeners(RecordInheritDocumentEvent{parent, child});
}

void RecordReplay::recordArgument(const char* name, const char* value) {
    getModelSingleton()->notifyListeners(RecordArgumentEvent{name, value});
}

void RecordReplay::recordCommand(Document& document, const char* interfaceName,
                                 const _jyx_telva_utl::StringVector& arguments) {
    getModelSingleton()->notifyListeners(RecordCommandEvent{document, interfaceName, arguments});
}

void RecordReplay::recordVariableSet(const char* documentId, const char* variableName,
                                     const char* value) {
    getModelSingleton()->notifyListeners(VariableSetEvent{documentId, variableName, value});
}

// ---- Recording state ----------------------------------------------------------------------------

void RecordReplay::updateRecordEnabledFlag() {
    // Both conditions must hold: with a scope bound to true and a count of 1 the result is false,
    // so a scope cannot override an outstanding disable request.
    bool enabled = recordingEnabledOnStack.get() && disableRequestsCount <= 0;
    // Nested scopes usually stop here: a false scope opened inside another false one leaves the
    // flag as it was, and neither its opening nor its closing fires an event.
    if (enabled == recordEnabledFlag) return;
    // Stored before anyone is told, because a listener may open a scope of its own and re-enter
    // this method, which must then compare against the new state.
    recordEnabledFlag = enabled;
    onRecordingStateChange(enabled);
}

void RecordReplay::onRecordingStateChange(bool enabled) {
    getModelSingleton()->notifyListeners(RecordingStateChangedEvent{enabled});
    _jyx_telva_scheduler::Scheduler* scheduler = getScheduler();
    if (scheduler == nullptr) return;
    EnableReplayAction* action = getEnableReplayAction();
    // Asked only after the listeners have run, since they may themselves have changed the
    // recording state and so scheduled or cancelled the action.
    bool pending = scheduler->exists(action);
    if (enabled) {
        // Recording back on at 0 ms, off at 30 and on again at 40 enables replay at about 90 ms,
        // not 50, because the switch to off cancelled the first timer.
        if (!pending) scheduler->schedule(kEnableReplayDelay, action);
        return;
    }
    // Replay may already be off here, when recording stops again before the delay has run out;
    // ReplayDisabledEvent is fired all the same.
    replayEnabledFlag = false;
    if (pending) scheduler->cancel(action);
    getModelSingleton()->notifyListeners(ReplayDisabledEvent{});
}

// ---- The scope ----------------------------------------------------------------------------------

void RecordReplay::bind(bool enabled) {
    binding.emplace(recordingEnabledOnStack, enabled);
    updateRecordEnabledFlag();
}

RecordReplay::RecordReplay(bool enabled) { bind(enabled); }

RecordReplay::RecordReplay(const char* documentId, const char* variableName, const char* value) {
    recordVariableSet(documentId, variableName, value);
    bind(false);
}

RecordReplay::RecordReplay(Document& document, const char* interfaceName,
                           const _jyx_telva_utl::StringVector& arguments) {
    recordCommand(document, interfaceName, arguments);
    bind(false);
}

RecordReplay::~RecordReplay() {
    // The listeners told of the change may evaluate Tcl; the result of the
    // command this scope surrounded must survive them.
    using _jyx_telva_tcl::utl::TclObject;
    TclObject result = TclObject::getLastResult();
    // The binding is dropped explicitly because members are destroyed only after this body;
    // without the reset, updateRecordEnabledFlag would still read this scope's setting and the
    // flag would not return to the enclosing state.
    binding.reset();
    updateRecordEnabledFlag();
    if (!result.isNull()) TclObject::setLastResult(result);
}

}  // namespace _jyx_telva_document
