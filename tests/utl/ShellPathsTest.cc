/*
 * Checks the path and file helpers of ShellUtilities against tables of inputs and against real
 * directories, links and files. Cases that change the environment or the working directory run
 * through runInChild, so the change ends with the child; the parent then judges the outcome with
 * EXPECT_CHILD_OK. File system cases build their entries under a TempDir, and those that compare
 * log lines start a DebugLog before the call in question. Within a child the order of setenv,
 * chdir and the first call matters, because the start directory and the environment snapshot are
 * kept from an earlier moment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Env.h"
#include "utl/FileUtilities.h"
#include "utl/ShellUtilities.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::DebugLog;
using testsupport::readFile;
using testsupport::runInChild;
using testsupport::TempDir;
using testsupport::writeFile;

// ---------------------------------------------------------------- joining

TEST(ShellPaths, ChainPathJoinsElements) {
    struct Case {
        String result;
        const char* expected;
    };
    // A separator is added only when neither side brings one, and none is taken away: "a/" with
    // "b" gives "a/b", but "a/" with "/b" keeps both slashes. Null and empty elements are passed
    // over without leaving a separator, so "/", "x", null, "y" becomes "/x/y".
    const Case cases[] = {
        {ShellUtilities::chainPath("a", "b"), "a/b"},
        {ShellUtilities::chainPath("a/", "b"), "a/b"},
        {ShellUtilities::chainPath("a", "/b"), "a/b"},
        {ShellUtilities::chainPath("a/", "/b"), "a//b"},
        {ShellUtilities::chainPath(nullptr, "b"), "b"},
        {ShellUtilities::chainPath("a", "", "c"), "a/c"},
        {ShellUtilities::chainPath("/", "x", nullptr, "y"), "/x/y"},
        {ShellUtilities::chainPath("a"), "a"},
        {ShellUtilities::chainPath(nullptr, nullptr), ""},
        {ShellUtilities::chainSpaceSeparated("a", "b"), "a b"},
        {ShellUtilities::chainSpaceSeparated("a ", "b"), "a b"},
        {ShellUtilities::chainSpaceSeparated("a", nullptr, "", "d"), "a d"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, str(c.result));

    // Only the first character decides, and a backslash counts like a slash. Empty and null text
    // are not absolute.
    EXPECT_TRUE(ShellUtilities::isAbsolutePath("/x"));
    EXPECT_TRUE(ShellUtilities::isAbsolutePath("\\x"));
    EXPECT_FALSE(ShellUtilities::isAbsolutePath("x/y"));
    EXPECT_FALSE(ShellUtilities::isAbsolutePath(""));
    EXPECT_FALSE(ShellUtilities::isAbsolutePath(String()));
    // One separator of either kind at any position is enough, even at the end.
    EXPECT_TRUE(ShellUtilities::isPath("a\\b"));
    EXPECT_TRUE(ShellUtilities::isPath("a/"));
    EXPECT_FALSE(ShellUtilities::isPath("ab"));
    EXPECT_FALSE(ShellUtilities::isPath(nullptr));
}

// ---------------------------------------------------------------- expanding and taking apart

TEST(ShellPaths, NormalizeBasenameDirname) {
    struct Case {
        const char* path;
        const char* normalized;
        const char* base;
        const char* dir;
    };
    // Normalizing trims blanks at both ends, turns backslashes into slashes, and drops repeated
    // and trailing slashes, but leaves "/./" alone. The root has the base name "." and itself as
    // directory, and a name without a slash has the directory ".". Blank text gives three empty
    // results.
    const Case cases[] = {
        {"a//b/", "a/b", "b", "a"},
        {"\\", "/", ".", "/"},
        {"//", "/", ".", "/"},
        {" x\\y ", "x/y", "y", "x"},
        {"/a/./b", "/a/./b", "b", "/a/."},
        {"/a/b/", "/a/b", "b", "/a"},
        {"/abc", "/abc", "abc", "/"},
        {"a/b/c", "a/b/c", "c", "a/b"},
        {"abc", "abc", "abc", "."},
        {"x", "x", "x", "."},
        {"~user/x", "~user/x", "x", "~user"},
        {"", "", "", ""},
        {"   ", "", "", ""},
    };
    for (const Case& c : cases) {
        // Names the input in a failure message, since three checks share one row.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.normalized, str(ShellUtilities::normalizePath(c.path)));
        EXPECT_EQ(c.base, str(ShellUtilities::basename(c.path)));
        EXPECT_EQ(c.dir, str(ShellUtilities::dirname(c.path)));
    }
    // Null stays null, unlike the empty text in the table, which gives empty text.
    EXPECT_TRUE(ShellUtilities::normalizePath(String()).isNull());
    EXPECT_TRUE(ShellUtilities::basename(String()).isNull());
    EXPECT_TRUE(ShellUtilities::dirname(String()).isNull());
    // The argument is not changed.
    String original("a//b/");
    ShellUtilities::normalizePath(original);
    EXPECT_STREQ("a//b/", original.c_str());
}

TEST(ShellPaths, TildeExpandsFromHome) {
    ChildResult r = runInChild([] {
        ::setenv("HOME", "/h", 1);
        // The tilde is replaced and the trailing slash dropped: "~/src/" becomes "/h/src".
        EXPECT_EQ("/h/src", str(ShellUtilities::normalizePath("~/src/")));
        EXPECT_EQ("/h", str(ShellUtilities::getProperPath(" ~ ")));
        EXPECT_EQ("/h/a b", str(ShellUtilities::getProperPath("~/a b")));
        // A tilde counts only as the first character and only when it stands alone or before a
        // slash, so "~x" and "a/~" come back as they are.
        EXPECT_EQ("~x", str(ShellUtilities::getProperPath("~x")));
        EXPECT_EQ("a/~", str(ShellUtilities::getProperPath("a/~")));
        ::unsetenv("HOME");
        // Without HOME there is nothing to put in place of the tilde: a lone "~" has no result,
        // and "~/src" loses its first two characters and becomes relative.
        EXPECT_EQ("<null>", str(ShellUtilities::normalizePath("~")));
        EXPECT_EQ("src", str(ShellUtilities::getProperPath("~/src")));
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- absolute paths

TEST(ShellPaths, WorkingDirectoryAndFullPaths) {
    TempDir dir;
    ChildResult r = runInChild([&] {
        // Has to come before the chdir below, because the first call fixes the answer for the rest
        // of the process.
        String start = ShellUtilities::getRunningPWD();
        ASSERT_EQ(0, chdir(dir.path().c_str()));
        String here = ShellUtilities::pwd();
        // The path of the TempDir may itself lead through a link, while pwd is compared with the
        // resolved form. The buffer comes from malloc and is freed further down.
        char* real = realpath(dir.path().c_str(), nullptr);
        EXPECT_STREQ(real, here.c_str());
        EXPECT_EQ(str(here) + "/rel", str(ShellUtilities::getFullPath("rel")));
        // A relative path is only put behind the working directory, so its double slash survives,
        // while the absolute path in the next check is normalized.
        EXPECT_EQ(str(here) + "/a//b", str(ShellUtilities::getFullPath("a//b")));
        EXPECT_EQ("/a/b", str(ShellUtilities::getFullPath("/a//b")));
        EXPECT_TRUE(ShellUtilities::getFullPath(nullptr).isNull());
        // The start directory was recorded at the first call.
        EXPECT_EQ(str(start), str(ShellUtilities::getRunningPWD()));
        free(real);

        // A working directory longer than the first buffer.
        std::string deep = ".";
        // Twelve levels of a slash and 40 letters add 12 * 41 = 492 characters, which is why the
        // length must exceed 480 whatever the TempDir is called. Each level is made in turn
        // because mkdir creates only the last element of a path.
        for (int i = 0; i < 12; ++i) {
            deep += "/" + std::string(40, char('a' + i));
            ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
        }
        ASSERT_EQ(0, chdir(deep.c_str()));
        String long_pwd = ShellUtilities::pwd();
        EXPECT_GT(long_pwd.length(), 480u);
        // deep starts with "."; substr(1) drops it so that the rest can follow the resolved
        // directory.
        EXPECT_EQ(str(here) + deep.substr(1), str(long_pwd));

        // Without a readable working directory pwd is null and relative
        // paths stay relative, normalized.
        ASSERT_TRUE(testsupport::dropRootPrivileges());
        // Made after the privileges are dropped, so the directory belongs to the same user that
        // has to remove it below.
        TempDir gone;
        ASSERT_EQ(0, chdir(gone.path().c_str()));
        // Removing the directory the process stands in leaves it without a path, and asking for
        // the working directory then fails.
        ASSERT_EQ(0, rmdir(gone.path().c_str()));
        EXPECT_TRUE(ShellUtilities::pwd().isNull());
        EXPECT_EQ("a/b", str(ShellUtilities::getFullPath("a//b/")));
    });
    // The expectations above run in another process, so the parent learns of their failures only
    // through this check.
    EXPECT_CHILD_OK(r);
}

TEST(ShellPaths, AbsolutePathsResolveLinksWithoutChangingDirectory) {
    TempDir dir;
    // Layout: "real" holds "file" and the link "dangling" to a missing name, and "alias" is a link
    // to "real". Asking for a path through "alias" shows whether links are resolved.
    std::string realDir = dir.path("real");
    ASSERT_EQ(0, mkdir(realDir.c_str(), 0755));
    writeFile(realDir + "/file", "");
    ASSERT_EQ(0, symlink("real", dir.path("alias").c_str()));
    ASSERT_EQ(0, symlink("nowhere", (realDir + "/dangling").c_str()));
    char* resolvedRoot = realpath(dir.path().c_str(), nullptr);
    std::string root = resolvedRoot;
    free(resolvedRoot);
    String before = ShellUtilities::pwd();

    EXPECT_EQ(root + "/real", str(ShellUtilities::dir_abs_path(dir.path("alias").c_str())));
    EXPECT_EQ(root + "/real", str(ShellUtilities::dir_abs_path((dir.path("alias") + "/").c_str())));
    // Directories that cannot be entered come back unchanged.
    EXPECT_EQ(dir.path("missing"), str(ShellUtilities::dir_abs_path(dir.path("missing").c_str())));
    // A plain file cannot be entered either, so its path is returned as given, without the
    // resolved root in front.
    EXPECT_EQ(realDir + "/file", str(ShellUtilities::dir_abs_path((realDir + "/file").c_str())));
    EXPECT_TRUE(ShellUtilities::dir_abs_path("").isNull());
    EXPECT_TRUE(ShellUtilities::dir_abs_path(String()).isNull());

    EXPECT_EQ(root + "/real", str(ShellUtilities::file_abs_path(dir.path("alias").c_str())));
    EXPECT_EQ(root + "/real/file",
              str(ShellUtilities::file_abs_path((dir.path("alias") + "/file").c_str())));
    // The directory part is resolved through "alias", but the dangling link keeps its own name: it
    // exists as an entry although its target does not. A name with no entry at all gives null, as
    // the next check shows.
    EXPECT_EQ(root + "/real/dangling",
              str(ShellUtilities::file_abs_path((dir.path("alias") + "/dangling").c_str())));
    EXPECT_TRUE(ShellUtilities::file_abs_path(dir.path("missing").c_str()).isNull());

    // Resolving a directory by entering it would move the process, so the working directory must
    // be the same as before the calls.
    EXPECT_EQ(str(before), str(ShellUtilities::pwd()));
}

// ---------------------------------------------------------------- links

TEST(ShellPaths, ReadlinkReturnsTheWholeText) {
    TempDir dir;
    std::string longTarget;
    // Ten pieces of 12 characters and twenty of 13, plus "end", make 383 characters, more than one
    // buffer of 256 can hold.
    for (int i = 0; i < 30; ++i) longTarget += "directory-" + std::to_string(i) + "/";
    longTarget += "end";
    ASSERT_GT(longTarget.size(), 256u);
    ASSERT_EQ(0, symlink(longTarget.c_str(), dir.path("long").c_str()));
    EXPECT_EQ(longTarget, str(ShellUtilities::readlink(dir.path("long").c_str())));
    // The system call neither ends the text with a zero nor says that it was cut. A count equal to
    // the buffer size may therefore hide a longer target, and this length tests that border.
    std::string exact(256, 'e');  // fills the first buffer exactly
    ASSERT_EQ(0, symlink(exact.c_str(), dir.path("exact").c_str()));
    EXPECT_EQ(exact, str(ShellUtilities::readlink(dir.path("exact").c_str())));
    ASSERT_EQ(0, symlink("../rel", dir.path("rel").c_str()));
    // The stored text comes back as written, not resolved against the directory of the link.
    EXPECT_EQ("../rel", str(ShellUtilities::readlink(dir.path("rel").c_str())));
    writeFile(dir.path("file"), "");
    // A file that is no link, a missing name and a null path all give null.
    EXPECT_TRUE(ShellUtilities::readlink(dir.path("file").c_str()).isNull());
    EXPECT_TRUE(ShellUtilities::readlink(dir.path("none").c_str()).isNull());
    EXPECT_TRUE(ShellUtilities::readlink(String()).isNull());
}

TEST(ShellPaths, ResolveLinksFollowsChainsAndStopsOnCycles) {
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.path("sub").c_str(), 0755));
    writeFile(dir.path("sub/target"), "");
    ASSERT_EQ(0, symlink("target", dir.path("sub/hop").c_str()));  // relative to sub
    ASSERT_EQ(0, symlink("sub/hop", dir.path("start").c_str()));   // relative to dir
    ASSERT_EQ(0, symlink(dir.path("start").c_str(), dir.path("abs").c_str()));
    // The way is start, sub/hop, sub/target. The text "target" has to be read relative to "sub",
    // where the link lies; read relative to the directory of "start" it would name nothing.
    EXPECT_EQ(dir.path("sub/target"), str(ShellUtilities::resolveLinks(dir.path("start").c_str())));
    EXPECT_EQ(dir.path("sub/target"), str(ShellUtilities::resolveLinks(dir.path("abs").c_str())));
    EXPECT_EQ(dir.path("sub/target"),
              str(ShellUtilities::resolveLinks(dir.path("sub/target").c_str())));

    ASSERT_EQ(0, symlink("b", dir.path("a").c_str()));
    ASSERT_EQ(0, symlink("a", dir.path("b").c_str()));
    // The two links point at each other, so following them has to stop by itself. Either name is
    // accepted as the place where it stops.
    std::string end = str(ShellUtilities::resolveLinks(dir.path("a").c_str()));
    EXPECT_TRUE(end == dir.path("a") || end == dir.path("b")) << end;
}

TEST(ShellPaths, SameFileByDeviceAndInode) {
    TempDir dir;
    std::string file = dir.path("file");
    writeFile(file, "x");
    // A hard link shares the inode and a soft link leads to it, so both are the same file. "other"
    // has equal content but its own inode, so it is not.
    ASSERT_EQ(0, link(file.c_str(), dir.path("hard").c_str()));
    ASSERT_EQ(0, symlink("file", dir.path("soft").c_str()));
    writeFile(dir.path("other"), "x");
    const char* f = file.c_str();
    EXPECT_TRUE(ShellUtilities::areFilesSame(f, f));
    EXPECT_TRUE(ShellUtilities::areFilesSame(f, dir.path("hard").c_str()));
    EXPECT_TRUE(ShellUtilities::areFilesSame(dir.path("soft").c_str(), f));
    EXPECT_TRUE(ShellUtilities::areFilesSame(f, (dir.path() + "//./file").c_str()));
    EXPECT_FALSE(ShellUtilities::areFilesSame(f, dir.path("other").c_str()));
    EXPECT_FALSE(ShellUtilities::areFilesSame(f, dir.path("missing").c_str()));
    // Equal text is enough even when nothing exists there, whereas a missing file compared with
    // another path is never the same.
    EXPECT_TRUE(ShellUtilities::areFilesSame("/no/such", "/no/such"));  // the same text
    EXPECT_FALSE(ShellUtilities::areFilesSame(f, nullptr));
    EXPECT_FALSE(ShellUtilities::areFilesSame(nullptr, f));

    ChildResult r = runInChild([&] {
        ::setenv("HOME", dir.path().c_str(), 1);
        ::setenv("V2_SUB", "file", 1);
        // Takes the snapshot used to expand the variables, so both setenv calls have to come
        // first.
        Environ::updateProcessEnviron(true);
        EXPECT_TRUE(ShellUtilities::areFilesSame("$HOME/file", f));
        EXPECT_TRUE(ShellUtilities::areFilesSame(f, "${HOME}/hard"));
        EXPECT_TRUE(ShellUtilities::areFilesSame("$HOME/$V2_SUB", "${HOME}/file"));
        EXPECT_FALSE(ShellUtilities::areFilesSame("$HOME/other", f));
        // The snapshot, not the live environment, answers.
        ::setenv("V2_SUB", "other", 1);
        // With the live value the left side would be the file "other" and the answer false; it
        // stays true because the snapshot still says "file".
        EXPECT_TRUE(ShellUtilities::areFilesSame("$HOME/$V2_SUB", f));
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- creating and removing

TEST(ShellPaths, MkdirCreatesMissingParentsAndLogs) {
    TempDir dir;
    std::string leaf = dir.path("x/y/z");
    DebugLog log;
    EXPECT_TRUE(ShellUtilities::mkdir_p(leaf.c_str(), 0700));
    // The wanted path is logged first and then each missing parent, upwards until a directory
    // exists. The mode is printed in decimal: 0700 is 448.
    EXPECT_EQ("mkdir_p " + leaf + " MODE=448\n" + "mkdir_p " + dir.path("x/y") + " MODE=448\n" +
                  "mkdir_p " + dir.path("x") + " MODE=448\n",
              log.text());
    struct stat st;
    ASSERT_EQ(0, stat(leaf.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A usual umask such as 022 takes no bits from 0700, so the exact mode can be compared.
    EXPECT_EQ(0700u, st.st_mode & 0777);

    DebugLog again;
    EXPECT_TRUE(ShellUtilities::mkdir_p(leaf.c_str(), 0755));  // already there
    // An existing directory succeeds after a single line, since no parent has to be visited. 0755
    // is 493 in decimal.
    EXPECT_EQ("mkdir_p " + leaf + " MODE=493\n", again.text());

    writeFile(dir.path("file"), "");
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0644));
    // An existing entry that is not a directory is a failure, both as the path itself and as a
    // parent of it.
    EXPECT_FALSE(ShellUtilities::mkdir_p(dir.path("file").c_str(), 0755));
    EXPECT_FALSE(ShellUtilities::mkdir_p(dir.path("fifo").c_str(), 0755));
    EXPECT_FALSE(ShellUtilities::mkdir_p(dir.path("file/below").c_str(), 0755));
    DebugLog empty;
    EXPECT_FALSE(ShellUtilities::mkdir_p("", 0755));
    EXPECT_FALSE(ShellUtilities::mkdir_p(String(), 0755));
    // Null and empty paths are logged before they are refused, and both print as nothing, which
    // leaves two blanks in a row.
    EXPECT_EQ("mkdir_p  MODE=493\nmkdir_p  MODE=493\n", empty.text());
}

TEST(ShellPaths, RemoveTreeNeverFollowsLinks) {
    TempDir outside;
    writeFile(outside.path("precious"), "keep");
    TempDir dir;
    std::string top = dir.path("top");
    ASSERT_TRUE(ShellUtilities::mkdir_p((top + "/a/b").c_str(), 0755));
    writeFile(top + "/a/b/file", "1");
    // Names that merely begin with dots have to be removed too; only "." and ".." themselves may
    // be passed over. A leftover would keep its directory from being removed.
    writeFile(top + "/a/.hidden", "2");
    writeFile(top + "/..dots", "3");
    writeFile(top + "/readonly", "4");
    // Removing an entry needs write permission on its directory, not on the file, so mode 0400
    // must not stop the removal.
    ASSERT_EQ(0, chmod((top + "/readonly").c_str(), 0400));
    // Descending through this link would delete "precious" outside the tree; the link itself has
    // to go instead.
    ASSERT_EQ(0, symlink(outside.path().c_str(), (top + "/link").c_str()));
    ASSERT_EQ(0, symlink("nowhere", (top + "/dangling").c_str()));

    EXPECT_TRUE(ShellUtilities::rm_rf(top.c_str()));
    // Also counts a link whose target is missing, so nothing of any kind may be left under the
    // name.
    EXPECT_FALSE(FileUtilities::fileExistsOrSymbolicLink(top.c_str()));
    EXPECT_EQ("keep", readFile(outside.path("precious")));

    // A link given directly is removed, its target kept.
    ASSERT_EQ(0, symlink(outside.path().c_str(), dir.path("direct").c_str()));
    EXPECT_TRUE(ShellUtilities::rm_rf(dir.path("direct").c_str()));
    EXPECT_EQ("keep", readFile(outside.path("precious")));

    writeFile(dir.path("plain"), "");
    EXPECT_TRUE(ShellUtilities::rm_rf(dir.path("plain").c_str()));
    // A path that is already gone counts as success; only the null path is an error.
    EXPECT_TRUE(ShellUtilities::rm_rf(dir.path("never-there").c_str()));
    EXPECT_FALSE(ShellUtilities::rm_rf(String()));
}

TEST(ShellPaths, SymbolicLinksAreMadeOnceAndChecked) {
    TempDir dir;
    std::string linkPath = dir.path("new/dir/link");
    DebugLog log;
    EXPECT_TRUE(ShellUtilities::ln_s("../target", linkPath.c_str()));
    // The missing parents are made with mode 0755, printed as 493. The target "../target" does not
    // exist, and that does not keep the link from being made.
    EXPECT_EQ("ln_s ../target " + linkPath + "\n" + "mkdir_p " + dir.path("new/dir") +
                  " MODE=493\n" + "mkdir_p " + dir.path("new") + " MODE=493\n",
              log.text());
    EXPECT_EQ("../target", str(ShellUtilities::readlink(linkPath.c_str())));

    struct stat before;
    // lstat looks at the link itself; stat would follow it to the missing target and fail.
    ASSERT_EQ(0, lstat(linkPath.c_str(), &before));
    EXPECT_TRUE(ShellUtilities::ln_s("../target", linkPath.c_str()));   // the same: untouched
    EXPECT_FALSE(ShellUtilities::ln_s("elsewhere", linkPath.c_str()));  // another: refused
    struct stat after;
    ASSERT_EQ(0, lstat(linkPath.c_str(), &after));
    // The inode can reveal a link that was deleted and made again, which the equal text alone
    // would hide.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ("../target", str(ShellUtilities::readlink(linkPath.c_str())));

    writeFile(dir.path("file"), "data");
    // A plain file in the place of the link is neither replaced nor changed.
    EXPECT_FALSE(ShellUtilities::ln_s("x", dir.path("file").c_str()));
    EXPECT_EQ("data", readFile(dir.path("file")));

    DebugLog nulls;
    EXPECT_FALSE(ShellUtilities::ln_s(nullptr, linkPath.c_str()));
    EXPECT_FALSE(ShellUtilities::ln_s("x", ""));
    EXPECT_EQ("ln_s  " + linkPath + "\nln_s x \n", nulls.text());
}

TEST(ShellPaths, TouchCreatesWithoutTruncating) {
    TempDir dir;
    ShellUtilities::touch(dir.path("new").c_str());
    // Shows the new file is there and empty.
    EXPECT_EQ(0, FileUtilities::getFileSize(dir.path("new").c_str()));
    writeFile(dir.path("old"), "content");
    ShellUtilities::touch(dir.path("old").c_str());
    EXPECT_EQ("content", readFile(dir.path("old")));
    // Missing parents are not created, unlike in mkdir_p and ln_s.
    ShellUtilities::touch(dir.path("missing-dir/x").c_str());  // cannot: nothing happens
    ShellUtilities::touch(nullptr);
}

}  // namespace
}  // namespace _jyx_telva_utl
