// v2_project: a project file as the program sees it, its make file, and its
// build; and a new project.
//
//   v2_project show PROJECT.v2p
//   v2_project makefile PROJECT.v2p
//   v2_project build PROJECT.v2p [TARGET]
//   v2_project create NAME [DIRECTORY]
//   v2_project browse PROJECT.v2p [--library NAME=PATH]...
//   v2_project --help
//
// Each opens the project the way the program does: a main document with a
// workspace (working in a throw-away directory under TMPDIR, removed at the
// end), the installation's script library (V2_HOME, the source tree's
// v2home unless set), and the project loaded by the load command, with its
// design tops. The build rules' V2_TYPES_DB, V2_RUNTIME_LIBRARY (the make
// variable a project's link options name to link the run-time library) and
// V2_RUNTIME_INCLUDE (the one its include paths name for the run-time's
// headers, such as the TLM tracer) are this build's unless set.
// show prints the project's names, files and directories, its path
// variables with their values, its include paths, definitions and link
// options as written and with the variables they name expanded, its TLM
// support, its folders with each file and its expanded path, and its
// designs with their executables; makefile prints the make
// file the project writes; build runs the project's build command line
// (target "all" unless given; a target is one word of letters, digits and
// "_-.+/"), whose make output goes to standard output; create writes a new
// project NAME.v2p in DIRECTORY (the current one unless given) with the
// defaults of a new project and prints its path (a NAME with a character
// make cannot hold in the build folder's name is refused).
//
// browse shows the project in the projects tree and the model libraries in
// the library tree, side by side in one window (ui/projectview/
// ProjectsTree.h), until the window is closed; each --library adds the
// library NAME at PATH to the library list. It needs a display.
//
// Paths reach the script library as list elements and make as data: a path
// is never spliced into a script or a command text.
//
// Exit status: 0 on success; 1 when the project cannot be opened or
// created, or the build fails (one line on standard error); 2 for a wrong
// command line.
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ToolMain.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/LibraryHost.h"
#include "loader/UiLoader.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "tcl/TclObject.h"
#include "ui/projectview/ProjectsTree.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ScratchDirectory.h"
#include "utl/ShellUtilities.h"
#include "utl/SystemIO.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::project::Interfaces;
using _jyx_telva_v2::project::Project;
namespace tools = _jyx_telva_v2::tools;

const char kTool[] = "v2_project";

const char kUsage[] =
    "Usage: v2_project show PROJECT.v2p\n"
    "       v2_project makefile PROJECT.v2p\n"
    "       v2_project build PROJECT.v2p [TARGET]\n"
    "       v2_project create NAME [DIRECTORY]\n"
    "       v2_project browse PROJECT.v2p [--library NAME=PATH]...\n"
    "       v2_project --help\n"
    "\n"
    "show      the project's names, files and directories, its path variables\n"
    "          with their values, its include paths, definitions and link\n"
    "          options as written and expanded, its TLM support, its folders\n"
    "          with each file and its expanded path, and its designs with\n"
    "          their executables.\n"
    "makefile  the make file the project writes.\n"
    "build     runs the project's build command line (target \"all\" unless\n"
    "          given; a target is one word of letters, digits and _-.+/);\n"
    "          make's output goes to standard output. Builds of one project\n"
    "          run one after the other.\n"
    "create    writes a new project NAME.v2p in DIRECTORY (the current one\n"
    "          unless given), building into DIRECTORY/NAME/build, with the\n"
    "          run-time's header folder among its include paths\n"
    "          ($V2_RUNTIME_INCLUDE, for its TLM tracer) and the run-time\n"
    "          library linked whole, and prints its path. A NAME holding a\n"
    "          character make cannot hold in a file name (\\ ; | : % * ? [ or a\n"
    "          tab) is refused.\n"
    "browse    the project in the projects tree and the model libraries in the\n"
    "          library tree, in one window, until it is closed; each --library\n"
    "          adds the library NAME at PATH. Needs a display.\n"
    "\n"
    "Relative paths in a project (files, folders, its working directory) are\n"
    "taken from the current directory (PWD), not from the project's folder:\n"
    "write $PRJDIR/... for a path beside the project file. A project that\n"
    "names no working directory builds in the current directory.\n"
    "\n"
    "V2_HOME names the installation (the source tree's v2home unless set);\n"
    "V2_TYPES_DB the types-database tool, V2_RUNTIME_LIBRARY the run-time\n"
    "library and V2_RUNTIME_INCLUDE its header folder, which the build rules\n"
    "use (this build's unless set).\n"
    "Exit status 0 on success; 1 when the project cannot be opened or\n"
    "created, or the build fails (one line on standard error); 2 for a wrong\n"
    "command line.\n";

int usageError(const char* what) {
    SystemIO::err() << kTool << ": " << what << "\n" << kUsage;
    return tools::kExitUsage;
}

// The main document's workspace, as the program builds it.
class MainBuilder : public _jyx_telva_v2::WorkspaceBuilder {
  public:
    using WorkspaceBuilder::WorkspaceBuilder;

    // The library lists too (browse).
    bool withLibraries = false;

  protected:
    void createVariables() override {
        WorkspaceBuilder::createVariables();
        if (withLibraries) _jyx_telva_v2::library_manager::addLibraryListVariables(*this);
    }
};

// A throw-away directory, removed with everything in it (nothing but what
// this process made there), also when SIGTERM or SIGINT ends the process.
struct ScratchDirectory : _jyx_telva_utl::ScratchDirectory {
    ScratchDirectory() : _jyx_telva_utl::ScratchDirectory("v2_project") {}
};

void discharge() {
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    for (int i = 0; i < 100 && queue->getPendingCount() > 0; ++i) queue->discharge();
}

// The script library as the program loads it. Each command is a list, so
// that V2_HOME is one word whatever it holds.
bool loadLibrary() {
    const char* home = std::getenv("V2_HOME");
    if (home == nullptr || *home == '\0') ::setenv("V2_HOME", V2_DEFAULT_HOME, 1);
    home = std::getenv("V2_HOME");
    _jyx_telva_document::tcl::createCommands();
    std::vector<TclObject> commands;
    TclObject source;
    source.makeEmptyList();
    source << "source" << (std::string(home) + "/tcl/Basics/init.tcl").c_str();
    commands.push_back(source);
    for (const char* package :
         {"Document", "Utilities:Make", "Utilities:Files", "UI:FullPath", "UI:Message"}) {
        TclObject require;
        require.makeEmptyList();
        require << "pelmar_package_require" << package;
        commands.push_back(require);
    }
    for (const TclObject& command : commands) {
        if (command.eval().isNull()) {
            TclObject result = TclObject::getLastResult();
            tools::reportFailure(
                kTool, result.isNull() ? "cannot load the script library" : result.getString());
            return false;
        }
    }
    return true;
}

// The loaded project document of `file`, or null.
Document* findProject(Document* main, const String& file) {
    struct Find : _jyx_telva_utl::OutIterator<Document*> {
        String file;
        Document* found = nullptr;
        void push(Document* d) override {
            Project* project = Project::getProject(d);
            if (found == nullptr && project != nullptr &&
                _jyx_telva_utl::ShellUtilities::areFilesSame(project->getProjectFilePath(), file))
                found = d;
        }
    } find;
    find.file = file;
    if (auto* projects = main->getModel(_jyx_telva_v2::ProjectMapModel::ID))
        projects->getAllProjectDocuments(find);
    return find.found;
}

std::string text(const String& s) { return s.isNull() ? "" : s.c_str(); }

void show(Document* document, Project* project) {
    std::ostream& out = std::cout;
    out << "project " << text(Interfaces::getStringFromModel(document, Interfaces::ProjectName))
        << "\n";
    out << "name in make files " << text(project->getProjectNameInEnvironment()) << "\n";
    out << "file " << text(project->getProjectFilePath()) << "\n";
    out << "directory " << text(project->getProjectFileDirectory()) << "\n";
    out << "working directory " << text(project->getWorkingDirectory()) << "\n";
    // The make file lies in the tool's own workspace, which goes with the
    // tool: its name, and how to see it.
    const std::string makefile = text(project->getMakefilePath());
    out << "make file " << makefile.substr(makefile.rfind('/') + 1)
        << " (written in the tool's own workspace, gone when it ends: v2_project makefile "
           "prints it)\n";
    out << "types database " << text(project->getTypesDBPath()) << "\n";
    TclObject variables = project->getExpandedPathVariables();
    for (int i = 0; i + 1 < variables.getElementCount(); i += 2)
        out << "path variable " << variables.getElement(i).getString() << " = "
            << variables.getElement(i + 1).getString() << "\n";
    // What the compiler and the linker are given, as written and with the
    // variables it names expanded (the expansion make would make).
    auto expanded = [project](const String& written) {
        return written.isNull() || written.isEmpty() ? std::string()
                                                     : text(project->expandString(written));
    };
    TclObject includes = Interfaces::getListFromModel(document, Interfaces::IncludePaths);
    for (int i = 0; !includes.isNull() && i < includes.getElementCount(); ++i) {
        String path(includes.getElement(i).getString());
        out << "include path " << text(path) << " -> " << expanded(path) << "\n";
    }
    TclObject definitions =
        Interfaces::getListFromModel(document, Interfaces::PreProcessorDefinitions);
    for (int i = 0; !definitions.isNull() && i < definitions.getElementCount(); i += 2) {
        String value(
            i + 1 < definitions.getElementCount() ? definitions.getElement(i + 1).getString() : "");
        out << "definition " << definitions.getElement(i).getString() << " = " << text(value)
            << " -> " << expanded(value) << "\n";
    }
    String linkOptions = Interfaces::getStringFromModel(document, Interfaces::LinkOptions);
    out << "link options " << text(linkOptions) << " -> " << expanded(linkOptions) << "\n";
    out << "TLM support "
        << (Interfaces::getBooleanFromModel(document, Interfaces::HasTLMSupport)
                ? "on (the package tlm compiled and linked with)"
                : "off")
        << "\n";
    TclObject folders = Interfaces::getListFromModel(document, Interfaces::Folders);
    TclObject files = Interfaces::getListFromModel(document, Interfaces::Files);
    for (int i = 0; i + 1 < folders.getElementCount(); i += 2) {
        TclObject name = folders.getElement(i);
        out << "folder {" << name.getString() << "} " << folders.getElement(i + 1).getString()
            << "\n";
        TclObject listed = files.getKeyedValue(name);
        for (int j = 0; !listed.isNull() && j < listed.getElementCount(); ++j) {
            String file(listed.getElement(j).getString());
            out << "  " << file.c_str() << " -> " << text(project->expandString(file)) << "\n";
        }
    }
    TclObject designs = Interfaces::getListFromModel(document, Interfaces::Designs);
    auto* map = document->getModel(_jyx_telva_v2::project::DesignMapModel::ID);
    for (int i = 0; i < designs.getElementCount(); ++i) {
        String design(designs.getElement(i).getString());
        out << "design " << design.c_str() << " -> " << text(project->expandString(design)) << "\n";
        Document* topDocument = map != nullptr ? map->getDesignDocument(design) : nullptr;
        auto* top = _jyx_telva_v2::project::Top::getProjectTop(topDocument);
        out << "  executable " << (top != nullptr ? text(top->getExecutable()) : "") << "\n";
    }
}

// The first design of the project whose executable is not a file, as the
// line that says so; "" when every design has its program.
std::string designWithoutProgram(Document* document, Project* project) {
    TclObject designs = Interfaces::getListFromModel(document, Interfaces::Designs);
    auto* map = document->getModel(_jyx_telva_v2::project::DesignMapModel::ID);
    for (int i = 0; i < designs.getElementCount(); ++i) {
        String design(designs.getElement(i).getString());
        Document* topDocument = map != nullptr ? map->getDesignDocument(design) : nullptr;
        auto* top = _jyx_telva_v2::project::Top::getProjectTop(topDocument);
        std::string executable = top != nullptr ? text(top->getExecutable()) : "";
        struct stat status;
        if (executable.empty() || ::stat(executable.c_str(), &status) != 0 ||
            !S_ISREG(status.st_mode))
            return "the build made no program for the design " +
                   text(project->expandString(design)) +
                   (executable.empty() ? std::string() : " (no file " + executable + ")");
    }
    return std::string();
}

// Whether `file`, a source of the project, includes a header of the
// run-time library (a file of the folder `runtime`, V2_RUNTIME_INCLUDE):
// the first such header's name, "" for none. A file that is not a regular
// one of at most 4 MiB is not read.
std::string runtimeHeaderIncluded(const std::string& file, const std::string& runtime) {
    struct stat status;
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > (4 << 20))
        return "";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#' ||
            line.find("include", hash) == std::string::npos)
            continue;
        const size_t open = line.find_first_of("\"<", hash);
        if (open == std::string::npos) continue;
        const size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        const std::string header = line.substr(open + 1, close - open - 1);
        struct stat found;
        if (!header.empty() && ::stat((runtime + "/" + header).c_str(), &found) == 0 &&
            S_ISREG(found.st_mode))
            return header;
    }
    return "";
}

// The line of a failed build: the project, make's error above (never the
// make file of the tool's own workspace, which is gone when the line is
// read), and what to change when a source of the project includes a header
// of the run-time library while its include paths do not name the
// run-time's header folder ("recording/TlmTracer.h: No such file or
// directory" above).
std::string buildFailure(Document* document, Project* project) {
    std::string line = "the build of the project " +
                       text(Interfaces::getStringFromModel(document, Interfaces::ProjectName)) +
                       " failed (make's error is above)";
    const char* runtime = std::getenv("V2_RUNTIME_INCLUDE");
    if (runtime == nullptr || *runtime == '\0') return line;
    TclObject includes = Interfaces::getListFromModel(document, Interfaces::IncludePaths);
    for (int i = 0; !includes.isNull() && i < includes.getElementCount(); ++i) {
        const std::string written = includes.getElement(i).getString();
        if (written.find("V2_RUNTIME_INCLUDE") != std::string::npos ||
            text(project->expandString(String(written.c_str()))) == runtime)
            return line;
    }
    // The project's files and designs, as they expand.
    std::vector<std::string> files;
    TclObject folders = Interfaces::getListFromModel(document, Interfaces::Files);
    for (int i = 1; !folders.isNull() && i < folders.getElementCount(); i += 2) {
        TclObject listed = folders.getElement(i);
        for (int j = 0; j < listed.getElementCount(); ++j)
            files.push_back(text(project->expandString(String(listed.getElement(j).getString()))));
    }
    TclObject designs = Interfaces::getListFromModel(document, Interfaces::Designs);
    for (int i = 0; !designs.isNull() && i < designs.getElementCount(); ++i)
        files.push_back(text(project->expandString(String(designs.getElement(i).getString()))));
    for (const std::string& file : files) {
        const std::string header = runtimeHeaderIncluded(file, runtime);
        if (header.empty()) continue;
        return line + ": " + file + " includes \"" + header +
               "\", a header of the run-time library, and the project's include paths do not "
               "name the run-time's header folder: add {$V2_RUNTIME_INCLUDE} to IncludePaths "
               "in " +
               text(project->getProjectFilePath());
    }
    return line;
}

// The path made absolute against the current directory (a relative path
// given on the command line is the user's shell's).
// An empty path is the current directory.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = ::getcwd(nullptr, 0);
    std::string joined = here != nullptr ? here : ".";
    std::free(here);
    return path.empty() || path == "." ? joined : joined + "/" + path;
}

// What the build rules take from the environment, this build's unless set;
// the script library; the main document with its workspace in `workspace`.
Document* openWorkspace(const ScratchDirectory& workspace) {
    for (const auto& variable :
         {std::make_pair("V2_TYPES_DB", V2_DEFAULT_TYPES_DB),
          std::make_pair("V2_RUNTIME_LIBRARY", V2_DEFAULT_RUNTIME_LIBRARY),
          std::make_pair("V2_RUNTIME_INCLUDE", V2_DEFAULT_RUNTIME_INCLUDE)}) {
        const char* value = std::getenv(variable.first);
        if (value == nullptr || *value == '\0') ::setenv(variable.first, variable.second, 1);
    }
    if (!loadLibrary()) return nullptr;
    if (workspace.path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        tools::reportFailure(kTool, "cannot make a workspace directory in " +
                                        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + ": " +
                                        workspace.error);
        return nullptr;
    }
    Document* main = Document::getMainDocument();
    MainBuilder(main, workspace.path).doBuild(nullptr);
    _jyx_telva_v2::project::installDesignTops();
    return main;
}

// v2_project create NAME [DIRECTORY].
int create(const std::string& name, const std::string& directoryArgument) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\n\r") != std::string::npos)
        return usageError(("the project name \"" + name +
                           "\" is no file name (empty, \".\", \"..\", or holding \"/\" or a "
                           "line end)")
                              .c_str());
    // The project's build folder is named after it, and make refuses these
    // characters in the names the rules build on (make/postMakefile): such a
    // project could never be built.
    const size_t refused = name.find_first_of("\\;|:%*?[\t");
    if (refused != std::string::npos)
        return usageError(
            ("the project name \"" + name + "\" cannot be used in a make file: " +
             (name[refused] == '\t' ? std::string("a tab") : std::string(1, name[refused])))
                .c_str());
    const std::string directory = absolute(directoryArgument);
    struct stat status;
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return tools::reportFailure(
            kTool, "cannot create the project: " + directory + " is not a directory");
    ScratchDirectory workspace;
    Document* main = openWorkspace(workspace);
    if (main == nullptr) return tools::kExitFailure;
    using _jyx_telva_v2::project::builder::ProjectBuilder;
    String file = ProjectBuilder::createProject(name.c_str(), directory.c_str());
    if (file.isEmpty()) return tools::reportFailure(kTool, "cannot create the project " + name);
    // The project's save link writes the file.
    discharge();
    if (::access(file.c_str(), R_OK) != 0)
        return tools::reportFailure(kTool, "cannot write the project file " + text(file));
    std::cout << file.c_str() << "\n";
    return tools::kExitSuccess;
}

// ---- browse -------------------------------------------------------------------------

struct Browse {
    std::string file;                                            // the project file, absolute
    std::vector<std::pair<std::string, std::string>> libraries;  // --library NAME=PATH
};
Browse* theBrowse = nullptr;

// The projects and library trees until their window is closed. Returns the
// exit status.
int browse(const Browse& request) {
    for (const auto& variable :
         {std::make_pair("V2_TYPES_DB", V2_DEFAULT_TYPES_DB),
          std::make_pair("V2_RUNTIME_LIBRARY", V2_DEFAULT_RUNTIME_LIBRARY),
          std::make_pair("V2_RUNTIME_INCLUDE", V2_DEFAULT_RUNTIME_INCLUDE)}) {
        const char* value = std::getenv(variable.first);
        if (value == nullptr || *value == '\0') ::setenv(variable.first, variable.second, 1);
    }
    ScratchDirectory workspace;
    if (workspace.path.empty())
        return tools::reportFailure(kTool, "cannot make a workspace directory: " + workspace.error);
    Document* main = Document::getMainDocument();
    {
        MainBuilder builder(main, workspace.path);
        builder.withLibraries = true;
        builder.doBuild(nullptr);
    }
    _jyx_telva_v2::project::installDesignTops();
    int status = tools::kExitSuccess;
    try {
        {
            using _jyx_telva_v2::project::builder::LoadProjectCommand;
            _jyx_telva_utl::Local<String> projectFile(LoadProjectCommand::ProjectFile,
                                                      String(request.file.c_str()));
            LoadProjectCommand::singleton()->run(main);
            discharge();
        }
        if (Project::getProject(findProject(main, String(request.file.c_str()))) == nullptr)
            return tools::reportFailure(kTool, "cannot open the project " + request.file);
        TclObject libraries;
        libraries.makeEmptyList();
        for (const auto& library : request.libraries)
            libraries << TclObject(library.first.c_str()) << TclObject(library.second.c_str());
        Interfaces::setListToModel(main, _jyx_telva_v2::Interfaces::LibrariesMap, libraries);
        _jyx_telva_v2::library_manager::installLibraryManager(
            main, _jyx_telva_v2::library_manager::Watching::Off);
        discharge();
        auto trees = _jyx_telva_v2::ui::projectview::ProjectsTree::openWithLibraries(nullptr);
        discharge();
        const String widget =
            Interfaces::getStringFromModel(trees.projects, Interfaces::WidgetName);
        const TclObject top = TclObject::listOf({"winfo", "toplevel", widget.c_str()}).eval_ex();
        while (TclObject::listOf({"winfo", "exists", top}).eval_ex().getBoolean(false)) {
            Tcl_DoOneEvent(TCL_ALL_EVENTS);
            discharge();
        }
    } catch (_jyx_telva_utl::Exception* e) {
        status = tools::reportFailure(kTool, text(e->toOneLine()));
    }
    discharge();
    return status;
}

// The level of browse: the widget level (Tk, BLT and [incr Tk]), the
// document commands and the script library's packages; then, as its run,
// the browser, after which the process ends.
class BrowseLevel : public _jyx_telva_tcl::ui::loader::Loader {
  public:
    void postLoad() override {
        _jyx_telva_tcl::ui::loader::Loader::postLoad();
        _jyx_telva_document::tcl::createCommands();
        for (const char* package :
             {"Document", "Utilities:Make", "Utilities:Files", "UI:FullPath", "UI:Message"})
            TclObject::listOf({"pelmar_package_require", package}).eval_ex();
    }
    void run() override {
        int status = browse(*theBrowse);
        std::cout.flush();
        Tcl_Exit(status);
    }
};

// v2_project browse PROJECT.v2p [--library NAME=PATH]...
int browseMain(int argc, char** argv) {
    if (argc < 3) return usageError("browse takes a project file");
    Browse request;
    request.file = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option != "--library" || i + 1 >= argc)
            return usageError(("unknown browse option " + option).c_str());
        std::string library = argv[++i];
        std::size_t equals = library.find('=');
        if (equals == 0 || equals == std::string::npos || equals + 1 == library.size())
            return usageError(("a library is NAME=PATH, not " + library).c_str());
        request.libraries.emplace_back(library.substr(0, equals),
                                       absolute(library.substr(equals + 1)));
    }
    if (::access(request.file.c_str(), R_OK) != 0)
        return tools::reportFailure(kTool, "cannot read the project file " + request.file);
    request.file = absolute(request.file);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return tools::reportFailure(kTool, "browse needs a display (DISPLAY is not set)");
    const char* home = std::getenv("V2_HOME");
    if (home == nullptr || *home == '\0') ::setenv("V2_HOME", V2_DEFAULT_HOME, 1);
    theBrowse = &request;
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    _jyx_telva_utl::Local<bool> ignoreArgv(TclLevel::ignoreArgv, true);
    _jyx_telva_utl::Local<bool> ignoreScript(TclLevel::ignoreDefaultScript, true);
    using UiLevel = _jyx_telva_tcl::ui::loader::Loader;
    return UiLevel::call_Tk_Main(argc, argv, UiLevel::Local_Tcl_AppInit<BrowseLevel>);
}

int run(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return tools::kExitSuccess;
    }
    if (argc < 3) return usageError("a command and a project file are needed");
    const std::string command = argv[1];
    if (command != "show" && command != "makefile" && command != "build" && command != "create")
        return usageError(("unknown command " + command).c_str());
    if (argc > (command == "build" || command == "create" ? 4 : 3))
        return usageError("too many arguments");
    if (command == "create") return create(argv[2], argc > 3 ? argv[3] : "");
    const char* target = argc > 3 ? argv[3] : "all";
    if (command == "build" && !Project::isBuildTarget(target)) {
        SystemIO::err() << kTool << ": invalid build target \"" << target
                        << "\": a target is one word of letters, digits and _-.+/, not "
                           "beginning with -\n";
        return tools::kExitUsage;
    }
    std::string file = argv[2];
    if (::access(file.c_str(), R_OK) != 0)
        return tools::reportFailure(kTool, "cannot read the project file " + file);
    file = absolute(file);

    ScratchDirectory workspace;
    Document* main = openWorkspace(workspace);
    if (main == nullptr) return tools::kExitFailure;
    {
        using _jyx_telva_v2::project::builder::LoadProjectCommand;
        _jyx_telva_utl::Local<String> projectFile(LoadProjectCommand::ProjectFile,
                                                  String(file.c_str()));
        LoadProjectCommand::singleton()->run(main);
        discharge();
    }
    Document* document = findProject(main, String(file.c_str()));
    Project* project = Project::getProject(document);
    if (project == nullptr) return tools::reportFailure(kTool, "cannot open the project " + file);

    if (command == "show") {
        show(document, project);
        return tools::kExitSuccess;
    }
    project->ensureMakefileCreation();
    if (command == "makefile") {
        std::ifstream in(text(project->getMakefilePath()), std::ios::binary);
        std::cout << in.rdbuf();
        return in ? tools::kExitSuccess : tools::reportFailure(kTool, "cannot read the make file");
    }
    String line = project->getBuildCommandLine(target, nullptr);
    std::cout.flush();
    int status = std::system(line.c_str());
    if (status != 0) return tools::reportFailure(kTool, buildFailure(document, project));
    // A build that says it succeeded has linked every design's program.
    if (std::strcmp(target, "all") == 0) {
        std::string missing = designWithoutProgram(document, project);
        if (!missing.empty()) return tools::reportFailure(kTool, missing);
    }
    return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "browse") return browseMain(argc, argv);
    return tools::runTool(kTool, argc, argv, run, tools::Needs::Tcl);
}
