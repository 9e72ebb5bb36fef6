// The record and replay hub.
//
// Every user action that reaches the document framework passes here: the
// creation of a document and its type, the inheritance a builder sets up,
// the run of a command through ::Document::runCommand with its key/value
// words, the write of a model variable, and extra arguments a running
// command adds. Each record operation turns the action into an event and
// hands it to the listeners of the one RecordReplayModel (held weakly, in
// the order they were added; an Exception thrown by one listener is
// swallowed and the others still hear the event). The operations fire
// whatever the recording state; listeners look at recordEnabledFlag
// themselves.
//
// Recording state:
//   recordEnabledFlag = (innermost binding of recordingEnabledOnStack)
//                       && disableRequestsCount <= 0
// It changes only through updateRecordEnabledFlag or a scope's construction
// or destruction; each real change fires exactly one
// RecordingStateChangedEvent, then drives replay (onRecordingStateChange):
//   off: replayEnabledFlag := false, the pending enable-replay action is
//        cancelled, ReplayDisabledEvent;
//   on:  the enable-replay action is scheduled 50 ms later unless already
//        pending; when it runs: replayEnabledFlag := true, ReplayEnabledEvent.
// Without a scheduler (before the ::Document:: commands exist) replay stays
// as it is and no replay events fire.
//
// A RecordReplay object is a scope that binds recordingEnabledOnStack for the
// life of a block. The recording constructors first fire their record event
// (with recording as the enclosing scope has it), then bind false: so for a
// command run from the user interface the listeners see RecordCommandEvent
// while recording is on, RecordingStateChangedEvent(false) and
// ReplayDisabledEvent, everything the command causes with recording off,
// RecordingStateChangedEvent(true) after it, and ReplayEnabledEvent 50 ms
// later. Scopes nest strictly; closing one keeps the interpreter's result.
//
// Main thread only: Tcl commands, variable traces and scheduler timers all
// come from the Tcl event loop. Listeners may evaluate Tcl (and so re-enter
// the program) during any notification.
#ifndef DOCUMENT_RECORDREPLAY_H
#define DOCUMENT_RECORDREPLAY_H

#include <cstdint>
#include <optional>

#include "object/WeakObjectList.h"
#include "scheduler/Scheduler.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_document {

class Document;

// The events; they refer to the caller's data and are valid during the
// notification only.
struct RecordDocumentEvent {
    Document& document;
};
struct RecordDocumentTypeEvent {
    Document& document;  // listeners read its typeName
};
struct RecordInheritDocumentEvent {
    Document& parent;
    Document& child;
};
struct RecordArgumentEvent {
    const char* name;
    const char* value;
};
struct RecordCommandEvent {
    Document& document;                             // the document the command was asked of
    const char* interfaceName;                      // as the caller gave it
    const _jyx_telva_utl::StringVector& arguments;  // key, value, key, value, ...
};
struct VariableSetEvent {
    const char* documentId;    // decimal text
    const char* variableName;  // inside the document's namespace ("Model_" + name)
    const char* value;         // quoted as one Tcl list element
};
struct ReplayEnabledEvent {};
struct ReplayDisabledEvent {};
struct RecordingStateChangedEvent {
    bool enabled;  // the new recordEnabledFlag
};

// Each fire does nothing by default; a listener overrides what it needs.
class RecordReplayListener : public _jyx_telva_object::DefaultObject {
  public:
    ~RecordReplayListener() override;
    virtual void fire(const RecordDocumentEvent& event);
    virtual void fire(const RecordDocumentTypeEvent& event);
    virtual void fire(const RecordInheritDocumentEvent& event);
    virtual void fire(const RecordArgumentEvent& event);
    virtual void fire(const RecordCommandEvent& event);
    virtual void fire(const VariableSetEvent& event);
    virtual void fire(const ReplayEnabledEvent& event);
    virtual void fire(const ReplayDisabledEvent& event);
    virtual void fire(const RecordingStateChangedEvent& event);
};

class RecordReplayModel : public _jyx_telva_object::Model<RecordReplayListener> {};

// Re-enables replay when its timer runs (see the file comment).
class EnableReplayAction : public _jyx_telva_scheduler::Action {
  public:
    void run() override;
};

class RecordReplay {
  public:
    // ---- Process-wide state ------------------------------------------------

    // The recording setting bound by the innermost open scope (true when none).
    static _jyx_telva_utl::LocalVariable<bool> recordingEnabledOnStack;
    // Outstanding requests to hold recording off (the deferred command queue
    // while it is charged, ::Document::disableRecording).
    static int32_t disableRequestsCount;
    // The effective recording state; true at start.
    static bool recordEnabledFlag;
    // The replay state; true at start.
    static bool replayEnabledFlag;
    // Set by ::Document::setRecordMode and ::Document::setReplayMode; false
    // at start and never cleared.
    static bool recordMode;
    static bool replayMode;

    // The timer service that re-enables replay; null until the ::Document::
    // commands are created. Setting keeps a strong reference (for the life
    // of the process) and releases the previous one.
    static _jyx_telva_scheduler::Scheduler* getScheduler();
    static void setScheduler(_jyx_telva_scheduler::Scheduler* scheduler);

    // ---- Record operations (fire their event to the model's listeners) ------

    static void recordDocument(Document& document);
    static void recordDocumentType(Document& document);
    static void recordInheritDocument(Document& parent, Document& child);
    static void recordArgument(const char* name, const char* value);
    static void recordCommand(Document& document, const char* interfaceName,
                              const _jyx_telva_utl::StringVector& arguments);
    static void recordVariableSet(const char* documentId, const char* variableName,
                                  const char* value);

    // ---- Recording state -----------------------------------------------------

    // Recomputes recordEnabledFlag; on a change, onRecordingStateChange.
    static void updateRecordEnabledFlag();
    // Announces the new state and drives replay (see the file comment).
    static void onRecordingStateChange(bool enabled);

    static RecordReplayModel* getModelSingleton();
    static EnableReplayAction* getEnableReplayAction();

    // ---- The scope -----------------------------------------------------------

    // Binds the recording setting to `enabled`.
    explicit RecordReplay(bool enabled);
    // Records a variable write, then binds false.
    RecordReplay(const char* documentId, const char* variableName, const char* value);
    // Records a command call, then binds false.
    RecordReplay(Document& document, const char* interfaceName,
                 const _jyx_telva_utl::StringVector& arguments);
    // Restores the enclosing setting and recomputes the flag, keeping the
    // current interpreter's result as it was.
    ~RecordReplay();
    RecordReplay(const RecordReplay&) = delete;
    RecordReplay& operator=(const RecordReplay&) = delete;

  private:
    // Opens the binding and recomputes the flag.
    void bind(bool enabled);

    std::optional<_jyx_telva_utl::Local<bool>> binding;
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_RECORDREPLAY_H
