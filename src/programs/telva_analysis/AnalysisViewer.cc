// The analysis viewer's entry (see AnalysisViewer.h).
#include "programs/telva_analysis/AnalysisViewer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/Document.h"
#include "loader/Initializer.h"
#include "loader/Loader.h"
#include "loader/TkLoader.h"
#include "project/Workspace.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/OpenNewAnalysisWindowCommand.h"
#include "ui/analysis_report_dialog/AnalysisReportsDialog.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {
namespace main {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

// Starts Tk for the analysis viewer and fills its main document. runAnalysisViewer either prints
// the usage text and returns, or puts its settings in place and hands control to Tk, naming
// impl::Loader as the level to load. Loader::postLoad then checks the start-up script and has
// MainDocumentBuilder equip the main document with its workspace, variables and command. That must
// be finished before Tk sources the start-up script, because the script runs the command
// registered here.
const char* const usageText =
    "telva_analysis \\\n"
    "\t[simulation_directory] \n"
    "\t[simulation_directory2] \n"
    "\t[-session session-path] \n"
    "\t[-help]\n"
    "\twhere:\n"
    "\tsimulation_directory and simulation_directory2 are paths for simulation directories,\n"
    "\tAnalysis window has a place for two simulation directories marked as A and B.\n"
    "\tif no argument specified, Analysis window will open with no simulation directory,\n"
    "\tbut it can be specified in the window itself.\n"
    "\tif one simulation directory is specified it will be places in A, if both specified it "
    "will populate A and B.\n"
    " \t-session <session-path> opens the Analysis window with the specified session loaded.\n";

bool isHelpRequested() {
    // The whole text is compared, so "00" or "no" still asks for help; only an unset variable or
    // exactly "0" does not.
    const char* help = std::getenv("V2_HELP_REQUESTED");
    return help != nullptr && std::strcmp(help, "0") != 0;
}

bool isSlaveModeRequested() {
    // Unlike the help variable, an empty value counts here as not set.
    const char* port = std::getenv("MASTER_SERVER_PORT");
    return port != nullptr && port[0] != '\0';
}

int runAnalysisViewer(int argc, char** argv) {
    if (isHelpRequested()) {
        std::fputs("Usage:\n", stderr);
        std::fputs(usageText, stderr);
        std::fflush(stderr);
        return 0;
    }
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    using Initializer = _jyx_telva_tcl::utl::Initializer;
    // Tk's main routine takes a first argument without a leading "-" as a script to run, so a
    // simulation directory left in argv would be sourced instead of opened. This and the next two
    // settings must come before call_Tk_Main, and their objects stay in scope throughout that
    // call.
    Local<bool> ignoreArgv(TclLevel::ignoreArgv, true);
    Local<String> application(Initializer::currentApplicationName, String("Analysis_Viewer"));
    Local<bool> slave(Initializer::createSlaveIpc, isSlaveModeRequested());
    // File > Reports... of the viewer's windows opens the reports dialog.
    analysis_report_dialog::registerWithAnalysisWindows();
    return _jyx_telva_tcl::tk::loader::Loader::call_Tk_Main(
        argc, argv, TclLevel::Local_Tcl_AppInit<impl::Loader>);
}

namespace impl {

// The base level goes first, so the document framework is in place before the main document is
// asked for. The script check comes before the build, so a failed start throws with the main
// document not yet built.
void Loader::postLoad() {
    _jyx_telva_document::tk::Loader::postLoad();
    // Without its start-up file Tk would wait, withdrawn, for nothing. (A
    // level that names none, a test's, is not checked.)
    TclObject rcFile;
    // Tcl's standard variable for the start-up script. Tcl passes over a file it cannot open
    // without an error, which is why readability is tested here.
    rcFile.getValueFromVariable("tcl_rcFileName");
    const char* path = rcFile.getString("");
    FILE* file = path[0] != '\0' ? std::fopen(path, "r") : nullptr;
    if (path[0] != '\0' && file == nullptr) {
        _jyx_telva_utl::StringBuffer message(160);
        message << "Cannot start the analysis viewer: its start-up script \"" << path
                << "\" cannot be read (TELVA_GENERIC_DIR names the directory of tcl/run.tcl)";
        _jyx_telva_utl::Exception::throwException(String(message));
    }
    // The file was opened only to prove that it can be read; Tk opens it again by name when it
    // sources it.
    if (file != nullptr) std::fclose(file);
    Document* mainDocument = Document::getMainDocument();
    MainDocumentBuilder(mainDocument).doBuild(nullptr);
}

// The workspace is made at construction, so it exists before doBuild is called and before
// createVariables installs the project models.
MainDocumentBuilder::MainDocumentBuilder(Document* document) : DocumentBuilder(document) {
    buildDocumentWorkspace();
}

void MainDocumentBuilder::createVariables() {
    // DocumentStdout, DocumentStderr and LastCommandResult are not added below; they come from
    // this base call.
    DocumentBuilder::createVariables();
    addTclStringVariable(CurrentTopWindowWidgetName, "CurrentTopWindowWidgetName", "");
    addTclIntegerVariable(XCoordAnalysis, "XCoordAnalysis", 0);
    addTclIntegerVariable(YCoordAnalysis, "YCoordAnalysis", 0);
    addTclIntegerVariable(WindowWidthAnalysis, "WindowWidthAnalysis", 0);
    addTclIntegerVariable(WindowHeightAnalysis, "WindowHeightAnalysis", 0);
    // The workspace's models and variables; its working directory is chosen
    // by whoever first checks it (nothing in the viewer does).
    installWorkspace(*this, "");
}

void MainDocumentBuilder::createCommands() {
    DocumentBuilder::createCommands();
    // Scripts reach the command by the quoted name, so changing that text breaks the start-up
    // script. The document is given the shared singleton, not a command object of its own.
    addTclCommand(OpenNewAnalysisWindowCommand::singleton(), OpenNewAnalysisWindowCommand::ID,
                  "OpenNewAnalysisWindowCommand");
}

}  // namespace impl
}  // namespace main
}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
