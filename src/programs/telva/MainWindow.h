// The main window of `telva`: its document, its work windows and the
// commands its view (v2home/tcl/v2/ui/mainwindow/MainWindow.tcl) runs.
//
// The main-window document: type DocumentTypeMainWindow, a child of the
// main document. Variables: "MainWindowWidgetName" (".telva", the view's
// widget command), "WorkWindowWidgetName" (""), "Title" ("Telva", then
// " - " and the names of the open projects, joined by ", "),
// "ErrorMessage" (the status line: the last message); the model builder's
// console output goes to the consoles (ui/mainwindow/ConsoleOutput.h).
// Commands, run by the
// view through ::Document::runCommand with these arguments:
//
//   "OpenProjectCommand"              ProjectFile: opens a project into the
//                                     workspace (openProject)
//   "OpenSimulationDirectoryCommand"  SimulationDirectory: a run's work
//                                     window (openRun)
//   "OpenRunRowCommand"               TreeDocument, NodeArgument, Action:
//                                     the run of a simulation row of a tree
//                                     document, in an analysis window
//                                     (Action "analysis", through the main
//                                     document's
//                                     "OpenNewAnalysisWindowCommand") or in
//                                     a work window (Action "design"); any
//                                     other row asks for nothing
//   "ShowSourceCommand"               a source work window for the main
//                                     document's "FileToShow" at
//                                     "LineOrPositionToShow"
//   "CreatePackageRowCommand"         TreeDocument, NodeArgument: runs
//                                     v2_createvp on the description of a
//                                     description row, its output in the
//                                     consoles; the tool is the program
//                                     TELVA_CREATEVP_PROGRAM names when set,
//                                     else that of this program's build
//                                     (tools/ beside its bin/), else of the
//                                     build beside the installation, else
//                                     found through PATH. A tool that
//                                     is missing or cannot start is a
//                                     "FAILED: " line on the consoles and a
//                                     message; another row selected is a
//                                     message saying what to select
//   "PrintToConsoleCommand"           Text, IsError: the text in the console
//                                     of every work window
//   "CloseWorkWindowCommand"          WorkWindow: the tab's closing commands,
//                                     then the tab removed (the work-window
//                                     map's removeWorkWindow, not forced)
//   "SelectWorkWindowCommand"         WorkWindow: the current work window
//   "CloseAllWorkWindowsCommand"      every work window's closing commands
//                                     (before the program ends)
//   "SimulateDesignCommand"           ProjectFile, Design: a live run of a
//                                     project's design in a work window of
//                                     its own (LiveRun.h; the program adds
//                                     it through build's AddCommands)
//
// The document comes from ui/mainwindow/MainWindowBuilders.h and holds the
// work-window map (ui/mainwindow/WorkWindowMap.h) through which every work
// window is added, closed and found.
//
// Work-window documents (WorkWindowDocumentBuilder): type
// DocumentTypeWorkWindow, children of the main-window document, with
// "WorkWindowWidgetName", "Title", "HasConsole", "CurrentCompilationTab",
// "ShowCompilationView"; a source window
// also "SourceFile" and "SourceLine"; a run's window "SimulationDirectory"
// and the run's simulation document held under DocumentTypeSimulation (its
// design browser, ui/design/DesignBrowser.h, fills the work window); a live
// run's window its own variables and commands (LiveRun.h).
//
// Every failure of a request is one message (reportProblem, below), never
// a dialog. Main thread only; everything here evaluates Tcl.
#ifndef PROGRAMS_TELVA_MAINWINDOW_H
#define PROGRAMS_TELVA_MAINWINDOW_H

#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace programs {
namespace telva {

class MainWindow {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // The commands a room above adds to the main-window document.
    typedef void (*AddCommands)(_jyx_telva_document::tcl::DocumentBuilder& builder);

    // Builds the main-window document under `main`, `addCommands` (may be
    // null) adding its last commands; the caller keeps it.
    static Document* build(Document* main, AddCommands addCommands);
    // Makes the view of the main-window document and names its widget in
    // the main document's "CurrentTopWindowWidgetName". A view the script
    // library cannot make throws its message.
    static void open(Document* window);
    // The main-window document the view shows; null before open.
    static Document* current();

    // Opens `file` into the workspace of the main document. A project
    // that cannot be opened is one message naming it (false); each
    // simulation directory of the opened project that holds no run is one
    // message naming it (the project is open all the same: true).
    static bool openProject(const String& file);
    // The simulation directories of a project that hold no run.
    static TclObject missingRuns(Document* project);

    // A work window on the finished run of `directory`, its design browser
    // in it; null (and a message) when the directory holds no run.
    static Document* openRun(const String& directory);
    // A source work window for `file`, shown at `line` (empty: the top).
    static Document* openSource(const String& file, const TclObject& line);

    // Sets the status line of the main window; before there is one the
    // text waits for it.
    static void showStatus(const std::string& text);
    // The text in the console of every work window (as error output when
    // `isError`); nothing without a main window.
    static void printToConsole(const String& text, bool isError);

    // Adds a work window titled `title` whose document the builder step
    // `fill` completes (may be null); answers the work-window document, or
    // null when the notebook made no work window.
    struct WorkWindowContents {
        virtual ~WorkWindowContents() {}
        // The document the work window holds under DocumentTypeSimulation
        // (null: none).
        virtual Document* held() { return nullptr; }
        // On the work-window document being built (its own variables).
        virtual void addVariables(_jyx_telva_document::tcl::DocumentBuilder& builder) = 0;
        // Its own commands (none by default).
        virtual void addCommands(_jyx_telva_document::tcl::DocumentBuilder&) {}
    };
    static Document* addWorkWindow(const String& title, WorkWindowContents* contents);
};

// Reports a problem of the start or of a user's request: one line on
// standard error ("telva: " and the text) and the text on the main window's
// status line (once the window exists; messages before it are shown when it
// is made).
void reportProblem(const std::string& text);

}  // namespace telva
}  // namespace programs
}  // namespace _jyx_telva_v2

#endif  // PROGRAMS_TELVA_MAINWINDOW_H
