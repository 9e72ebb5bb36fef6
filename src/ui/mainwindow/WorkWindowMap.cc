// The work-window map (see WorkWindowMap.h).
#include "ui/mainwindow/WorkWindowMap.h"

#include "document/DocumentManager.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

ModelID<WorkWindowMapModel> WorkWindowMapModel::ID;

namespace {

// A new empty word list (so that the first << starts a list).
TclObject words() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// The text of a call's result; null for a failed call.
String textOf(const TclObject& result) {
    return result.isNull() ? String() : String(result.getString());
}

// Runs one closing command of `document`; an Exception of it is reported
// and stops nothing else.
void runClosingCommand(Document* document, const InterfaceID& id) {
    try {
        // Only a thrown Exception pointer is caught here. Anything else passes through and cuts
        // the closing sequence short.
        DocumentManager::runCommand(document, id);
    } catch (_jyx_telva_utl::Exception* e) {
        _jyx_telva_utl::OutputStream& err = _jyx_telva_utl::SystemIO::err();
        e->print(err);
        err << "\n";
        err.flush();
    }
}

}  // namespace

WorkWindowMapListener::~WorkWindowMapListener() {}

WorkWindowMapModel::WorkWindowMapModel(Document* mainWindow) : mainWindow(mainWindow) {}

WorkWindowMapModel::~WorkWindowMapModel() {}

// Unlike ownHold in MainWindowBuilders.cc, this does not ask where the model was found, so a map
// inherited from a parent document is accepted.
WorkWindowMapModel* WorkWindowMapModel::getModel(Document* document) {
    if (document == nullptr) return nullptr;
    return dynamic_cast<WorkWindowMapModel*>(
        document->getModel(static_cast<const InterfaceID&>(ID)));
}

WorkWindowMapModel* WorkWindowMapModel::getCurrentWorkWindowMapModel() {
    return getModel(getCurrentMainWindowDocument());
}

// Builds only the common front of a call, which callers extend and evaluate. For a main window
// widget .m and the method get_tab_ids it is {.m run_component_command notebook get_tab_ids}.
TclObject WorkWindowMapModel::notebookCall(Document* main, const char* method) const {
    TclObject call = words();
    call << getStringFromModel(main, MainWindowWidgetName) << "run_component_command"
         << "notebook" << method;
    return call;
}

Document* WorkWindowMapModel::getDocument(const String& workWindow) const {
    if (workWindow.isEmpty()) return nullptr;
    TclObject ask = words();
    // The way from a widget name to a document takes two Tcl calls: the widget answers its
    // document's command, and that command's get_ID answers the number which the DocumentManager
    // looks up. A null first answer ends the search.
    ask << workWindow << "get_document";
    TclObject value = ask.eval();
    if (value.isNull()) return nullptr;
    TclObject identify = words();
    identify << value << "get_ID";
    // -1 is the fallback when the answer cannot be read as an integer.
    int id = identify.eval().getInteger(-1);
    return DocumentManager::singleton()->getDocument(id);
}

void WorkWindowMapModel::setCurrentWorkWindow(const String& workWindow) {
    Document* main = mainWindow;
    if (main == nullptr) return;
    // Only the variable is written: the name is not checked against the tabs, and a null name is
    // stored as "", meaning no current window.
    setStringToModel(main, WorkWindowWidgetName, workWindow.isNull() ? "" : workWindow.c_str());
}

String WorkWindowMapModel::addWorkWindow(const String& text,
                                         _jyx_telva_document::tcl::DocumentBuilder& builder) {
    // A strong reference is needed because the build and the notebook call evaluate Tcl, which can
    // re-enter and close the main window.
    ObjRef<Document> main(static_cast<Document*>(mainWindow));
    if (main == nullptr) return String();
    // The build must finish before the notebook is called, since the new tab is given the ID of
    // the finished document.
    builder.doBuild(main);
    ObjRef<Document> document(builder.getDocument());
    if (document == nullptr) return String();
    TclObject call = notebookCall(main, "add_workwindow");
    // Tcl gets the document's number, not a pointer; getDocument later goes back from the widget
    // to the document by such a number.
    call << text << document->getID();
    String workWindow = textOf(call.eval());
    // Told even when the notebook refused: the caller may have changed
    // the notebook before it failed.
    notifyListeners(WorkWindowMapEvent());
    return workWindow;
}

TclObject WorkWindowMapModel::getKeys() const {
    Document* main = mainWindow;
    // A null object here means that the main window's document is gone. The callers below count
    // null as zero tabs.
    if (main == nullptr) return TclObject();
    return notebookCall(main, "get_tab_ids").eval();
}

void WorkWindowMapModel::getWorkWindows(_jyx_telva_utl::OutIterator<String>& out) const {
    TclObject keys = getKeys();
    int count = keys.isNull() ? 0 : keys.getElementCount();
    for (int i = 0; i < count; ++i) out.push(String(keys.getElement(i).getString()));
}

void WorkWindowMapModel::getWorkWindows(_jyx_telva_utl::OutIterator<Document*>& out) const {
    // The keys are fetched once, before the first push, so a push that opens or closes tabs does
    // not shift the loop's index. Each key is turned into a document only when its turn comes.
    TclObject keys = getKeys();
    int count = keys.isNull() ? 0 : keys.getElementCount();
    for (int i = 0; i < count; ++i) out.push(getDocument(String(keys.getElement(i).getString())));
}

void WorkWindowMapModel::onCloseWorkWindow(const String& workWindow, bool force) {
    // Kept to the end: OnDestroyWorkWindow may release the document.
    ObjRef<Document> document(getDocument(workWindow));
    if (document == nullptr) return;
    // A forced close skips only this query. The query's outcome is not read, and an Exception from
    // it is just printed, so the two commands below run either way.
    if (!force) runClosingCommand(document, QueryCloseWorkWindow);
    runClosingCommand(document, RemoveSubWindows);
    // This must come last: it releases the document's hold on itself, while RemoveSubWindows still
    // works on a live document.
    runClosingCommand(document, OnDestroyWorkWindow);
}

void WorkWindowMapModel::onCloseAllWorkWindows() {
    ObjRef<Document> main(static_cast<Document*>(mainWindow));
    if (main == nullptr) return;
    TclObject keys = getKeys();
    int count = keys.isNull() ? 0 : keys.getElementCount();
    // With no tabs, not even the main window's query runs.
    if (count == 0) return;
    runClosingCommand(main, QueryCloseAllWorkWindows);
    // The windows are closed with force set, because the single query on the main document stands
    // in for one per window. Only the closing commands run here: the tabs are not removed from the
    // notebook and the listeners are not told.
    for (int i = 0; i < count; ++i) onCloseWorkWindow(String(keys.getElement(i).getString()), true);
}

void WorkWindowMapModel::removeWorkWindow(const String& workWindow, bool force) {
    ObjRef<Document> main(static_cast<Document*>(mainWindow));
    if (main == nullptr) return;
    // The closing commands must precede the tab's removal, because getDocument finds the document
    // by asking the tab's widget. If no document is found, the tab is still removed below.
    onCloseWorkWindow(workWindow, force);
    TclObject call = notebookCall(main, "remove_workwindow");
    call << workWindow;
    call.eval();
    // Told after the removal, so that a listener which reads getKeys sees the list without this
    // tab.
    notifyListeners(WorkWindowMapEvent());
}

void WorkWindowMapModel::updateTitle(const String& workWindow, const String& title) {
    if (workWindow.isNull()) return;
    Document* main = mainWindow;
    if (main == nullptr) return;
    // Only the notebook's tab is asked to change; this method does not write the "Title" variable
    // of the window's document, nor does it notify the listeners.
    TclObject call = notebookCall(main, "update_title");
    call << workWindow << title;
    call.eval();
}

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2
