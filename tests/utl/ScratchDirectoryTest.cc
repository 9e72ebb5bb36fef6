// Throw-away directories: made under TMPDIR, removed with what the process
// put there and nothing a link inside names, and removed also when SIGTERM
// or SIGINT ends the process (each in a child of its own, which the signal
// really ends), while a signal the process ignores stays ignored; and by
// their watcher once a process ended by SIGKILL and all it started are
// gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "utl/ScratchDirectory.h"

namespace {

using _jyx_telva_utl::ScratchDirectory;

bool exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// A tree of the process's own below `root`: files, a deep chain of
// directories, a link to a file outside and one to a directory outside.
void fill(const std::string& root, const std::string& outside) {
    ASSERT_TRUE(testsupport::writeFile(root + "/a file", "x"));
    std::string deep = root;
    for (int i = 0; i < 20; ++i) {
        deep += "/d" + std::to_string(i);
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
        ASSERT_TRUE(testsupport::writeFile(deep + "/f", "y"));
    }
    ASSERT_EQ(::symlink((outside + "/CANARY").c_str(), (root + "/to file").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/to dir").c_str()), 0);
}

class ScratchDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.path("tmp").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.path("outside").c_str(), 0755), 0);
        ASSERT_TRUE(testsupport::writeFile(dir.path("outside/CANARY"), "kept"));
    }
    bool canaryKept() const { return testsupport::readFile(dir.path("outside/CANARY")) == "kept"; }
    testsupport::TempDir dir;
};

TEST_F(ScratchDirectoryTest, MadeUnderTmpdirAndRemovedWithoutFollowingLinks) {
    testsupport::ScopedEnv tmpdir("TMPDIR", dir.path("tmp").c_str());
    std::string made;
    {
        ScratchDirectory scratch("v2_test");
        made = scratch.path;
        ASSERT_EQ(made.rfind(dir.path("tmp") + "/v2_test-", 0), 0u) << made;
        EXPECT_EQ(scratch.error, "");
        ASSERT_NO_FATAL_FAILURE(fill(made, dir.path("outside")));
        scratch.remove();
        EXPECT_FALSE(exists(made));
        // A second removal, and the destructor's, touch nothing: a
        // directory made again under the same name stays.
        ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
        scratch.remove();
    }
    EXPECT_TRUE(exists(made));
    EXPECT_TRUE(canaryKept());

    testsupport::ScopedEnv missing("TMPDIR", dir.path("none").c_str());
    ScratchDirectory refused("v2_test");
    EXPECT_EQ(refused.path, "");
    EXPECT_EQ(refused.error, "No such file or directory");
}

// Each signal ends a child that holds two scratch directories (and has
// removed a third one itself): both go, the child is seen ended by that
// very signal, and nothing outside is touched. A signal the child ignores
// leaves it running and its directories in place.
TEST_F(ScratchDirectoryTest, RemovedWhenASignalEndsTheProcess) {
    const struct {
        int signal;
        bool ignored;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? " ignored" : ""));
        const std::string tmp = dir.path("tmp");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // As a process starts: the signal's default action, or ignored
            // (a background job's SIGINT).
            std::signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            auto* done = new ScratchDirectory("done");
            delete done;
            auto* first = new ScratchDirectory("first");
            auto* second = new ScratchDirectory("second");
            fill(first->path, dir.path("outside"));
            if (::write(ready[1], "r", 1) != 1) ::_exit(3);
            for (int i = 0; i < 100; ++i) ::usleep(50000);
            ::_exit(c.ignored ? 0 : 4);
            (void)second;
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(::kill(child, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string left = testsupport::runProgram("ls " + testsupport::quote(tmp)).out;
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(left.substr(0, 6) + "|" + left.substr(left.find('\n') + 1, 7),
                      "first-|second-")
                << "an ignored signal ends nothing and removes nothing:\n"
                << left;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            EXPECT_EQ(left, "");
        }
        EXPECT_TRUE(canaryKept());
        testsupport::removeTree(tmp);
        ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    }
}

// A process ended by SIGKILL runs nothing of its own: the directory's
// watcher removes it once the process and every process it started are
// gone, and not before (a child of it still works there).
TEST_F(ScratchDirectoryTest, ItsWatcherRemovesItOnceTheProcessAndAllItStartedAreGone) {
    const std::string tmp = dir.path("tmp");
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        auto* scratch = new ScratchDirectory("watched");
        scratch->watch();
        // A child that works on until the test lets it go.
        if (::fork() == 0) {
            ::close(ready[1]);
            char byte;
            while (::read(hold[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(hold[0]);
        const std::string said = scratch->path + "\n";
        if (::write(ready[1], said.data(), said.size()) != ssize_t(said.size())) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    ::close(hold[0]);
    std::string made;
    char byte;
    while (::read(ready[0], &byte, 1) == 1 && byte != '\n') made += byte;
    ::close(ready[0]);
    ASSERT_EQ(made.rfind(tmp + "/watched-", 0), 0u) << made;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(exists(made)) << "its child still works there";
    ::close(hold[1]);
    // The watcher's removal, waited for (bounded).
    for (int i = 0; i < 600 && exists(made); ++i) ::usleep(50000);
    EXPECT_FALSE(exists(made));
    EXPECT_EQ(testsupport::runProgram("ls -A " + testsupport::quote(tmp)).out, "");
}

}  // namespace
