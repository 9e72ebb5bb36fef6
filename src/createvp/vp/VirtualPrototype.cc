// The description document (see VirtualPrototype.h).
#include "createvp/vp/VirtualPrototype.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/tcl/StandardCommands.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "sandbox/Sandbox.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/FileWrites.h"
#include "utl/LineReader.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace vp {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::FileUtilities;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// Holds a virtual prototype description as a document, reading it from its script file and writing
// it back as one. create builds the document, and postBuild then fills it from the file by running
// the script through CreateVP and copying the collected state into the variables with load.
// Outcomes are kept per path in a process-wide map keyed by the file's state, so an unchanged file
// is not run again, and a run may also go on aside and deliver its outcome later. In the other
// direction, store generates the whole script from the variables, writes it and registers the path
// with the project or the main document.
_jyx_telva_object::InterfaceID Interfaces::DocumentTypeVirtualPrototype;
Interfaces::ModelID<Interfaces::BooleanVariableModel>
    Interfaces::VirtualPrototypeUseExternalExecutable;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::VirtualPrototypeForWindows;
Interfaces::ModelID<Interfaces::StringVariableModel>
    Interfaces::VirtualPrototypeExternalExecutableFile;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeProjectName;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeScMain;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeCommandLineArgs;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeWorkingDirectory;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeParametersFilePath;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::VirtualPrototypeEnvironmentList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::VirtualPrototypeCopyFilesList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::VirtualPrototypeCopyDirectoriesList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::VirtualPrototypeMkdirList;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeResultExecutable;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeFile;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::VirtualPrototypeDefaultBehavior;

namespace {

// Null and empty both become an empty std::string, so callers need only test empty().
std::string str(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }
// The result points into `s` or to a literal. When `s` is a temporary, it may be used only within
// the same full expression, as in the setStringToModel calls of load.
const char* text(const String& s) { return s.isNull() ? "" : s.c_str(); }

// Whether the load error `message` of the description `path` is to be
// printed: not when it is the one printed last for that path while the
// file is unchanged (same inode, size and modification time). One entry
// per description file the process has failed to load.
bool isNewLoadError(const String& path, const std::string& message) {
    // Only the last printed state is kept for a path, so two errors that alternate are printed
    // each time they change. Asking also records: a call that returns true marks the error as
    // printed.
    static std::map<std::string, std::string> printed;
    struct stat info;
    std::string state = message;
    // Without a file the state is the message alone. With one, a message "bad" for inode 7, size
    // 20 and time 5.0 gives "bad", a newline and "7:20:5.0", so touching the file is enough to
    // have the same error printed again.
    if (::stat(text(path), &info) == 0)
        state += "\n" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
                 std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    std::string& last = printed[str(path)];
    if (last == state) return false;
    last = state;
    return true;
}

// Prints the load error `e` of the description `path` once per state of the
// file, naming the description: the trees read every listed description,
// and the message has to say which one fails.
void reportLoadError(const String& path, Exception* e) {
    // The one-line form serves only for the comparison; the full exception is printed below.
    if (!isNewLoadError(path, str(e->toOneLine()))) return;
    struct stat info;
    auto& err = _jyx_telva_utl::SystemIO::err();
    if (path.isEmpty() || ::stat(text(path), &info) != 0) {
        err << "the description " << text(path) << " does not exist\n";
    } else {
        err << "the description " << text(path) << " cannot be loaded:\n";
        e->print(err);
    }
}

// The state of the file `path` as loading keys its outcome (its device,
// inode, times, size and a hash of its text): empty when it cannot be read
// as a script (such a file is run every time, and refused at once).
std::string fileState(const String& path) {
    struct stat info;
    if (path.isEmpty() || ::stat(text(path), &info) != 0) return std::string();
    std::string content;
    // A non-empty result of readScriptFile is a refusal, and it makes the state empty as a missing
    // file does.
    if (!_jyx_telva_sandbox::readScriptFile(text(path), content).empty()) return std::string();
    // The hash of the text catches an edit that leaves size and times as they were, which the
    // numbers from stat alone would miss. The state is compared only within this process, so the
    // hash need not be the same in another one.
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + ":" +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec) + ":" +
           std::to_string(content.size()) + ":" + std::to_string(std::hash<std::string>()(content));
}

// What the last run of a description file made of it: the state it
// collected, or null when it failed (its error printed then); `aside`
// while its run aside has not ended (no outcome yet).
struct LoadOutcome {
    // Set before the run starts, so it names the text that the outcome belongs to, even while that
    // outcome is pending.
    std::string fileState;
    // Owned copy of what the run left in the CreateVP singleton. It is null after a failure and
    // also while the run is aside, so `aside` must be looked at first.
    std::unique_ptr<createvp::CreateVP> collected;
    bool aside = false;
};

// One outcome per description path loaded in this process.
std::map<std::string, LoadOutcome>& loadOutcomes() {
    // Allocated once and not deleted, so the map stays usable while static objects are destroyed
    // at exit. No code here erases entries, and std::map does not move them on insertion, so
    // postBuild can hold a pointer to one across nested loads and events.
    static auto* outcomes = new std::map<std::string, LoadOutcome>();
    return *outcomes;
}

// Raised just before a run starts, whether direct or aside, so failed runs count and reused
// outcomes do not.
long descriptionRuns = 0;
// While true, postBuild starts a run and returns without its outcome; while false, it waits for
// one that is already under way.
bool loadingAside = false;

std::vector<std::function<void(const String&)>>& loadedListeners() {
    static auto* listeners = new std::vector<std::function<void(const String&)>>();
    return *listeners;
}

// Keeps the outcome of the run aside of `path` in the state `state`, unless
// the file's outcome moved on to another state meanwhile; then tells the
// listeners.
void keepAsideOutcome(const std::string& path, const std::string& state, const std::string& error,
                      std::unique_ptr<createvp::CreateVP> collected) {
    // Example: a run starts for state A, the file is edited, and a new load moves the entry to
    // state B. When A's outcome arrives the states differ, so it is dropped without telling the
    // listeners, and B's own run fills the entry.
    auto found = loadOutcomes().find(path);
    if (found == loadOutcomes().end() || !found->second.aside || found->second.fileState != state) {
        return;
    }
    LoadOutcome& outcome = found->second;
    // Cleared before the listeners are told, so that one which reads the description again gets
    // the finished outcome and does not find it still loading.
    outcome.aside = false;
    if (error.empty()) {
        outcome.collected = std::move(collected);
    } else {
        // The error comes as text. It is thrown and caught on the spot to get the Exception that
        // reportLoadError takes, so it is printed and held back by the same rules as that of a
        // direct run.
        try {
            createvp::impl::throwLines(error.c_str());
        } catch (Exception* e) {
            reportLoadError(String(path.c_str()), e);
        }
    }
    const String file(path.c_str());
    // Listeners added while telling are told from the next outcome on.
    const auto listeners = loadedListeners();
    for (const auto& listener : listeners) listener(file);
}

// The names of DataList, in order.
const char* const kDataList[] = {"VirtualPrototypeUseExternalExecutable",
                                 "VirtualPrototypeForWindows",
                                 "VirtualPrototypeExternalExecutableFile",
                                 "VirtualPrototypeProjectName",
                                 "VirtualPrototypeScMain",
                                 "VirtualPrototypeCommandLineArgs",
                                 "VirtualPrototypeWorkingDirectory",
                                 "VirtualPrototypeParametersFilePath",
                                 "VirtualPrototypeEnvironmentList",
                                 "VirtualPrototypeCopyFilesList",
                                 "VirtualPrototypeCopyDirectoriesList",
                                 "VirtualPrototypeMkdirList",
                                 "VirtualPrototypeResultExecutable"};

// One line of the script: the words as a Tcl list, then "\n".
void line(_jyx_telva_utl::OutputStream& out, std::initializer_list<std::string> words) {
    TclObject list;
    list.makeEmptyList();
    // Appending as list elements leaves the quoting to Tcl, so a value with spaces stays one word:
    // "cmdline" and "-a 1" give the line `cmdline {-a 1}`.
    for (const std::string& word : words) list << word.c_str();
    out << list.getString() << "\n";
}
// For lines whose number of words is known only at run time, such as those with an optional `-env`
// pair.
void line(_jyx_telva_utl::OutputStream& out, const std::vector<std::string>& words) {
    TclObject list;
    list.makeEmptyList();
    for (const std::string& word : words) list << word.c_str();
    out << list.getString() << "\n";
}

std::string element(const TclObject& list, int i) { return list.getElement(i).getString(); }

// Throws, so the checks in generateScriptToStream_ex need no else branch: the code after a failed
// check is not reached.
[[noreturn]] void fail(const std::string& message) {
    Exception::throwException(String(message.c_str()));
}

// Exact match, case included. Another word makes the script generation fail.
bool isDefaultBehavior(const std::string& word) {
    return word == "RUN_VP" || word == "INSTALL_VP_FILES" || word == "DO_EVERYTHING" ||
           word == "FORCE_INSTALL";
}

}  // namespace

// ---- Construction and build ---------------------------------------------------------------------

VirtualPrototype::VirtualPrototype(const String& file, const String& projectName,
                                   const String& topName)
    : Document(DocumentTypeVirtualPrototype, "DocumentTypeVirtualPrototype"),
      DocumentBuilder(this),
      file(file),
      projectName(projectName),
      topName(topName) {}

VirtualPrototype* VirtualPrototype::create(const String& file, const String& projectName,
                                           const String& topName) {
    auto* document = static_cast<VirtualPrototype*>(
        Document::recordDocumentCreation(new VirtualPrototype(file, projectName, topName)));
    // Holds the document while it is being built. The caller gets a plain pointer and takes its
    // own reference, as read_VirtualPrototypeScMain does.
    _jyx_telva_object::ObjRef<Document> keep(document);
    document->buildDocumentWorkspace();
    document->doBuild(Document::getMainDocument());
    return document;
}

long VirtualPrototype::getDescriptionRuns() { return descriptionRuns; }

void VirtualPrototype::setLoadingAside(bool aside) { loadingAside = aside; }

// The state is taken anew from the file, so the answer turns false as soon as the file is edited,
// even if the old run has not ended. The lookup uses find so that asking about an unknown path
// adds no entry.
bool VirtualPrototype::isLoading(const String& file) {
    const String path = ShellUtilities::getProperPath(file);
    auto found = loadOutcomes().find(str(path));
    return found != loadOutcomes().end() && found->second.aside &&
           found->second.fileState == fileState(path);
}

// Listeners are not removed again, so whatever one captures must stay valid for as long as
// outcomes can arrive. They are told of failed runs too, but not of outcomes that postBuild gets
// by a direct run.
void VirtualPrototype::addLoadedListener(std::function<void(const String& file)> listener) {
    loadedListeners().push_back(std::move(listener));
}

// Creates a whole document just to read one variable. With project and top passed as empty
// strings, the result is empty when the description fails to load or is still being read aside.
String VirtualPrototype::read_VirtualPrototypeScMain(const String& file) {
    _jyx_telva_object::ObjRef<Document> document(create(file, String(), String()));
    return getStringFromModel(static_cast<Document*>(document), VirtualPrototypeScMain);
}

// Gives the variables the values they keep when no description is loaded. A variable added here
// also needs a line in load and one in generateScriptToStream_ex, or its value is lost between
// reading and writing.
void VirtualPrototype::createOwnVariables() {
    DocumentBuilder::createOwnVariables();
    // A project top can be used only when both names are known: project "p" with an empty top
    // still starts as external. load replaces this with the choice made in the description.
    const bool external = projectName.isEmpty() || topName.isEmpty();
    addTclBooleanVariable(VirtualPrototypeUseExternalExecutable,
                          "VirtualPrototypeUseExternalExecutable", external);
    addTclBooleanVariable(VirtualPrototypeForWindows, "VirtualPrototypeForWindows", false);
    addTclStringVariable(VirtualPrototypeExternalExecutableFile,
                         "VirtualPrototypeExternalExecutableFile", "");
    addTclStringVariable(VirtualPrototypeProjectName, "VirtualPrototypeProjectName",
                         text(projectName));
    addTclStringVariable(VirtualPrototypeScMain, "VirtualPrototypeScMain", text(topName));
    addTclStringVariable(VirtualPrototypeCommandLineArgs, "VirtualPrototypeCommandLineArgs", "");
    addTclStringVariable(VirtualPrototypeWorkingDirectory, "VirtualPrototypeWorkingDirectory", "");
    addTclStringVariable(VirtualPrototypeParametersFilePath, "VirtualPrototypeParametersFilePath",
                         "");
    addTclListVariable(VirtualPrototypeEnvironmentList, "VirtualPrototypeEnvironmentList");
    addTclListVariable(VirtualPrototypeCopyFilesList, "VirtualPrototypeCopyFilesList");
    addTclListVariable(VirtualPrototypeCopyDirectoriesList, "VirtualPrototypeCopyDirectoriesList");
    addTclListVariable(VirtualPrototypeMkdirList, "VirtualPrototypeMkdirList");
    addTclStringVariable(VirtualPrototypeResultExecutable, "VirtualPrototypeResultExecutable", "");
    // postBuild and store take the path from this variable and not from the constructor argument.
    addTclStringVariable(VirtualPrototypeFile, "VirtualPrototypeFile", text(file));
    addTclStringVariable(VirtualPrototypeDefaultBehavior, "VirtualPrototypeDefaultBehavior", "");
}

void VirtualPrototype::createConstants() {
    DocumentBuilder::createConstants();
    TclObject names;
    names.makeEmptyList();
    for (const char* name : kDataList) names << name;
    addTclListVariable(DataList, "DataList", names);
}

// Fills the variables in one of three ways: from a collected state, new or reused; with just the
// names given at creation while the run is aside; or, when there is no usable state, by reading
// the file as a plain document. Without a file the defaults of createOwnVariables stay.
void VirtualPrototype::postBuild() {
    DocumentBuilder::postBuild();
    if (file.isEmpty()) return;
    // Set for the rest of this method, because the description is run here only for the state it
    // collects.
    _jyx_telva_utl::Local<bool> off(createvp::CreateVP::dontActuallyGenerate, true);
    const String path =
        ShellUtilities::getProperPath(getStringFromModel(this, VirtualPrototypeFile));
    const std::string state = fileState(path);
    const std::string key = str(path);
    // Creates an empty entry for a path not seen before. Its file state is empty and so differs
    // from that of a readable file, which leads to the first run.
    LoadOutcome* outcome = &loadOutcomes()[key];
    if (state.empty() || outcome->fileState != state) {
        // The entry is moved to the new state before the run starts. An outcome of an older run
        // aside then no longer matches, and a failure is remembered as a null `collected`, so the
        // unchanged file is not run again.
        outcome->fileState = state;
        outcome->collected.reset();
        outcome->aside = false;
        ++descriptionRuns;
        V2_DEBUG(document) << "Description run: " << _jyx_telva_utl::oneLine(key).c_str() << "\n";
        // A file without a state is run directly even in this mode, since keepAsideOutcome tells
        // outcomes apart by their state.
        if (loadingAside && !state.empty()) {
            try {
                // Marked before the start, because keepAsideOutcome drops an outcome whose entry
                // is not marked as aside.
                outcome->aside = true;
                // The callback captures key and state by value, as it may be called after this
                // method has returned. It finds the entry again by key and does not hold a pointer
                // to this document.
                createvp::CreateVP::startDescription(
                    path, [key, state](const std::string& error,
                                       std::unique_ptr<createvp::CreateVP> collected) {
                        keepAsideOutcome(key, state, error, std::move(collected));
                    });
            } catch (Exception* e) {
                outcome->aside = false;
                reportLoadError(path, e);
            }
        } else {
            try {
                createvp::CreateVP::runDescription(path);
                // Copied because the singleton is shared: the next description that is run or
                // reused replaces its contents.
                outcome->collected.reset(new createvp::CreateVP(*createvp::CreateVP::singleton()));
            } catch (Exception* e) {
                reportLoadError(path, e);
            }
        }
    } else if (outcome->aside && !loadingAside) {
        // Its one run is aside already: the event loop serves its calls
        // until it ends.
        while (outcome->aside && outcome->fileState == state &&
               createvp::CreateVP::getDescriptionsAside() > 0) {
            Tcl_DoOneEvent(TCL_ALL_EVENTS);
            outcome = &loadOutcomes()[key];
        }
        if (outcome->collected) *createvp::CreateVP::singleton() = *outcome->collected;
    } else if (outcome->collected) {
        // The collected state as the run left it, for those who read it.
        *createvp::CreateVP::singleton() = *outcome->collected;
    }
    // Also reached after the wait above if the entry is still pending. These two names are set
    // again so that the document has something to show before the outcome comes.
    if (outcome->aside) {
        // Read aside: the document holds what it was created with until
        // the outcome comes (isLoading).
        setStringToModel(this, VirtualPrototypeProjectName, text(projectName));
        setStringToModel(this, VirtualPrototypeScMain, text(topName));
        return;
    }
    // An exception from load is reported and leads on to the plain reading below, with the
    // variables set up to that point keeping their new values.
    if (outcome->collected) {
        try {
            load(*outcome->collected);
            return;
        } catch (Exception* e) {
            reportLoadError(path, e);
        }
    }
    // Read as a plain document only when it is a file the reader would read
    // (no FIFO, device or huge file).
    if (_jyx_telva_sandbox::checkScriptFile(path.isNull() ? "" : path.c_str()).empty())
        _jyx_telva_document::tcl::ReadDocumentCommand::readDocumentFile(this, path);
    // Set after the plain reading, so for these two the names given at creation win over what the
    // file says.
    setStringToModel(this, VirtualPrototypeProjectName, text(projectName));
    setStringToModel(this, VirtualPrototypeScMain, text(topName));
}

// Overwrites the document's own variables except VirtualPrototypeFile, so nothing from before the
// load is mixed with the collected state.
void VirtualPrototype::load(const createvp::CreateVP& state) {
    // The two flags have opposite senses: the state records the use of a project top, the variable
    // that of an external executable.
    setBooleanToModel(this, VirtualPrototypeUseExternalExecutable, !state.useTop);
    setBooleanToModel(this, VirtualPrototypeForWindows, state.forWindows);
    setStringToModel(this, VirtualPrototypeExternalExecutableFile, text(state.executable));
    setStringToModel(this, VirtualPrototypeProjectName, text(state.projectName));
    setStringToModel(this, VirtualPrototypeScMain, text(state.topName));
    setStringToModel(this, VirtualPrototypeCommandLineArgs, text(state.commandLine.toString()));
    setStringToModel(this, VirtualPrototypeWorkingDirectory, text(state.workingDirectory));
    setStringToModel(this, VirtualPrototypeParametersFilePath, text(state.parametersFile));
    setStringToModel(this, VirtualPrototypeDefaultBehavior, text(state.defaultBehavior));
    TclObject environment;
    environment.makeEmptyList();
    for (int i = 0; i < state.environment.getElementCount(); ++i) {
        // Recorded as action, key and optional value, but kept in the variable as key, value and
        // action, the order generateScriptToStream_ex reads. `set FOO 1` becomes `FOO 1 set`, and
        // `unset FOO` becomes `FOO {} unset`, with an empty value holding the place.
        TclObject recorded = state.environment.getElement(i);
        TclObject setting;
        setting.makeEmptyList();
        setting << element(recorded, 1).c_str()
                << (recorded.getElementCount() > 2 ? element(recorded, 2) : std::string()).c_str()
                << element(recorded, 0).c_str();
        environment << setting;
    }
    setListToModel(this, VirtualPrototypeEnvironmentList, environment);
    setListToModel(this, VirtualPrototypeCopyFilesList, state.copyFiles);
    setListToModel(this, VirtualPrototypeCopyDirectoriesList, state.directories);
    setListToModel(this, VirtualPrototypeMkdirList, state.mkdirs);
    setStringToModel(this, VirtualPrototypeResultExecutable, text(state.resultPath));
}

// ---- The executable -----------------------------------------------------------------------------

String VirtualPrototype::getTrimmed(const _jyx_telva_object::InterfaceID& id) {
    // A value made only of spaces comes out empty and so counts as not set in the script and in
    // getExecutable.
    return _jyx_telva_utl::StringUtilities::trim_spaces(text(getStringFromModel(this, id)));
}

// An empty result means that no executable could be determined; no error is thrown for an unknown
// project or an empty top. An external path is returned as entered, apart from trimming, while
// that of a project top is expanded by its project.
String VirtualPrototype::getExecutable() {
    if (getBooleanFromModel(this, VirtualPrototypeUseExternalExecutable))
        return getTrimmed(VirtualPrototypeExternalExecutableFile);
    project::Project* model =
        project::Project::getProjectByName(getStringFromModel(this, VirtualPrototypeProjectName));
    if (model == nullptr) return String();
    const String top = getTrimmed(VirtualPrototypeScMain);
    if (top.isEmpty()) return String();
    // The top may be given with a path: "lib/top" is looked up as it stands first, then as "top".
    Document* design = model->getDesignDocumentByDesignName(top);
    if (design == nullptr)
        design = model->getDesignDocumentByDesignName(ShellUtilities::basename(top));
    auto* projectTop = project::Top::getProjectTop(design);
    if (projectTop == nullptr) return String();
    String executable = getBooleanFromModel(this, VirtualPrototypeForWindows)
                            ? projectTop->getVPExecutable()
                            : projectTop->getExecutable();
    if (executable.isEmpty()) return String();
    return model->expandString(executable);
}

// ---- Writing ------------------------------------------------------------------------------------

void VirtualPrototype::generateScriptToStream_ex(_jyx_telva_utl::OutputStream& out, bool check) {
    using createvp::CreateVP;
    auto value = [&](const _jyx_telva_object::InterfaceID& id) { return str(getTrimmed(id)); };
    auto list = [&](const _jyx_telva_object::InterfaceID& id) {
        return getListFromModel(this, id);
    };
    static const char kEither[] = "Either target path, or environment variable must be specified.";

    // The whole script is checked before any of it is written.
    StringBuffer script(1024, true);
    // Missing or malformed words fail whatever `check` is. `check` adds the tests against the file
    // system and the demand for a result path.
    line(script,
         {"for_windows", getBooleanFromModel(this, VirtualPrototypeForWindows) ? "1" : "0"});
    const std::string behavior = value(VirtualPrototypeDefaultBehavior);
    if (!behavior.empty()) {
        if (!isDefaultBehavior(behavior)) fail(CreateVP::Usage::default_behavior);
        line(script, {"default_behavior", behavior});
    }
    const std::string commandLine = value(VirtualPrototypeCommandLineArgs);
    if (!commandLine.empty()) line(script, {"cmdline", commandLine});
    const std::string parameters = value(VirtualPrototypeParametersFilePath);
    if (!parameters.empty()) {
        if (check && !FileUtilities::fileIsReadableAndNotDirectory(parameters.c_str()))
            fail("Parameters file path " + parameters + " is invalid.");
        line(script, {"params", parameters});
    }

    TclObject environment = list(VirtualPrototypeEnvironmentList);
    for (int i = 0; i < environment.getElementCount(); ++i) {
        TclObject setting = environment.getElement(i);
        const std::string key = element(setting, 0), settingValue = element(setting, 1);
        std::string action = element(setting, 2);
        // A row without key and value is skipped, even if it names an action. A value without a
        // key is an error.
        if (key.empty() && settingValue.empty()) continue;
        if (key.empty()) fail("Environment key not specified.");
        // An empty or unknown action counts as set: the row `FOO 1 {}` gives `env set FOO 1`.
        if (action != "default" && action != "set" && action != "unset" && action != "prepend" &&
            action != "append") {
            action = "set";
        }
        // Unset takes no value, so one left in the row is dropped: `FOO 1 unset` gives `env unset
        // FOO`.
        if (action == "unset") {
            line(script, {"env", action, key});
        } else {
            line(script, {"env", action, key, settingValue});
        }
    }

    TclObject directories = list(VirtualPrototypeCopyDirectoriesList);
    for (int i = 0; i < directories.getElementCount(); ++i) {
        TclObject entry = directories.getElement(i);
        const std::string source = element(entry, 0), target = element(entry, 1),
                          variable = element(entry, 2);
        if (target.empty() && variable.empty()) fail(kEither);
        // A source spelled `-env` would be taken for the option when the script is read, so it is
        // refused together with an empty one.
        if (source.empty() || source == "-env") fail(CreateVP::Usage::xcopy);
        if (check && !FileUtilities::fileIsReadableDirectory(source.c_str()))
            fail("Source path " + source + " is invalid.");
        // The target is written even when empty, to keep its position before the option: source
        // `/a` with variable `DIR` gives `xcopy /a {} -env DIR`.
        std::vector<std::string> words = {"xcopy", source, target};
        if (!variable.empty()) words.insert(words.end(), {"-env", variable});
        line(script, words);
    }

    TclObject mkdirs = list(VirtualPrototypeMkdirList);
    for (int i = 0; i < mkdirs.getElementCount(); ++i) {
        TclObject entry = mkdirs.getElement(i);
        const std::string target = element(entry, 0), variable = element(entry, 1);
        if (target.empty() && variable.empty()) fail(kEither);
        // Unlike the copying commands, mkdir needs a target even when a variable is named.
        if (target.empty() || target == "-env") fail(CreateVP::Usage::mkdir);
        std::vector<std::string> words = {"mkdir", target};
        if (!variable.empty()) words.insert(words.end(), {"-env", variable});
        line(script, words);
    }

    TclObject files = list(VirtualPrototypeCopyFilesList);
    for (int i = 0; i < files.getElementCount(); ++i) {
        TclObject entry = files.getElement(i);
        const std::string source = element(entry, 0), target = element(entry, 1),
                          variable = element(entry, 2);
        // One of the two is enough: the target says where the file goes, the variable is passed on
        // with `-env`.
        if (target.empty() && variable.empty()) fail(kEither);
        if (source.empty()) fail("Source path must be specified.");
        if (source == "-env") fail(CreateVP::Usage::copy);
        if (check && !FileUtilities::fileIsReadableAndNotDirectory(source.c_str()))
            fail("Source path " + source + " is invalid.");
        std::vector<std::string> words = {"copy", source, target};
        if (!variable.empty()) words.insert(words.end(), {"-env", variable});
        line(script, words);
    }

    const std::string executable = value(VirtualPrototypeExternalExecutableFile);
    const std::string project = value(VirtualPrototypeProjectName);
    const std::string top = value(VirtualPrototypeScMain);
    // These three are written whenever they are set, whichever kind of executable is chosen, so
    // the values of the other choice survive a round trip through the file. The use_executable or
    // use_top line that follows makes the choice.
    if (!executable.empty()) line(script, {"executable", executable});
    if (!project.empty()) line(script, {"project", project});
    if (!top.empty()) line(script, {"top", top});
    if (getBooleanFromModel(this, VirtualPrototypeUseExternalExecutable)) {
        const std::string found = str(getExecutable());
        if (found.empty()) fail("Executable path must be specified.");
        if (check && !FileUtilities::fileIsExecutableAndNotDirectory(found.c_str()))
            fail("Executable path " + found + " is invalid.");
        line(script, {"use_executable"});
    } else {
        // Only the names are required here. Whether the project or the top exists is not looked
        // up, not even with `check`.
        if (project.empty()) fail("Project must be specified.");
        if (top.empty()) fail("Top must be specified.");
        line(script, {"use_top"});
    }
    const std::string directory = value(VirtualPrototypeWorkingDirectory);
    if (!directory.empty()) line(script, {"cd", directory});
    const std::string result = value(VirtualPrototypeResultExecutable);
    if (!result.empty()) {
        // Without `check` a missing result path is accepted and the generate line left out, so an
        // unfinished description can still be stored.
        line(script, {"generate", result});
    } else if (check) {
        fail("Virtual Prototype file not specified.");
    }

    out.writeBuffer(script.getBuffer(), script.getLength());
    out.flush();
}

void VirtualPrototype::generateScript_ex(const String& path, bool check) {
    StringBuffer script(1024, true);
    // Generated in full before the directory is made or the file opened, so a description that
    // fails its checks leaves the existing script as it was.
    generateScriptToStream_ex(script, check);
    ShellUtilities::mkdir_p(ShellUtilities::dirname(path), 0755);
    _jyx_telva_utl::ExceptionLevel level("Cannot write script.");
    _jyx_telva_utl::FileWrites::writeWhole(path, script.getBuffer(), script.getLength());
}

void VirtualPrototype::store(bool check) {
    // The variable may have been changed since the document was created, so the member is brought
    // up to date first. With an empty path nothing is written or registered.
    file = getStringFromModel(this, VirtualPrototypeFile);
    if (file.isEmpty()) return;
    // Comes before the registration: if generating or writing throws, the path is not added to a
    // project or to the main document.
    generateScript_ex(ShellUtilities::getProperPath(file), check);
    project::Project* model =
        project::Project::getProjectByName(getStringFromModel(this, VirtualPrototypeProjectName));
    if (model != nullptr) {
        model->addVirtualPrototype(file);
        return;
    }
    Document* main = Document::getMainDocument();
    TclObject external =
        getListFromModel(main, _jyx_telva_v2::Interfaces::ExternalVirtualPrototypes);
    // The path is registered as entered, not in the form used for writing. The loop below keeps a
    // path that is already listed from being added a second time.
    TclObject named(file);
    for (int i = 0; i < external.getElementCount(); ++i) {
        if (external.getElement(i) == named) return;
    }
    external << named;
    setListToModel(main, _jyx_telva_v2::Interfaces::ExternalVirtualPrototypes, external);
}

void VirtualPrototype::store(const String& path, bool check) {
    // Goes through the variable because store(bool) takes the path from there; later stores use
    // the new path too.
    setStringToModel(this, VirtualPrototypeFile, text(path));
    store(check);
}

// Runs the whole generation and throws away the text, so the rules are the same as those for
// storing. With `check` false the named files are not tested and a result path is not demanded.
void VirtualPrototype::validate_ex() {
    generateScriptToStream_ex(*_jyx_telva_utl::NullOutputStream::singleton(), false);
}

}  // namespace vp
}  // namespace _jyx_telva_v2
