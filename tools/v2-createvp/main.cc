// v2_createvp: packages a virtual prototype from its description.
//
//   v2_createvp [--project PROJECT.v2p]... DESCRIPTION
//   v2_createvp --help
//
// Runs the description file as a description document loads it (a safe
// child interpreter with the description commands, `source` and standard
// output; createvp/CreateVP.h), but with generation on: its `generate` line
// builds the project's top when the description names one, and writes the
// package, and the packer prints "DONE: generated virtual prototype file
// PATH". The projects a description names are found among those loaded with
// --project, in a workspace of the tool's own (a throw-away directory). The
// installation packed from and its programs come from the environment, each
// defaulting when unset: V2_HOME and TELVA_ROOT the source tree's v2home,
// TELVA_GENERIC_DIR TELVA_ROOT, V2_ARCH "linux64", V2_TOOLS_DIRECTORY
// $TELVA_ROOT/$V2_ARCH/tools, MODEL_BUILDER_HOME $TELVA_ROOT/dorvelin,
// TELVA_MINITAR_CLIENT_DIR this build's client libraries, V2_TYPES_DB and
// V2_RUNTIME_LIBRARY and V2_RUNTIME_INCLUDE this build's, and so are the
// programs a package carries: V2_CONVERTER_PROGRAM, TELVA_ANALYSIS_PROGRAM,
// TELVA_SUMMARY_REPORT_PROGRAM and TELVA_DUMP_EVENTS_PROGRAM (the variables
// the installation's launchers run them by); $V2_HOME/bin goes first on PATH (the
// package linker and the build program). The library lister is the packed
// installation's, $TELVA_ROOT/bin/telva_invoke.
//
// Exit status: 0 when a package was written; 1 when the description fails
// (one line "v2_createvp: ..." on standard error: the first failure, a
// usage text of the language, "Build failed", "Compilation failed", ...) or
// generates nothing; 2 for a wrong command line; 3 when a package was
// written that runs no simulation although the description packages a
// project's top (its top names no design of the project: one line
// "v2_createvp: warning: ..." on standard error says so, after the DONE
// line).
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/ToolMain.h"
#include "createvp/CreateVP.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "tcl/TclObject.h"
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
using _jyx_telva_v2::createvp::CreateVP;
using _jyx_telva_v2::project::Project;
namespace tools = _jyx_telva_v2::tools;

const char kTool[] = "v2_createvp";
// A package written without the simulation its description's top names.
const int kExitWithoutSimulation = 3;

const char kUsage[] =
    "Usage: v2_createvp [--project PROJECT.v2p]... DESCRIPTION\n"
    "       v2_createvp --help\n"
    "\n"
    "Runs the virtual-prototype description DESCRIPTION with generation on:\n"
    "its generate line builds the project's top when it names one and writes\n"
    "the package. The projects it names are those loaded with --project.\n"
    "\n"
    "The installation packed from: TELVA_ROOT (V2_HOME, the source tree's\n"
    "v2home, unless set), TELVA_GENERIC_DIR, V2_ARCH (linux64),\n"
    "V2_TOOLS_DIRECTORY, MODEL_BUILDER_HOME; TELVA_MINITAR_CLIENT_DIR names the\n"
    "packages' client libraries (this build's unless set); V2_CONVERTER_PROGRAM,\n"
    "TELVA_ANALYSIS_PROGRAM, TELVA_SUMMARY_REPORT_PROGRAM and\n"
    "TELVA_DUMP_EVENTS_PROGRAM the programs a package carries (this build's\n"
    "unless set).\n"
    "Exit status 0 when a package was written; 1 when the description fails\n"
    "or generates nothing (one line on standard error); 2 for a wrong command\n"
    "line; 3 when a package was written that runs no simulation, its top\n"
    "naming no design of the project (a warning on standard error).\n";

int usageError(const std::string& what) {
    SystemIO::err() << kTool << ": " << what.c_str() << "\n" << kUsage;
    return tools::kExitUsage;
}

// Sets `name` to `value` when it is unset or empty; its value afterwards.
std::string defaultEnvironment(const char* name, const std::string& value) {
    const char* current = std::getenv(name);
    if (current == nullptr || *current == '\0') ::setenv(name, value.c_str(), 1);
    return std::getenv(name);
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = ::getcwd(nullptr, 0);
    std::string result = std::string(here != nullptr ? here : ".") + "/" + path;
    std::free(here);
    return result;
}

void discharge() {
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    for (int i = 0; i < 100 && queue->getPendingCount() > 0; ++i) queue->discharge();
}

// The script library as the program loads it.
bool loadLibrary() {
    _jyx_telva_document::tcl::createCommands();
    std::string script = "source {" + std::string(std::getenv("V2_HOME")) +
                         "/tcl/Basics/init.tcl}\n"
                         "pelmar_package_require Document\n";
    for (const char* package : {"Utilities:Make", "Utilities:Files", "UI:FullPath", "UI:Message"})
        script += std::string("pelmar_package_require ") + package + "\n";
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr) return false;
    if (Tcl_Eval(interp, script.c_str()) != TCL_OK) {
        tools::reportFailure(kTool, Tcl_GetStringResult(interp));
        return false;
    }
    return true;
}

// Whether a project of the file is loaded.
bool isLoaded(Document* main, const std::string& file) {
    struct Find : _jyx_telva_utl::OutIterator<Document*> {
        String file;
        bool found = false;
        void push(Document* d) override {
            Project* project = Project::getProject(d);
            if (project != nullptr &&
                _jyx_telva_utl::ShellUtilities::areFilesSame(project->getProjectFilePath(), file))
                found = true;
        }
    } find;
    find.file = String(file.c_str());
    if (auto* projects = main->getModel(_jyx_telva_v2::ProjectMapModel::ID))
        projects->getAllProjectDocuments(find);
    return find.found;
}

int run(int argc, char** argv) {
    std::vector<std::string> projects;
    std::string description;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" && argc == 2) {
            std::cout << kUsage;
            return tools::kExitSuccess;
        }
        if (argument == "--project") {
            if (i + 1 >= argc) return usageError("--project needs a project file");
            projects.push_back(absolute(argv[++i]));
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            return usageError("unknown option " + argument);
        } else if (description.empty()) {
            description = argument;
        } else {
            return usageError("one description only");
        }
    }
    if (description.empty()) return usageError("a description file is needed");
    if (::access(description.c_str(), R_OK) != 0)
        return tools::reportFailure(kTool, "cannot read the description " + description);
    for (const std::string& project : projects) {
        if (::access(project.c_str(), R_OK) != 0)
            return tools::reportFailure(kTool, "cannot read the project file " + project);
    }

    // The installation and the programs.
    const std::string home = defaultEnvironment("V2_HOME", V2_DEFAULT_HOME);
    const std::string root = defaultEnvironment("TELVA_ROOT", home);
    defaultEnvironment("TELVA_GENERIC_DIR", root);
    const std::string arch = defaultEnvironment("V2_ARCH", "linux64");
    defaultEnvironment("V2_TOOLS_DIRECTORY", root + "/" + arch + "/tools");
    defaultEnvironment("MODEL_BUILDER_HOME", root + "/dorvelin");
    defaultEnvironment("TELVA_MINITAR_CLIENT_DIR", V2_DEFAULT_MINITAR_CLIENT_DIR);
    defaultEnvironment("V2_TYPES_DB", V2_DEFAULT_TYPES_DB);
    defaultEnvironment("V2_RUNTIME_LIBRARY", V2_DEFAULT_RUNTIME_LIBRARY);
    defaultEnvironment("V2_RUNTIME_INCLUDE", V2_DEFAULT_RUNTIME_INCLUDE);
    defaultEnvironment("V2_CONVERTER_PROGRAM", V2_DEFAULT_CONVERTER_PROGRAM);
    defaultEnvironment("TELVA_ANALYSIS_PROGRAM", V2_DEFAULT_ANALYSIS_PROGRAM);
    defaultEnvironment("TELVA_SUMMARY_REPORT_PROGRAM", V2_DEFAULT_SUMMARY_REPORT_PROGRAM);
    defaultEnvironment("TELVA_DUMP_EVENTS_PROGRAM", V2_DEFAULT_DUMP_EVENTS_PROGRAM);
    const char* path = std::getenv("PATH");
    ::setenv("PATH",
             (home + "/bin" + (path != nullptr && *path ? ":" + std::string(path) : "")).c_str(),
             1);

    // The tool's own directory under TMPDIR, gone with the tool however it
    // ends (SIGTERM and SIGINT too): the workspace, and the TMPDIR of the
    // tool and what it starts, so that their temporary files go with it.
    _jyx_telva_utl::ScratchDirectory scratch("v2_createvp");
    if (scratch.path.empty())
        return tools::reportFailure(kTool, "cannot make a workspace directory: " + scratch.error);
    const std::string workspace = scratch.path + "/workspace";
    const std::string temporary = scratch.path + "/tmp";
    if (::mkdir(workspace.c_str(), 0700) != 0 || ::mkdir(temporary.c_str(), 0700) != 0)
        return tools::reportFailure(
            kTool, "cannot make a workspace directory: " + std::string(std::strerror(errno)));
    ::setenv("TMPDIR", temporary.c_str(), 1);
    if (!loadLibrary()) return tools::kExitFailure;
    Document* main = Document::getMainDocument();
    _jyx_telva_v2::WorkspaceBuilder(main, workspace).doBuild(nullptr);
    _jyx_telva_v2::project::installDesignTops();
    for (const std::string& project : projects) {
        using _jyx_telva_v2::project::builder::LoadProjectCommand;
        _jyx_telva_utl::Local<String> projectFile(LoadProjectCommand::ProjectFile,
                                                  String(project.c_str()));
        LoadProjectCommand::singleton()->run(main);
        discharge();
        if (!isLoaded(main, project))
            return tools::reportFailure(kTool, "cannot open the project " + project);
    }

    std::cout.flush();
    CreateVP::runDescription(String(absolute(description).c_str()));
    if (CreateVP::singleton()->resultPath.isEmpty())
        return tools::reportFailure(kTool,
                                    "nothing generated: the description has no generate line");
    const String without = CreateVP::singleton()->withoutSimulation;
    if (!without.isEmpty()) {
        tools::reportFailure(
            kTool, std::string("warning: the package runs no simulation: ") + without.c_str());
        return kExitWithoutSimulation;
    }
    return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool(kTool, argc, argv, run, tools::Needs::Tcl);
}
