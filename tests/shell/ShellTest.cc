// File and path operations done through Tcl: queries, file operations,
// copying, path texts and the user environment.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "shell/Shell.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "utl/LocalVariable.h"

namespace shell_test {
namespace {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::String;

// A null String and an empty one are different results in these tests, and this keeps them apart:
// file_extension("dir.d/name") gives "", while file_extension("") gives "<null>".
std::string str(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::writeFile;

// Looks at the entry itself through lstat, so a symbolic link counts as present even when it leads
// nowhere. A failed lstat, whatever its cause, reads as absent.
bool exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

class ShellTest : public tcl_test::TclTest {
  protected:
    std::string at(const std::string& relative) const { return dir.path(relative); }

    testsupport::TempDir dir;
    // Members are initialized in the order they are declared, so dir has to stay above root, which
    // takes its value from it.
    const std::string root = dir.path();
};

TEST_F(ShellTest, Queries) {
    writeFile(at("file"), "x");
    // The modes are set explicitly because those of a newly written file depend on the umask.
    chmod(at("file").c_str(), 0644);
    writeFile(at("script"), "#!/bin/sh\n");
    chmod(at("script").c_str(), 0755);
    struct Case {
        const char* path;  // relative to the root; null and "" as given
        // Writability has no column: each existing case is writable by its owner, so the loop
        // below expects the value of exists for it. A read-only case would need a column of its
        // own.
        bool exists, directory, readable, executable, owned;
    };
    const Case cases[] = {
        {"file", true, false, true, false, true},
        {"script", true, false, true, true, true},
        {".", true, true, true, true, true},
        {"missing", false, false, false, false, false},
        {nullptr, false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Null and "" must reach Shell as they are; joined to the root they would name a path
        // inside it. Others become absolute, and full keeps the text alive that path points to.
        std::string full = c.path != nullptr && *c.path != '\0' ? at(c.path) : "";
        const char* path = c.path == nullptr ? nullptr : full.c_str();
        // A std::string cannot be built from a null pointer, so the null case gets a printable
        // name for failure messages.
        std::string name = c.path != nullptr ? c.path : "null";
        EXPECT_EQ(Shell::doesFileExist(path), c.exists) << name;
        EXPECT_EQ(Shell::isDirectory(path), c.directory) << name;
        EXPECT_EQ(Shell::isFileReadable(path), c.readable) << name;
        EXPECT_EQ(Shell::isFileWritable(path), c.exists) << name;
        EXPECT_EQ(Shell::isFileExecutable(path), c.executable) << name;
        EXPECT_EQ(Shell::isFileOwned(path), c.owned) << name;
    }
}

TEST_F(ShellTest, FileOperations) {
    // Neither a nor a/b exists yet: the missing parents are made along with the last directory.
    EXPECT_TRUE(Shell::createDirectory(at("a/b/c").c_str()));
    EXPECT_TRUE(Shell::isDirectory(at("a/b/c").c_str()));
    EXPECT_FALSE(Shell::createDirectory(nullptr));
    EXPECT_FALSE(Shell::createDirectory(""));
    writeFile(at("plain"), "x");
    // The parent is a regular file here, so the directory cannot be made and the call says so.
    EXPECT_FALSE(Shell::createDirectory(at("plain/sub").c_str()));

    writeFile(at("a/b/c/f"), "x");
    // Unlike the system call of the same name, this removes a directory with its contents: a still
    // holds b/c/f.
    Shell::rmdir(at("a").c_str());
    EXPECT_FALSE(exists(at("a")));
    Shell::rm(at("plain").c_str());
    EXPECT_FALSE(exists(at("plain")));
    // Null and empty paths have no result to check; the calls only have to return.
    Shell::rm(nullptr);
    Shell::rmdir("");

    writeFile(at("timed"), "x");
    struct stat status;
    ASSERT_EQ(stat(at("timed").c_str(), &status), 0);
    EXPECT_EQ(Shell::getModificationTime(at("timed").c_str()), (unsigned long)status.st_mtime);
    // A missing file gives 2^32 - 1 rather than 0 or an error.
    EXPECT_EQ(Shell::getModificationTime(at("missing").c_str()), 4294967295UL);
    // The text depends on the machine's time zone, so it is compared with Tcl's own answer instead
    // of a fixed string.
    EXPECT_EQ(str(Shell::getClockFormat(86400)), run("clock format 86400"));

    // Only the last suffix counts: name.tar.gz splits into name.tar and .gz. A dot in a directory
    // name, as in dir.d/name, starts no extension.
    EXPECT_EQ(str(Shell::file_rootname("dir/name.tar.gz")), "dir/name.tar");
    EXPECT_EQ(str(Shell::file_extension("dir/name.tar.gz")), ".gz");
    EXPECT_EQ(str(Shell::file_extension("dir.d/name")), "");
    EXPECT_EQ(str(Shell::file_rootname(nullptr)), "<null>");
    EXPECT_EQ(str(Shell::file_extension("")), "<null>");
}

TEST_F(ShellTest, CopyingADirectorySkipsSpecialEntries) {
    Shell::createDirectory(at("source/nested/deeper").c_str());
    Shell::createDirectory(at("source/CVS").c_str());
    Shell::createDirectory(at("source/impl").c_str());
    writeFile(at("source/top.txt"), "top\n");
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once: 3 control bytes and the 6 of "binary" make 9. The copy must therefore not treat
    // contents as C strings.
    writeFile(at("source/nested/inner.bin"), std::string("\0\1\2binary", 9));
    writeFile(at("source/nested/deeper/leaf"), "leaf");
    writeFile(at("source/CVS/Entries"), "cvs");
    ASSERT_EQ(symlink("top.txt", at("source/link").c_str()), 0);

    // The target does not exist, so it becomes the copy of source itself: top.txt lands in target,
    // not in target/source.
    Shell::copy(at("source").c_str(), at("target").c_str());
    EXPECT_EQ(readFile(at("target/top.txt")), "top\n");
    EXPECT_EQ(readFile(at("target/nested/inner.bin")), std::string("\0\1\2binary", 9));
    EXPECT_EQ(readFile(at("target/nested/deeper/leaf")), "leaf");
    EXPECT_FALSE(exists(at("target/CVS")));
    EXPECT_FALSE(exists(at("target/impl")));
    EXPECT_FALSE(exists(at("target/link")));
}

TEST_F(ShellTest, CopyingFiles) {
    writeFile(at("f.txt"), "content");
    Shell::createDirectory(at("dir").c_str());
    // An existing directory as target receives the file under its own name; a path that does not
    // exist, as below, becomes the new name.
    Shell::copy(at("f.txt").c_str(), at("dir").c_str());
    EXPECT_EQ(readFile(at("dir/f.txt")), "content");
    Shell::copy(at("f.txt").c_str(), at("renamed.txt").c_str());
    EXPECT_EQ(readFile(at("renamed.txt")), "content");
    // Onto itself, directly or through its directory: nothing is truncated.
    Shell::copy(at("f.txt").c_str(), at("f.txt").c_str());
    Shell::copy(at("f.txt").c_str(), root.c_str());
    // Both texts name one file but differ, so comparing the paths as strings would not notice it.
    // Opening the target for writing first would empty the source.
    Shell::copy(at("dir/../f.txt").c_str(), at("f.txt").c_str());
    EXPECT_EQ(readFile(at("f.txt")), "content");
    // Nothing to copy.
    Shell::copy(at("missing").c_str(), at("out").c_str());
    Shell::copy(nullptr, at("out").c_str());
    Shell::copy(at("f.txt").c_str(), "");
    // Covers both the missing source and the null one, since each was given this target.
    EXPECT_FALSE(exists(at("out")));
}

// A directory copied into itself would grow without end: refused.
TEST_F(ShellTest, CopyingADirectoryIntoItselfIsRefused) {
    Shell::createDirectory(at("tree/sub").c_str());
    writeFile(at("tree/sub/f"), "x");
    ASSERT_EQ(symlink(at("tree").c_str(), at("alias").c_str()), 0);
    // Each leads back into tree: "tree/./sub/../" is tree itself, "alias/copy" is tree/copy
    // through the link, and the last one passes through a directory that does not exist yet.
    const char* targets[] = {"tree/sub/copy",  "tree/copy",  "tree",
                             "tree/./sub/../", "alias/copy", "tree/sub/new/deeper/../copy"};
    for (const char* target : targets) {
        Shell::copy(at("tree").c_str(), at(target).c_str());
    }
    EXPECT_FALSE(exists(at("tree/sub/copy")));
    EXPECT_FALSE(exists(at("tree/copy")));
    // A refusal must come before any parent of the target is made, or new would be left behind.
    EXPECT_FALSE(exists(at("tree/sub/new")));
    EXPECT_EQ(readFile(at("tree/sub/f")), "x");
    // A sibling whose name merely begins like the source is not inside it.
    Shell::copy(at("tree").c_str(), at("tree2").c_str());
    // A bare prefix comparison would find "tree" at the start of "tree2" and wrongly refuse this
    // copy.
    EXPECT_EQ(readFile(at("tree2/sub/f")), "x");
}

class RecordingFilter : public Shell::CopyFilter {
  public:
    bool accept(const String& source) override {
        std::string path = source.c_str();
        // Keeps the last path component, as the temporary root differs between runs. Without a
        // slash, rfind gives npos, and npos + 1 wraps to 0: the whole text is kept.
        asked.insert(path.substr(path.rfind('/') + 1));
        // Searches the whole path, so entries below a skipped directory would be rejected too if
        // they were asked about.
        return path.find("skipped") == std::string::npos;
    }
    // A set, so the order in which entries are visited does not matter to the test; nor would a
    // repeated question show.
    std::set<std::string> asked;
};

TEST_F(ShellTest, CopyFilterIsAskedBelowTheTop) {
    Shell::createDirectory(at("source/kept").c_str());
    Shell::createDirectory(at("source/skipped").c_str());
    writeFile(at("source/kept/a"), "a");
    writeFile(at("source/skipped/b"), "b");
    writeFile(at("source/skipped.txt"), "c");
    RecordingFilter filter;
    Shell::copy(at("source").c_str(), at("target").c_str(), &filter);
    // "b" is not among them: a rejected directory is not entered. Nor is "source", the top of the
    // copy.
    EXPECT_EQ(filter.asked, (std::set<std::string>{"kept", "a", "skipped", "skipped.txt"}));
    EXPECT_EQ(readFile(at("target/kept/a")), "a");
    EXPECT_FALSE(exists(at("target/skipped")));
    EXPECT_FALSE(exists(at("target/skipped.txt")));
    // A file given directly is copied without asking.
    RecordingFilter direct;
    Shell::copy(at("source/skipped.txt").c_str(), at("direct.txt").c_str(), &direct);
    EXPECT_TRUE(direct.asked.empty());
    EXPECT_EQ(readFile(at("direct.txt")), "c");
}

TEST_F(ShellTest, AbsolutePaths) {
    ScopedEnv pwd("PWD", "/home/u");
    EXPECT_TRUE(Shell::isAbsolutePathName("/x"));
    EXPECT_FALSE(Shell::isAbsolutePathName("x"));
    EXPECT_FALSE(Shell::isAbsolutePathName(nullptr));
    EXPECT_EQ(str(Shell::getAbsolutePathWithCurrentDirectory(nullptr, "/d")), "<null>");
    EXPECT_EQ(str(Shell::getAbsolutePathWithCurrentDirectory("/x", "/d")), "/x");
    EXPECT_EQ(str(Shell::getAbsolutePathWithCurrentDirectory("y", "/d")), "/d/y");
    EXPECT_EQ(str(Shell::getAbsolutePathWithCurrentDirectory("y", "/d/")), "/d/y");
    // An empty directory falls back to PWD. The ".." stays, as joining does not normalize.
    EXPECT_EQ(str(Shell::getAbsolutePathWithCurrentDirectory("y/../z", "")), "/home/u/y/../z");
    EXPECT_EQ(str(Shell::getAbsolutePath("y")), "/home/u/y");
    ScopedEnv noPwd("PWD", nullptr);
    // With no PWD to put in front, the relative path comes back unchanged.
    EXPECT_EQ(str(Shell::getAbsolutePath("y")), "y");
}

TEST_F(ShellTest, NormalizingPaths) {
    ScopedEnv pwd("PWD", "/home/u");
    struct Case {
        const char* path;
        const char* normalized;
    };
    // Empty and "." parts vanish and ".." takes back the part before it, but never climbs above
    // the root: /a/b/../../../c gives /c. A backslash turns into a slash unless it escapes a
    // space. An empty path stays empty instead of becoming PWD.
    const Case cases[] = {
        {"relative/./x", "/home/u/relative/x"},
        {"", ""},
        {nullptr, ""},
        {"/a//b/./c/../d/", "/a/b/d"},
        {"/../x", "/x"},
        {"/", "/"},
        {"/a/..", "/"},
        {"/a/b/../../../c", "/c"},
        {"/a/.", "/a"},
        {"a\\b", "/home/u/a/b"},
        {"/my\\ dir/x", "/my\\ dir/x"},
        {"../sibling", "/home/sibling"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(Shell::normalizePath(c.path)), c.normalized)
            << (c.path != nullptr ? c.path : "null");
    }
    EXPECT_EQ(str(Shell::getNativePath("/a/./b")), "/a/b");
    // Null and empty parts are skipped and do not end the chain: /a, b/ and ../c make /a/b/../c,
    // hence /a/c. Had null ended it, the result would be /a/b.
    EXPECT_EQ(str(Shell::chainPathNative("/a", "b/", nullptr, "", "../c")), "/a/c");
    // A slash is added only where the left part lacks one, and a leading slash on the right part
    // is kept, hence the double one.
    EXPECT_EQ(str(Shell::chainPathNativeWithoutNormalize("a/", "/b")), "a//b");
    EXPECT_EQ(str(Shell::chainPathNativeWithoutNormalize("a", "b")), "a/b");
    ScopedEnv trailing("PWD", "/home/u/");
    EXPECT_EQ(str(Shell::normalizePath("x")), "/home/u/x");
}

TEST_F(ShellTest, TheScriptLibrarysNormalizationIsUsedWhenDefined) {
    run("proc ::utl_normalize_path {path} { return library:$path }");
    // The "." is still there, so the procedure gets the path before its parts are resolved.
    EXPECT_EQ(str(Shell::normalizePath("/a/./b")), "library:/a/./b");
    // An empty answer falls back to the prepared text.
    run("proc ::utl_normalize_path {path} { return {} }");
    EXPECT_EQ(str(Shell::normalizePath("/a\\b")), "/a/b");
}

TEST_F(ShellTest, DirectoryParts) {
    struct Case {
        const char* path;
        const char* withSlash;
        const char* withoutSlash;
    };
    // The two results differ only by the final slash, except where dropping it would change the
    // meaning: "./", "/" and "C:/" keep it. A trailing slash on the input is ignored, so a/b/ has
    // the parent a. Relative paths gain "./", and only a letter with a colon counts as a drive, so
    // Cx is an ordinary name.
    const Case cases[] = {
        {"a/b/c", "./a/b/", "./a/b"},
        {"/usr/lib/x.so", "/usr/lib/", "/usr/lib"},
        {"x", "./", "./"},
        {"", "./", "./"},
        {nullptr, "./", "./"},
        {"/x", "/", "/"},
        {"//server/share/f", "//server/share/", "//server/share"},
        {"a/b/", "./a/", "./a"},
        {"a//b", "./a/", "./a"},
        {"C:\\dir\\f", "C:\\dir/", "C:\\dir"},
        {"C:/dir/sub/f", "C:/dir/sub/", "C:/dir/sub"},
        {"C:", "C:/", "C:/"},
        {"Cx/dir/f", "./Cx/dir/", "./Cx/dir"},
        {"/a/my\\ dir/f", "/a/my\\ dir/", "/a/my\\ dir"},
        {"a\\b", "./a/", "./a"},
    };
    for (const Case& c : cases) {
        const char* name = c.path != nullptr ? c.path : "null";
        EXPECT_EQ(str(Shell::dirname(c.path)), c.withSlash) << name;
        EXPECT_EQ(str(Shell::dirnameNoTrailingSlash(c.path)), c.withoutSlash) << name;
    }
}

TEST_F(ShellTest, TextsPassedOnOrToTheScriptLibrary) {
    EXPECT_EQ(str(Shell::escapeSpaces("a b")), "a b");
    EXPECT_EQ(str(Shell::convertToPC("a/b")), "a/b");
    EXPECT_EQ(str(Shell::convertToUnix(nullptr)), "<null>");
    // Without the library's procedures: empty.
    EXPECT_EQ(str(Shell::escapeForMake("a b")), "");
    // Tcl refuses to define a procedure in a namespace that does not exist, so this has to run
    // before the definitions.
    run("namespace eval ::Utilities {}");
    run("proc ::Utilities::escapeForMake {t} { string map {{ } {\\ }} $t }");
    run("proc ::Utilities::extendedEscapeForMake {t} { return ext:$t }");
    run("proc ::Utilities::doubleDollarsEscapeForMake {t} { string map {$ $$} $t }");
    run("proc ::Utilities::flattenFilename {t} { string map {/ _} $t }");
    EXPECT_EQ(str(Shell::escapeForMake("a b")), "a\\ b");
    EXPECT_EQ(str(Shell::extendedEscapeForMake("x")), "ext:x");
    EXPECT_EQ(str(Shell::doubleDollarsEscapeForMake("$(A)")), "$$(A)");
    EXPECT_EQ(str(Shell::flattenFilename("/a/b")), "_a_b");
    // Null gives an empty text here, whereas convertToUnix above hands null back.
    EXPECT_EQ(str(Shell::flattenFilename(nullptr)), "");
}

TEST_F(ShellTest, UserEnvironment) {
    {
        ScopedEnv pwd("PWD", "/somewhere");
        // The directory need not exist: the answer is the variable's text, and null without it.
        EXPECT_EQ(str(Shell::pwd()), "/somewhere");
        ScopedEnv noPwd("PWD", nullptr);
        EXPECT_EQ(str(Shell::pwd()), "<null>");
    }
    {
        ScopedEnv logname("LOGNAME", "someone");
        EXPECT_EQ(str(Shell::whoami()), "someone");
        ScopedEnv tmpdir("TMPDIR", "/scratch");
        EXPECT_EQ(str(Shell::getUserTmpDirectory()), "/scratch/someone");
        ScopedEnv noTmpdir("TMPDIR", nullptr);
        // Without TMPDIR the result is the bare user name, a relative path with no slash in front.
        EXPECT_EQ(str(Shell::getUserTmpDirectory()), "someone");
    }
    {
        // An empty name would make /home itself the home directory.
        ScopedEnv emptyLogname("LOGNAME", "");
        EXPECT_EQ(str(Shell::whoami()), std::to_string(getuid()));
    }
    ScopedEnv noLogname("LOGNAME", nullptr);
    EXPECT_EQ(str(Shell::whoami()), std::to_string(getuid()));
}

TEST_F(ShellTest, HomeDirectory) {
    {
        ScopedEnv home("HOME", root.c_str());
        EXPECT_EQ(str(Shell::getHomeDirectory()), root);
    }
    // HOME unusable: /home/<user>, here reached through a user name that
    // leads from /home into the test's directory.
    Shell::createDirectory(at("users").c_str());
    // Names a directory that does not exist, so HOME is set but cannot be used.
    ScopedEnv home("HOME", at("missing").c_str());
    {
        // substr(1) drops the root's leading slash: with a root of /tmp/t the name is
        // ../tmp/t/users, and /home/../tmp/t/users is an existing directory. The result keeps the
        // ".." as it is.
        ScopedEnv logname("LOGNAME", ("../" + root.substr(1) + "/users").c_str());
        EXPECT_EQ(str(Shell::getHomeDirectory()), "/home/../" + root.substr(1) + "/users");
    }
    ScopedEnv logname("LOGNAME", "no-such-user-of-this-test");
    // Neither HOME nor /home/<user> exists now, so the answer is whatever Tcl makes of "~" on this
    // machine.
    EXPECT_EQ(str(Shell::getHomeDirectory()), run("file nativename ~"));
}

TEST_F(ShellTest, ProgramFile) {
    char self[PATH_MAX];
    // readlink writes no terminating zero; one byte is held back for the one added below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // Shell::argv0 points into self from here on, so the buffer has to outlive its use.
    _jyx_telva_utl::Local<const char*> argv0(Shell::argv0, self);
    EXPECT_EQ(str(Shell::dollar_0()), self);
    // Asked again so that an answer kept from the first call would have to match as well.
    EXPECT_EQ(str(Shell::dollar_0()), self);
}

}  // namespace
}  // namespace shell_test
