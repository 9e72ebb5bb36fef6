// The files of a simulation directory: their names, the two files that
// remember the simulated project and design, the lists used to copy a
// simulation's files, the editor buffer names and the single-kernel check
// (SessionFiles.h).
//
// Re-entry: the globs, the file queries, the copies and the external check
// evaluate Tcl in the current interpreter.
#include "simulation/SessionFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "document/Document.h"
#include "project/Project.h"
#include "shell/Shell.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// D and the prefix followed by `name`, joined as path elements.
String storedFileIn(const String& directory, const char* name) {
    StringBuffer file(64, true);
    file << SimulationSession::simulationStoragePrefix << name;
    return ShellUtilities::chainPath(directory.c_str(), String(file).c_str());
}

// The base name of `executable` without its last extension (as Tcl's `file
// rootname` of its tail), followed by `suffix`, in `directory`.
String executableFileIn(const String& directory, const String& executable, const char* suffix) {
    const char* text = executable.isNull() ? "" : executable.c_str();
    const char* slash = std::strrchr(text, '/');
    std::string name = slash == nullptr ? text : slash + 1;
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    name += suffix;
    return ShellUtilities::chainPath(directory.c_str(), name.c_str());
}

// The whole of `path` as a value; the empty value when it cannot be read.
TclObject wholeFileOrEmpty(const String& path) {
    TclObject content;
    if (!content.readFile(path.c_str())) return TclObject("");
    return content;
}

// `glob -nocomplain -directory DIRECTORY PATTERN`'s entries appended to
// `into`; nothing when the glob fails.
void globInto(TclObject& into, const String& directory, const char* pattern) {
    TclObject command;
    command << "glob"
            << "-nocomplain"
            << "-directory" << directory << pattern;
    TclObject found = command.eval();
    if (found.isNull()) return;
    int count = found.getElementCount();
    for (int i = 0; i < count; ++i) into << found.getElement(i);
}

bool endsWith(const char* text, const char* suffix) {
    size_t length = std::strlen(text);
    size_t tail = std::strlen(suffix);
    return length >= tail && std::strcmp(text + length - tail, suffix) == 0;
}

// A path as a word of Tcl's `exec`: a word beginning with "<", ">", "|",
// "2>" and the like, or a lone "&", is read as a redirection there, so a
// relative path is written from "./".
String execWordForPath(const String& path) {
    if (ShellUtilities::isAbsolutePath(path)) return path;
    return ShellUtilities::chainPath(".", path.c_str());
}

}  // namespace

// ---- Path operations ----------------------------------------------------------

String getHistoryFileName(const String& directory) {
    return storedFileIn(directory, "history.data");
}

String getHistoryFileName(const SimulationSession* session) {
    return getHistoryFileName(session->getSimulationDirectory());
}

String getTLMHistoryFileName(const String& directory) {
    return storedFileIn(directory, "history.data.direct");
}

String getTLMHistoryFileName(const SimulationSession* session) {
    return getTLMHistoryFileName(session->getSimulationDirectory());
}

std::vector<String> getRecordingFileNames(const String& directory) {
    std::vector<String> names;
    for (const char* name : {"history.data", "history.data.direct", "history.data.wave_db",
                             "history.data.analysis.analog", "LastSummaryTime", "summary.tcl"})
        names.push_back(storedFileIn(directory, name));
    return names;
}

String get_transcript_file_name(const String& directory) {
    return storedFileIn(directory, "transcript.tcl");
}

String get_transcript_file_name(const SimulationSession* session) {
    return get_transcript_file_name(session->getSimulationDirectory());
}

String getStoragePath_SimulatingProjectName(const String& directory) {
    return storedFileIn(directory, "SimulatingProjectName");
}

String getStoragePath_SimulatingProjectName(const SimulationSession* session) {
    return getStoragePath_SimulatingProjectName(session->getSimulationDirectory());
}

String getStoragePath_SimulatingScMain(const String& directory) {
    return storedFileIn(directory, "SimulatingScMain");
}

String getStoragePath_SimulatingScMain(const SimulationSession* session) {
    return getStoragePath_SimulatingScMain(session->getSimulationDirectory());
}

String getDesignMemoryFileName(const SimulationSession* session) {
    return executableFileIn(session->getSimulationDirectory(), session->getExecutable(), ".dgn");
}

String getSimulationTypesDataFilePath(const SimulationSession* session) {
    return executableFileIn(session->getSimulationDirectory(), session->getExecutable(), ".db");
}

bool file_transcript_p(const SimulationSession* session, const String& path) {
    String transcript = get_transcript_file_name(session);
    if (path.isNull() || transcript.isNull()) return path.isNull() && transcript.isNull();
    return std::strcmp(path.c_str(), transcript.c_str()) == 0;
}

// ---- The simulated project and design -----------------------------------------

void store_SimulatingProjectName(SimulationSession* session) {
    Document* owner = session->getDocument();
    if (owner == nullptr) return;
    TclObject text(
        Interfaces::getStringFromModel(owner, Interfaces::SimulatingProjectName).c_str());
    text.writeFile(getStoragePath_SimulatingProjectName(session).c_str(), false);
}

void store_SimulatingScMain(SimulationSession* session) {
    Document* owner = session->getDocument();
    if (owner == nullptr) return;
    TclObject text(Interfaces::getStringFromModel(owner, Interfaces::SimulatingScMain).c_str());
    text.writeFile(getStoragePath_SimulatingScMain(session).c_str(), false);
}

TclObject read_SimulatingProjectName(const String& directory) {
    return wholeFileOrEmpty(getStoragePath_SimulatingProjectName(directory));
}

TclObject read_SimulatingProjectName(const SimulationSession* session) {
    return read_SimulatingProjectName(session->getSimulationDirectory());
}

TclObject read_SimulatingScMain(const String& directory) {
    return wholeFileOrEmpty(getStoragePath_SimulatingScMain(directory));
}

TclObject read_SimulatingScMain(const SimulationSession* session) {
    return read_SimulatingScMain(session->getSimulationDirectory());
}

void load_SimulatingProjectName(SimulationSession* session) {
    Document* owner = session->getDocument();
    if (owner == nullptr) return;
    Interfaces::setStringToModel(owner, Interfaces::SimulatingProjectName,
                                 read_SimulatingProjectName(session).getString());
}

void load_SimulatingScMain(SimulationSession* session) {
    Document* owner = session->getDocument();
    if (owner == nullptr) return;
    Interfaces::setStringToModel(owner, Interfaces::SimulatingScMain,
                                 read_SimulatingScMain(session).getString());
}

// ---- Lists of files -------------------------------------------------------------

TclObject getAllStorablePathes(const String& directory) {
    TclObject paths = TclObject(TclObject::newListObj(0, nullptr));
    // An empty directory would make the globs list the working directory.
    if (directory.isEmpty()) return paths;
    StringBuffer stored(32, true);
    stored << SimulationSession::simulationStoragePrefix << "*";
    const String storedPattern(stored);
    const char* const patterns[] = {
        storedPattern.c_str(), "*.dgn", "*.db", "*.wave", "*.zq", "wave*", ".telva_view_options"};
    for (const char* pattern : patterns) globInto(paths, directory, pattern);
    return paths;
}

void copyToSimulationDirectory(SimulationSession* session, const String& target) {
    if (target.isEmpty()) return;
    String directory = session->getSimulationDirectory();
    if (ShellUtilities::areFilesSame(target.c_str(), directory.c_str())) return;
    // Each file lands inside the target under its own name only when the
    // target is a directory: copied onto a missing target, the first file
    // would become the target and the next ones overwrite it.
    if (!Shell::isDirectory(target.c_str())) Shell::createDirectory(target.c_str());
    if (!Shell::isDirectory(target.c_str())) return;
    TclObject paths = getAllStorablePathes(directory);
    int count = paths.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* path = paths.getElement(i).getString();
        // The recording and the two databases stay with their run.
        StringBuffer recording(48, true);
        recording << SimulationSession::simulationStoragePrefix << "history.data";
        if (endsWith(path, String(recording).c_str()) || endsWith(path, ".dgn") ||
            endsWith(path, ".db"))
            continue;
        Shell::copy(path, target.c_str());
    }
}

TclObject getAllAnalysisSessions(const SimulationSession* session) {
    String directory = session->getSimulationDirectory();
    if (directory.isEmpty()) return TclObject("");
    String parent = Shell::dirname(directory.c_str());
    if (parent.isEmpty()) return TclObject("");
    TclObject found = TclObject(TclObject::newListObj(0, nullptr));
    globInto(found, parent, "*.ans");
    return found;
}

project::Project* getSimulatingProject(const SimulationSession* session) {
    Document* owner = session->getDocument();
    if (owner == nullptr) return nullptr;
    return project::Project::getProjectByName(
        Interfaces::getStringFromModel(owner, Interfaces::SimulatingProjectName));
}

// ---- Buffer names -------------------------------------------------------------

String generateCompilationBufferName(const SimulationSession* session) {
    StringBuffer name(128, true);
    name << SimulationSession::simulationPrefix << session->getSimulationDirectory();
    return String(name);
}

bool isItSimulationBufferName(const String& name) {
    if (name.isNull()) return false;
    return std::strncmp(name.c_str(), SimulationSession::simulationPrefix,
                        std::strlen(SimulationSession::simulationPrefix)) == 0;
}

void setEmacsCompileFramePath(SimulationSession* session, const String& framePath) {
    Interfaces::setStringToModel(session->getDocument(), Interfaces::EmacsCompileFramePath,
                                 framePath.c_str());
}

// ---- The single-kernel check ------------------------------------------------------

bool is_single_kernel_simulator(const String& executable) {
    if (executable.isEmpty()) return false;
    const char* path = executable.c_str();
    if (!Shell::doesFileExist(path) || Shell::isDirectory(path) || !Shell::isFileReadable(path))
        return false;
    if (std::getenv("TELVA_KRELLWORKS") != nullptr) {
        TclObject tail;
        tail << "file"
             << "tail" << executable;
        TclObject name = tail.eval();
        const char* text = name.getString();
        if (std::strcmp(text, "drupk") == 0 || std::strcmp(text, "drupk.exe") == 0) return true;
    }
    const char* withNc = std::getenv("TELVA_WITH_NC");
    if (withNc == nullptr || withNc[0] == '0') return false;
    const char* home = std::getenv("V2_HOME");
    StringBuffer script(128, true);
    script << (home != nullptr ? home : "") << "/objdump_and_grep.pl";
    TclObject command;
    command << "exec"
            << "perl" << execWordForPath(String(script)) << execWordForPath(executable)
            << "svGetUserData";
    TclObject answer = command.eval();
    return !answer.isNull() && answer.getBooleanIfPossible() == 1;
}

// ---- The lists of simulations and the waves' names files ----------------------------

void listSimulationDirectory(Document* document) {
    String projectName =
        Interfaces::getStringFromModel(document, Interfaces::SimulatingProjectName);
    project::Project* project =
        project::Project::getProjectByName(projectName.isNull() ? String("") : projectName);
    String directory = Interfaces::getStringFromModel(document, Interfaces::SimulationDirectory);
    if (directory.isNull()) directory = String("");
    if (project != nullptr) {
        project->addSimulation(directory);
        return;
    }
    Document* main = Document::getMainDocument();
    if (Interfaces::findModel<Interfaces::ListVariableModel>(
            main, Interfaces::ExternalSimulations) == nullptr)
        return;
    TclObject runs = Interfaces::getListFromModel(main, Interfaces::ExternalSimulations);
    TclObject entry(directory);
    for (int i = 0; i < runs.getElementCount(); ++i)
        if (runs.getElement(i) == entry) return;
    runs << entry;
    Interfaces::setListToModel(main, Interfaces::ExternalSimulations, runs);
}

String getWaveTitleOfNamesFile(const String& path) {
    return Shell::file_rootname(ShellUtilities::basename(path).c_str());
}

// ---- Deleting a closed simulation's directory (Interfaces.h) ----------------------

namespace {

enum class DeletionEntryKind { Missing, Directory, Other };

// What the path itself is (a link is not followed). A path that cannot be
// examined counts as present.
DeletionEntryKind deletionEntryKind(const char* path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return DeletionEntryKind::Missing;
    if (!error && status.type() == std::filesystem::file_type::directory)
        return DeletionEntryKind::Directory;
    return DeletionEntryKind::Other;
}

}  // namespace

bool Interfaces::deleteSimulationDirectory(const _jyx_telva_utl::String& directory) {
    if (directory.isEmpty()) return false;
    if (SimulationMap::singleton()->getSimulationByDirectory(directory) != nullptr) return false;
    switch (deletionEntryKind(directory.c_str())) {
        case DeletionEntryKind::Missing:
            return true;
        case DeletionEntryKind::Other:
            // A file or a link of the user's is no simulation directory.
            return false;
        case DeletionEntryKind::Directory:
            break;
    }
    bool kept = false;
    TclObject paths = getAllStorablePathes(directory);
    int count = paths.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* path = paths.getElement(i).getString();
        switch (deletionEntryKind(path)) {
            case DeletionEntryKind::Missing:
                // Listed twice, or gone meanwhile.
                break;
            case DeletionEntryKind::Directory:
                // A run stores files: a directory that matches is the user's.
                kept = true;
                break;
            case DeletionEntryKind::Other:
                // unlink(2) removes a file or a link and never a directory.
                ::unlink(path);
                if (deletionEntryKind(path) != DeletionEntryKind::Missing) kept = true;
                break;
        }
    }
    if (kept) return false;
    // rmdir(2) removes the directory only when nothing else is left in it.
    ::rmdir(directory.c_str());
    return deletionEntryKind(directory.c_str()) == DeletionEntryKind::Missing;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
