// Busy windows while recording is off (see BusyWindows.h).
#include "document/tcl/BusyWindows.h"

#include "document/TopLevelDocumentsModel.h"
#include "tcl/Utilities.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Turns recording changes into Tcl `after` and `::blt::busy` commands. When recording goes off,
// fire walks the top-level documents with CursorDocumentIterator, which queues their widgets and
// arms one timer; the timer runs blockBusyWindows, and the next fire with recording on undoes
// whatever was reached. The three list values are the only link between these calls, so each
// handler empties what it takes over.
_jyx_telva_utl::LocalVariable<int> AppBusy::busy_delay(1500);

namespace impl {

namespace {

TclObject newEmptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

}  // namespace

TclObject& CursorListener::after_id() {
    static auto* value = new TclObject(newEmptyList());
    return *value;
}

TclObject& CursorListener::busyWindows() {
    static auto* value = new TclObject(newEmptyList());
    return *value;
}

TclObject& CursorListener::blockedWindows() {
    static auto* value = new TclObject(newEmptyList());
    return *value;
}

void CursorDocumentIterator::push(Document* document) {
    if (document == nullptr) return;
    String widget =
        StandardInterfaces::getStringFromModel(document, StandardInterfaces::WidgetName);
    if (widget.c_str() == nullptr || widget.c_str()[0] == '\0') return;
    // The name is queued before the timer test, so documents after the first still join the queue
    // of the pending timer.
    CursorListener::busyWindows() << widget;
    if (!CursorListener::after_id().isEmpty()) return;
    TclObject arm;
    arm << "after" << AppBusy::busy_delay.get() << "::Document::blockBusyWindows";
    TclObject id = arm.eval();
    // A null result is stored as an empty list, so the test above lets the next document try to
    // arm the timer again.
    CursorListener::after_id() = id.isNull() ? newEmptyList() : id;
}

void CursorListener::fire(const RecordingStateChangedEvent& event) {
    // The change comes as a command starts or ends: its caller's result is
    // not this listener's to change.
    _jyx_telva_tcl::utl::SaveTclResult keep;
    if (!event.enabled) {
        CursorDocumentIterator queue;
        TopLevelDocumentsModel::singleton()->getDocuments().getElements(queue);
        return;
    }
    // blockBusyWindows clears the identifier when the timer runs, so a non-empty one means the
    // windows are still only queued.
    if (!after_id().isEmpty()) {
        (TclObject() << "after"
                     << "cancel" << after_id())
            .eval();
        after_id() = newEmptyList();
        busyWindows() = newEmptyList();
    }
    TclObject held = blockedWindows();
    blockedWindows() = newEmptyList();
    int count = held.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject name = held.getElement(i);
        TclObject busy = (TclObject() << "::blt::busy"
                                      << "isbusy" << name)
                             .eval();
        // A widget held for two documents is listed twice: with .a .a, the first pass releases .a
        // and the second finds it no longer busy and skips it.
        if (busy.isEmpty()) continue;
        (TclObject() << "catch"
                     << (TclObject() << "::blt::busy"
                                     << "forget" << name))
            .eval();
    }
}

TclObject CursorListener::blockBusyWindows(const TclObject&) {
    // The timer has fired, so its identifier is stale; clearing it lets a later recording change
    // arm a new one.
    after_id() = newEmptyList();
    TclObject queued = busyWindows();
    busyWindows() = newEmptyList();
    int count = queued.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject name = queued.getElement(i);
        if (name.isEmpty()) continue;
        TclObject exists = (TclObject() << "winfo"
                                        << "exists" << name)
                               .eval();
        // An answer that is no boolean counts as a missing window.
        if (!exists.getBoolean(false)) continue;
        (TclObject() << "::blt::busy"
                     << "hold" << name)
            .eval();
        blockedWindows() << name;
    }
    return TclObject();
}

}  // namespace impl
}  // namespace tcl
}  // namespace _jyx_telva_document
