// The workspace: the set of loaded projects held by the main document, with
// the working directory in which the generated make files live, the lock
// file that warns a second process working in the same directory, and the
// workspace make file through which workspace-level make variables are
// expanded (MakeBasedObject). It hands out unique project names and turns
// file names that projects mention into full paths.
//
// What it reads of the main document (created by installWorkspace, below):
//
//   DocumentFile                string    the workspace's ini file
//   WorkspaceWorkingDirectory   string    where make files and the lock live
//   ProjectsNamesMap            pairlist  formal project file -> project name
//   LastLoadedData              list      (the load policy's)
//   ProjectMapModel, FilesMapModel, ProjectDataManager, Workspace  models
//
// The workspace make file, flattenFilename(ini file) + ".ws-make" in the
// working directory, is three lines: "include $V2_HOME/make/preMakefile",
// an empty line, "include $V2_HOME/make/postMakefile".
//
// The lock file, "lock" in the working directory, is one line without a
// line end:
//
//   PID USER HOST       the process identifier in decimal, the user
//                       (Shell::whoami), the host name (at most 100 bytes)
//
// read back as three blank-separated fields, each cut at 255 bytes, PID a
// whole decimal number (-1 when it is not one); fewer than three fields
// leave user and host empty. A lock is ours when it names this host and
// this process (a reused process identifier), stale when it names this host
// and a process that is gone, and foreign otherwise (another host, a live
// process, or a field missing). checkWorkspaceWorkingDirectoryAndLockFile
// overwrites ours and stale ones silently and asks the user about a foreign
// one; deleteLockFile removes only a lock whose first field is this
// process. The lock is advisory: two processes can pass the check at the
// same moment. The lock file is written whole through FileWrites, and its
// writability asked and its removal done through it too (tests replace it).
//
// Main thread only; the script-library procedures called re-enter Tcl.
#ifndef PROJECT_WORKSPACE_H
#define PROJECT_WORKSPACE_H

#include <string>

#include "document/tcl/DocumentBuilder.h"
#include "object/InterfaceID.h"
#include "project/MakeBasedObject.h"

namespace _jyx_telva_v2 {

class ProjectMapModel;
class ProjectDataManager;

class Workspace : public MakeBasedObject {
  public:
    static _jyx_telva_object::ModelID<Workspace> ID;

    explicit Workspace(Document* mainDocument);
    ~Workspace() override;

    // The document's Workspace model, or null.
    static Workspace* getWorkspace(Document* document);

    ProjectMapModel* getProjectMapModel() const;
    ProjectDataManager* getProjectDataManager() const;
    // The project map's document of exactly this path, or null.
    Document* getProjectDocument(const String& path) const;
    // The exact path, else the project whose file (DocumentFile) is this
    // text, else the first project path (map order) naming the same file
    // (ShellUtilities::areFilesSame); null when none.
    Document* getProjectDocumentByProjectPath(const String& path) const;
    String getIniFile() const;
    String getWorkspaceWorkingDirectory() const;

    String getMakefileName() const override;
    String getMakefileDirectory() const override;
    void createMakefile(_jyx_telva_utl::OutputStream& out) const override;

    String getWorkspaceLockFileName() const;
    // Creates and checks the working directory and the lock (file comment);
    // true when the program may go on. The messages go through
    // ::UI::Message::errorMessage (pieces as separate arguments) and
    // ::UI::Message::okCancelErrorMessage (one text). Throws when the lock
    // file cannot be written.
    bool checkWorkspaceWorkingDirectoryAndLockFile();
    // Removes the lock file when its first field is this process.
    void deleteLockFile();

    // The base itself when no loaded project has that name (names compared
    // exactly), or when a project file is given and the project holding the
    // name is that file; else the first of base1, base2, ... that is free.
    // An empty base is "Project".
    String getUniqueProjectName();
    String getUniqueProjectName(const String& base);
    String getUniqueProjectName(const String& base, const String& projectFile);

    // The script library's full path of a name (::UI::get_realfullpathname,
    // recorded with ::UI::update_request_fullpathname, else
    // ::UI::search_realfullpathname, each given the identifier of the
    // workspace's document, the main one), normalized; null without it.
    String guessFullPath(const String& name);

    // The lock file's fields as read (see the file comment).
    struct LockContent {
        long pid = -1;
        std::string user;
        std::string host;
    };
    static LockContent parseLock(const std::string& text);
    // This machine's host name (gethostname, at most 100 bytes).
    static std::string getHostName();
};

// Evaluates "catch {wm withdraw .starting_logo}".
void hideSplashScreen();

// Creates, on the main document being built, what the workspace needs: the
// variables DocumentFile (string, "", unless present), WorkspaceWorkingDirectory (string,
// `workingDirectory`), ProjectsNamesMap, LastLoadedData, SearchDirList (lists, empty), FileToShow
// (string), LineOrPositionToShow (list), FileToShowCounter, RaiseMainwidowCounter,
// SaveSomeBuffersCounter (integers, 0), and the models Workspace, ProjectMapModel, FilesMapModel
// and ProjectDataManager. Called by the main document's builder from its variables step.
void installWorkspace(_jyx_telva_document::tcl::DocumentBuilder& builder,
                      const char* workingDirectory);

// A main document's builder of the workspace in `directory` (installWorkspace)
// and the window's name (CurrentTopWindowWidgetName, ""), as the program
// builds them: for the tools and tests without the program's windows. A
// subclass adds its own variables after these.
class WorkspaceBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    WorkspaceBuilder(_jyx_telva_document::Document* document, std::string directory);

  protected:
    void createVariables() override;

  private:
    std::string directory;
};

}  // namespace _jyx_telva_v2

#endif  // PROJECT_WORKSPACE_H
