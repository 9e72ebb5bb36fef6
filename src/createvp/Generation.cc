// The generation of a package from a description's collected state: the
// build of the project, the packer fed in a fixed order (the package's
// environment, the installation files, the model-builder files, the
// simulation executable, what the description asked for) and the packer's
// `generate`.
//
// Names used below (the install locations are passed as written; the
// package's client resolves "$VPROOT", "$TELVA_ROOT" and the other
// variables at run time):
//
//   sep, SEP(p)   "\" for Windows packages, "/" otherwise; p with every "/"
//                 replaced by sep
//   VR            SEP("$VPROOT/.v2.vp.telvaroot"), the packaged installation
//   DV            SEP("$TELVA_ROOT/dorvelin"), the packaged model-builder home
//   host root     TELVA_ROOT of this process (the installation packed from);
//                 host generic directory TELVA_GENERIC_DIR; host model-builder
//                 home MODEL_BUILDER_HOME; tools directory V2_TOOLS_DIRECTORY
//   architecture  "wine32" for Windows, else V2_ARCH
//
// The build runs `telva_build_tree_vp [-wine32 -cl] -- PROJECT` after
// making sure the project's make file is written, with the workspace's
// working directory exported as TELVA_WORKSPACE_WORKING_DIRECTORY (where
// that program finds the make file); its time does not count against the
// description's (sandbox/Sandbox.h), nor does the writing of the package. A result path that is a
// directory, or whose folder is not there or takes no new file, is refused before the build
// (MinitarCommands::checkOutput): no folder is made for a package.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "createvp/CreateVP.h"
#include "createvp/minitar/MinitarCommands.h"
#include "createvp/minitar/MinitarStream.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "project/ProjectInterfaces.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "sandbox/Sandbox.h"
#include "utl/Env.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/ScratchDirectory.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace createvp {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::FileUtilities;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

std::string str(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

std::string getenvText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Path elements joined with "/", empty ones skipped, no "/" doubled.
std::string join(std::initializer_list<std::string> parts) {
    StringBuffer path(256, true);
    for (const std::string& part : parts) path.chainPathElement(part.c_str());
    return path.makeString();
}

std::string basenameOf(const std::string& path) {
    return str(ShellUtilities::basename(String(path.c_str())));
}

// Why the file at `path` is not a program a package can carry, "" when it
// is one: a regular, executable ELF file of an executable or shared object
// type. Nothing is walked or opened that is not a regular file (a folder
// given would otherwise be packed whole, a FIFO would hold the read).
std::string notAProgram(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "a folder, not a program";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_size == 0) return "an empty file, not a program";
    if (::access(path.c_str(), X_OK) != 0) return "not executable";
    // e_ident: 0x7f "ELF", the class, the byte order (1: little, 2: big
    // endian); e_type at offset 16, two bytes (2: executable, 3: shared).
    unsigned char header[18] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    const unsigned char magic[] = {0x7f, 'E', 'L', 'F'};
    if (got != ssize_t(sizeof header) || std::memcmp(header, magic, sizeof magic) != 0)
        return "not an ELF program";
    const unsigned type =
        header[5] == 2 ? (header[16] << 8) | header[17] : (header[17] << 8) | header[16];
    if (type != 2 && type != 3) return "an ELF file, but not a program";
    return "";
}

// The lines of a list file; none when it cannot be read.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    _jyx_telva_utl::FileInputStream in(path.c_str(), _jyx_telva_utl::FileInputStream::READ_TEXT);
    for (;;) {
        StringBuffer line(256, true);
        if (!in.readLine(&line)) break;
        lines.push_back(line.makeString());
    }
    return lines;
}

// One generation: the packer and the values computed at its start.
class Generation {
  public:
    Generation(const CreateVP& state, const std::string& packer)
        : state(state),
          packer(packer),
          windows(state.forWindows),
          hostRoot(getenvText("TELVA_ROOT")),
          hostGeneric(getenvText("TELVA_GENERIC_DIR")),
          hostModelBuilder(getenvText("MODEL_BUILDER_HOME")),
          architecture(windows ? "wine32" : getenvText("V2_ARCH")),
          vr(sep(join({"$VPROOT", ".v2.vp.telvaroot"}))),
          dv(sep(join({"$TELVA_ROOT", "dorvelin"}))) {}

    // SEP(p).
    std::string sep(std::string p) const {
        if (windows) {
            for (char& c : p) {
                if (c == '/') c = '\\';
            }
        }
        return p;
    }

    // Evaluates the packer call; its error ends the generation.
    void call(std::initializer_list<std::string> words) const {
        TclObject command;
        command << packer.c_str();
        for (const std::string& word : words) command << word.c_str();
        impl::evalLines_ex(command);
    }
    void call(const std::vector<std::string>& words) const {
        TclObject command;
        command << packer.c_str();
        for (const std::string& word : words) command << word.c_str();
        impl::evalLines_ex(command);
    }

    void packageEnvironment() const;
    void installationFiles() const;
    void modelBuilderFiles() const;
    void described() const;
    std::string withoutDebugInformation(const std::string& name, const std::string& source) const;

    const CreateVP& state;
    const std::string packer;
    const bool windows;
    const std::string hostRoot;
    const std::string hostGeneric;
    const std::string hostModelBuilder;
    const std::string architecture;
    const std::string vr;
    const std::string dv;
    // The folder of the programs' copies without their debug information,
    // made at the first copy; it goes with the generation, once the
    // packer's generate has read them.
    mutable std::unique_ptr<_jyx_telva_utl::ScratchDirectory> copies;
};

// A copy of the program `source` without its debug information, which a
// package's user never reads and which is most of an optimised build's
// program (its -g): objcopy --strip-debug
// writes it into the generation's folder as NAME, with the program's
// symbols and mode; the build's own file is only read. A copy that cannot
// be made ends the generation, naming the program.
std::string Generation::withoutDebugInformation(const std::string& name,
                                                const std::string& source) const {
    const std::string cannot = "Cannot package the program " + name + ": ";
    if (!copies) {
        copies.reset(new _jyx_telva_utl::ScratchDirectory("v2_createvp-programs"));
        if (copies->path.empty())
            Exception::throwException((cannot +
                                       "no folder for its copy without debug information (" +
                                       copies->error + ")")
                                          .c_str());
    }
    const std::string copy = copies->path + "/" + name;
    _jyx_telva_utl::ShellCommand strip;
    // (The paths after "--": a program's name is never an option.)
    strip << "objcopy"
          << "--strip-debug"
          << "--" << source.c_str() << copy.c_str();
    if (strip.system() != 0) {
        const std::string why =
            "objcopy --strip-debug cannot copy " + source + " without its debug information";
        Exception::throwException((cannot + why).c_str());
    }
    return copy;
}

void Generation::packageEnvironment() const {
    const std::string buildInfo = getenvText("THIS_PRODUCT_BUILD_INFO");
    const std::string copyright = getenvText("THIS_PRODUCT_COPYRIGHT");
    call({"env", "TELVA_ROOT", vr});
    call({"env", "MODEL_BUILDER_HOME", dv});
    call({"env", "V2_ARCH", architecture});
    call({"env", "V2_TARGET_ARCH", architecture});
    call({"env", "MODEL_BUILDER_ARCH", architecture});
    call({"env", "THIS_PRODUCT_BUILD_INFO", buildInfo});
    call({"env", "THIS_PRODUCT_COPYRIGHT", copyright});
    call({"env", "TELVA_TLM_TIMING_MODEL", "LT"});
    call({"env", "TELVA_NO_RC", "1"});
}

void Generation::installationFiles() const {
    call({"files", sep(join({vr, ".telvaroot"})), join({hostRoot, ".telvaroot"})});
    if (windows) {
        const std::string kit = join({"TclKit", "tclkit-8.5.8-win32.upx.exe"});
        call({"files", sep(join({vr, kit})), join({hostRoot, kit})});
        const std::string launcher = join({hostRoot, architecture, "bin", "nb_invoke.exe"});
        for (const char* name : {"invoke.exe", "telva_run.exe", "telva_invoke.exe"})
            call({"files", sep(join({vr, "bin-wine32", name})), launcher});
        call({"set_generate_target", "wine32"});
        return;
    }

    // The Tcl/Tk run time and its extensions, from the tools directory.
    const std::string tools = getenvText("V2_TOOLS_DIRECTORY");
    const std::string packagedTools = sep(join({vr, architecture, basenameOf(tools)}));
    struct Row {
        std::string path;
        std::string variable;
        std::string installed;  // when not the same path
    };
    std::vector<Row> rows = {
        {"bin/wish8.4", "", ""},
        {"lib/libtcl8.4.so", "", ""},
        {"lib/libtk8.4.so", "", ""},
        {"lib/tcl8.4", "TCL_LIBRARY", ""},
        {"lib/tk8.4", "TK_LIBRARY", ""},
        {"lib/libitcl3.2.so", "", ""},
        {"lib/itcl3.2", "ITCL_LIBRARY", ""},
    };
    if (architecture == "linux32") {
        rows.push_back({"lib/libtclx8.3.so", "", ""});
        rows.push_back({"lib/tclX8.3", "TCLX_LIBRARY", ""});
        rows.push_back({"lib/libtkx8.3.so", "", ""});
        rows.push_back({"lib/tkX8.3", "TKX_LIBRARY", ""});
    } else {
        rows.push_back({"lib/libtclx8.4.so", "", ""});
        rows.push_back({"lib/tclx8.4", "TCLX_LIBRARY", ""});
    }
    for (const Row& row : std::vector<Row>{
             {"lib/libBLT24.so", "", ""},
             {"lib/blt2.4", "BLT_LIBRARY", ""},
             {"lib/libTktable2.8.so", "", ""},
             {"lib/Tktable2.8", "TK_TABLE_LIBRARY", ""},
             {"lib/libtix8.1.8.4.so", "", ""},
             {"lib/tix8.1", "TIX_LIBRARY", ""},
             {"lib/libitk3.2.so", "", ""},
             {"lib/itk3.2", "ITK_LIBRARY", ""},
             {"lib/BWidget-1.6.0", "", ""},
             {"lib/iwidgets4.0.1", "", "lib/iwidgets"},
         }) {
        rows.push_back(row);
    }
    for (const Row& row : rows) {
        const std::string location =
            sep(join({packagedTools, row.installed.empty() ? row.path : row.installed}));
        call({"files", location, join({tools, row.path})});
        if (!row.variable.empty()) call({"env", row.variable, location});
        if (row.variable == "TK_TABLE_LIBRARY")
            call({"env", "TK_TABLE_LIBRARY_FILE", "tkTable.tcl"});
    }

    // The script library. The summary reader (package v2:summary_report) is
    // a file of tcl/v2 beside the folder of that name: the report tools and
    // the analysis window read a run's summary with it. The converter's side
    // of its protocol (package v2:wave_db:converter) is likewise a file
    // beside its folder, and so are the packages Application and Net:Ipc it
    // connects back with: the converter program item serves with them.
    const std::string packagedGeneric = sep(join({vr, "generic"}));
    for (const char* path : {"tcl/run.tcl",
                             "gif",
                             "xpm",
                             "tcl/Basics",
                             "tcl/Utilities",
                             "tcl/Application",
                             "tcl/List",
                             "tcl/Message",
                             "tcl/Document",
                             "tcl/v2/hqo",
                             "tcl/v2/load",
                             "tcl/v2/socd",
                             "tcl/v2/main",
                             "tcl/v2/dorvelin",
                             "tcl/v2/ui/analysis",
                             "tcl/v2/ui/analysis_database_dialogue",
                             "tcl/v2/project",
                             "tcl/v2/types",
                             "tcl/v2/systemc_editor",
                             "tcl/v2/xemacs",
                             "tcl/v2/tclIndex",
                             "tcl/v2/summary_report",
                             "tcl/v2/summary_report.tcl",
                             "tcl/Net/Ipc",
                             "tcl/Net/Rpc",
                             "tcl/Net/Util",
                             "tcl/Net/TcpIp",
                             "tcl/Widgets",
                             "tcl/v2/ui",
                             "tcl/UI",
                             "tcl/v2/wave_db/converter",
                             "tcl/v2/wave_db/converter.tcl",
                             "tcl/Application.tcl",
                             "tcl/Net/Ipc.tcl"}) {
        call({"files", sep(join({packagedGeneric, path})), join({hostGeneric, path})});
    }

    // The user documentation, when the installation has it.
    const std::string documentation = join({hostRoot, "docs", "htmldocs"});
    if (FileUtilities::fileExistsOrSymbolicLink(documentation.c_str())) {
        const std::string packagedDocumentation = sep(join({vr, "docs", "htmldocs"}));
        for (const char* name : {"Telva_Users_Guide", "wwhelp", "wwhelp.htm"})
            call({"files", sep(join({packagedDocumentation, name})), join({documentation, name})});
    }

    // The programs.
    const bool linux32 = architecture == "linux32";
    for (const std::string& path : std::vector<std::string>{
             join({architecture, "bin", "v2.wave_db.converter.main.exe"}),
             join({architecture, "bin", "v2.ui.analysis.window.main.exe"}),
             join({architecture, "bin", "v2.summary_report.main.exe"}),
             join({architecture, "bin", "v2.wave_db.events_dumper.main.exe"}),
             join({architecture, "bin", "jyx_online_help.exe"}),
             join({architecture, "lib",
                   linux32 ? "libjyx_online_help32bit.so" : "libjyx_online_help64bit.so"}),
             join({architecture, "lib",
                   linux32 ? "analysis_db_accessor.32.so" : "analysis_db_accessor.64.so"}),
             join({architecture, "bin", "invoke.exe"}),
         }) {
        call({"files", sep(join({vr, path})), join({hostRoot, path})});
    }
    // The program items of this installation are launchers (v2home/bin);
    // the programs they start go along, so that a package runs without the
    // tool: each as ARCH/libexec/NAME, where the packaged launchers look
    // first. Each is the program its launcher's variable names (v2_createvp
    // sets them to its own build's); an unset one ends the generation, as a
    // missing item does, and so does one that names no regular, executable
    // ELF program (a folder, an empty file, a script). Each goes without
    // its debug information (withoutDebugInformation). The programs link
    // only the distribution's shared libraries (Tcl/Tk, BLT, the C++ run
    // time), which a package leaves to the machine, as it does for its own
    // Tcl/Tk run time.
    // clang-format off
    const struct {
        const char* name;
        const char* variable;
    } programs[] = {
        {"v2_converter",         "V2_CONVERTER_PROGRAM"},
        {"telva_analysis",       "TELVA_ANALYSIS_PROGRAM"},
        {"telva_summary_report", "TELVA_SUMMARY_REPORT_PROGRAM"},
        {"telva_dump_events",    "TELVA_DUMP_EVENTS_PROGRAM"},
    };
    // clang-format on
    for (const auto& program : programs) {
        const std::string source = getenvText(program.variable);
        if (source.empty())
            Exception::throwException(("Cannot package the program " + std::string(program.name) +
                                       ": " + program.variable + " is not set")
                                          .c_str());
        const std::string why = notAProgram(source);
        if (!why.empty())
            Exception::throwException(("Cannot package the program " + std::string(program.name) +
                                       ": " + program.variable + " names " + source + ": " + why)
                                          .c_str());
        call({"files", sep(join({vr, architecture, "libexec", program.name})),
              withoutDebugInformation(program.name, source)});
    }

    // The launch scripts, kept as the links they are.
    for (const std::string& path : std::vector<std::string>{
             join({architecture, "scripts", "telva_run"}),
             join({architecture, "scripts", "telva_analysis"}),
             join({architecture, "scripts", "telva_summary_report"}),
             join({architecture, "scripts", "telva_dump_events"}),
             join({architecture, "bin", "INTEGRITY.exe"}),
             join({architecture, "scripts", "telva_invoke"}),
             "bin-" + architecture,
         }) {
        call({"link", sep(join({vr, path})), join({hostRoot, path})});
    }
}

void Generation::modelBuilderFiles() const {
    for (const char* list :
         {"pli_lib_vp_binaries.lst", "library_vp_binaries.lst", "qemu_vp_binaries.lst",
          "console_io_vp_binaries.lst", "putty_binaries.lst", "vlan_vp_binaries.lst"}) {
        for (const std::string& line : readLines(join({hostModelBuilder, architecture, list}))) {
            const std::string relative = join({architecture, line});
            const std::string source = join({hostModelBuilder, relative});
            call({"files", sep(join({dv, relative})), source});
            call({"deps", source});
        }
    }
    for (const char* list :
         {"pli_lib_vp_files.lst", "library_vp_files.lst", "sc_sim_vp_files.lst"}) {
        for (const std::string& line : readLines(join({hostModelBuilder, "include", list}))) {
            const std::string relative = join({"include", line});
            call({"files", sep(join({dv, relative})), join({hostModelBuilder, relative})});
        }
    }
}

void Generation::described() const {
    // The parameters file.
    if (!state.parametersFile.isEmpty()) {
        const std::string file = str(state.parametersFile);
        const std::string target = sep(join({"$VPROOT", ".v2.vp.params", basenameOf(file)}));
        call({"files", target, file});
        call({"env", "TELVA_VP_PARAMETERS_FILE", target});
    }
    // The working directory, made as an empty directory.
    if (!state.workingDirectory.isEmpty()) {
        const std::string recorded = str(state.workingDirectory);
        const std::string directory =
            recorded[0] == '/' || recorded[0] == '\\' || recorded[0] == '$'
                ? recorded
                : sep(join({"$VPROOT", recorded}));
        call({"files", directory, ""});
        call({"env", "VPWORKDIR", directory});
        call({"cd", directory});
    }
    auto field = [](const TclObject& element, int i) {
        return std::string(element.getElement(i).getString());
    };
    // Directories, each with all it holds.
    for (int i = 0; i < state.directories.getElementCount(); ++i) {
        TclObject element = state.directories.getElement(i);
        std::string source = str(ShellUtilities::getProperPath(String(field(element, 0).c_str())));
        std::string target = field(element, 1);
        if (target.empty()) target = ".v2.vp.tmp";
        const std::string location = sep(join({"$VPROOT", target}));
        call({"files", location, source});
        if (!field(element, 2).empty()) call({"env", field(element, 2), location});
    }
    // Empty directories.
    for (int i = 0; i < state.mkdirs.getElementCount(); ++i) {
        TclObject element = state.mkdirs.getElement(i);
        std::string target = field(element, 0);
        if (target.empty()) target = ".v2.vp.tmp";
        const std::string location = sep(join({"$VPROOT", target}));
        call({"files", location, ""});
        if (!field(element, 1).empty()) call({"env", field(element, 1), location});
    }
    // Files, each into the directory its target names.
    for (int i = 0; i < state.copyFiles.getElementCount(); ++i) {
        TclObject element = state.copyFiles.getElement(i);
        std::string source = str(ShellUtilities::getProperPath(String(field(element, 0).c_str())));
        std::string target = field(element, 1);
        if (target.empty()) target = ".v2.vp.tmp";
        target = sep(join({target, basenameOf(source)}));
        const std::string location = sep(join({"$VPROOT", target}));
        call({"files", location, source});
        if (!field(element, 2).empty()) call({"env", field(element, 2), location});
    }
    // The environment settings.
    for (int i = 0; i < state.environment.getElementCount(); ++i) {
        TclObject element = state.environment.getElement(i);
        const std::string action = field(element, 0);
        const std::string variable = field(element, 1);
        const std::string value = element.getElementCount() > 2 ? field(element, 2) : "";
        if (variable.empty()) Exception::throwException(CreateVP::Usage::env);
        if (action == "default") {
            call({"env", "=" + variable, value});
        } else if (action == "prepend" || action == "append") {
            if (value.empty()) continue;
            StringBuffer joined(80, true);
            const std::string reference = "$" + variable;
            joined.chainSeparatedElement(action == "prepend" ? value.c_str() : reference.c_str(),
                                         ':');
            joined.chainSeparatedElement(action == "prepend" ? reference.c_str() : value.c_str(),
                                         ':');
            call({"env", variable, joined.makeString()});
        } else {
            // "set", "unset" (its value is empty) and anything else.
            call({"env", variable, value});
        }
    }
    if (windows) {
        std::string path = join({"$TELVA_ROOT", "dorvelin", "$V2_ARCH"});
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        call({"env", "PATH", path + ";$PATH"});
    }
}

// The names of the open projects, as descriptions name them, in a Tcl
// list ("{} " for none); the main interpreter is bound.
std::string openProjectNames() {
    struct Names : _jyx_telva_utl::OutIterator<_jyx_telva_document::Document*> {
        TclObject list;
        void push(_jyx_telva_document::Document* document) override {
            if (project::Project* project = project::Project::getProject(document))
                list << str(project->getProjectNameInEnvironment()).c_str();
        }
    } names;
    names.list.makeEmptyList();
    Workspace* workspace = project::Project::getWorkspace();
    if (ProjectMapModel* map = workspace != nullptr ? workspace->getProjectMapModel() : nullptr)
        map->getAllProjectDocuments(names);
    return names.list.getString();
}

// Why the project `model`'s top `top` gives a package no simulation: it
// names no design of the project (a design is named as the project's
// Designs list writes it, "{$PRJDIR/designs/top.cpp}"), or its design names
// no program; "" when it gives one. The main interpreter is bound.
std::string whyNoSimulation(project::Project* model, const String& top, bool forWindows) {
    const std::string name = str(top);
    const std::string projectName = str(model->getProjectNameInEnvironment());
    auto* design = project::Top::getProjectTop(model->getDesignDocumentByDesignName(top));
    if (design == nullptr) {
        const TclObject designs = project::Interfaces::getListFromModel(
            model->getDocument(), project::Interfaces::Designs);
        if (designs.isNull() || designs.getElementCount() == 0)
            return "the top \"" + name + "\" names no design of the project " + projectName +
                   ", which has none";
        return "the top \"" + name + "\" names no design of the project " + projectName +
               ", whose designs are " + designs.getString() + ": the top is one of them as written";
    }
    const String executable = forWindows ? design->getVPExecutable() : design->getExecutable();
    if (executable.isEmpty())
        return "the design " + name + " of the project " + projectName + " names no program";
    return "";
}

}  // namespace

void CreateVP::doGenerate() {
    // The executable; a package of a project's top may be named through the
    // project's variables ("$PRJDIR/router_vp.exe"), as the top is.
    String target = resultPath;
    if (useTop && !projectName.isEmpty()) {
        impl::MainInterpreter main;
        if (project::Project* model = project::Project::getProjectByName(projectName))
            target = model->expandString(resultPath);
    }
    const String result = ShellUtilities::getProperPath(target);
    // A result that cannot be written, in a folder that is not there
    // included, is refused before the build: no folder is made for it.
    _jyx_telva_utl::minitar::tcl::MinitarCommands::checkOutput(result, true);
    withoutSimulation = String();
    // 1. The project's build.
    if (useTop && !projectName.isEmpty()) {
        {
            impl::MainInterpreter main;
            if (Workspace* workspace = project::Project::getWorkspace()) {
                _jyx_telva_utl::Env::setenv("TELVA_WORKSPACE_WORKING_DIRECTORY",
                                            workspace->getWorkspaceWorkingDirectory());
            }
            if (project::Project* model = project::Project::getProjectByName(projectName))
                model->ensureMakefileCreation();
        }
        _jyx_telva_utl::ShellCommand build;
        build << "telva_build_tree_vp";
        if (forWindows)
            build << "-wine32"
                  << "-cl";
        // The name is never an option of the build program ("-rf").
        build << "--" << projectName;
        // The project's build has bounds of its own: it does not count
        // against the description's time.
        _jyx_telva_sandbox::PausedDescriptionClock paused;
        if (build.system() != 0) {
            // A project that is not open has no make file to build with:
            // the failure says which projects are, and how one is opened.
            impl::MainInterpreter main;
            if (project::Project::getProjectByName(projectName) == nullptr) {
                const std::string open = openProjectNames();
                Exception::throwException(
                    ("Build failed: no open project is named \"" + str(projectName) + "\" (" +
                     (open.empty() ? std::string("none is open") : "the open ones: " + open) +
                     "); v2_createvp opens the project files given with --project PROJECT.v2p")
                        .c_str());
            }
            Exception::throwException("Build failed");
        }
    }
    if (getenvText("TELVA_ROOT").empty()) {
        Exception::throwException(
            "TELVA_ROOT is empty: the installation to package from cannot be found");
    }

    // 2. The packer; the global keeps its name.
    TclObject create;
    create << "::utl::minitar::new";
    TclObject name = impl::evalLines_ex(create);
    TclObject keep;
    keep << "set"
         << "::v2_createvp_minitar" << name;
    const std::string packer = impl::evalLines_ex(keep).getString();
    Generation generation(*this, packer);

    generation.packageEnvironment();   // 3
    generation.installationFiles();    // 4
    if (!defaultBehavior.isEmpty()) {  // 5, a refusal ignored
        TclObject behavior;
        behavior << packer.c_str() << "default_behavior" << defaultBehavior;
        behavior.eval();
    }
    generation.modelBuilderFiles();                      // 6
    generateExecutableCommands(String(packer.c_str()));  // 7
    // A top that gives no simulation: the package goes on without one, and
    // the state says why (withoutSimulation).
    if (useTop && !projectName.isEmpty() && !topName.isEmpty()) {
        impl::MainInterpreter main;
        if (project::Project* model = project::Project::getProjectByName(projectName)) {
            const std::string why = whyNoSimulation(model, topName, forWindows);
            if (!why.empty()) withoutSimulation = String(why.c_str());
        }
    }
    generation.described();  // 8 to 14

    // 15. The executable, into the folder checked above. Writing and linking
    // it takes a time that grows with what it carries (the programs of the
    // installation among it), bounded by those files: like the project's
    // build, it does not count against the description's time.
    {
        _jyx_telva_sandbox::PausedDescriptionClock paused;
        generation.call({"generate", str(result)});
    }
    _jyx_telva_utl::minitar::MinitarStream::endProgressLine();
    TclObject done;
    done << "puts"
         << (std::string("DONE: generated virtual prototype file ") + str(result)).c_str();
    impl::evalLines_ex(done);
    TclObject flush;
    flush << "flush"
          << "stdout";
    flush.eval();
}

void CreateVP::generateExecutableCommands(const String& packerName) {
    const std::string executableFile = str(getExecutable());
    if (executableFile.empty()) return;
    Generation generation(*this, str(packerName));
    const std::string packaged = generation.sep(join({"$VPROOT", basenameOf(executableFile)}));
    generation.call({"files", packaged, executableFile});
    generation.call({"env", "VPEXEC", packaged});
    if (forWindows)
        generation.call({"files_optional", packaged + ".manifest", executableFile + ".manifest"});
    generation.call({"ignore_deps", "libst.esl.library.so"});
    generation.call({"ignore_deps", "libst.esl.library.dll"});
    generation.call({"deps", executableFile});
    generation.call(
        {"run", forWindows ? generation.sep(join({"$TELVA_ROOT", "bin-$V2_ARCH", "telva_run.exe"}))
                           : join({"$TELVA_ROOT", "bin-$V2_ARCH", "telva_run"})});

    // The command line's words: the text split at every blank (two blanks
    // give an empty word).
    std::vector<std::string> words = {"cmdline", "--", packaged};
    const String joined = commandLine.toString();
    if (!joined.isNull()) {
        const std::string line = str(joined);
        size_t start = 0;
        for (;;) {
            size_t blank = line.find(' ', start);
            words.push_back(
                line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
            if (blank == std::string::npos) break;
            start = blank + 1;
        }
    }
    generation.call(words);

    // The model-builder run time the executable was linked against, named by
    // its strings.
    std::string arch, scArch, compilerArch;
    {
        _jyx_telva_utl::ShellCommand strings;
        strings << "strings" << executableFile.c_str();
        _jyx_telva_utl::PipeFileHolder pipe(strings);
        _jyx_telva_utl::FileInputStream in(pipe.getFile(), false);
        while (compilerArch.empty()) {
            StringBuffer line(256, true);
            if (!in.readLine(&line)) break;
            const std::string text = line.makeString();
            for (auto marker : {std::make_pair("dorvelin_sc_sim_ARCH=", &arch),
                                std::make_pair("dorvelin_sc_sim_SC_ARCH=", &scArch),
                                std::make_pair("dorvelin_sc_sim_COMPILER_ARCH=", &compilerArch)}) {
                const size_t length = std::strlen(marker.first);
                if (text.compare(0, length, marker.first) == 0)
                    *marker.second = text.substr(length);
            }
        }
    }
    if (arch.empty() || scArch.empty() || compilerArch.empty() || forWindows) return;
    const std::string home = getenvText("MODEL_BUILDER_HOME");
    for (const std::string& line : readLines(
             join({home, arch, "precompiled-systemc", compilerArch, "tarmac_vp_binaries.lst"}))) {
        const std::string relative = join({arch, "precompiled-systemc", compilerArch, line});
        const std::string source = join({home, relative});
        generation.call({"files", generation.sep(join({generation.dv, relative})), source});
        generation.call({"deps", source});
    }
}

}  // namespace createvp
}  // namespace _jyx_telva_v2
