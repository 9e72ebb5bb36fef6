// The tool's entry (see Telva.h).
#include "programs/telva/Telva.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "createvp/vp/VirtualPrototype.h"
#include "document/Document.h"
#include "document/RecordReplay.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tk/Loader.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/MBUnit.h"
#include "loader/Initializer.h"
#include "loader/Loader.h"
#include "loader/TkLoader.h"
#include "programs/telva/LiveRun.h"
#include "programs/telva/MainWindow.h"
#include "project/DesignTop.h"
#include "project/Workspace.h"
#include "simulation/SimulationMap.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "ui/analysis/window/OpenNewAnalysisWindowCommand.h"
#include "ui/analysis_report_dialog/AnalysisReportsDialog.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ScratchDirectory.h"

namespace _jyx_telva_v2 {
namespace programs {
namespace telva {

namespace impl {

// The application's level of the loader chain (Telva.h).
class Loader : public _jyx_telva_document::tk::Loader {
  public:
    void postLoad() override;
};

// Builds the main document (Telva.h, step 1).
class MainDocumentBuilder : public _jyx_telva_document::tcl::DocumentBuilder,
                            public _jyx_telva_v2::Interfaces {
  public:
    MainDocumentBuilder(_jyx_telva_document::Document* document, std::string workingDirectory);

  protected:
    void createVariables() override;
    void createCommands() override;

  private:
    std::string workingDirectory;
};

}  // namespace impl

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

const char* const usageText =
    "Usage: telva [PROJECT.v2p]... [-help]\n"
    "\n"
    "Opens the main window of the tool on the projects given: each PROJECT is a\n"
    "project file (or its name without \".v2p\"), opened in the order given. The\n"
    "window shows the projects and the model libraries on the left and the work\n"
    "windows (simulation runs, source files) as tabs on the right; a run opens\n"
    "in the analysis viewer on a double-click.\n"
    "\n"
    "A project that cannot be opened, or a simulation directory of a project\n"
    "that holds no run, is reported on standard error and in the window's\n"
    "status line; the rest opens all the same.\n"
    "\n"
    "Environment: V2_HOME names the installation (the launcher v2home/bin/telva\n"
    "sets it); TELVA_WORKSPACE_DIRECTORY the directory of the workspace's make\n"
    "files (a fresh one under TMPDIR, removed at the end, unless set);\n"
    "V2_TCL_STARTUP_FILE a Tcl script run once the window is open.\n"
    "\n"
    "-help   prints this text.\n"
    "Exit status 0 when the window is closed; 1 when the tool cannot start;\n"
    "2 for a wrong command line.\n";

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i] != nullptr ? argv[i] : "";
        if (word == "-help" || word == "--help" || word == "-h") {
            arguments.help = true;
        } else if (!word.empty() && word[0] == '-') {
            if (arguments.error.empty()) arguments.error = "unknown option \"" + word + "\"";
        } else if (word.empty()) {
            if (arguments.error.empty()) arguments.error = "an empty project file name";
        } else {
            arguments.projects.push_back(word);
        }
    }
    return arguments;
}

namespace {

Arguments* theArguments = nullptr;

// The process's scratch directory under TMPDIR ("telva-XXXXXX") and the
// workspace's directory: TELVA_WORKSPACE_DIRECTORY, else the scratch
// directory itself. The scratch directory also holds the TMPDIR of the
// process and of all it starts ("tmp": the debugger's folder of qemu's
// socket, the builds' files), and goes with everything in it when the
// process ends (also by SIGTERM or SIGINT), or, once the process and all
// it started are gone however they ended (a SIGKILL too), by its watcher.
class WorkspaceDirectory {
  public:
    WorkspaceDirectory() : made("telva"), tmpdir(tmpdirOrDefault()) {
        if (made.path.empty()) {
            error = "cannot make a scratch directory under " + tmpdir + ": " + made.error;
            return;
        }
        made.watch();
        const std::string temporary = made.path + "/tmp";
        if (::mkdir(temporary.c_str(), 0700) != 0) {
            error = "cannot make " + temporary + ": " + std::strerror(errno);
            return;
        }
        ::setenv("TMPDIR", temporary.c_str(), 1);
        const char* given = std::getenv("TELVA_WORKSPACE_DIRECTORY");
        if (given != nullptr && *given != '\0') workspace = given;
        path = workspace.empty() ? made.path : workspace;
    }
    void remove() { made.remove(); }

    // The refusal of a folder given that Tcl cannot carry (tcl/Utilities.h),
    // "" when there is none; once Tcl runs.
    std::string refusal() const {
        const std::string refused = _jyx_telva_tcl::utl::pathRefusal("TMPDIR", tmpdir);
        return refused.empty()
                   ? _jyx_telva_tcl::utl::pathRefusal("TELVA_WORKSPACE_DIRECTORY", workspace)
                   : refused;
    }

    std::string path;
    std::string error;

  private:
    static std::string tmpdirOrDefault() {
        const char* tmp = std::getenv("TMPDIR");
        return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    _jyx_telva_utl::ScratchDirectory made;
    const std::string tmpdir;  // TMPDIR as the process found it
    std::string workspace;     // TELVA_WORKSPACE_DIRECTORY, "" when unset
};

WorkspaceDirectory* theWorkspaceDirectory = nullptr;

// Tcl's exit ends the process without unwinding runTelva.
void removeWorkspaceDirectory(ClientData) {
    if (theWorkspaceDirectory != nullptr) theWorkspaceDirectory->remove();
}

}  // namespace

int runTelva(int argc, char** argv) {
    Arguments arguments = parseArguments(argc, argv);
    if (arguments.help) {
        std::cout << usageText;
        return 0;
    }
    if (!arguments.error.empty()) {
        std::cerr << "telva: " << arguments.error << "\n" << usageText;
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::cerr << "telva: the main window needs a display (DISPLAY is not set)\n";
        return 1;
    }
    WorkspaceDirectory workspace;
    if (!workspace.error.empty()) {
        std::cerr << "telva: " << workspace.error << "\n";
        return 1;
    }
    theArguments = &arguments;
    theWorkspaceDirectory = &workspace;
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    using Initializer = _jyx_telva_tcl::utl::Initializer;
    // The project files are this entry's; no start-up file of the analysis
    // viewer runs.
    Local<bool> ignoreArgv(TclLevel::ignoreArgv, true);
    Local<bool> ignoreScript(TclLevel::ignoreDefaultScript, true);
    Local<String> application(Initializer::currentApplicationName, String("Telva"));
    // File > Reports... of the analysis windows opens the reports dialog.
    ui::analysis_report_dialog::registerWithAnalysisWindows();
    return _jyx_telva_tcl::tk::loader::Loader::call_Tk_Main(
        argc, argv, TclLevel::Local_Tcl_AppInit<impl::Loader>);
}

namespace impl {

void Loader::postLoad() {
    _jyx_telva_document::tk::Loader::postLoad();
    Tcl_CreateExitHandler(removeWorkspaceDirectory, nullptr);
    // A folder whose path Tcl would change is refused before anything is
    // made in it (the process's scratch directory goes with the exit).
    const std::string refused = theWorkspaceDirectory->refusal();
    if (!refused.empty()) _jyx_telva_utl::Exception::throwException(String(refused.c_str()));
    for (const char* package :
         {"Document", "Utilities:Make", "Utilities:Files", "UI:FullPath", "UI:Message"})
        TclObject::listOf({"pelmar_package_require", package}).eval_ex();
    library_manager::ensureTelvaRoot();

    _jyx_telva_object::ObjRef<Document> window;
    {
        // The documents of the start are the program's, never replayed.
        _jyx_telva_document::RecordReplay recordingOff(false);
        Document* main = Document::getMainDocument();
        MainDocumentBuilder(main, theWorkspaceDirectory->path).doBuild(nullptr);
        project::installDesignTops();
        // The window never waits for a description: its rows fill in.
        vp::VirtualPrototype::setLoadingAside(true);
        library_manager::MBFileBody::setReadingAside(true);
        simulation::initTclAPI();
        LiveRun::install();
        try {
            library_manager::installLibraryManager(main, library_manager::Watching::On);
        } catch (_jyx_telva_utl::Exception* e) {
            reportProblem(std::string("the model libraries are not watched: ") +
                          e->toOneLine().c_str());
        }
        for (const std::string& file : theArguments->projects)
            MainWindow::openProject(String(file.c_str()));
        // Run > Simulate, the main window's command of live runs.
        window = MainWindow::build(main, LiveRun::addMainWindowCommands);
    }
    MainWindow::open(window);
    Interfaces::run_tcl_startup_file();
}

MainDocumentBuilder::MainDocumentBuilder(Document* document, std::string workingDirectory)
    : DocumentBuilder(document), workingDirectory(std::move(workingDirectory)) {
    buildDocumentWorkspace();
}

void MainDocumentBuilder::createVariables() {
    DocumentBuilder::createVariables();
    addTclStringVariable(CurrentTopWindowWidgetName, "CurrentTopWindowWidgetName", "");
    addTclIntegerVariable(XCoordAnalysis, "XCoordAnalysis", 0);
    addTclIntegerVariable(YCoordAnalysis, "YCoordAnalysis", 0);
    addTclIntegerVariable(WindowWidthAnalysis, "WindowWidthAnalysis", 0);
    addTclIntegerVariable(WindowHeightAnalysis, "WindowHeightAnalysis", 0);
    installWorkspace(*this, workingDirectory.c_str());
    library_manager::addLibraryListVariables(*this);
    LiveRun::addMainDocumentVariables(*this);
}

void MainDocumentBuilder::createCommands() {
    DocumentBuilder::createCommands();
    using ui::analysis::window::OpenNewAnalysisWindowCommand;
    addTclCommand(OpenNewAnalysisWindowCommand::singleton(), OpenNewAnalysisWindowCommand::ID,
                  "OpenNewAnalysisWindowCommand");
}

}  // namespace impl
}  // namespace telva
}  // namespace programs
}  // namespace _jyx_telva_v2
