// The workspace (see Workspace.h).
#include "project/Workspace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "document/Document.h"
#include "project/FilesMap.h"
#include "project/ProjectDataManager.h"
#include "project/ProjectMaps.h"
#include "shell/Shell.h"
#include "utl/Exception.h"
#include "utl/FileWrites.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {

using _jyx_telva_document::Document;
using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::FileWrites;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The longest field of a lock file that is kept (bytes).
const size_t kMaxLockField = 255;
// The most of a lock file that is read (bytes).
const size_t kMaxLockFile = 4096;

// Evaluates the command; its result text, null when it fails.
String evalText(TclObject& command) {
    TclObject result = command.eval();
    return result.isNull() ? String() : String(result.getString());
}

// The first kMaxLockFile bytes of the file; false when it cannot be read.
bool readLockFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The buffer is sized first and cut afterwards to what arrived, since a shorter file ends the
    // read early and only gcount tells how much came. A 30-byte file leaves 30 bytes of text; an
    // empty file leaves empty text and still answers true.
    text.resize(kMaxLockFile);
    in.read(&text[0], std::streamsize(kMaxLockFile));
    text.resize(size_t(in.gcount()));
    return true;
}

}  // namespace

_jyx_telva_object::ModelID<Workspace> Workspace::ID;

Workspace::Workspace(Document* mainDocument) : MakeBasedObject(mainDocument) {}
Workspace::~Workspace() {}

Workspace* Workspace::getWorkspace(Document* document) {
    return document != nullptr ? document->getModel(ID) : nullptr;
}

ProjectMapModel* Workspace::getProjectMapModel() const {
    Document* main = getDocument();
    return main != nullptr ? main->getModel(ProjectMapModel::ID) : nullptr;
}

ProjectDataManager* Workspace::getProjectDataManager() const {
    Document* main = getDocument();
    return main != nullptr ? main->getModel(ProjectDataManager::ID) : nullptr;
}

Workspace::Document* Workspace::getProjectDocument(const String& path) const {
    ProjectMapModel* projects = getProjectMapModel();
    return projects != nullptr ? projects->getProjectDocument(path) : nullptr;
}

Workspace::Document* Workspace::getProjectDocumentByProjectPath(const String& path) const {
    ProjectMapModel* projects = getProjectMapModel();
    if (projects == nullptr) return nullptr;
    // The three lookups run from strictest to loosest, so an exact path wins over another project
    // that merely names the same file.
    if (Document* exact = projects->getProjectDocument(path)) return exact;
    // A project's own file (its DocumentFile, the absolute path it was
    // opened as), compared as text: nothing in it is substituted.
    struct FindProjectFileIterator : _jyx_telva_utl::OutIterator<Document*> {
        explicit FindProjectFileIterator(const String& path) : path(path) {}
        void push(Document* candidate) override {
            // push has no way to stop the walk, so testing found keeps the first match and lets
            // later candidates pass without effect.
            if (found == nullptr && candidate != nullptr &&
                Interfaces::getStringFromModel(candidate, Interfaces::DocumentFile) == path)
                found = candidate;
        }
        String path;
        Document* found = nullptr;
    } byFile(path);
    projects->getAllProjectDocuments(byFile);
    if (byFile.found != nullptr) return byFile.found;
    struct FindProjectPathIterator : _jyx_telva_utl::OutIterator<String> {
        explicit FindProjectPathIterator(const String& path) : path(path) {}
        void push(String candidate) override {
            // Once a path is found, the short circuit also spares the file comparison for the
            // rest.
            if (found.isNull() && ShellUtilities::areFilesSame(path, candidate)) found = candidate;
        }
        String path;
        String found;
    } find(path);
    projects->getAllProjectPaths(find);
    // This walk yields paths, not documents, so the document is fetched with the map's own
    // spelling of the path; the caller's spelling already failed the exact lookup.
    return find.found.isNull() ? nullptr : projects->getProjectDocument(find.found);
}

String Workspace::getIniFile() const { return getStringFromModel(getDocument(), DocumentFile); }

String Workspace::getWorkspaceWorkingDirectory() const {
    return getStringFromModel(getDocument(), WorkspaceWorkingDirectory);
}

String Workspace::getMakefileName() const {
    // The name is computed from the ini file on each call and nothing is cached, so it follows the
    // current value of DocumentFile.
    StringBuffer name(256, true);
    name << Shell::flattenFilename(getIniFile()) << ".ws-make";
    return String(name);
}

String Workspace::getMakefileDirectory() const { return getWorkspaceWorkingDirectory(); }

void Workspace::createMakefile(_jyx_telva_utl::OutputStream& out) const {
    if (getDocument() == nullptr) return;
    std::string home = makeIncludePath(std::getenv("V2_HOME"));
    out << "include " << home.c_str() << "/make/preMakefile\n"
        << "\n"
        << "include " << home.c_str() << "/make/postMakefile\n";
}

String Workspace::getWorkspaceLockFileName() const {
    StringBuffer path(256, true);
    path.chainPathElement(getWorkspaceWorkingDirectory());
    path.chainPathElement("lock");
    return String(path);
}

std::string Workspace::getHostName() {
    char host[101];
    // One byte of the array is held back from gethostname and set to zero below, because a name
    // that had to be cut may come without a terminator. A failure gives an empty name.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    host[sizeof host - 1] = '\0';
    return host;
}

// Turns lock text into fields without ever failing: whatever cannot be used stays at its default.
// "4242 ann box" gives all three fields, "4242" only the PID, and "42x ann box" nothing at all,
// because a bad PID returns before the user and host are copied.
Workspace::LockContent Workspace::parseLock(const std::string& text) {
    std::istringstream in(text);
    std::string fields[3];
    int count = 0;
    while (count < 3 && in >> fields[count]) ++count;
    LockContent lock;
    if (count == 0) return lock;
    char* end = nullptr;
    // strtol reports an out-of-range number only through errno and does not clear it on success,
    // so an old value would make a good PID look bad.
    errno = 0;
    long pid = std::strtol(fields[0].c_str(), &end, 10);
    // The three tests reject a field without digits, a field with text after its digits, and a
    // number too large for long.
    if (end == fields[0].c_str() || *end != '\0' || errno != 0) return lock;
    lock.pid = pid;
    if (count == 3) {
        lock.user = fields[1].substr(0, kMaxLockField);
        lock.host = fields[2].substr(0, kMaxLockField);
    }
    return lock;
}

// The steps depend on each other: the directory must exist before its writability is asked, and
// both must hold before a lock is looked for or written in it. Every path that returns false
// leaves without writing a lock of its own.
bool Workspace::checkWorkspaceWorkingDirectoryAndLockFile() {
    if (getDocument() == nullptr) return false;
    String directory = getWorkspaceWorkingDirectory();
    if (!Shell::createDirectory(directory)) {
        hideSplashScreen();
        TclObject message;
        message << "::UI::Message::errorMessage"
                << "Failed to create working directory " << directory << ". Exiting.";
        message.eval();
        return false;
    }
    if (!FileWrites::current().isWritable(directory)) {
        hideSplashScreen();
        TclObject message;
        message << "::UI::Message::errorMessage"
                << "Exiting because there is no write permission for program working directory:"
                << directory << ".\n"
                << "Use command line option -wd in order to specify alternative working directory.";
        message.eval();
        return false;
    }
    String lockFile = getWorkspaceLockFileName();
    String product(std::getenv("V2_PRODUCT_NAME"));
    const char* n = product.isNull() ? "" : product.c_str();
    std::string host = getHostName();
    std::string text;
    if (readLockFile(lockFile, text)) {
        LockContent lock = parseLock(text);
        // This case needs its own test: a leftover lock whose PID was reused for this process
        // would otherwise count as foreign, since that process is plainly alive.
        bool ours = lock.host == host && lock.pid == long(::getpid());
        // The host is compared first because a PID means something only on its own machine; a lock
        // from elsewhere is foreign whatever runs here. With this host "box", a lock "4242 ann
        // box" is foreign while 4242 runs and stale once it is gone. A stale lock skips the
        // question and is replaced by the write at the end.
        bool foreign = !ours && (lock.host != host || _jyx_telva_utl::isProcessAlive(lock.pid));
        if (foreign) {
            hideSplashScreen();
            StringBuffer question(1024, true);
            question << n << " has detected a file named \"lock\" under the\n"
                     << directory << " directory.\n\n"
                     << "This may indicate that another user is running " << n
                     << " with your work files in the\n"
                     << directory << " directory.\n"
                     << "The other " << n << " process is being run by user " << lock.user.c_str()
                     << " on host " << lock.host.c_str() << " as a process-ID " << lock.pid
                     << ".\n\n"
                     << "You may continue to use " << n << " but simultaneous work of 2 " << n
                     << " processes in the same working directory is not recommended.";
            TclObject ask;
            ask << "::UI::Message::okCancelErrorMessage" << String(question);
            // An answer of 0 ends the check with the other process's lock still in place. Any
            // other answer goes on to remove that lock.
            if (ask.eval().getInteger(0) == 0) return false;
            if (FileWrites::current().isWritable(lockFile)) FileWrites::current().remove(lockFile);
            // One look at the file covers both a removal that was skipped for lack of permission
            // and one that did not succeed.
            if (_jyx_telva_utl::FileUtilities::fileExistsOrSymbolicLink(lockFile)) {
                TclObject message;
                message << "::UI::Message::errorMessage"
                        << "There is no permission to delete " << n << " lock file " << lockFile
                        << ".\n"
                        << "Exiting.";
                message.eval();
                return false;
            }
        }
    }
    // Brings the logo back in case the question above hid it. It also runs when nothing was
    // hidden; catch swallows the error if there is no such window.
    TclObject restore;
    restore << "catch"
            << "wm deiconify .starting_logo";
    restore.eval();
    StringBuffer content(256, true);
    // The field order is a contract with parseLock, and the PID must stay first because
    // deleteLockFile relies on that field alone.
    content << long(::getpid()) << " " << Shell::whoami() << " " << host.c_str();
    String line(content);
    FileWrites::writeWhole(lockFile, line.c_str(), line.length());
    return true;
}

void Workspace::deleteLockFile() {
    String lockFile = getWorkspaceLockFileName();
    std::string text;
    // The file is read again rather than assumed to be ours, since another process may have taken
    // the lock over after its user chose to continue. If we are 100 and the file now starts with
    // 200, it stays.
    if (lockFile.isEmpty() || !readLockFile(lockFile, text)) return;
    LockContent lock = parseLock(text);
    if (lock.pid != -1 && lock.pid == long(::getpid())) FileWrites::current().remove(lockFile);
}

String Workspace::getUniqueProjectName() {
    // The null second argument means that no project file is given, which switches off the
    // same-file exception.
    return getUniqueProjectName(String("Project"), String());
}

String Workspace::getUniqueProjectName(const String& base) {
    return getUniqueProjectName(base, String());
}

String Workspace::getUniqueProjectName(const String& base, const String& projectFile) {
    // This goes round through the overload without arguments, which passes "Project"; that is not
    // empty, so the detour happens once.
    if (base.isEmpty()) return getUniqueProjectName();
    // The names are read once, before the search, and the chosen name is not entered anywhere.
    // Until the caller records it in ProjectsNamesMap, a second call with the same arguments can
    // return the same name.
    ListVariableModel* map = findModel<ListVariableModel>(getDocument(), ProjectsNamesMap);
    TclObject pairs = map != nullptr ? map->getValue() : TclObject();
    TclObject names = pairs.getValueList();
    String candidate = base;
    for (unsigned counter = 1;; ++counter) {
        bool taken = false;
        for (int i = 0; i < names.getElementCount() && !taken; ++i)
            taken = candidate == names.getElement(i).getString();
        if (!taken) return candidate;
        // The exception is tried for each candidate, not just the base. If "Project" belongs to
        // another file and "Project1" to projectFile, the search stops at "Project1" and the
        // project keeps its name.
        if (!projectFile.isNull()) {
            TclObject key = pairs.getKeyByValue(TclObject(candidate));
            if (!key.isNull() && ShellUtilities::areFilesSame(projectFile, key.getString()))
                return candidate;
        }
        StringBuffer next(256, true);
        // The number is added to the base, not to the previous candidate: with "Project" and
        // "Project1" taken, the next try is "Project2", not "Project12".
        next << base << counter;
        candidate = String(next);
    }
}

String Workspace::guessFullPath(const String& name) {
    Document* main = getDocument();
    if (main == nullptr) return String();
    TclObject get;
    // Each piece becomes a word of its own in the command list, so a name with blanks or Tcl
    // syntax reaches the procedure as one argument.
    get << "::UI::get_realfullpathname" << main->getID() << "::env" << name;
    String path = evalText(get);
    if (!path.isEmpty()) {
        // Only a path from the first procedure is recorded, and in the form the script gave,
        // before normalizing. A path found by the search below is returned without being recorded.
        TclObject update;
        update << "::UI::update_request_fullpathname" << main->getID() << name << path;
        update.eval();
        return Shell::normalizePath(path);
    }
    TclObject search;
    search << "::UI::search_realfullpathname" << main->getID() << name;
    return Shell::normalizePath(evalText(search));
}

void hideSplashScreen() {
    TclObject hide;
    // The window command is a single word, the script that catch runs, so a missing logo window or
    // a missing wm command raises no error.
    hide << "catch"
         << "wm withdraw .starting_logo";
    hide.eval();
}

void installWorkspace(_jyx_telva_document::tcl::DocumentBuilder& builder,
                      const char* workingDirectory) {
    Document* main = builder.getDocument();
    // A DocumentFile that the builder has already made is kept, so its value is not reset to the
    // empty string.
    if (main->getModel(Interfaces::DocumentFile) == nullptr)
        builder.addTclStringVariable(Interfaces::DocumentFile, "DocumentFile", "");
    builder.addTclStringVariable(Interfaces::WorkspaceWorkingDirectory, "WorkspaceWorkingDirectory",
                                 workingDirectory != nullptr ? workingDirectory : "");
    builder.addTclListVariable(Interfaces::ProjectsNamesMap, "ProjectsNamesMap");
    builder.addTclListVariable(Interfaces::LastLoadedData, "LastLoadedData");
    builder.addTclListVariable(Interfaces::SearchDirList, "SearchDirList");
    builder.addTclStringVariable(Interfaces::FileToShow, "FileToShow", "");
    builder.addTclListVariable(Interfaces::LineOrPositionToShow, "LineOrPositionToShow");
    builder.addTclIntegerVariable(Interfaces::FileToShowCounter, "FileToShowCounter", 0);
    builder.addTclIntegerVariable(Interfaces::RaiseMainwidowCounter, "RaiseMainwidowCounter", 0);
    builder.addTclIntegerVariable(Interfaces::SaveSomeBuffersCounter, "SaveSomeBuffersCounter", 0);
    main->addModel(Workspace::ID, new Workspace(main));
    main->addModel(ProjectMapModel::ID, new ProjectMapModel());
    main->addModel(FilesMapModel::ID, new FilesMapModel());
    main->addModel(ProjectDataManager::ID, new ProjectDataManager());
}

WorkspaceBuilder::WorkspaceBuilder(Document* document, std::string directory)
    : DocumentBuilder(document), directory(std::move(directory)) {
    // This runs in the constructor's body, after directory is set, because createVariables reads
    // it. While this constructor runs, virtual calls reach this class's overrides and not those of
    // a subclass.
    buildDocumentWorkspace();
}

void WorkspaceBuilder::createVariables() {
    // The base class's variables come first, then the window name, then the workspace.
    DocumentBuilder::createVariables();
    addTclStringVariable(Interfaces::CurrentTopWindowWidgetName, "CurrentTopWindowWidgetName", "");
    installWorkspace(*this, directory.c_str());
}

}  // namespace _jyx_telva_v2
