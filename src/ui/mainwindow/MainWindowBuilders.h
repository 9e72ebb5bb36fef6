// The builders of a main window's document and of its work windows'
// documents.
//
// MainWindowDocumentBuilder makes a document of type DocumentTypeMainWindow
// (recorded for replay, named "DocumentTypeMainWindow"):
//
//   variables   the base builder's ("WidgetName", "Title" "")
//               "MainWindowWidgetName"  string ""  the main window's widget
//               "WorkWindowWidgetName"  string ""  the current work window
//                                                  (setCurrentWorkWindow)
//   models      WorkWindowMapModel::ID  the work-window map over the document
//                                       (name "WorkWindowMapModel")
//   commands    the base builder's ("RaiseMainWindowCommand")
//
// WorkWindowDocumentBuilder makes a document of type DocumentTypeWorkWindow
// (recorded, named "DocumentTypeWorkWindow"), built by
// WorkWindowMapModel::addWorkWindow with the main-window document as its
// parent:
//
//   variables   the base builder's ("WidgetName")
//               "WorkWindowWidgetName"   string ""       its widget (the
//                                                         notebook's view
//                                                         writes it)
//               "Title"                  string  the title given
//               "HasConsole"             boolean 1
//               "CurrentCompilationTab"  string "console"
//               "ShowCompilationView"    boolean 0
//   models      optionally a DocumentHolder of a held document under the
//               type id and name given (a run's work window holds its
//               simulation document under DocumentTypeSimulation)
//   commands    "OnDestroyWorkWindow" (see Lifetime), the base builder's
//
// The own variables are made after the parent's values are copied (the
// build's step 5), so a work window never starts with the main window's
// "Title" or current work window.
//
// Lifetime: both builders hold their document strongly while they live, so
// a document made by the builder's constructor survives until the build
// ends. A work-window document then holds itself from the end of its build
// until its "OnDestroyWorkWindow" command runs (the last of the closing
// commands, WorkWindowMap.h), so it lives exactly as long as its tab; the
// holder of a held document keeps that document as long. The caller of the
// main-window builder keeps the main-window document.
//
// Recording: the constructors record the new document's creation as every
// builder does; a program that builds these documents itself (not as a
// user's action) holds recording off around the build
// (RecordReplay(false)).
//
// Main thread only; every step evaluates Tcl.
#ifndef UI_MAINWINDOW_MAINWINDOWBUILDERS_H
#define UI_MAINWINDOW_MAINWINDOWBUILDERS_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/Document.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

class MainWindowDocumentBuilder : public _jyx_telva_v2::ui::BaseDocumentBuilder, public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // A new main-window document, with its workspace; build it with doBuild
    // (the main document as parent, usually).
    MainWindowDocumentBuilder();
    ~MainWindowDocumentBuilder() override;

  protected:
    bool hasTitleSupport() override { return true; }
    void createOwnVariables() override;

  private:
    _jyx_telva_object::ObjRef<Document> keep;
};

class WorkWindowDocumentBuilder : public _jyx_telva_v2::ui::BaseDocumentBuilder, public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // A new work-window document titled `title`, with its workspace.
    explicit WorkWindowDocumentBuilder(const String& title);
    // The same, holding `held` (null holds nothing) under `heldType`, whose
    // interface name is `heldTypeName`.
    WorkWindowDocumentBuilder(const String& title, Document* held, const InterfaceID& heldType,
                              const char* heldTypeName);
    ~WorkWindowDocumentBuilder() override;

    // Whether the work-window document holds itself (built and not yet
    // destroyed); false for null and other documents.
    static bool isHeld(Document* workWindow);
    // The document held under `heldType`; null when none.
    static Document* getHeldDocument(Document* workWindow, const InterfaceID& heldType);

    // The work-window document's "OnDestroyWorkWindow": its self-hold
    // released; the document then ends once nobody else holds it.
    class OnDestroyWorkWindowCommand
        : public _jyx_telva_document::CommandClass<OnDestroyWorkWindowCommand> {
      public:
        void run(Document* document) override;
    };

  protected:
    void createOwnVariables() override;
    void createCommands() override;
    void postBuild() override;

  private:
    _jyx_telva_object::ObjRef<Document> keep;
    String title;
    _jyx_telva_object::ObjRef<Document> held;
    const InterfaceID* heldType;
    String heldTypeName;
};

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_MAINWINDOW_MAINWINDOWBUILDERS_H
