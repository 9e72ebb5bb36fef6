// The analysis viewer's entry: the program `telva_analysis`.
//
//   telva_analysis [simulation_directory] [simulation_directory2]
//                  [-session session-path] [-help]
//
// The entry parses no arguments. When the environment variable
// V2_HELP_REQUESTED is set and not exactly "0" (an empty value counts as
// set) it writes "Usage:\n" and usageText() to standard error and ends with
// status 0, before Tcl starts; the launcher of the script library sets it
// for "-help". Otherwise it starts Tk with the program name alone (every
// argument reaches the scripts in ::libc_argv), as the application
// "Analysis_Viewer", in slave mode when MASTER_SERVER_PORT is set and not
// empty. The application's loader level (impl::Loader) builds the main
// document, whose one command, "OpenNewAnalysisWindowCommand", the script
// library's start-up file ($TELVA_GENERIC_DIR/tcl/run.tcl, Tk's rc file)
// runs to open a window on the directories of the command line.
//
// The process ends with the help request, with the destruction of the last
// stand-alone window (status 0), or when Tk's event loop ends. A start-up
// failure (a package that does not load, a missing start-up file) is one
// message on standard error and status 1.
#ifndef PROGRAMS_TELVA_ANALYSIS_ANALYSISVIEWER_H
#define PROGRAMS_TELVA_ANALYSIS_ANALYSISVIEWER_H

#include "document/tcl/DocumentBuilder.h"
#include "document/tk/Loader.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "ui/analysis/window/Interfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {
namespace main {

// The text printed after "Usage:\n" (byte for byte).
extern const char* const usageText;

// Whether the environment asks for the usage text (V2_HELP_REQUESTED set
// and not "0").
bool isHelpRequested();
// Whether the environment asks for slave mode (MASTER_SERVER_PORT set and
// not empty).
bool isSlaveModeRequested();

// The entry (file comment); answers the process's exit status.
int runAnalysisViewer(int argc, char** argv);

namespace impl {

// The application's level of the loader chain: after the document
// framework's, the main document is built (MainDocumentBuilder). Throws
// when the start-up file named by tcl_rcFileName cannot be read (a level
// that names none is not checked).
class Loader : public _jyx_telva_document::tk::Loader {
  public:
    void postLoad() override;
};

// Builds the main document: "DocumentStdout", "DocumentStderr",
// "LastCommandResult", "CurrentTopWindowWidgetName" (strings, ""),
// "XCoordAnalysis", "YCoordAnalysis", "WindowWidthAnalysis",
// "WindowHeightAnalysis" (integers, 0), where the script library places
// analysis windows; the workspace's variables and models
// (project/Workspace.h, installWorkspace); and the command
// "OpenNewAnalysisWindowCommand".
class MainDocumentBuilder : public _jyx_telva_document::tcl::DocumentBuilder,
                            public _jyx_telva_v2::ui::analysis::window::Interfaces,
                            public _jyx_telva_v2::Interfaces {
  public:
    // Gives `document` its workspace.
    explicit MainDocumentBuilder(_jyx_telva_document::Document* document);

  protected:
    void createVariables() override;
    void createCommands() override;
};

}  // namespace impl
}  // namespace main
}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // PROGRAMS_TELVA_ANALYSIS_ANALYSISVIEWER_H
