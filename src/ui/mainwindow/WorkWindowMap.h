// The work-window map: the program's side of a main window's notebook.
//
// A main window shows its work windows as the tabs of a notebook drawn by
// the script library (v2home/tcl/v2/ui/mainwindow/Notebook.tcl). The model
// keeps no list of its own: it asks the notebook each time, through the
// main window's widget command, and finds the document behind a work window
// through the work window's widget command. A work window is known by its
// widget command name, which is also its tab identifier.
//
// Every call below is one word list evaluated without substitution
// (TclObject::eval), so a title, a text or a path never reaches Tcl as
// script; a failing call gives no result and is otherwise ignored.
//
//   operation          words                                       result used
//   add                MAIN run_component_command notebook         the new work
//                      add_workwindow TEXT DOCID                   window (text)
//   remove             MAIN run_component_command notebook         none
//                      remove_workwindow WW
//   list               MAIN run_component_command notebook         list of work
//                      get_tab_ids                                 windows
//   retitle            MAIN run_component_command notebook         none
//                      update_title WW TITLE
//   document of WW     WW get_document, then RESULT get_ID         an integer,
//                                                                  -1 when none
//
// MAIN is the main-window document's "MainWindowWidgetName" (an empty word
// when the variable is missing, which fails silently).
//
// Closing. A work-window document may carry three commands, run in this
// order by onCloseWorkWindow through DocumentManager::runCommand (a command
// that is not enabled is skipped; one that is missing is not run):
//   QueryCloseWorkWindow  only when the close is not forced; its outcome
//                         stops nothing
//   RemoveSubWindows
//   OnDestroyWorkWindow
// An Exception of one of them is written to standard error and the others
// still run. onCloseAllWorkWindows runs the main window's
// QueryCloseAllWorkWindows once (only when there is a work window), then
// closes every work window forced, and leaves the tabs to the caller.
//
// Lifetime: the model holds the main-window document weakly and does
// nothing (answers null or an empty list) once it is gone. Listeners are
// held weakly and told, in the order they were added, after every add and
// every remove; the event carries no data.
//
// Main thread only. Every operation that calls a widget command re-enters
// Tcl; the closing commands and the listeners may re-enter the model.
#ifndef UI_MAINWINDOW_WORKWINDOWMAP_H
#define UI_MAINWINDOW_WORKWINDOWMAP_H

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

// The work windows of a main window changed (one was added or removed).
struct WorkWindowMapEvent {};

class WorkWindowMapListener : public _jyx_telva_object::DefaultObject {
  public:
    ~WorkWindowMapListener() override;
    virtual void fire(const WorkWindowMapEvent& event) = 0;
};

class WorkWindowMapModel : public _jyx_telva_object::DefaultModel<WorkWindowMapListener>,
                           public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // The identifier under which a main-window document holds its model.
    static _jyx_telva_object::ModelID<WorkWindowMapModel> ID;

    // Holds `mainWindow` weakly.
    explicit WorkWindowMapModel(Document* mainWindow);
    ~WorkWindowMapModel() override;

    // The model of `document` under ID when it is a WorkWindowMapModel;
    // null otherwise and for null.
    static WorkWindowMapModel* getModel(Document* document);
    // getModel of the current main window's document
    // (Interfaces::getCurrentMainWindowDocument); null without one.
    static WorkWindowMapModel* getCurrentWorkWindowMapModel();

    // The main-window document; null once it is gone.
    Document* getMainWindowDocument() const { return static_cast<Document*>(mainWindow); }

    // The document behind the work window `workWindow` (the two calls of the
    // table, then DocumentManager::getDocument); null for an empty name, a
    // failing call, an answer that is no identifier or names no live
    // document.
    Document* getDocument(const String& workWindow) const;

    // "WorkWindowWidgetName" of the main-window document := `workWindow`
    // (the empty text for null). Nothing without the document or variable.
    void setCurrentWorkWindow(const String& workWindow);

    // Builds a work window's document with `builder` (the main-window
    // document as its parent), asks the notebook for a tab with `text` and
    // the document's identifier, and tells the listeners (also when the
    // notebook's call fails). Answers the notebook's answer, the new work
    // window; null when the call failed, when the main-window document is
    // gone or when the builder has no document (then nothing is asked and
    // nobody is told). An Exception of the build passes out.
    String addWorkWindow(const String& text, _jyx_telva_document::tcl::DocumentBuilder& builder);

    // The notebook's list of work windows in tab order; null when the call
    // fails or the main-window document is gone.
    TclObject getKeys() const;
    // The elements of getKeys, in order.
    void getWorkWindows(_jyx_telva_utl::OutIterator<String>& out) const;
    // getDocument of each element of getKeys, in order, null included.
    void getWorkWindows(_jyx_telva_utl::OutIterator<Document*>& out) const;

    // Runs the closing commands of the work window's document (file
    // comment); nothing when it has none.
    void onCloseWorkWindow(const String& workWindow, bool force);
    // The main window's QueryCloseAllWorkWindows once, then every work window
    // closed with force; nothing without work windows. The tabs stay.
    void onCloseAllWorkWindows();
    // onCloseWorkWindow, the notebook's remove, then the listeners told.
    // Nothing once the main-window document is gone.
    void removeWorkWindow(const String& workWindow, bool force);
    // The notebook's retitle; nothing for a null name or once the
    // main-window document is gone.
    void updateTitle(const String& workWindow, const String& title);

  private:
    // MAIN run_component_command notebook, ready for the rest of a call.
    TclObject notebookCall(Document* mainWindow, const char* method) const;

    _jyx_telva_object::WeakObjRef<Document> mainWindow;
};

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_MAINWINDOW_WORKWINDOWMAP_H
