// The tool's entry: the program `telva`, the main window of the product.
//
//   telva [PROJECT.v2p]... [-help]
//
// The arguments are project files (a file, or the file without ".v2p"),
// opened in the order given into the workspace; "-help" (also "--help",
// "-h") prints the usage text on standard output and ends with status 0; an
// other word starting with "-" prints "telva: unknown option ..." and the
// usage on standard error and ends with status 2. Each is decided before
// Tcl starts.
//
// Start-up (impl::Loader, the application's level of the loader chain):
// the widget level (Tk, [incr Tk], Tix, Tktable, BLT), the ::Document:: commands and the
// script library's packages; then, with the recording of user actions
// held (the documents of the start are the program's, never a user's):
//   1. the main document (MainDocumentBuilder): the workspace, working in
//      $HOME/.telva/workspace (TELVA_WORKSPACE_DIRECTORY overriding), the
//      library lists, the analysis window's placement variables and
//      "OpenNewAnalysisWindowCommand", "CurrentTopWindowWidgetName";
//   2. the library services (library_manager/LibraryHost.h, watching the
//      library directories);
//   3. each project of the command line, through the load command; a
//      project that cannot be opened (missing, damaged) is one message
//      naming it, and so is each simulation directory a loaded project
//      lists that holds no run; the others open all the same;
//   4. the main-window document (MainWindow.h) and its view; the main
//      document's "CurrentTopWindowWidgetName" names the view's widget;
//   5. the user's start-up script ($V2_TCL_STARTUP_FILE).
// The analysis windows it opens have the reports dialog (File > Reports...,
// ui/analysis_report_dialog/AnalysisReportsDialog.h).
// Messages of the start go to standard error ("telva: " and the text, one
// line each) and to the main window's status line; no dialog waits.
//
// The process ends when the main window is closed (status 0). A start-up
// failure (a package that does not load, no display) is one message on
// standard error and status 1.
//
// Scratch files: the process makes TMPDIR/telva-XXXXXX first and gives it
// and all it starts "tmp" in there as their TMPDIR (the debugger's folder of
// qemu's socket among them); the workspace's make files lie in it unless
// TELVA_WORKSPACE_DIRECTORY names a folder. It goes when the process ends,
// and, whatever ends the process (a SIGKILL too), once the process and all
// it started are gone (its watcher, utl/ScratchDirectory.h).
#ifndef PROGRAMS_TELVA_TELVA_H
#define PROGRAMS_TELVA_TELVA_H

#include <string>
#include <vector>

namespace _jyx_telva_v2 {
namespace programs {
namespace telva {

// The usage text (printed for -help; after a wrong command line too).
extern const char* const usageText;

// A command line, read.
struct Arguments {
    bool help = false;
    std::vector<std::string> projects;  // as given
    std::string error;                  // why the command line is wrong; empty when it is not
};
Arguments parseArguments(int argc, char** argv);

// The entry (file comment); answers the process's exit status.
int runTelva(int argc, char** argv);

}  // namespace telva
}  // namespace programs
}  // namespace _jyx_telva_v2

#endif  // PROGRAMS_TELVA_TELVA_H
