#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Env.h"
#include "utl/ShellUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::readFile;
using testsupport::runInChild;
using testsupport::TempDir;

TEST(SystemIO, EachAccessorHandsOutOneObject) {
    EXPECT_EQ(&SystemIO::out(), &SystemIO::out());
    EXPECT_EQ(&SystemIO::in(), &SystemIO::in());
    EXPECT_EQ(&SystemIO::err(), &SystemIO::err());
    EXPECT_EQ(&SystemIO::debug(), &SystemIO::debug());
    EXPECT_EQ(&SystemIO::null(), &SystemIO::null());
    EXPECT_EQ(static_cast<OutputStream*>(NullOutputStream::singleton()), &SystemIO::null());
    EXPECT_EQ(stdout, SystemIO::out().getFile());
    EXPECT_EQ(stdin, SystemIO::in().getFile());
    EXPECT_FALSE(SystemIO::out().ownsFile());
    EXPECT_FALSE(SystemIO::in().ownsFile());
}

TEST(SystemIO, ErrorStreamFlushesEveryWrite) {
    ChildResult r = runInChild([] {
        std::setvbuf(stderr, nullptr, _IOFBF, 4096);  // even over a buffered stderr
        SystemIO::err() << "one" << 2 << "\n";
        SystemIO::out() << "held back";
        // No flushing at exit (not even a sanitizer's _exit, which flushes).
        ::syscall(SYS_exit_group, 0);
    });
    EXPECT_TRUE(r.exited()) << r.describe();
    EXPECT_EQ("one2\n", r.err);
    EXPECT_EQ("", r.out);
}

// The choice of the debug stream is made once per process, so each case runs
// in a freshly started copy of this test program. The child reports a
// mismatch on standard error and exits 1.
[[noreturn]] void finish(bool ok, const std::string& why) {
    if (!ok) std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(ok ? 0 : 1);
}

class SystemIODeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs in the fresh process: the debug stream goes to a file of its own
// folder, which is removed before the process ends.
int debugStreamToFile() {
    TempDir dir;
    std::string path = dir.path("debug.log");
    testsupport::writeFile(path, "earlier\n");
    ::setenv("V2_DEBUG_STREAM", path.c_str(), 1);
    ::setenv("TELVA_DEBUG_INVOKER", "1", 1);
    SystemIO::debug() << "line " << 1 << "\n";
    // Flushed at once: visible before the process ends.
    std::string content = readFile(path);
    // The invoker flag was never asked by the debug stream: changing it now
    // still decides its first answer.
    ::setenv("TELVA_DEBUG_INVOKER", "0", 1);
    bool ok = content == "earlier\nline 1\n" && !ShellUtilities::isDebuggingInvoker() &&
              &SystemIO::debug() != &SystemIO::err();
    if (!ok) std::fprintf(stderr, "content: %s\n", content.c_str());
    return ok ? 0 : 1;
}

TEST_F(SystemIODeathTest, DebugStreamAppendsToTheNamedFile) {
    EXPECT_EXIT(std::exit(debugStreamToFile()), ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemIODeathTest, EmptyDebugStreamVariableCountsAsUnset) {
    EXPECT_EXIT(
        {
            ::setenv("V2_DEBUG_STREAM", "", 1);
            ::unsetenv("TELVA_DEBUG_INVOKER");
            finish(&SystemIO::debug() == &SystemIO::null(), "not the null stream");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemIODeathTest, DebuggingInvokerSendsDebugOutputToStandardError) {
    EXPECT_EXIT(
        {
            ::unsetenv("V2_DEBUG_STREAM");
            ::setenv("TELVA_DEBUG_INVOKER", "10", 1);
            SystemIO::debug() << "to stderr\n";
            finish(&SystemIO::debug() == &SystemIO::err() && ShellUtilities::isDebuggingInvoker(),
                   "not the error stream");
        },
        ::testing::ExitedWithCode(0), "^to stderr\n$");
}

TEST_F(SystemIODeathTest, InvokerFlagMustStartWithOne) {
    for (const char* value : {"01", "", "yes"}) {
        EXPECT_EXIT(
            {
                ::unsetenv("V2_DEBUG_STREAM");
                ::setenv("TELVA_DEBUG_INVOKER", value, 1);
                SystemIO::debug() << "discarded\n";
                finish(&SystemIO::debug() == &SystemIO::null() &&
                           !ShellUtilities::isDebuggingInvoker(),
                       "debug output not discarded");
            },
            ::testing::ExitedWithCode(0), "^$")
            << value;
    }
    EXPECT_EXIT(
        {
            ::unsetenv("V2_DEBUG_STREAM");
            ::unsetenv("TELVA_DEBUG_INVOKER");
            finish(&SystemIO::debug() == &SystemIO::null(), "debug output not discarded");
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_F(SystemIODeathTest, InvokerFlagIsReadOnce) {
    EXPECT_EXIT(
        {
            ::setenv("TELVA_DEBUG_INVOKER", "1", 1);
            bool first = ShellUtilities::isDebuggingInvoker();
            ::unsetenv("TELVA_DEBUG_INVOKER");
            finish(first && ShellUtilities::isDebuggingInvoker(), "flag changed");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemIODeathTest, UnopenableDebugFileSwallowsWrites) {
    TempDir dir;
    const std::string absent = dir.path("never-made/debug.log");
    EXPECT_EXIT(
        {
            ::setenv("V2_DEBUG_STREAM", absent.c_str(), 1);
            ::setenv("TELVA_DEBUG_INVOKER", "1", 1);
            OutputStream& debug = SystemIO::debug();
            bool written = debug.writeBuffer("x\n", 2);
            finish(!written && &debug != &SystemIO::null() && &debug != &SystemIO::err(),
                   "unexpected debug stream");
        },
        ::testing::ExitedWithCode(0), "^$");
}

// ---- Debug channels -------------------------------------------------------------------------

// Runs in a fresh process: V2_DEBUG_ONLY is `selection` (unset for null),
// the debug stream a file of its own; writes one line on each of three
// channels, one through a real writer (Env::setenv, channel "env"), and
// answers what reached the file. The operands of a channel that is off are
// never evaluated: its line would say "evaluated".
std::string channelLines(const char* selection, bool toFile) {
    TempDir dir;
    std::string path = dir.path("debug.log");
    ::unsetenv("TELVA_DEBUG_INVOKER");
    if (toFile) {
        ::setenv("V2_DEBUG_STREAM", path.c_str(), 1);
    } else {
        ::unsetenv("V2_DEBUG_STREAM");
    }
    if (selection != nullptr) {
        ::setenv("V2_DEBUG_ONLY", selection, 1);
    } else {
        ::unsetenv("V2_DEBUG_ONLY");
    }
    int evaluated = 0;
    auto operand = [&evaluated](const char* text) {
        ++evaluated;
        return text;
    };
    V2_DEBUG(files) << operand("files line\n");
    SystemIO::debug(DebugChannels::process) << "process line\n";
    Env::setenv("V2_CHANNEL_TEST", "1");
    // Changing the selection later changes nothing: it was read once.
    ::setenv("V2_DEBUG_ONLY", "files,process,env", 1);
    V2_DEBUG(files) << operand("files again\n");
    std::string text = ::access(path.c_str(), F_OK) == 0 ? readFile(path) : "";
    bool filesOn = DebugChannels::files.isOn();
    if (evaluated != (filesOn ? 2 : 0)) text += "evaluated while off\n";
    return text;
}

TEST_F(SystemIODeathTest, DebugChannelsAreSelectedByTheVariable) {
    const std::string files = "files line\n", process = "process line\n",
                      env = "setenv V2_CHANNEL_TEST 1\n", again = "files again\n";
    struct Case {
        const char* selection;
        bool toFile;
        std::string expected;
    } cases[] = {
        // Unset or empty: every channel, exactly the lines of before.
        {nullptr, true, files + process + env + again},
        {"", true, files + process + env + again},
        {"files", true, files + again},
        {" env , process ", true, process + env},
        {"process,files", true, files + process + again},
        // Unknown names and parts of names select nothing.
        {"file", true, ""},
        {"nothing,at,all", true, ""},
        // Without a debug stream no channel is on, selected or not.
        {"files", false, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                std::string got = channelLines(c.selection, c.toFile);
                finish(got == c.expected, "got: [" + got + "]");
            },
            ::testing::ExitedWithCode(0), "")
            << (c.selection == nullptr ? "(unset)" : c.selection) << (c.toFile ? "" : " no stream");
    }
}

}  // namespace
}  // namespace _jyx_telva_utl
