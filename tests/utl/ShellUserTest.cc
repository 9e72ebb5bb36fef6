// The values here are computed once per process, so every case runs in a
// forked child of a test process that never asks for them itself.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Env.h"
#include "utl/FileUtilities.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::DebugLog;
using testsupport::runInChild;
using testsupport::TempDir;
using testsupport::writeFile;

// Present in sanitizer builds: runs the end-of-process leak check now, so it
// does not run (and fail without /proc) after the root has changed.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

// Exit status of a child that could not change its root directory.
constexpr int kCannotChroot = 77;

// In a child: makes `root` the root directory (inside a user namespace when
// not privileged). The debug stream is opened first, so its lines still
// reach the test's log.
void enterRoot(const std::string& root) {
    SystemIO::debug();
    // The symbol is weak, so its address is null when no leak checker is linked in, and calling it
    // without this test would crash.
    if (&__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
    // An unprivileged process gains the right to call chroot inside a new user namespace. _Exit
    // leaves without running exit handlers or destructors, which belong to the parent's copy of
    // the test, and hands the parent a status it can recognize.
    if (geteuid() != 0 && unshare(CLONE_NEWUSER) != 0) std::_Exit(kCannotChroot);
    // chroot does not move the working directory, which would stay outside the new root without
    // the chdir.
    if (chroot(root.c_str()) != 0 || chdir("/") != 0) std::_Exit(kCannotChroot);
}

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body and not in
// the child's lambda. It has to come before EXPECT_CHILD_OK, which would report the special status
// as a failure.
#define SKIP_IF_NO_CHROOT(result) \
    if ((result).exitCode() == kCannotChroot) GTEST_SKIP() << "chroot not allowed"

// Changes the environment of the whole process, so it is called only inside children here. It
// removes the inherited values that would otherwise hide the made-up ones.
void clearUserVariables() {
    for (const char* name : {"HOME", "LOGNAME", "USERNAME", "USER", "TMPDIR"}) ::unsetenv(name);
}

// ---------------------------------------------------------------- made-up values

TEST(ShellUser, LoginNameFromUsernameOrUserOrAnonymous) {
    // A null entry leaves the variable unset, while an empty one sets it to empty text; both must
    // lead to the next choice.
    struct Case {
        const char* username;
        const char* user;
        const char* expected;
    };
    const Case cases[] = {
        {"u1", "u2", "u1"},
        {"", "u2", "u2"},
        {nullptr, "u2", "u2"},
        {"", "", "anonymous"},
        {nullptr, nullptr, "anonymous"},
    };
    for (const Case& c : cases) {
        // Started in the parent before the fork, so it also receives what the child writes.
        DebugLog log;
        ChildResult r = runInChild([&] {
            clearUserVariables();
            if (c.username != nullptr) ::setenv("USERNAME", c.username, 1);
            if (c.user != nullptr) ::setenv("USER", c.user, 1);
            // This call both finds the name and exports it, so it has to come before the check of
            // the environment.
            EXPECT_EQ(c.expected, str(ShellUtilities::get_LOGNAME()));
            EXPECT_EQ(c.expected, env("LOGNAME"));
        });
        EXPECT_CHILD_OK(r);
        // Exactly one line is expected, so the name is exported once and nothing else is.
        EXPECT_EQ(std::string("setenv LOGNAME ") + c.expected + "\n", log.text());
    }
    ChildResult kept = runInChild([] {
        ::setenv("LOGNAME", "given", 1);
        ::setenv("USER", "other", 1);
        // Starts after the setenv calls of the case, within the child, and so covers only the
        // lookup.
        DebugLog log;
        EXPECT_EQ("given", str(ShellUtilities::get_LOGNAME()));
        EXPECT_EQ("", log.text());  // nothing made up, nothing exported
    });
    EXPECT_CHILD_OK(kept);
}

TEST(ShellUser, HomeIsMadeUpFromTheLoginName) {
    TempDir root(0755);
    ASSERT_EQ(0, mkdir(root.path("home").c_str(), 0755));
    ASSERT_EQ(0, mkdir(root.path("home/alice").c_str(), 0755));
    ASSERT_EQ(0, mkdir(root.path("tmp").c_str(), 01777));
    // mkdir applies the umask to its mode, which could take away write permission for others;
    // chmod sets the bits exactly.
    ASSERT_EQ(0, chmod(root.path("tmp").c_str(), 01777));
    DebugLog log;
    ChildResult r = runInChild([&] {
        clearUserVariables();
        ::setenv("USER", "alice", 1);
        // From here on "/home/alice" means the directory made in the TempDir, so the result does
        // not depend on the users of the machine.
        enterRoot(root.path());
        // Asking for the home directory asks for the login name first. With USER as "alice" that
        // yields the existing directory "/home/alice".
        EXPECT_EQ("/home/alice", str(ShellUtilities::get_HOME()));
        EXPECT_EQ("/home/alice", env("HOME"));
        EXPECT_EQ("alice", env("LOGNAME"));
        EXPECT_EQ("<unset>", env("TMPDIR"));  // not needed, not made up
    });
    // Stands before the other checks, because without chroot neither the child's result nor the
    // log would match.
    SKIP_IF_NO_CHROOT(r);
    EXPECT_CHILD_OK(r);
    // The order shows the dependency: the name is exported before the directory derived from it.
    EXPECT_EQ("setenv LOGNAME alice\nsetenv HOME /home/alice\n", log.text());
}

TEST(ShellUser, HomeFallsBackToTheTemporaryDirectory) {
    DebugLog log;
    std::string tmp;
    ChildResult r = runInChild([&] {
        // No directory is expected under this user name, so the home directory has to come from
        // somewhere else.
        clearUserVariables();
        ::setenv("USER", "v2-no-such-user-here", 1);
        // "/tmp" may be a link, and the value found is its resolved form.
        std::string expected = str(ShellUtilities::dir_abs_path("/tmp"));
        EXPECT_EQ(expected, str(ShellUtilities::get_HOME()));
        EXPECT_EQ(expected, env("TMPDIR"));
        EXPECT_EQ(expected, env("HOME"));
        // The child's variables are invisible to the parent, so the resolved path travels through
        // standard output and arrives as r.out.
        std::printf("%s", expected.c_str());
    });
    EXPECT_CHILD_OK(r);
    // Three values are made up in turn: the login name, then the temporary directory because no
    // home was found, then the home itself, which takes the same path.
    EXPECT_EQ("setenv LOGNAME v2-no-such-user-here\nsetenv TMPDIR " + r.out + "\nsetenv HOME " +
                  r.out + "\n",
              log.text());
}

TEST(ShellUser, ValuesFollowAssignmentsOfTheirVariable) {
    ChildResult r = runInChild([] {
        ::setenv("HOME", "/first", 1);
        // The first call reads the environment and keeps the value; the steps below depend on
        // that.
        EXPECT_EQ("/first", str(ShellUtilities::get_HOME()));
        // Any AutoexportString of the name reaches the registered instance.
        AutoexportString other("HOME");
        other = String("/second");
        // The assignment went through another object, yet the getter returns the new value and the
        // environment holds it too.
        EXPECT_EQ("/second", str(ShellUtilities::get_HOME()));
        EXPECT_EQ("/second", env("HOME"));
        // A plain change of the process environment is not seen: the value
        // was read at its first use.
        ::setenv("HOME", "/third", 1);
        EXPECT_EQ("/second", str(ShellUtilities::get_HOME()));
    });
    EXPECT_CHILD_OK(r);
}

TEST(ShellUser, EmptyTemporaryDirectoryIsMadeUpAndExported) {
    DebugLog log;
    ChildResult r = runInChild([] {
        ::setenv("TMPDIR", "", 1);
        String tmp = ShellUtilities::get_TMPDIR();
        // An empty TMPDIR is treated like a missing one, and the chosen directory is written back
        // to the environment.
        EXPECT_EQ(str(ShellUtilities::dir_abs_path("/tmp")), str(tmp));
        EXPECT_EQ(str(tmp), env("TMPDIR"));
    });
    EXPECT_CHILD_OK(r);
    // Only the start of the line is compared, because the resolved form of "/tmp" is worked out in
    // the child. The slash still requires an absolute path.
    EXPECT_NE(std::string::npos, log.text().find("setenv TMPDIR /")) << log.text();

    ChildResult given = runInChild([] {
        ::setenv("TMPDIR", "/given/even/if/missing", 1);
        // A value that is not empty is taken as it stands, without looking whether the directory
        // exists.
        EXPECT_EQ("/given/even/if/missing", str(ShellUtilities::get_TMPDIR()));
    });
    EXPECT_CHILD_OK(given);
}

TEST(ShellUser, TemporaryDirectoryMustBeWritable) {
    TempDir root(0755);
    ASSERT_EQ(0, mkdir(root.path("tmp").c_str(), 0555));
    // "/tmp" exists but nobody has write permission on it, and "/usr/tmp" is not created, so
    // "/var/tmp" is the first candidate that fits.
    ASSERT_EQ(0, chmod(root.path("tmp").c_str(), 0555));
    ASSERT_EQ(0, mkdir(root.path("var").c_str(), 0755));
    ASSERT_EQ(0, mkdir(root.path("var/tmp").c_str(), 01777));
    ASSERT_EQ(0, chmod(root.path("var/tmp").c_str(), 01777));
    ChildResult r = runInChild([&] {
        enterRoot(root.path());
        // Comes after enterRoot, which needs the privileges. They have to go before the search,
        // because root may write to "/tmp" in spite of mode 0555.
        ASSERT_TRUE(testsupport::dropRootPrivileges());
        EXPECT_EQ("/var/tmp", str(ShellUtilities::compute_TMPDIR()));
    });
    SKIP_IF_NO_CHROOT(r);
    EXPECT_CHILD_OK(r);
}

TEST(ShellUser, NoTemporaryDirectoryEndsTheProcess) {
    TempDir root(0755);
    ChildResult r = runInChild([&] {
        clearUserVariables();
        // The new root is empty, so every candidate directory is missing.
        enterRoot(root.path());
        ShellUtilities::get_TMPDIR();
        // If the call did return, status 0 would make the check for status 3 below fail.
        std::_Exit(0);  // not reached
    });
    SKIP_IF_NO_CHROOT(r);
    EXPECT_EQ(3, r.exitCode()) << r.describe();
    // The whole text is compared, so nothing else may appear on the error stream before the
    // process ends.
    EXPECT_EQ(
        "Could not find a writable temporary directory.\n"
        "Tried getenv(\"TMPDIR\"), /tmp, /usr/tmp, /var/tmp.\n"
        "Please set TMPDIR to the path to a writable directory.\n"
        "Exiting...\n",
        r.err);
}

// ---------------------------------------------------------------- the program

TEST(ShellUser, FindCommandInPathSkipsWhatCannotRun) {
    TempDir dir;
    for (const char* sub : {"a", "b", "c"}) ASSERT_EQ(0, mkdir(dir.path(sub).c_str(), 0755));
    // A directory usually has execute permission as well, so testing that bit alone would wrongly
    // accept it.
    ASSERT_EQ(0, mkdir(dir.path("a/tool").c_str(), 0755));  // a directory
    writeFile(dir.path("b/tool"), "#!/bin/sh\n");           // not executable
    writeFile(dir.path("c/tool"), "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(dir.path("c/tool").c_str(), 0755));
    ChildResult r = runInChild([&] {
        // The empty elements at the start and in the middle must not disturb the search, which
        // goes on to the named directories.
        std::string path = "::" + dir.path("a") + "::" + dir.path("b") + ":" + dir.path("c");
        ::setenv("PATH", path.c_str(), 1);
        // The search passes the directory "a/tool", then "b/tool" without execute permission, and
        // takes "c/tool".
        EXPECT_EQ(dir.path("c/tool"), str(ShellUtilities::findCommandInPath("tool")));
        EXPECT_TRUE(ShellUtilities::findCommandInPath("missing").isNull());
        // A name containing a separator of either kind is returned unchanged and not searched for,
        // even if nothing exists there.
        EXPECT_EQ("./x", str(ShellUtilities::findCommandInPath("./x")));
        EXPECT_EQ("a\\x", str(ShellUtilities::findCommandInPath("a\\x")));
        EXPECT_TRUE(ShellUtilities::findCommandInPath(String()).isNull());
        // The search registers its reader of PATH only while it runs.
        EXPECT_EQ(0u, AutoexportString::getAllAutoexportStrings().count(String("PATH")));
        ::unsetenv("PATH");
        // With no PATH at all the search finds nothing, even though it succeeded above.
        EXPECT_TRUE(ShellUtilities::findCommandInPath("tool").isNull());
    });
    EXPECT_CHILD_OK(r);
}

TEST(ShellUser, ProgramFileAndArgv0) {
    // The forked child runs the same executable, so the path found here is also the expected one
    // there. realpath allocates the text, which is copied and then freed.
    char* self = realpath("/proc/self/exe", nullptr);
    std::string exe = self;
    free(self);
    ChildResult r = runInChild([&] {
        EXPECT_EQ(exe, str(ShellUtilities::actual_program_file()));
        // Set as a side effect of the call above, so the order of the two checks matters.
        EXPECT_EQ(exe, env("TELVA_ACTUAL_PROGRAM_NAME"));
        EXPECT_EQ(str(ShellUtilities::actual_program_file()), exe);
        // The first answer stays, whatever later calls ask.
        String first = ShellUtilities::argv0("sh");
        EXPECT_FALSE(first.isEmpty());
        EXPECT_TRUE(ShellUtilities::isAbsolutePath(first));
        // A fresh search would look for "ls", but the path found for "sh" is returned again.
        EXPECT_EQ(str(first), str(ShellUtilities::argv0("ls")));
    });
    EXPECT_CHILD_OK(r);

    // Needs a child of its own, because the previous one has already fixed its answer. A program
    // that cannot be found falls back to the path of the running executable.
    ChildResult unknown =
        runInChild([&] { EXPECT_EQ(exe, str(ShellUtilities::argv0("v2-no-such-program"))); });
    EXPECT_CHILD_OK(unknown);

    TempDir dir;
    std::string tool = dir.path("tool");
    writeFile(tool, "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(tool.c_str(), 0755));
    ASSERT_EQ(0, symlink("tool", dir.path("alias").c_str()));
    ChildResult relative = runInChild([&] {
        // "./alias" is relative, so the directory has to be entered before the first call.
        ASSERT_EQ(0, chdir(dir.path().c_str()));
        char* real = realpath(dir.path().c_str(), nullptr);
        // The directory is resolved but the link keeps its name: the result ends in "alias", not
        // in "tool".
        EXPECT_EQ(std::string(real) + "/alias", str(ShellUtilities::argv0("./alias")));
        free(real);
    });
    EXPECT_CHILD_OK(relative);
}

TEST(ShellUser, ProcessAndHostFacts) {
    ChildResult r = runInChild([] {
        // Both sides are evaluated in the child, whose process number differs from the parent's.
        EXPECT_EQ(std::to_string(getpid()), str(ShellUtilities::PID()));
        struct utsname names;
        ASSERT_EQ(0, ::uname(&names));
        ShellUtilities::do_uname();
        EXPECT_EQ(names.sysname, str(ShellUtilities::uname()));
        EXPECT_EQ(names.nodename, str(ShellUtilities::uname_n()));
        EXPECT_EQ(names.machine, str(ShellUtilities::uname_m()));
        EXPECT_EQ("Linux", str(ShellUtilities::uname_static()));
        EXPECT_EQ("LD_LIBRARY_PATH", str(ShellUtilities::getLibraryPathEnvironmentName()));
        EXPECT_FALSE(ShellUtilities::isRunningUnderWine());

        std::string pid = std::to_string(getpid());
        std::string id = str(ShellUtilities::generate_unique_id());
        std::string tail = "." + pid + ".jyx_telva_3.5.0RS1";
        // Strictly greater, so something must stand before the fixed tail; it also keeps the
        // substr below within the text.
        ASSERT_GT(id.size(), tail.size());
        EXPECT_EQ(tail, id.substr(id.size() - tail.size()));
        EXPECT_NE(std::string::npos, id.find_first_of("0123456789"));
        std::string mine = str(ShellUtilities::generate_unique_id("p"));
        // The tail is the process number plus three characters: two dots and the "p". For the
        // number 1234 that is ".1234.p", seven characters.
        EXPECT_EQ("." + pid + ".p", mine.substr(mine.size() - pid.size() - 3));

        // Without a terminal the command "tty" fails: null, asked once.
        ShellUtilities::report("reported");
        EXPECT_TRUE(ShellUtilities::tty().isNull());
    });
    EXPECT_CHILD_OK(r);
    // The exact match also means that the failing "tty" command leaves nothing on the error
    // stream.
    EXPECT_EQ("reported\n", r.err);
}

// ---------------------------------------------------------------- search-path variables

TEST(ShellUser, AppendAndPrependToSearchPaths) {
    ChildResult r = runInChild([] {
        ::unsetenv("V2_LIST");
        ShellUtilities::prepend_env("V2_LIST", "d");
        // An unset variable takes the value alone, without a colon.
        EXPECT_EQ("d", env("V2_LIST"));
        ShellUtilities::append_env("V2_LIST", "e");
        EXPECT_EQ("d:e", env("V2_LIST"));
        ShellUtilities::prepend_env("V2_LIST", "c");
        EXPECT_EQ("c:d:e", env("V2_LIST"));
        ::setenv("V2_LIST", "", 1);
        ShellUtilities::prepend_env("V2_LIST", "d");
        // A variable that is set but empty counts as one empty element, so the colon is added:
        // prepending gives "d:" and appending ":d".
        EXPECT_EQ("d:", env("V2_LIST"));
        ::setenv("V2_LIST", "", 1);
        ShellUtilities::append_env("V2_LIST", "d");
        EXPECT_EQ(":d", env("V2_LIST"));
        ShellUtilities::append_env(String(), "x");
        ShellUtilities::append_env("V2_LIST", nullptr);
        // A null name and a null value are both ignored, so the variable still holds the earlier
        // result.
        EXPECT_EQ(":d", env("V2_LIST"));

        ::setenv("PATH", "/bin", 1);
        ::unsetenv("LD_LIBRARY_PATH");
        DebugLog log;
        ShellUtilities::prependToPath("/opt/bin");
        ShellUtilities::prependToLibraryPath("/opt/lib");
        EXPECT_EQ("/opt/bin:/bin", env("PATH"));
        EXPECT_EQ("/opt/lib", env("LD_LIBRARY_PATH"));
        // LD_LIBRARY_PATH was unset and gets no colon, while PATH keeps its old value behind the
        // new one. Each change is logged with the complete new value.
        EXPECT_EQ("setenv PATH /opt/bin:/bin\nsetenv LD_LIBRARY_PATH /opt/lib\n", log.text());
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- temporary files

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Leaves out the two entries that each directory has, so the size is the number of real
        // entries. The order of readdir is not fixed, and the callers use only the size.
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
}

TEST(ShellUser, TemporaryFilesAreCreated) {
    TempDir dir;
    ChildResult r = runInChild([&] {
        DebugLog log;
        String name = ShellUtilities::makeTemporaryFileInDirectory(dir.path().c_str());
        ASSERT_FALSE(name.isNull());
        std::string text = str(name);
        // The last six characters are the part that varies between files; what stands before them
        // must be the directory and the fixed prefix.
        EXPECT_EQ(dir.path("jyxtelvatmp"), text.substr(0, text.size() - 6));
        EXPECT_TRUE(FileUtilities::fileExistsAndNotDirectory(name));
        EXPECT_EQ(0, FileUtilities::getFileSize(name));
        EXPECT_EQ("makeTemporaryFileInDirectory " + dir.path() + " = " + text + "\n", log.text());

        DebugLog suffixLog;
        String exe = ShellUtilities::makeTemporaryFileInDirectory(dir.path().c_str(), ".exe");
        std::string exeText = str(exe);
        // Keeps the subtraction below from wrapping around on a short text.
        ASSERT_GT(exeText.size(), 4u);
        EXPECT_EQ(".exe", exeText.substr(exeText.size() - 4));
        // Ten characters are cut off: the six that vary and the four of ".exe".
        EXPECT_EQ(dir.path("jyxtelvatmp"), exeText.substr(0, exeText.size() - 10));
        EXPECT_TRUE(FileUtilities::fileExistsAndNotDirectory(exe));
        EXPECT_EQ(
            "makeTemporaryFileInDirectory " + dir.path() + " with suffix .exe= " + exeText + "\n",
            suffixLog.text());
        // Exactly the two files: no base file is left behind.
        EXPECT_EQ(2u, entries(dir.path()).size());

        // An empty suffix is accepted and still creates a new file, which makes three in the
        // directory.
        String plain = ShellUtilities::makeTemporaryFileInDirectory(dir.path().c_str(), "");
        EXPECT_NE(str(plain), str(name));
        EXPECT_EQ(3u, entries(dir.path()).size());

        // Missing directory: no name at all.
        DebugLog failed;
        EXPECT_TRUE(
            ShellUtilities::makeTemporaryFileInDirectory(dir.path("none").c_str()).isNull());
        EXPECT_TRUE(
            ShellUtilities::makeTemporaryFileInDirectory(dir.path("none").c_str(), ".s").isNull());
        // A failed call is logged as well, with nothing after the equals sign.
        EXPECT_EQ("makeTemporaryFileInDirectory " + dir.path("none") + " = \n" +
                      "makeTemporaryFileInDirectory " + dir.path("none") + " with suffix .s= \n",
                  failed.text());

        // Without a directory: the temporary directory.
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        // The first use of the temporary directory in this child, so the value set just above is
        // the one that gets read.
        String inTmp = ShellUtilities::makeTemporaryFile();
        EXPECT_EQ(dir.path(), str(ShellUtilities::dirname(inTmp)));
        String inTmpSuffix = ShellUtilities::makeTemporaryFile(".tcl");
        EXPECT_EQ(dir.path(), str(ShellUtilities::dirname(inTmpSuffix)));
        String emptyDir = ShellUtilities::makeTemporaryFileInDirectory("");
        EXPECT_EQ(dir.path(), str(ShellUtilities::dirname(emptyDir)));
        // Three files from before plus the three made in the temporary directory. The failed calls
        // have added none.
        EXPECT_EQ(6u, entries(dir.path()).size());
    });
    EXPECT_CHILD_OK(r);
}

TEST(ShellUser, TemporaryFileDeleterRemovesUnlessDisarmed) {
    TempDir dir;
    writeFile(dir.path("a"), "");
    writeFile(dir.path("b"), "");
    { TemporaryFileDeleter deleter(dir.path("a").c_str()); }
    // The file is removed when the deleter goes out of scope, not earlier.
    EXPECT_FALSE(FileUtilities::fileExists(dir.path("a").c_str()));
    {
        TemporaryFileDeleter deleter(dir.path("b").c_str());
        // Setting the path to null disarms the deleter, so the file outlives the scope.
        deleter.path = String();
    }
    EXPECT_TRUE(FileUtilities::fileExists(dir.path("b").c_str()));
    { TemporaryFileDeleter missing(dir.path("missing").c_str()); }
    { TemporaryFileDeleter empty; }
}

}  // namespace
}  // namespace _jyx_telva_utl
