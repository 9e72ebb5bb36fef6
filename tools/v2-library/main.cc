// v2_library: the model libraries as the program sees them.
//
//   v2_library [--library NAME=PATH]... [--standard NAME=PATH]... find WORD...
//   v2_library [--library NAME=PATH]... [--standard NAME=PATH]... watch
//   v2_library [--library NAME=PATH]... [--standard NAME=PATH]... builder PATH
//   v2_library --help
//
// Each builds the main document the way the program does: the installation's
// script library (V2_HOME, the source tree's v2home unless set), the library
// lists (the installation's libraries as standard libraries, TELVA_ROOT
// being V2_HOME unless set) and the host operation that registers the
// library manager, the Librarian and the directory monitor
// (src/library_manager/LibraryHost.h). --library adds a normal library,
// --standard a standard one (in front of the installation's; the first of a
// name wins); PATH is a formal path, its $VAR references substituted from
// the environment.
//
// find runs the find command `telva_find WORD...` and prints its answer;
// its error is printed as it is (the usage text included) with status 1.
// watch starts the directory monitor on the libraries' directories and
// prints a line "change N" per change it reports, until interrupted; the
// directories watched are listed on standard error first.
// builder starts the model builder (telva_model_builder, found on the
// search path; the installation's bin is put in front of it), which gets the
// libraries, asks it for the items under the VFS path PATH ("/" the root,
// "/TLM" the libraries, "/TLM/LIB" a library's models, "/TLM/LIB/MODEL" a
// model's ports) through the client's mirror, and prints one line per item,
// its VFS path and its class, a tab between; then the model builder ends with
// the connection. A path the model builder does not know fails (status 1).
//
// Names and words reach Tcl as list elements only.
//
// Exit status: 0 on success; 1 when the find command fails or the library
// lists cannot be set up (one line on standard error, or the command's
// message); 2 for a wrong command line.
#include <tcl.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/ToolMain.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/DirectoryMonitor.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/SystemIO.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::SystemIO;
namespace library = _jyx_telva_v2::library_manager;
namespace tools = _jyx_telva_v2::tools;

const char kTool[] = "v2_library";

const char kUsage[] =
    "Usage: v2_library [--library NAME=PATH]... [--standard NAME=PATH]... find WORD...\n"
    "       v2_library [--library NAME=PATH]... [--standard NAME=PATH]... watch\n"
    "       v2_library [--library NAME=PATH]... [--standard NAME=PATH]... builder PATH\n"
    "       v2_library --help\n"
    "\n"
    "--library   adds the normal library NAME in the directory PATH.\n"
    "--standard  adds the standard library NAME, before the installation's\n"
    "            (the folders of V2_HOME/libraries).\n"
    "            PATH may hold $VAR references to the environment.\n"
    "find        prints what the find command answers:\n"
    "              telva_find [ -tree | -kind <kind(s)> | -name <name> | <path>\n"
    "                           | -limit <number> | -unlimited ]*\n"
    "            e.g. v2_library find -tree, v2_library find '(library)*',\n"
    "            v2_library find -kind mbunit -tree.\n"
    "watch       prints a line \"change N\" for each change the directory\n"
    "            monitor reports in the libraries' directories, until\n"
    "            interrupted.\n"
    "builder     starts the model builder for the libraries and prints the\n"
    "            items it has under the VFS path PATH (/, /TLM, /TLM/LIB or\n"
    "            /TLM/LIB/MODEL), one per line: the item's path and class.\n"
    "\n"
    "V2_HOME names the installation (the source tree's v2home unless set).\n"
    "Exit status 0 on success; 1 when the find command fails (its message on\n"
    "standard error) or the libraries cannot be set up; 2 for a wrong command\n"
    "line.\n";

int usageError(const std::string& what) {
    SystemIO::err() << kTool << ": " << what.c_str() << "\n" << kUsage;
    return tools::kExitUsage;
}

// The script library as the program loads it; false (reported) when it
// cannot be.
bool loadLibrary() {
    const char* home = std::getenv("V2_HOME");
    if (home == nullptr || *home == '\0') ::setenv("V2_HOME", V2_DEFAULT_HOME, 1);
    home = std::getenv("V2_HOME");
    // Tcl's own library: `package require` of [incr Tcl] needs it.
    if (Tcl_Init(TclObject::getInterpreter()) != TCL_OK) {
        tools::reportFailure(kTool, std::string("cannot set up Tcl: ") +
                                        Tcl_GetStringResult(TclObject::getInterpreter()));
        return false;
    }
    _jyx_telva_document::tcl::createCommands();
    TclObject source;
    source.makeEmptyList();
    source << "source" << (std::string(home) + "/tcl/Basics/init.tcl").c_str();
    if (source.eval().isNull()) {
        TclObject result = TclObject::getLastResult();
        tools::reportFailure(kTool, std::string("cannot load the script library: ") +
                                        (result.isNull() ? "" : result.getString()));
        return false;
    }
    return true;
}

// The pairs NAME=PATH of --library or --standard as a library list.
struct Pairs {
    TclObject list;
    Pairs() { list.makeEmptyList(); }
    // False for a value without "=" or with an empty name.
    bool add(const std::string& value) {
        size_t equal = value.find('=');
        if (equal == std::string::npos || equal == 0) return false;
        list << value.substr(0, equal).c_str() << value.substr(equal + 1).c_str();
        return true;
    }
};

void setList(Document* main, const _jyx_telva_object::InterfaceID& id, const TclObject& value) {
    auto* model = dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(main->getModel(id));
    if (model != nullptr) model->setValue(value);
}

// Prints a line per change of the monitor.
class ChangePrinter : public _jyx_telva_directory_monitor::DirectoryMonitorListener {
  public:
    void fire(const _jyx_telva_directory_monitor::DirectoryMonitorEvent&) override {
        std::cout << "change " << ++count << std::endl;
    }

  private:
    long count = 0;
};

int watch(Document* main) {
    library::installLibraryManager(main, library::Watching::On);
    auto* monitor = dynamic_cast<_jyx_telva_directory_monitor::DirectoryMonitor*>(
        main->getModel(_jyx_telva_directory_monitor::DirectoryMonitor::ID));
    if (monitor == nullptr) return tools::reportFailure(kTool, "no directory monitor");
    TclObject directories = monitor->getDirectories();
    for (int i = 0; i < directories.getElementCount(); ++i)
        std::cerr << kTool << ": watching " << directories.getElement(i).getString() << "\n";
    std::cerr << kTool << ": watching " << directories.getElementCount() << " directories"
              << std::endl;
    _jyx_telva_object::ObjRef<ChangePrinter> printer(new ChangePrinter);
    monitor->addListener(printer);
    for (;;) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

int find(Document* main, const std::vector<std::string>& words) {
    library::installLibraryManager(main, library::Watching::Off);
    TclObject command;
    command.makeEmptyList();
    command << "telva_find";
    for (const std::string& word : words) command << word.c_str();
    TclObject answer = command.eval();
    if (answer.isNull()) {
        TclObject message = TclObject::getLastResult();
        std::cout.flush();
        std::cerr << (message.isNull() ? "" : message.getString());
        return tools::kExitFailure;
    }
    std::cout << answer.getString();
    return tools::kExitSuccess;
}

// A name of the model builder's on one line (a line end in it cannot make
// a line of its own).
std::string text(const String& name) {
    return _jyx_telva_utl::oneLine(name.isNull() ? std::string() : name.c_str());
}

// The model builder's console output (a body it could not read, ...) on
// standard error.
class ConsolePrinter : public _jyx_telva_v2::dorvelin::DorvelinListener {
  public:
    void fire(const _jyx_telva_v2::dorvelin::ConsoleOutputEvent& event) override {
        std::cerr << (event.text.isNull() ? "" : event.text.c_str());
        std::cerr.flush();
    }
    using DorvelinListener::fire;
};

int builder(Document* main, const std::string& vfsPath) {
    namespace dorvelin = _jyx_telva_v2::dorvelin;
    if (vfsPath.empty() || vfsPath[0] != '/')
        return usageError("builder needs a path beginning with /, not \"" + vfsPath + "\"");
    library::installLibraryManager(main, library::Watching::Off);
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    dorvelin::DorvelinClient* client = dorvelin::DorvelinClient::getDorvelinClient();
    if (client == nullptr) return tools::reportFailure(kTool, "no main document");
    TclObject treePath;
    if (vfsPath == "/") {
        treePath.makeEmptyList();
        treePath << ".";
    } else {
        std::string trimmed = vfsPath;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        treePath = dorvelin::DorvelinClient::vfsPathToTreePath(String(trimmed.c_str()));
    }
    _jyx_telva_object::ObjRef<ConsolePrinter> console(new ConsolePrinter);
    client->addListener(console);
    // The first question starts the model builder and queues the request;
    // the discharge sends it, and the model builder fills the mirror before
    // it answers.
    try {
        client->getConnection()->makeValid();
    } catch (_jyx_telva_utl::Exception* e) {
        return tools::reportFailure(kTool, e->toOneLine().c_str());
    }
    client->getChildren(treePath);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject exists;
    exists.makeEmptyList();
    exists << "::v2::dorvelin::tree_model_ns::does_node_exist" << treePath;
    if (exists.eval().getBooleanIfPossible() != 1) {
        // A model builder that ended has answered nothing: not "no items".
        if (!client->getConnection()->isValid())
            return tools::reportFailure(kTool, "the model builder ended before it answered");
        client->getConnection()->close();
        return tools::reportFailure(kTool, "the model builder has no items under " + vfsPath);
    }
    TclObject children = client->getChildren(treePath);
    for (int i = 0; i < children.getElementCount(); ++i) {
        dorvelin::VFSItem item(children.getElement(i));
        std::cout << text(item.getVFSPath()) << "\t" << text(item.getDeclarationClass()) << "\n";
    }
    std::cout.flush();
    // The model builder ends with its connection.
    client->getConnection()->close();
    return tools::kExitSuccess;
}

int run(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return tools::kExitSuccess;
    }
    Pairs normal;
    Pairs standard;
    int i = 1;
    for (; i < argc; ++i) {
        std::string word = argv[i];
        if (word != "--library" && word != "--standard") break;
        if (i + 1 >= argc) return usageError(word + " needs NAME=PATH");
        if (!(word == "--library" ? normal : standard).add(argv[++i]))
            return usageError(word + " needs NAME=PATH with a name, not \"" + argv[i] + "\"");
    }
    if (i >= argc) return usageError("a command is needed: find, watch or builder");
    std::string command = argv[i++];
    if (command != "find" && command != "watch" && command != "builder")
        return usageError("unknown command \"" + command + "\"");
    std::vector<std::string> words(argv + i, argv + argc);
    if (command == "watch" && !words.empty()) return usageError("watch takes no words");
    if (command == "builder" && words.size() != 1) return usageError("builder takes one PATH");

    if (!loadLibrary()) return tools::kExitFailure;
    Document* main = Document::getMainDocument();
    library::LibraryListsBuilder(main).doBuild(nullptr);
    // The given standard libraries first, then the installation's.
    TclObject standards;
    standards.makeEmptyList();
    for (int k = 0; k < standard.list.getElementCount(); ++k)
        standards << standard.list.getElement(k);
    TclObject installation = library::getInstallationLibraries();
    for (int k = 0; k < installation.getElementCount(); ++k)
        standards << installation.getElement(k);
    setList(main, _jyx_telva_v2::Interfaces::StandardLibrariesMap, standards);
    setList(main, _jyx_telva_v2::Interfaces::LibrariesMap, normal.list);
    if (command == "builder") return builder(main, words[0]);
    return command == "find" ? find(main, words) : watch(main);
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool(kTool, argc, argv, run, tools::Needs::Tcl);
}
