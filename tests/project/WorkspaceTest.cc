// The workspace: its make file through real make, the lock file against
// every kind of lock already there, unique project names, full paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "project/ProjectMaps.h"
#include "project/ProjectTestSupport.h"
#include "project/Workspace.h"
#include "utl/FileWrites.h"

namespace project_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using AppInterfaces = _jyx_telva_v2::Interfaces;
using _jyx_telva_v2::ProjectMapModel;
using _jyx_telva_v2::Workspace;

// The file interface as a user without rights sees it: the paths listed are
// not writable, and the files listed cannot be removed.
class RefusingWrites : public _jyx_telva_utl::FileWrites {
  public:
    // Paths are compared as exact text, so a refused path must be spelled as the workspace passes
    // it. A path not listed gets the real answer of the base class.
    bool isWritable(const char* path) override {
        for (const std::string& refused : notWritable)
            if (refused == path) return false;
        return FileWrites::isWritable(path);
    }
    // A refusal returns false before the base class is reached, so the file stays on disk and a
    // test can read it afterwards.
    bool remove(const char* path) override {
        for (const std::string& kept : notRemovable)
            if (kept == path) return false;
        return FileWrites::remove(path);
    }
    // Both lists start empty and then refuse nothing. They are read at each call, so a test can
    // fill or clear them between two checks.
    std::vector<std::string> notWritable;
    std::vector<std::string> notRemovable;
};

// A process identifier that belonged to a process that has ended.
long deadProcessId() {
    pid_t child = ::fork();
    // The child leaves by _exit, not exit, so it neither runs the test program's exit handlers nor
    // flushes a copy of its output buffers.
    if (child == 0) ::_exit(0);
    // The parent has to collect the child: until then the ended process is a zombie whose
    // identifier still counts as existing, and a lock naming it would not look stale.
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

class WorkspaceTest : public ProjectTest {
  protected:
    // The recording procedures are defined before the workspace is made, so no message reaches a
    // real dialog. ::answer starts as 1, which means that a test that sets nothing agrees to the
    // question.
    void SetUp() override {
        ProjectTest::SetUp();
        // The message procedures record their arguments; the question
        // answers ::answer.
        run("set ::messages {}; set ::answer 1\n"
            "proc ::UI::Message::errorMessage {args} {lappend ::messages [list error {*}$args]}\n"
            "proc ::UI::Message::okCancelErrorMessage {text} {\n"
            "    lappend ::messages [list question $text]; return $::answer}");
        main = makeWorkspaceDocument();
        workspace = Workspace::getWorkspace(main);
        // A fatal failure here makes GoogleTest skip the test body, which uses the pointer without
        // checking it.
        ASSERT_NE(workspace, nullptr);
        ::mkdir(dir.path("work").c_str(), 0755);
    }
    // Reading empties the record, so a second call without a new message gives an empty string. A
    // test that needs the text twice keeps it in a variable.
    std::string messages() {
        std::string text = run("set ::messages");
        run("set ::messages {}");
        return text;
    }
    std::string lockText() const { return readText(dir.path("work/lock")); }
    // The expected lock is one line of process identifier, user and host, separated by single
    // blanks and with no newline at its end. The tests compare it with the whole file.
    std::string ourLock() const {
        return std::to_string(::getpid()) + " " + str(_jyx_telva_shell::Shell::whoami()) + " " +
               Workspace::getHostName();
    }
    // The pairs are one Tcl list that alternates project file and project name, so a name with
    // special characters needs braces.
    void setNames(const char* pairs) {
        main->getModel(AppInterfaces::ProjectsNamesMap)->setValue(TclObject(pairs));
    }

    Document* main = nullptr;
    Workspace* workspace = nullptr;
};

TEST_F(WorkspaceTest, TheWorkspaceMakeFileIncludesTheInstallation) {
    main->getModel(AppInterfaces::DocumentFile)->setValue(TclObject("/home/u/my ws.ini"));
    // The name comes from the document's full path: slashes and the blank become underscores, the
    // dot stays, and .ws-make is appended.
    EXPECT_EQ(str(workspace->getMakefileName()), "_home_u_my_ws.ini.ws-make");
    EXPECT_EQ(str(workspace->getMakefileDirectory()), dir.path("work"));
    workspace->ensureMakefileCreation();
    const std::string home = sourceDir() + "/v2home";
    EXPECT_EQ(readText(dir.path("work/_home_u_my_ws.ini.ws-make")),
              "include " + home + "/make/preMakefile\n\ninclude " + home + "/make/postMakefile\n");
    // Expansion through it: TELVA_ROOT is the installation unless set.
    {
        // The block ends this setting before the same variable is set again below.
        testsupport::ScopedEnv root("TELVA_ROOT", nullptr);
        EXPECT_EQ(str(workspace->expandString(String("$(TELVA_ROOT)/doc"))), home + "/doc");
    }
    // The environment changes between the two expansions, so the make file is invalidated first;
    // the second expansion must then give the new TELVA_ROOT.
    workspace->invalidateMakefile();
    testsupport::ScopedEnv root("TELVA_ROOT", "/elsewhere");
    EXPECT_EQ(str(workspace->expandString(String("$(TELVA_ROOT)/doc"))), "/elsewhere/doc");
}

TEST_F(WorkspaceTest, LockFilesAlreadyThere) {
    const std::string host = Workspace::getHostName();
    const std::string work = dir.path("work");
    const std::string self = std::to_string(::getpid());
    // Longer than the 255 characters of a user name that the question is expected to show; the
    // host after it must still be read correctly.
    const std::string longName(300, 'u');
    struct Case {
        std::string what;
        std::string content;  // the lock found
        int answer;           // the user's answer to the question
        bool result;
        // The question's pieces "by user U on host H as a process-ID P";
        // empty: no question.
        std::string asked;
    };
    // No question is asked when the lock names this host and its process is dead or is this one.
    // The same identifier on another host does bring the question. Process 1 serves as a live
    // local process. Fields that cannot be read count as empty and a missing number as -1, so
    // "12345" alone gives two blanks after "user" and after "host".
    const std::vector<Case> cases = {
        {"dead local process", std::to_string(deadProcessId()) + " ann " + host, 1, true, ""},
        {"this process", self + " ann " + host, 1, true, ""},
        {"other host, this process's id", self + " bob elsewhere", 1, true,
         "by user bob on host elsewhere as a process-ID " + self},
        {"live local process, cancelled", "1 root " + host, 0, false,
         "by user root on host " + host + " as a process-ID 1"},
        {"a lone number", "12345", 1, true, "by user  on host  as a process-ID 12345"},
        {"empty", "", 1, true, "by user  on host  as a process-ID -1"},
        {"non-numeric", "abc def ghi", 1, true, "by user  on host  as a process-ID -1"},
        {"overlong field", "7 " + longName + " elsewhere", 1, true,
         "by user " + std::string(255, 'u') + " on host elsewhere as a process-ID 7"},
    };
    testsupport::ScopedEnv product("V2_PRODUCT_NAME", "Telva");
    for (const Case& c : cases) {
        // The lock is written anew for each row, because an accepted check leaves our own lock
        // behind.
        writeText(dir.path("work/lock"), c.content);
        run(("set ::answer " + std::to_string(c.answer)).c_str());
        EXPECT_EQ(workspace->checkWorkspaceWorkingDirectoryAndLockFile(), c.result) << c.what;
        std::string asked = messages();
        // The empty case needs its own comparison: find with an empty string succeeds at position
        // 0 in any text and would hide an unwanted question.
        if (c.asked.empty()) {
            EXPECT_EQ(asked, "") << c.what;
        } else {
            EXPECT_NE(asked.find(c.asked), std::string::npos) << c.what << ": " << asked;
        }
        // Acceptance replaces the lock found with ours, while a refusal must leave it exactly as
        // it was.
        EXPECT_EQ(lockText(), c.result ? ourLock() : c.content) << c.what;
    }

    // The whole question, once.
    writeText(dir.path("work/lock"), "42 bob elsewhere");
    run("set ::answer 0");
    EXPECT_FALSE(workspace->checkWorkspaceWorkingDirectoryAndLockFile());
    // The record is a list of calls, each a list of kind and text. Taking the elements removes
    // Tcl's quoting, so the text can be compared as the user sees it.
    TclObject question = TclObject(messages().c_str()).getElement(0);
    EXPECT_EQ(std::string(question.getElement(0).getString()), "question");
    EXPECT_EQ(std::string(question.getElement(1).getString()),
              "Telva has detected a file named \"lock\" under the\n" + work +
                  " directory.\n\nThis may indicate that another user is running Telva with your "
                  "work files in the\n" +
                  work +
                  " directory.\nThe other Telva process is being run by user bob on host "
                  "elsewhere as a process-ID 42.\n\nYou may continue to use Telva but "
                  "simultaneous work of 2 Telva processes in the same working directory is not "
                  "recommended.");
}

TEST_F(WorkspaceTest, WorkingDirectoriesAndLocksThatCannotBeUsed) {
    const std::string work = dir.path("work");
    testsupport::ScopedEnv product("V2_PRODUCT_NAME", "Telva");
    RefusingWrites refusing;
    // Declared after the object it installs, so it is destroyed first and the replacement never
    // outlives that object.
    _jyx_telva_utl::FileWrites::Replacement use(refusing);

    // A working directory that cannot be written.
    refusing.notWritable = {work};
    EXPECT_FALSE(workspace->checkWorkspaceWorkingDirectoryAndLockFile());
    EXPECT_EQ(messages(),
              "{error {Exiting because there is no write permission for program working "
              "directory:} " +
                  work +
                  " {.\n} {Use command line option -wd in order to specify alternative working "
                  "directory.}}");
    // With the directory writable again, the next check gets past that step and reaches the lock
    // file.
    refusing.notWritable.clear();

    // A foreign lock the user may not delete: it stays.
    writeText(dir.path("work/lock"), "42 bob elsewhere");
    refusing.notRemovable = {dir.path("work/lock")};
    // The answer is still 1 from SetUp, so the user agrees to continue and the failure comes from
    // the refused removal.
    EXPECT_FALSE(workspace->checkWorkspaceWorkingDirectoryAndLockFile());
    std::string shown = messages();
    // The question was recorded before this error, so the error is searched for within the text
    // and not compared with all of it.
    EXPECT_NE(shown.find("{error {There is no permission to delete } Telva { lock file } " +
                         dir.path("work/lock") + " {.\n} Exiting.}"),
              std::string::npos)
        << shown;
    EXPECT_EQ(lockText(), "42 bob elsewhere");

    // A working directory that cannot be created (a file is in its place).
    main->getModel(AppInterfaces::WorkspaceWorkingDirectory)
        ->setValue(TclObject(dir.path("work/lock").c_str()));
    // The lock file left by the previous step is the file in the directory's place.
    EXPECT_FALSE(workspace->checkWorkspaceWorkingDirectoryAndLockFile());
    EXPECT_EQ(messages(), "{error {Failed to create working directory } " + dir.path("work/lock") +
                              " {. Exiting.}}");
}

TEST_F(WorkspaceTest, DeleteLockFileRemovesOnlyOurs) {
    for (const char* other : {"42 bob elsewhere", "", "abc def ghi"}) {
        writeText(dir.path("work/lock"), other);
        workspace->deleteLockFile();
        EXPECT_EQ(lockText(), other);
    }
    // The loop's last foreign lock is still there; the answer 1 lets the check replace it with
    // ours, which deleteLockFile may then remove.
    ASSERT_TRUE(workspace->checkWorkspaceWorkingDirectoryAndLockFile());
    workspace->deleteLockFile();
    struct stat status;
    EXPECT_NE(::stat(dir.path("work/lock").c_str(), &status), 0);
}

TEST_F(WorkspaceTest, UniqueProjectNamesCompareExactly) {
    struct Case {
        const char* names;  // the ProjectsNamesMap pairlist
        const char* base;
        const char* projectFile;  // null: none given
        const char* expected;
    };
    // With Proj and Proj1 taken, the first free number gives Proj2. The entry of the given project
    // file does not count against it, so /p/a.v2p keeps Proj, while the unlisted /p/c.v2p gets
    // Proj2. An empty base becomes Project.
    const Case cases[] = {
        {"", "Proj", nullptr, "Proj"},
        {"/p/a.v2p Proj /p/b.v2p Proj1", "Proj", nullptr, "Proj2"},
        {"/p/a.v2p Proj /p/b.v2p Proj1", "Proj", "/p/a.v2p", "Proj"},
        {"/p/a.v2p Proj /p/b.v2p Proj1", "Proj", "/p/c.v2p", "Proj2"},
        {"", "", nullptr, "Project"},
        {"/p/a.v2p Project", "", nullptr, "Project1"},
        // Glob characters are no patterns: "[ab]" is free although "a" is
        // taken, and taken only by itself.
        {"/p/a.v2p a", "[ab]", nullptr, "[ab]"},
        {"/p/a.v2p {[ab]}", "[ab]", nullptr, "[ab]1"},
        {"/p/a.v2p x", "*", nullptr, "*"},
    };
    for (const Case& c : cases) {
        setNames(c.names);
        String result = c.projectFile != nullptr
                            ? workspace->getUniqueProjectName(String(c.base), String(c.projectFile))
                            : workspace->getUniqueProjectName(String(c.base));
        EXPECT_EQ(str(result), c.expected) << c.names << " / " << c.base;
    }
    setNames("/p/a.v2p Project");
    EXPECT_EQ(str(workspace->getUniqueProjectName()), "Project1");
}

TEST_F(WorkspaceTest, FullPathsAndProjectsByPath) {
    writeText(dir.path("file.cpp"), "");
    ::mkdir(dir.path("search").c_str(), 0755);
    writeText(dir.path("search/found.h"), "");
    testsupport::ScopedEnv place("PLACE", dir.path("").c_str());
    EXPECT_EQ(str(workspace->guessFullPath(String("$PLACE/file.cpp"))), dir.path("file.cpp"));
    main->getModel(AppInterfaces::SearchDirList)->setValue(TclObject(dir.path("search").c_str()));
    // The file lies directly in the search directory, so it is found by its last component
    // although the path asked for begins with include/.
    EXPECT_EQ(str(workspace->guessFullPath(String("include/found.h"))), dir.path("search/found.h"));
    EXPECT_EQ(str(workspace->guessFullPath(String("nowhere.h"))), "");

    // A project found through a symbolic link to its file.
    writeText(dir.path("a.v2p"), "");
    ::symlink(dir.path("a.v2p").c_str(), dir.path("link.v2p").c_str());
    Document* project = makeDocument(document_test::typeB(), "Project");
    workspace->getProjectMapModel()->addProjectDocument(String(dir.path("a.v2p").c_str()), project);
    // The link's text differs from the listed path, so only a lookup that resolves both to the
    // same file finds the project. The plain lookup below goes by the text and gives null.
    EXPECT_EQ(workspace->getProjectDocumentByProjectPath(String(dir.path("link.v2p").c_str())),
              project);
    EXPECT_EQ(workspace->getProjectDocument(String(dir.path("link.v2p").c_str())), nullptr);
    EXPECT_EQ(workspace->getProjectDocumentByProjectPath(String(dir.path("b.v2p").c_str())),
              nullptr);

    // A project listed under the path it was typed as is found by its own
    // file's text, whatever that holds (nothing in it is substituted).
    const std::string own = dir.path("p$(x)`y`/c.v2p");
    // No file is created at this path, so the match cannot come from the file system. It has to
    // come from the document's own DocumentFile model, which holds the full path while the map
    // lists the short one.
    Document* typed = makeDocument(document_test::typeB(), "Project");
    typed->addModel(AppInterfaces::DocumentFile,
                    new _jyx_telva_document::tcl::StringVariableModel(
                        String("::test_typed_document_file"), own.c_str()));
    workspace->getProjectMapModel()->addProjectDocument(String("p$(x)`y`/c.v2p"), typed);
    EXPECT_EQ(workspace->getProjectDocumentByProjectPath(String(own.c_str())), typed);
}

}  // namespace
}  // namespace project_test
