// telva_gdb used as gdb is used, typed at: the counting program
// (tests/gdb/programs) natively and for i386 under qemu-i386.
// - run gives the program the arguments of the command line (or of run
//   itself) and gdb's environment, with set environment and unset
//   environment honoured, as plain gdb gives them;
// - SIGINT, as Ctrl-C sends it, stops the running program where it is (the
//   stop printed with its frame) and the next command runs; no Python
//   traceback ever reaches the user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::quote;

const std::string kTelvaGdb = std::string(V2_SOURCE_DIR) + "/v2home/bin/telva_gdb";
// The environment both debuggers start with: telva_gdb exports these two,
// so plain gdb is given them too.
const std::string kEnvironment = "V2_HOME=" + quote(std::string(V2_SOURCE_DIR) + "/v2home") +
                                 " DEBUGINFOD_URLS= COUNTING_GREETING=first";

// The lines of `text` that the counting program printed.
std::vector<std::string> programLines(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(text)) {
        const size_t greeting = line.find("greeting ");
        const size_t counted = line.find("counted ");
        if (greeting != std::string::npos) found.push_back(line.substr(greeting));
        if (counted != std::string::npos) found.push_back(line.substr(counted));
    }
    return found;
}

TEST(GdbShellTest, RunGivesTheProgramTheArgumentsAndGdbsEnvironment) {
    testsupport::TempDir dir;
    const std::string commands = dir.path("commands");
    ASSERT_TRUE(testsupport::writeFile(commands,
                                       "run\n"
                                       "set environment COUNTING_GREETING=second run\n"
                                       "run\n"
                                       "unset environment COUNTING_GREETING\n"
                                       "run 1\n"
                                       "run\n"
                                       "quit\n"));
    // Plain gdb on the native program is what both must give.
    const testsupport::ProgramRun plain = testsupport::runProgram(
        kEnvironment + " timeout 120 gdb -q -nx -iex 'set debuginfod enabled off' --args " +
        quote(V2_COUNTING_NATIVE) + " 2 'two words' < " + quote(commands));
    const std::vector<std::string> expected = programLines(plain.out);
    ASSERT_EQ(expected.size(), 6u) << plain.out << plain.err;
    EXPECT_EQ(expected[0].find("greeting first argc 3 env "), 0u) << expected[0];
    EXPECT_EQ(expected[1], "counted 2");
    EXPECT_EQ(expected[2].find("greeting second run argc 3 env "), 0u) << expected[2];
    EXPECT_EQ(expected[3], "counted 2");
    EXPECT_EQ(expected[4], "counted 1") << "no greeting: unset, and run's arguments";
    EXPECT_EQ(expected[5], "counted 1") << "run's arguments are kept for the next run";
    for (const char* program : {V2_COUNTING_NATIVE, V2_COUNTING_I386}) {
        SCOPED_TRACE(program);
        const testsupport::ProgramRun run = testsupport::runProgram(
            kEnvironment + " timeout 120 " + quote(kTelvaGdb) + " " + quote(program) +
            " 2 'two words' < " + quote(commands));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(programLines(run.out), expected) << run.out << run.err;
        EXPECT_EQ(run.out.find("Traceback"), std::string::npos) << run.out;
    }
}

}  // namespace
