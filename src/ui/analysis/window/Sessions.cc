// Analysis sessions and window duplication (see AnalysisWindow.h).
//
// Session directory. A session saved under the path P ("SessionPath", the
// chosen directory joined with the chosen name) is the directory P.ans. It
// holds one regular file per storable variable of the window and the two
// files of the run paths relative to the session's folder (below), and
// nothing else is written there:
//
//   file                                   contents
//   "JYX_TELVA_ANALYSIS_" + variable name  the variable's value as text, byte
//                                          for byte: no terminator, no added
//                                          newline; a list in its canonical
//                                          list text, a boolean "0" or "1",
//                                          an integer in decimal; an empty
//                                          value gives an empty file
//
// The 36 storable variables (AnalysisWindow.cc creates them):
//   strings   A_SimPath B_SimPath SessionPath CurrentTree CurrentReportTable
//             CurrentSummaryTable ViewStartTimeStr ViewEndTimeStr
//             ViewIntervalTimeStr
//   booleans  A_SimOn B_SimOn, the graph units' Show flags (GraphUnitTable.h),
//             ShowMaxValues ShowMinValues ShowDesignTree ShowGraphsView
//             ShowReportView
//   integer   ColorIndex
//   lists     SimulationDirectoryWithLineStyleList DescriptorList
//             DescriptorDatabaseStyleAndColorList AddedObjectsAccumulated
//
// The run paths are stored absolute ("A_SimPath", "B_SimPath": the side's
// path joined to the working directory when it is relative, "." and ".."
// worked out), and beside each, in "JYX_TELVA_ANALYSIS_A_SimPathRelative"
// and "..._B_SimPathRelative" (no variable of their own), the same path
// relative to the folder that holds the session directory ("../runs/a.sim"
// for a session /w/sessions/day1.ans and a run /w/runs/a.sim); an empty
// side stores two empty files. A load tries each side's stored path (a
// relative one, of sessions saved before, from the working directory),
// then the relative one from the folder holding the session directory
// being loaded; the first that exists becomes the side's path. When
// neither exists the stored path stays, and the side's message line names
// the run that is gone; the other side opens all the same.
//
// Everything else (time values in ticks, the run time, "SummaryData",
// "IsDirty", the request counters, status texts, the graph units and
// tables) is derived again after a load. Files that name no storable
// variable are never read or removed. A session holding a file of the
// prefix that is larger than 1 MiB or no regular file is refused whole,
// with the file's name, before anything is loaded (its files are read whole;
// no session the window writes comes near that size). A file that is
// missing or unreadable
// offers no value, and the variable keeps its own; a text its model
// refuses (a boolean that is not 0 or 1) is refused the same way.
//
// The store is the document's (Document::storeNamedObject): the window
// points it at the session directory for one save or one load and points it
// back afterwards, so the deferred store links of the storable variables
// write nothing at other times.
//
// A save writes all the files or none: each through FileWrites, in one
// batch. A file that cannot be written whole fails the save: the directory
// keeps the files it had (one this save created is removed again), the
// window stays dirty, and the caller gets the Exception
//   The session "P.ans" was not saved.
//   Cannot write "P.ans/JYX_TELVA_ANALYSIS_X": <the system's reason>
// which the window's view shows in a message box, as every command's error.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/EnclosingDocument.h"
#include "document/tcl/FlipFlop.h"
#include "shell/Shell.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/Commands.h"
#include "ui/analysis/window/GraphUnitTable.h"
#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/FileWrites.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::FlipFlop;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::FileWrites;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using analysis_interface::AnalysisInterface;

namespace {

const char kSessionPrefix[] = "JYX_TELVA_ANALYSIS_";
const char kSessionExtension[] = ".ans";

// The session directory of a session path.
String sessionDirectory(const String& sessionPath) { return sessionPath + kSessionExtension; }

// Points the window's store at a directory for the life of the object, and
// back where it was afterwards (also when a model's load throws). The
// deferred command queue is held meanwhile: a nested event loop (a message
// box of the script library) must not let the store links of changed
// variables write into the session being read.
class StoreAt {
  public:
    StoreAt(Document& document, const String& directory)
        : document(document), previous(document.storeDirectory) {
        document.storeDirectory = directory;
        document.storePrefix = kSessionPrefix;
        FlipFlop::singleton()->disableDischarging();
    }
    ~StoreAt() {
        document.storeDirectory = previous;
        FlipFlop::singleton()->enableDischarging();
    }
    StoreAt(const StoreAt&) = delete;
    StoreAt& operator=(const StoreAt&) = delete;

  private:
    Document& document;
    String previous;
};

// The session path that names the session directory `directory`: the
// directory, absolute and normalised, without its ".ans" ending, or the
// directory itself when it has none (a save then goes beside it, into
// directory.ans).
String sessionPathOf(const String& directory) {
    String absolute =
        ShellUtilities::isAbsolutePath(directory)
            ? directory
            : ShellUtilities::chainPath(ShellUtilities::getRunningPWD().c_str(), directory.c_str());
    std::string path = ShellUtilities::normalizePath(absolute).c_str();
    const std::string extension = kSessionExtension;
    size_t stem = path.size() - extension.size();
    if (path.size() > extension.size() && path.compare(stem, extension.size(), extension) == 0 &&
        path[stem - 1] != '/')
        path.resize(stem);
    return String(path.c_str());
}

// No session the window writes comes near this size; a larger file is
// refused before anything is read (a variable's file is read whole).
const long long kMaxSessionFileBytes = 1 << 20;

// Throws, naming the file, when a session file of `directory` is larger
// than kMaxSessionFileBytes or is no regular file.
void checkSessionFiles(const String& directory) {
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) return;
    std::string refused;
    while (dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, kSessionPrefix, sizeof kSessionPrefix - 1) != 0) continue;
        std::string file = std::string(directory.c_str()) + "/" + entry->d_name;
        struct stat status;
        if (stat(file.c_str(), &status) != 0) continue;
        if (!S_ISREG(status.st_mode)) {
            refused = "The session file \"" + file + "\" is not a regular file.";
        } else if (status.st_size > kMaxSessionFileBytes) {
            refused = "The session file \"" + file + "\" is larger than 1 MiB (" +
                      std::to_string(static_cast<long long>(status.st_size)) + " bytes).";
        }
        if (!refused.empty()) break;
    }
    closedir(folder);
    if (!refused.empty())
        _jyx_telva_utl::Exception::throwException(
            String((refused + " The session is not loaded.").c_str()));
}

// The sides' path variables and the names of their relative files.
const char* const kSidePaths[] = {"A_SimPath", "B_SimPath"};
const char kRelativeSuffix[] = "Relative";

// The elements of the absolute path `path` with "." and ".." worked out
// (".." of the root stays at the root).
std::vector<std::string> elementsOf(const std::string& path) {
    std::vector<std::string> elements;
    size_t from = 0;
    while (from <= path.size()) {
        size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        std::string element = path.substr(from, end - from);
        if (element == "..") {
            if (!elements.empty()) elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        from = end + 1;
    }
    return elements;
}

// The absolute path of `elements`.
std::string joinElements(const std::vector<std::string>& elements) {
    std::string path;
    for (const std::string& element : elements) path += "/" + element;
    return path.empty() ? "/" : path;
}

// `path` as an absolute path without "." and ".." (joined to the working
// directory when relative); "" for "".
std::string absolutePathOf(const String& path) {
    std::string text = ShellUtilities::getProperPath(path).c_str();
    if (text.empty()) return text;
    if (text[0] != '/') text = std::string(ShellUtilities::getRunningPWD().c_str()) + "/" + text;
    return joinElements(elementsOf(text));
}

// The absolute path `target` relative to the absolute folder `folder`.
std::string relativePathOf(const std::string& target, const std::string& folder) {
    std::vector<std::string> to = elementsOf(target);
    std::vector<std::string> from = elementsOf(folder);
    size_t common = 0;
    while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
    std::string path;
    for (size_t i = common; i < from.size(); ++i) path += path.empty() ? ".." : "/..";
    for (size_t i = common; i < to.size(); ++i) path += (path.empty() ? "" : "/") + to[i];
    return path.empty() ? "." : path;
}

bool exists(const std::string& path) {
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

// The text of the session file `name` of `directory`; "" when it is
// missing or cannot be read (checkSessionFiles bounded its size).
std::string readSessionFile(const String& directory, const std::string& name) {
    std::string path = std::string(directory.c_str()) + "/" + kSessionPrefix + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    std::fclose(file);
    return text;
}

}  // namespace

// ---- Saving and loading -------------------------------------------------------------------------

void AnalysisWindow::saveSession() {
    String path = getStringFromModel(this, SessionPath);
    if (path.isEmpty()) return;
    bool wasDirty = getBooleanFromModel(this, IsDirty);
    setBooleanToModel(this, IsDirty, false);
    // Every file of the session, or none (FileWrites::Batch): a write that
    // fails leaves the session directory as it was, and the save throws
    // with the session's name and the file's reason in front of the caller.
    String directory = sessionDirectory(path);
    bool existed = _jyx_telva_shell::Shell::isDirectory(directory.c_str());
    try {
        _jyx_telva_utl::ExceptionLevel level(String("The session \"") + directory.c_str() +
                                             "\" was not saved.");
        FileWrites::Batch files;
        {
            // The run paths are written below, absolute and relative.
            class Filter : public _jyx_telva_utl::Filter<String> {
              public:
                bool isOk(const String& name) const override {
                    return !(name == kSidePaths[0]) && !(name == kSidePaths[1]);
                }
            } others;
            StoreAt store(*this, directory);
            storeAllNamedObjects(&others);
        }
        // The folder that holds the session directory (and P).
        std::string folder = ShellUtilities::dirname(String(absolutePathOf(path).c_str())).c_str();
        for (const char* side : kSidePaths) {
            std::string run = absolutePathOf(
                getStringFromModel(this, side == kSidePaths[0] ? A_SimPath : B_SimPath));
            std::string relative = run.empty() ? "" : relativePathOf(run, folder);
            std::string file = std::string(directory.c_str()) + "/" + kSessionPrefix + side;
            FileWrites::writeWhole(file.c_str(), run.data(), run.size());
            file += kRelativeSuffix;
            FileWrites::writeWhole(file.c_str(), relative.data(), relative.size());
        }
        files.commit();
    } catch (_jyx_telva_utl::Exception*) {
        _jyx_telva_utl::CurrentExceptionKeeper keep;
        if (!existed) ::rmdir(directory.c_str());  // made by this save, and empty
        setBooleanToModel(this, IsDirty, wasDirty);
        throw;
    }
    AnalysisInterface* analysis = AnalysisInterface::singleton();
    if (getBooleanFromModel(this, A_SimOn))
        analysis->requestUpdateTree(getStringFromModel(this, A_SimPath));
    if (getBooleanFromModel(this, B_SimOn))
        analysis->requestUpdateTree(getStringFromModel(this, B_SimPath));
}

void AnalysisWindow::loadSession(const String& path) {
    // The variables loaded one by one before the others.
    class Filter : public _jyx_telva_utl::Filter<String> {
      public:
        bool isOk(const String& name) const override {
            for (const char* first : {"ViewStartTimeStr", "ViewEndTimeStr", "ViewIntervalTimeStr",
                                      "A_SimPath", "B_SimPath", "A_SimOn", "B_SimOn"})
                if (name == first) return false;
            return true;
        }
    };
    checkSessionFiles(path);
    dirtyTracking = false;
    {
        StoreAt store(*this, path);
        for (const char* side : {"A_SimPath", "B_SimPath", "A_SimOn", "B_SimOn"})
            loadNamedObject(side);
        // Each side's run: its stored path, else the one relative to the
        // folder holding the session (file comment).
        std::string folder = absolutePathOf(ShellUtilities::dirname(path));
        for (const char* side : kSidePaths) {
            const auto& id = side == kSidePaths[0] ? A_SimPath : B_SimPath;
            String stored = getStringFromModel(this, id);
            if (stored.isEmpty() || exists(absolutePathOf(stored))) continue;
            std::string relative = readSessionFile(path, std::string(side) + kRelativeSuffix);
            if (relative.empty() && !ShellUtilities::isAbsolutePath(stored))
                relative = stored.c_str();
            if (relative.empty()) continue;
            std::string found = relative[0] == '/'
                                    ? absolutePathOf(String(relative.c_str()))
                                    : absolutePathOf(String((folder + "/" + relative).c_str()));
            if (exists(found)) setStringToModel(this, id, found.c_str());
        }
        // The databases, registrations and time settings follow the sides
        // now, so that the view texts below are read in the loaded runs'
        // resolution.
        updateDatabaseSet();
        for (const char* view : {"ViewStartTimeStr", "ViewEndTimeStr", "ViewIntervalTimeStr"})
            loadNamedObject(view);
        savedViewStart = getStringFromModel(this, ViewStartTimeStr);
        savedViewEnd = getStringFromModel(this, ViewEndTimeStr);
        savedViewInterval = getStringFromModel(this, ViewIntervalTimeStr);
        Filter others;
        loadAllNamedObjects(&others);
    }
    // The session is the directory just loaded, whatever path it was saved
    // under: a later plain save must not write into the session it was
    // copied from.
    if (_jyx_telva_shell::Shell::isDirectory(path.c_str()))
        setStringToModel(this, SessionPath, sessionPathOf(path).c_str());
    // The long view values from the restored texts at once: when the texts
    // equal those before the load their links hear nothing, and the values
    // may still be of another resolution.
    updateZoomParameters();
    historyArmed = true;
    dirtyTracking = true;
}

AnalysisWindow* AnalysisWindow::postLoad() {
    dirtyTracking = false;
    if (!savedViewStart.isEmpty() && !savedViewEnd.isEmpty()) {
        setStringToModel(this, ViewStartTimeStr, savedViewStart.c_str());
        setStringToModel(this, ViewEndTimeStr, savedViewEnd.c_str());
        setStringToModel(this, ViewIntervalTimeStr,
                         savedViewInterval.isNull() ? "" : savedViewInterval.c_str());
        // From the texts directly, never through a placeholder range that
        // stays when the texts do not change.
        updateZoomParameters();
    }
    setBooleanToModel(this, IsDirty, false);
    dirtyTracking = true;
    return this;
}

// ---- Duplication --------------------------------------------------------------------------------

void AnalysisWindow::DuplicateWindowCommand::run(Document* document) {
    // The window of the document: itself, or the one it belongs to.
    AnalysisWindow* source = _jyx_telva_document::enclosingDocument<AnalysisWindow>(document);
    if (source == nullptr) return;
    ObjRef<AnalysisWindow> copy(new AnalysisWindow(getStringFromModel(source, A_SimPath)));
    copy->doBuild(source->Document::parent);
    if (source->isStandAlone()) copy->setStandAlone();

    auto copyString = [&](const ModelID<StringVariableModel>& id) {
        setStringToModel(copy, id, getStringFromModel(source, id).c_str());
    };
    auto copyBoolean = [&](const ModelID<BooleanVariableModel>& id) {
        setBooleanToModel(copy, id, getBooleanFromModel(source, id));
    };
    auto copyList = [&](const ModelID<ListVariableModel>& id) {
        setListToModel(copy, id, getListFromModel(source, id));
    };

    copyString(A_SimPath);
    copyString(B_SimPath);
    copyBoolean(A_SimOn);
    copyBoolean(B_SimOn);
    copy->updateDatabaseSet();
    copyString(ViewStartTimeStr);
    copyString(ViewEndTimeStr);
    copyString(ViewIntervalTimeStr);
    // In the copy's own time settings, through the interval rules: an
    // interval that does not read falls back to the default instead of
    // dividing the view by zero.
    copy->updateZoomParameters();
    copyString(CurrentReportTable);
    copyString(CurrentSummaryTable);
    for (const auto* list : {&SimulationDirectoryWithLineStyleList, &DescriptorList,
                             &DescriptorDatabaseStyleAndColorList, &AddedObjectsAccumulated})
        copyList(*list);
    for (const GraphUnit& row : kGraphUnits) copyBoolean(row.visibility);
    for (const auto* flag :
         {&ShowMaxValues, &ShowMinValues, &ShowDesignTree, &ShowGraphsView, &ShowReportView})
        copyBoolean(*flag);
    copyString(SessionPath);
    setIntegerToModel(copy, ColorIndex, getIntegerFromModel(source, ColorIndex));
    copyBoolean(IsDirty);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
