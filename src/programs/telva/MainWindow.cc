// The main window of telva (see MainWindow.h).
#include "programs/telva/MainWindow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "dynamic_tree/NodeObject.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectMaps.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "ui/analysis/window/OpenNewAnalysisWindowCommand.h"
#include "ui/design/DesignBrowser.h"
#include "ui/library/LibraryBrowser.h"
#include "ui/mainwindow/ConsoleOutput.h"
#include "ui/mainwindow/MainWindowBuilders.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "ui/mainwindow/WorkWindowMap.h"
#include "ui/projectview/ProjectsTree.h"
#include "ui/simulationview/SimulationRows.h"
#include "ui/vpview/VirtualPrototypeRows.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace programs {
namespace telva {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
typedef ui::mainwindow::Interfaces WindowInterfaces;

namespace {

// The packaging tool's program name.
const char kPackageTool[] = "v2_createvp";

// MainWindow::open() sets this, and it is null until then: showStatus() queues its messages and
// openProject() leaves the title alone. The reference is weak because the main document owns the
// window, through addOwnedObject() in build().
WeakObjRef<Document> theWindow;
// Messages that arrive before the window exists wait here in order. MainWindow::open() writes them
// to the status line one after another, so the last one is what stays there, and then empties the
// list.
std::vector<std::string> pendingStatus;

// A null String becomes an empty std::string, so callers can concatenate the result or test
// empty() without a null check of their own.
std::string text(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

// stat() follows symbolic links, so a link to a directory counts as one. A path that is missing or
// cannot be examined gives false.
bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The regular-file test is needed beside X_OK because a directory that may be searched also passes
// access() for execution.
bool isProgram(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The tool `name`: the program `variable` names when set, else that of the
// build this program belongs to (tools/ beside its bin/), else of the build
// tree beside the installation ($V2_HOME/../build/tools/), else the first
// on PATH; empty when there is none.
std::string findTool(const std::string& name, const char* variable) {
    const char* given = std::getenv(variable);
    // A variable that is set decides alone: when it names something that cannot be run the result
    // is empty, and the search below is not tried, so a mistyped override shows up as a missing
    // tool instead of running another one. An empty value counts as not set.
    if (given != nullptr && *given != '\0') return isProgram(given) ? given : std::string();
    std::vector<std::string> candidates;
    char self[4096];
    // readlink() writes no terminating null, so the string below is built from the returned
    // length. A failure returns -1 and just leaves this candidate out.
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string program(self, std::size_t(length));
        // For a program at /a/bin/telva and the tool v2_createvp the candidate is
        // /a/bin/../tools/v2_createvp.
        candidates.push_back(program.substr(0, program.rfind('/')) + "/../tools/" + name);
    }
    if (const char* home = std::getenv("V2_HOME"))
        if (*home != '\0') candidates.push_back(std::string(home) + "/../build/tools/" + name);
    // Constructing a std::string from a null pointer is undefined, hence the test for an unset
    // PATH.
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The bound is <= so that an empty entry at the end is visited too. With "/a:" (size 3) the
    // first pass takes "/a" and sets start to 3, the second finds no colon, takes the empty entry
    // and sets start to 4, which ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string directory = path.substr(start, end - start);
        // An empty entry of PATH stands for the current directory by Unix convention, so it
        // becomes ".".
        candidates.push_back((directory.empty() ? std::string(".") : directory) + "/" + name);
        start = end + 1;
    }
    // The order in which candidates were added is their priority, as the first runnable one wins.
    for (const std::string& candidate : candidates)
        if (isProgram(candidate)) return candidate;
    return std::string();
}

// Whether the directory holds a run (the stored executable of a session).
bool holdsRun(const std::string& directory) {
    struct stat info;
    // The name is the session's storage prefix followed by "Executable". The test asks just that
    // something of this name exists, not that it can be read or run.
    std::string stored =
        directory + "/" + simulation::SimulationSession::simulationStoragePrefix + "Executable";
    return ::stat(stored.c_str(), &info) == 0;
}

// The loaded projects of the workspace, in the map's order.
std::vector<Document*> loadedProjects() {
    // The map hands out its documents through an OutIterator, and this local one gathers them into
    // a vector. The pointers are bare and keep no document alive.
    struct Collect : _jyx_telva_utl::OutIterator<Document*> {
        std::vector<Document*> found;
        void push(Document* d) override { found.push_back(d); }
    } collect;
    Document* main = Document::getMainDocument();
    // Without a main document or a project map the result is an empty list, so callers can loop
    // over it without a check.
    if (auto* projects = main != nullptr ? main->getModel(ProjectMapModel::ID) : nullptr)
        projects->getAllProjectDocuments(collect);
    return collect.found;
}

// A path a project lists (a simulation directory, a description file), as
// a path of the file system: the first project whose list holds it expands
// it.
std::string listedPath(const String& listed, bool simulations) {
    for (Document* document : loadedProjects()) {
        project::Project* project = project::Project::getProject(document);
        if (project == nullptr) continue;
        TclObject paths =
            simulations ? project->getSimulationDirectories() : project->getVirtualPrototypeFiles();
        // The comparison is on the text as the project lists it, not on expanded paths, so callers
        // must pass a row's name unchanged. A null list is treated as an empty one.
        for (int i = 0; !paths.isNull() && i < paths.getElementCount(); ++i)
            if (listed == paths.getElement(i).getString())
                return text(project->getListedFile(listed));
    }
    // A name that no loaded project lists is returned as it stands, so callers still have to check
    // that the path exists.
    return text(listed);
}

// The project's name in its environment is preferred, and a project without one is shown by its
// document file.
std::string projectLabel(Document* document) {
    String name = project::Project::getProjectNameInEnvironment(document);
    return name.isEmpty() ? text(Interfaces::getStringFromModel(document, Interfaces::DocumentFile))
                          : text(name);
}

// The window's title: the tool, then the names of the open projects.
std::string windowTitle() {
    std::string title = "Telva";
    // The separator changes after the first name: projects a and b give "Telva - a, b", and with
    // no project the title is plain "Telva".
    const char* separator = " - ";
    for (Document* document : loadedProjects()) {
        title += separator + projectLabel(document);
        separator = ", ";
    }
    return title;
}

// The widget command of the main window's view, or empty.
std::string mainWidget() {
    // The name is read from the window's document, where MainWindowBuilder::createOwnVariables()
    // puts it, so this needs theWindow to be set first.
    return text(Interfaces::getStringFromModel(theWindow, WindowInterfaces::MainWindowWidgetName));
}

// The widget's words evaluated as one list (no substitution); null when
// the call fails.
TclObject call(std::initializer_list<TclObject> words) {
    TclObject command;
    command.makeEmptyList();
    // Appending word by word keeps a path with spaces, dollar signs or brackets as one argument.
    // After a null result the reason is in TclObject::getLastResult(), until the next Tcl
    // evaluation replaces it.
    for (const TclObject& word : words) command << word;
    return command.eval();
}

// ---- The documents -----------------------------------------------------------------

// The main window's document: the work-window map's, with a status line
// and the view's commands.
class MainWindowBuilder : public ui::mainwindow::MainWindowDocumentBuilder {
  public:
    explicit MainWindowBuilder(MainWindow::AddCommands addCommands) : addCommands(addCommands) {}

  protected:
    bool hasStatusLineSupport() override { return true; }
    void createOwnVariables() override;
    void createCommands() override;

  private:
    MainWindow::AddCommands addCommands;
};

// A work window's document with the variables of its contents.
class WorkWindowBuilder : public ui::mainwindow::WorkWindowDocumentBuilder {
  public:
    // The contents may be null, as for a package's tab. Otherwise held() is called here, while the
    // base class is being constructed, so a caller must have filled in its contents before it asks
    // for the window.
    WorkWindowBuilder(const String& title, MainWindow::WorkWindowContents* contents)
        : WorkWindowDocumentBuilder(title, contents != nullptr ? contents->held() : nullptr,
                                    simulation::Interfaces::DocumentTypeSimulation,
                                    "DocumentTypeSimulation"),
          contents(contents) {}

  protected:
    // The base class adds its variables first and the contents add theirs to the same document, so
    // a tab's own data sits beside the general variables of a work window. Commands follow the
    // same order below.
    void createOwnVariables() override {
        WorkWindowDocumentBuilder::createOwnVariables();
        if (contents != nullptr) contents->addVariables(*this);
    }
    void createCommands() override {
        WorkWindowDocumentBuilder::createCommands();
        if (contents != nullptr) contents->addCommands(*this);
    }

  private:
    // Not owned: openRun() and openSource() keep their contents on the stack, which suffices
    // because the builder lives no longer than the addWorkWindow() call.
    MainWindow::WorkWindowContents* contents;
};

// These ids are passed together with the Tcl names when openSource() and openRun() add variables
// to their tabs. The values belong to the tab's document, so several tabs can use the same id.
_jyx_telva_object::InterfaceID SourceFile;
_jyx_telva_object::InterfaceID SourceLine;
_jyx_telva_object::InterfaceID SimulationDirectoryVariable;

// ---- The commands ----------------------------------------------------------------

class OpenProjectCommand : public _jyx_telva_document::CommandClass<OpenProjectCommand> {
  public:
    static LocalVariable<String> ProjectFile;
    // The table pairs the argument's Tcl name with the variable that carries its value, and run()
    // reads it from there with get(). A new argument needs both the variable and an entry here.
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ProjectFile", ProjectFile}};
    void run(Document*) override {
        if (ProjectFile.get().isEmpty()) return;
        // The result can be dropped because openProject() reports a failure itself.
        MainWindow::openProject(ProjectFile.get());
    }
};
LocalVariable<String> OpenProjectCommand::ProjectFile{String()};

class OpenSimulationDirectoryCommand
    : public _jyx_telva_document::CommandClass<OpenSimulationDirectoryCommand> {
  public:
    static LocalVariable<String> SimulationDirectory;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"SimulationDirectory", SimulationDirectory}};
    void run(Document*) override {
        if (SimulationDirectory.get().isEmpty()) return;
        // A bad directory or a failed load is reported by openRun(), so nothing is checked here.
        MainWindow::openRun(SimulationDirectory.get());
    }
};
LocalVariable<String> OpenSimulationDirectoryCommand::SimulationDirectory{String()};

// The row of a tree document (TreeDocument, NodeArgument), or null.
struct RowArguments {
    // These two variables are shared by the row commands below, which list them in their own
    // argument tables and then call row(). The default -1 stands for no document or node given.
    static LocalVariable<int> TreeDocument;
    static LocalVariable<int> NodeArgument;
    static NodeObject* row() {
        // The document is looked up by number at the time of the call, so a tree that has been
        // closed meanwhile gives null instead of a stale pointer.
        Document* tree = DocumentManager::singleton()->getDocument(TreeDocument.get());
        return tree != nullptr ? NodeObject::getNodeObjectByID(tree, NodeArgument.get()) : nullptr;
    }
};
LocalVariable<int> RowArguments::TreeDocument(-1);
LocalVariable<int> RowArguments::NodeArgument(-1);

class OpenRunRowCommand : public _jyx_telva_document::CommandClass<OpenRunRowCommand> {
  public:
    static LocalVariable<String> Action;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"TreeDocument", RowArguments::TreeDocument},
        {"NodeArgument", RowArguments::NodeArgument},
        {"Action", Action}};
    void run(Document*) override {
        ObjRef<NodeObject> row(RowArguments::row());
        // dynamic_cast passes null through, so a missing row and a row of another kind both end at
        // the test below, where the command does nothing and gives no message.
        auto* run = dynamic_cast<ui::simulationview::SimulationRepresentativeNodeObject*>(
            static_cast<NodeObject*>(row));
        if (run == nullptr) return;
        // The row carries the directory as its project lists it, so it has to be expanded before
        // it can be used as a path.
        std::string directory = listedPath(run->getName(), true);
        // "design" opens the run in a work window, and any other action goes on to the analysis
        // window.
        if (Action.get() == "design") {
            MainWindow::openRun(String(directory.c_str()));
            return;
        }
        // The design branch needs no such test because openRun() makes its own. Here it must come
        // before the analysis window is asked for, so that a missing run gets a plain message.
        if (!isDirectory(directory) || !holdsRun(directory)) {
            reportProblem("no simulation run in " + directory);
            return;
        }
        using ui::analysis::window::OpenNewAnalysisWindowCommand;
        // The Local objects set the command's arguments for as long as they are in scope, so they
        // must stay alive across runCommand(). The unused arguments are set as well, so that no
        // value from an outer call reaches the command.
        Local<String> first(OpenNewAnalysisWindowCommand::SimulationDirectory,
                            String(directory.c_str()));
        Local<String> second(OpenNewAnalysisWindowCommand::SecondSimulationDirectory, String(""));
        Local<String> session(OpenNewAnalysisWindowCommand::SavedSessionPath, String(""));
        Local<int> standAlone(OpenNewAnalysisWindowCommand::IsStandAloneArg, 0);
        try {
            DocumentManager::runCommand(Document::getMainDocument(),
                                        OpenNewAnalysisWindowCommand::ID);
        } catch (Exception* e) {
            reportProblem("cannot open the analysis window on " + directory + ": " +
                          text(e->toOneLine()));
        }
    }
};
LocalVariable<String> OpenRunRowCommand::Action{String()};

class ShowSourceCommand : public _jyx_telva_document::CommandClass<ShowSourceCommand> {
  public:
    // The file and position come from variables of the main document, not from command arguments,
    // so whoever runs this command must set FileToShow and LineOrPositionToShow beforehand.
    void run(Document*) override {
        Document* main = Document::getMainDocument();
        String file = Interfaces::getStringFromModel(main, Interfaces::FileToShow);
        if (file.isEmpty()) return;
        MainWindow::openSource(
            file, Interfaces::getListFromModel(main, Interfaces::LineOrPositionToShow));
    }
};

class CreatePackageRowCommand : public _jyx_telva_document::CommandClass<CreatePackageRowCommand> {
  public:
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"TreeDocument", RowArguments::TreeDocument}, {"NodeArgument", RowArguments::NodeArgument}};
    void run(Document* window) override {
        ObjRef<NodeObject> row(RowArguments::row());
        auto* listed = dynamic_cast<ui::vpview::VirtualPrototypeRepresentativeNodeObject*>(
            static_cast<NodeObject*>(row));
        // Unlike OpenRunRowCommand, this command explains itself when the row is missing or of the
        // wrong kind.
        if (listed == nullptr) {
            reportProblem(
                "select a description (a row under \"Virtual Prototypes\") to generate its "
                "package");
            return;
        }
        std::string description = listedPath(listed->getName(), false);
        struct stat info;
        if (description.empty() || ::stat(description.c_str(), &info) != 0) {
            reportProblem("the description " +
                          (description.empty() ? text(listed->getName()) : description) +
                          " does not exist");
            return;
        }
        // A path without a slash works too: rfind() then returns npos, and adding 1 wraps to 0,
        // which keeps the whole name. "/p/top.x" gives "Package top.x".
        std::string title = "Package " + description.substr(description.rfind('/') + 1);
        // The tab is made before the tool is looked up, so that a missing tool can be reported on
        // a console the user already sees.
        if (MainWindow::addWorkWindow(String(title.c_str()), nullptr) == nullptr) return;
        MainWindow::printToConsole(
            String(("Generating the package of " + description + "\n").c_str()), false);
        // The status line follows this package until the tool ends.
        const std::string what = "the package of " + description;
        MainWindow::showStatus("Generating " + what);
        // A failure to start goes to the console that waits for the tool's
        // output, and to the status line.
        auto failed = [](const std::string& why) {
            MainWindow::printToConsole(String(("FAILED: " + why + "\n").c_str()), true);
            reportProblem(why);
        };
        std::string tool = findTool(kPackageTool, "TELVA_CREATEVP_PROGRAM");
        if (tool.empty()) {
            failed(std::string("cannot generate the package: the program ") + kPackageTool +
                   " is not found (build it, put it on PATH or set TELVA_CREATEVP_PROGRAM)");
            return;
        }
        // The tool's words: the loaded projects, then the description;
        // started by the view as one argument vector (no shell).
        TclObject words;
        words.makeEmptyList();
        words << tool.c_str();
        // Two loaded projects a and b give the words: tool --project a --project b description. A
        // document without a project object is passed over.
        for (Document* document : loadedProjects()) {
            project::Project* project = project::Project::getProject(document);
            if (project == nullptr) continue;
            words << "--project" << project->getProjectFilePath();
        }
        words << description.c_str();
        std::string widget = mainWidget();
        if (widget.empty()) return;
        // The tool's words are passed as one nested list, so run_tool receives exactly four things
        // after its name is taken off: the window's number, the command to run and the text for
        // the status line among them as separate arguments.
        TclObject started =
            call({TclObject(widget.c_str()), TclObject("run_tool"),
                  TclObject(long(window->getID())), words, TclObject(what.c_str())});
        // The message is put together before failed() prints, since printing may evaluate Tcl and
        // so replace the last result.
        if (started.isNull())
            failed("cannot run " + tool + ": " +
                   std::string(TclObject::getLastResult().getString("")));
    }
};

class PrintToConsoleCommand : public _jyx_telva_document::CommandClass<PrintToConsoleCommand> {
  public:
    static LocalVariable<String> Text;
    static LocalVariable<int> IsError;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"Text", Text},
                                                                             {"IsError", IsError}};
    void run(Document*) override { MainWindow::printToConsole(Text.get(), IsError.get() != 0); }
};
LocalVariable<String> PrintToConsoleCommand::Text{String()};
LocalVariable<int> PrintToConsoleCommand::IsError(0);

// The notebook's requests about its tabs, through the work-window map.
class WorkWindowCommand {
  public:
    // Shared by the commands that close and select a tab, which both name it by this argument.
    static LocalVariable<String> WorkWindow;
    static ui::mainwindow::WorkWindowMapModel* map(Document* window) {
        return ui::mainwindow::WorkWindowMapModel::getModel(window);
    }
};
LocalVariable<String> WorkWindowCommand::WorkWindow{String()};

// The user closes a tab: its closing commands, then the tab removed.
class CloseWorkWindowCommand : public _jyx_telva_document::CommandClass<CloseWorkWindowCommand> {
  public:
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"WorkWindow", WorkWindowCommand::WorkWindow}};
    void run(Document* window) override {
        // An empty name is ignored here, whereas SelectWorkWindowCommand passes it on to the map.
        if (auto* map = WorkWindowCommand::map(window))
            if (!WorkWindowCommand::WorkWindow.get().isEmpty())
                map->removeWorkWindow(WorkWindowCommand::WorkWindow.get(), false);
    }
};

// Another tab is shown: the main window's current work window.
class SelectWorkWindowCommand : public _jyx_telva_document::CommandClass<SelectWorkWindowCommand> {
  public:
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"WorkWindow", WorkWindowCommand::WorkWindow}};
    void run(Document* window) override {
        if (auto* map = WorkWindowCommand::map(window))
            map->setCurrentWorkWindow(WorkWindowCommand::WorkWindow.get());
    }
};

// The program ends: every work window's closing commands.
class CloseAllWorkWindowsCommand
    : public _jyx_telva_document::CommandClass<CloseAllWorkWindowsCommand> {
  public:
    void run(Document* window) override {
        if (auto* map = WorkWindowCommand::map(window)) map->onCloseAllWorkWindows();
    }
};

void MainWindowBuilder::createOwnVariables() {
    // The base class must run first, since the values set below go into variables of the document
    // it prepares.
    MainWindowDocumentBuilder::createOwnVariables();
    setStringToModel(getDocument(), MainWindowWidgetName, ".telva");
    // This is the title at the time the document is built. openProject() writes it again after a
    // load once the window is open.
    setStringToModel(getDocument(), Title, windowTitle().c_str());
}

void MainWindowBuilder::createCommands() {
    MainWindowDocumentBuilder::createCommands();
    // The view runs these commands by the quoted names, so renaming one means changing the Tcl
    // side with it.
    addTclCommand(OpenProjectCommand::singleton(), OpenProjectCommand::ID, "OpenProjectCommand");
    addTclCommand(OpenSimulationDirectoryCommand::singleton(), OpenSimulationDirectoryCommand::ID,
                  "OpenSimulationDirectoryCommand");
    addTclCommand(OpenRunRowCommand::singleton(), OpenRunRowCommand::ID, "OpenRunRowCommand");
    addTclCommand(ShowSourceCommand::singleton(), ShowSourceCommand::ID, "ShowSourceCommand");
    addTclCommand(CreatePackageRowCommand::singleton(), CreatePackageRowCommand::ID,
                  "CreatePackageRowCommand");
    addTclCommand(PrintToConsoleCommand::singleton(), PrintToConsoleCommand::ID,
                  "PrintToConsoleCommand");
    addTclCommand(CloseWorkWindowCommand::singleton(), CloseWorkWindowCommand::ID,
                  "CloseWorkWindowCommand");
    addTclCommand(SelectWorkWindowCommand::singleton(), SelectWorkWindowCommand::ID,
                  "SelectWorkWindowCommand");
    addTclCommand(CloseAllWorkWindowsCommand::singleton(), CloseAllWorkWindowsCommand::ID,
                  "CloseAllWorkWindowsCommand");
    // The program's additional commands come last, when the window's own are already in place, and
    // a null pointer means there are none.
    if (addCommands != nullptr) addCommands(*this);
}

}  // namespace

// ---- MainWindow ---------------------------------------------------------------------

Document* MainWindow::build(Document* main, AddCommands addCommands) {
    // This guard covers the rest of the function, so the building of the window and the change of
    // owner both happen within its scope.
    _jyx_telva_document::RecordReplay recordingOff(false);
    MainWindowBuilder builder(addCommands);
    builder.doBuild(main);
    Document* window = builder.getDocument();
    // The main window lives as long as the program.
    main->addOwnedObject(window);
    return window;
}

void MainWindow::open(Document* window) {
    // Set before the view is created because mainWidget() and showStatus() below depend on it.
    // From here on messages go straight to the window instead of the queue.
    theWindow = window;
    TclObject create;
    create << "::UI::create_view"
           << "::v2::ui::mainwindow::create_main_window" << long(window->getID());
    create.eval_ex();
    // The two trees in their panes, the documents held by the window.
    std::string widget = mainWidget();
    for (const char* which : {"projects", "libraries"}) {
        // The view is asked for the pane's widget path, the tree is opened in that pane, and
        // place_tree then tells the view which document fills it. The three steps need this order,
        // as the later ones use what the earlier ones return.
        TclObject pane = TclObject::listOf({widget.c_str(), "tree_pane", which}).eval_ex();
        ObjRef<Document> tree;
        {
            _jyx_telva_document::RecordReplay recordingOff(false);
            tree = std::string(which) == "projects"
                       ? ui::projectview::ProjectsTree::open(window, String(pane.getString("")))
                       : ui::library::LibraryBrowser::open(window, String(pane.getString("")));
        }
        // The local reference ends with this pass of the loop, so ownership by the window is what
        // keeps the tree's document alive.
        window->addOwnedObject(tree);
        TclObject::listOf({TclObject(widget.c_str()), TclObject("place_tree"), TclObject(which),
                           pane, TclObject(long(tree->getID()))})
            .eval_ex();
    }
    Interfaces::setStringToModel(Document::getMainDocument(),
                                 Interfaces::CurrentTopWindowWidgetName, mainWidget().c_str());
    // The model builder's console text on the work windows' consoles.
    try {
        ui::mainwindow::ModelBuilderConsoleOutput::install(
            dorvelin::DorvelinClient::getDorvelinClient());
    } catch (Exception* e) {
        // A model builder that cannot be reached costs just its console output: the failure is
        // reported and the window still opens.
        reportProblem("no model builder: " + text(e->toOneLine()));
    }
    for (const std::string& message : pendingStatus)
        Interfaces::setStringToModel(window, Interfaces::ErrorMessage, message.c_str());
    pendingStatus.clear();
}

Document* MainWindow::current() { return theWindow; }

// May be called before there is a window. The text is then queued and shown by open(), and
// otherwise it replaces what the status line holds.
void MainWindow::showStatus(const std::string& message) {
    if (static_cast<Document*>(theWindow) == nullptr) {
        pendingStatus.push_back(message);
        return;
    }
    Interfaces::setStringToModel(theWindow, Interfaces::ErrorMessage, message.c_str());
}

// Returns the directories as the project lists them, not as expanded paths, so messages show the
// user's own spelling. A document without a project gives an empty list, not null, and callers can
// count its elements directly.
TclObject MainWindow::missingRuns(Document* document) {
    TclObject missing;
    missing.makeEmptyList();
    project::Project* project = project::Project::getProject(document);
    if (project == nullptr) return missing;
    TclObject directories = project->getSimulationDirectories();
    for (int i = 0; !directories.isNull() && i < directories.getElementCount(); ++i) {
        String listed(directories.getElement(i).getString());
        std::string path = text(project->guessExpandedFullPath(listed));
        if (!isDirectory(path) || !holdsRun(path)) missing << listed;
    }
    return missing;
}

bool MainWindow::openProject(const String& file) {
    Document* main = Document::getMainDocument();
    // Taken before the load so that the loop below can tell the newly loaded documents from those
    // already open, whose missing runs are not reported again.
    std::vector<Document*> before = loadedProjects();
    try {
        using project::builder::LoadProjectCommand;
        // The loader is run directly on the main document with its arguments set through Local,
        // which restores them when the block is left, also by an exception.
        Local<String> projectFile(LoadProjectCommand::ProjectFile, file);
        Local<int> reload(LoadProjectCommand::ReloadIfExists, 0);
        LoadProjectCommand::singleton()->run(main);
    } catch (Exception* e) {
        std::string message = text(e->toOneLine());
        // The file is added to the message just when the loader did not mention it, so the user
        // does not read the path twice.
        if (message.find(text(file)) == std::string::npos)
            message = "cannot open the project " + text(file) + ": " + message;
        reportProblem(message);
        return false;
    }
    for (Document* document : loadedProjects()) {
        bool isNew = true;
        for (Document* old : before) isNew = isNew && old != document;
        if (!isNew) continue;
        TclObject missing = missingRuns(document);
        // Missing runs are reported but do not make the load fail, and the function still returns
        // true.
        for (int i = 0; i < missing.getElementCount(); ++i)
            reportProblem("project " + projectLabel(document) + ": no simulation run in " +
                          missing.getElement(i).getString(""));
    }
    if (static_cast<Document*>(theWindow) != nullptr)
        Interfaces::setStringToModel(theWindow, Interfaces::Title, windowTitle().c_str());
    return true;
}

Document* MainWindow::addWorkWindow(const String& title, WorkWindowContents* contents) {
    ui::mainwindow::WorkWindowMapModel* map =
        ui::mainwindow::WorkWindowMapModel::getModel(theWindow);
    // Without a window, or without a work-window map in it, there is no place for a tab. Callers
    // must be ready for null.
    if (map == nullptr) return nullptr;
    WorkWindowBuilder builder(title, contents);
    // The reference is taken before the map builds the tab, so the document is sure to exist until
    // the return. What is returned is a bare pointer, which openRun() puts into a reference again
    // before it goes on.
    ObjRef<Document> document(builder.getDocument());
    String made;
    {
        _jyx_telva_document::RecordReplay recordingOff(false);
        made = map->addWorkWindow(title, builder);
    }
    // An empty name is how the map tells that the tab could not be made. The reason is taken from
    // the last Tcl result.
    if (made.isEmpty()) {
        reportProblem("cannot make the work window " + text(title) + ": " +
                      TclObject::getLastResult().getString(""));
        return nullptr;
    }
    return document;
}

// Checks the directory, loads the stored run, makes a tab that holds the simulation document and
// then puts a design browser into it. Failures up to the tab give null, while later ones leave the
// tab open without its browser and still return it.
Document* MainWindow::openRun(const String& directoryGiven) {
    std::string directory = text(directoryGiven);
    if (!isDirectory(directory)) {
        reportProblem("no simulation directory " + directory);
        return nullptr;
    }
    if (!holdsRun(directory)) {
        reportProblem("no simulation run in " + directory);
        return nullptr;
    }
    // Keeps the simulation document alive through the whole function, since the contents below
    // hold just a bare pointer to it.
    ObjRef<Document> simulationDocument;
    try {
        _jyx_telva_document::RecordReplay recordingOff(false);
        simulationDocument = simulation::builder::SimulationDocumentBuilder::load(
            directoryGiven, nullptr, false, true);
    } catch (Exception* e) {
        reportProblem("cannot open the run in " + directory + ": " + text(e->toOneLine()));
        return nullptr;
    }
    // The loader can also fail by returning null without an exception, so both ways need a
    // message.
    if (simulationDocument == nullptr) {
        reportProblem("cannot open the run in " + directory);
        return nullptr;
    }
    struct Run : WorkWindowContents {
        Document* simulation;
        std::string directory;
        Document* held() override { return simulation; }
        void addVariables(_jyx_telva_document::tcl::DocumentBuilder& builder) override {
            builder.addTclStringVariable(SimulationDirectoryVariable, "SimulationDirectory",
                                         directory.c_str());
        }
    } contents;
    // Must be set before addWorkWindow(), whose builder calls held() in its constructor.
    contents.simulation = simulationDocument;
    contents.directory = directory;
    std::string title = "Run " + directory.substr(directory.rfind('/') + 1);
    ObjRef<Document> work(addWorkWindow(String(title.c_str()), &contents));
    if (work == nullptr) return nullptr;
    // The design browser fills the work window.
    std::string name =
        text(Interfaces::getStringFromModel(work, WindowInterfaces::WorkWindowWidgetName));
    // The work window's widget is asked for the frame meant for its contents, and the browser
    // becomes a child of that frame: a frame .w.c gives .w.c.design.
    TclObject content = call({TclObject(name.c_str()), TclObject("content")});
    if (content.isNull()) return work;
    std::string path = std::string(content.getString("")) + ".design";
    try {
        ObjRef<Document> browser(
            ui::design::DesignBrowser::open(simulationDocument, work, String(path.c_str())));
        // The tab's document owns the browser, so the browser lasts beyond the local reference and
        // does not have to be closed separately.
        if (browser != nullptr) work->addOwnedObject(browser);
        call({TclObject("pack"), TclObject(path.c_str()), TclObject("-fill"), TclObject("both"),
              TclObject("-expand"), TclObject("yes")});
    } catch (Exception* e) {
        reportProblem("cannot show the design of " + directory + ": " + text(e->toOneLine()));
    }
    return work;
}

// The file is not opened or checked here. Its name and position become variables of the new tab,
// and the tab's title is the last part of the path: "/p/top.cc" gives "top.cc".
Document* MainWindow::openSource(const String& file, const TclObject& line) {
    struct Source : WorkWindowContents {
        String file;
        TclObject line;
        void addVariables(_jyx_telva_document::tcl::DocumentBuilder& builder) override {
            builder.addTclStringVariable(SourceFile, "SourceFile", file.c_str());
            // A null position is turned into an empty value, so the variable exists in either
            // case.
            builder.addTclListVariable(SourceLine, "SourceLine",
                                       line.isNull() ? TclObject("") : line);
        }
    } contents;
    contents.file = file;
    contents.line = line;
    std::string path = text(file);
    return addWorkWindow(String(path.substr(path.rfind('/') + 1).c_str()), &contents);
}

void MainWindow::printToConsole(const String& message, bool isError) {
    WindowInterfaces::printToConsole(message, isError);
}

// Writes to standard error as well as the status line, so a problem met before the window opens is
// visible at once and appears in the window later, through the queue in showStatus().
void reportProblem(const std::string& text) {
    std::cerr << "telva: " << text << std::endl;
    MainWindow::showStatus(text);
}

}  // namespace telva
}  // namespace programs
}  // namespace _jyx_telva_v2
