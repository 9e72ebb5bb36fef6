// Busy windows while recording is off.
//
// While a user action runs, recording is off (document/RecordReplay.h). When
// that lasts longer than AppBusy::busy_delay milliseconds, the windows of
// all top-level documents are put under BLT's busy mechanism (a busy cursor,
// no input); when recording comes back on, the pending delay is cancelled
// and the held windows are released. impl::CursorListener does this as a
// listener of the record and replay hub; the delayed part is the Tcl command
// ::Document::blockBusyWindows (registered by createCommands).
//
// State: three process-wide Tcl values, empty at first:
//   after_id        the `after` identifier of the pending blockBusyWindows
//   busyWindows     widget names waiting for the delay to expire
//   blockedWindows  widget names held now
//
//   idle     all three empty
//   waiting  from recording going off: every top-level document's
//            non-empty "WidgetName" is queued in busyWindows (in list order;
//            two documents with one widget queue it twice) and, unless a
//            timer is pending already, `after busy_delay
//            ::Document::blockBusyWindows` is armed (the delay counts from the
//            first document queued)
//   holding  the timer ran: each queued name whose window still exists
//            (`winfo exists`) is held (`::blt::busy hold`) and moves to
//            blockedWindows
//   back to idle when recording comes back on: a pending timer is
//            cancelled and the queue dropped; each held name that BLT still
//            reports busy (`::blt::busy isbusy`) is released
//            (`catch {::blt::busy forget NAME}`)
//
// Every evaluation's error is ignored, and the interpreter's result is kept
// around the listener's work (it runs as commands start and end). Main
// thread only; the delayed part runs from the event loop's timer.
#ifndef DOCUMENT_TCL_BUSYWINDOWS_H
#define DOCUMENT_TCL_BUSYWINDOWS_H

#include "document/Document.h"
#include "document/RecordReplay.h"
#include "document/tcl/StandardInterfaces.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_document {
namespace tcl {

class AppBusy {
  public:
    // How long recording must be off before the windows are held, in
    // milliseconds; 1500 unless a caller binds another value for the time of
    // an operation.
    static _jyx_telva_utl::LocalVariable<int> busy_delay;
};

namespace impl {

class CursorListener : public RecordReplayListener, public StandardInterfaces {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // Off: queues the top-level windows and arms the delay; on: cancels the
    // delay and releases the held windows.
    void fire(const RecordingStateChangedEvent& event) override;
    using RecordReplayListener::fire;

    // The body of ::Document::blockBusyWindows (its words are ignored):
    // holds the queued windows that still exist. An empty result.
    static TclObject blockBusyWindows(const TclObject& arguments);

    // The three values of the file comment (diagnostics and tests).
    static TclObject& after_id();
    static TclObject& busyWindows();
    static TclObject& blockedWindows();
};

// Queues the "WidgetName" of each document pushed (see the file comment).
class CursorDocumentIterator : public _jyx_telva_utl::OutIterator<Document*> {
  public:
    void push(Document* document) override;
};

}  // namespace impl
}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_BUSYWINDOWS_H
