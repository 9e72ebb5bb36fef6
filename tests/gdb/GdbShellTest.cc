// telva_gdb used as gdb is used, typed at: the counting program
// (tests/gdb/programs) natively and for i386 under qemu-i386.
// - run gives the program the arguments of the command line (or of run
//   itself) and gdb's environment, with set environment and unset
//   environment honoured, as plain gdb gives them;
// - SIGINT, as Ctrl-C sends it, stops the running program where it is (the
//   stop printed with its frame) and the next command runs, a continue
//   typed at gdb's prompt included; a second SIGINT while a program under
//   qemu does not stop (it blocks SIGINT) ends the debugger with status
//   130 and qemu with it; no Python traceback ever reaches the user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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
        const testsupport::ProgramRun run =
            testsupport::runProgram(kEnvironment + " timeout 120 " + quote(kTelvaGdb) + " " +
                                    quote(program) + " 2 'two words' < " + quote(commands));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(programLines(run.out), expected) << run.out << run.err;
        EXPECT_EQ(run.out.find("Traceback"), std::string::npos) << run.out;
    }
}

// telva_gdb typed at through pipes: its output read as it comes, lines
// sent, signals sent to it alone (gdb, as telva_gdb runs it).
class TypedGdb {
  public:
    TypedGdb(const std::string& program, const std::vector<std::string>& environment) {
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
            for (const std::string& variable : environment) ::putenv(::strdup(variable.c_str()));
            ::execl(kTelvaGdb.c_str(), kTelvaGdb.c_str(), program.c_str(), "0",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        in = input[1];
        out = output[0];
    }
    ~TypedGdb() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
    }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(in, text.data(), text.size()), ssize_t(text.size()));
    }
    void interrupt() { ::kill(pid, SIGINT); }
    // Reads until `text` was printed `times` times, or gdb's output ends
    // (a bound of 120 s turns a hang into a failure).
    bool waitFor(const std::string& text, size_t times = 1) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (count(text) < times) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count()))) return false;
        }
        return true;
    }
    // Closes gdb's input and reads the rest; gdb's status (its exit code,
    // or 128 + the signal that ended it).
    int finish() {
        ::close(in);
        in = -1;
        while (readSome(120000)) {
        }
        // Output closed, or none for 120 s: gdb is given as long again to
        // end, then killed (a failure, not a hang).
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 10);
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    size_t count(const std::string& text) const {
        size_t found = 0;
        for (size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1))
            ++found;
        return found;
    }
    std::string seen;
    pid_t pid = -1;

  private:
    bool readSome(int milliseconds) {
        pollfd ready = {out, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(out, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, size_t(n));
        return true;
    }
    int in = -1;
    int out = -1;
};

const char kStop[] = "Program received signal SIGINT, Interrupt.";

TEST(GdbShellTest, SigintStopsTheRunningProgramAndTheNextCommandRuns) {
    for (const char* program : {V2_COUNTING_NATIVE, V2_COUNTING_I386}) {
        SCOPED_TRACE(program);
        TypedGdb gdb(program, {"COUNTING_GREETING=first"});
        gdb.send("run");
        ASSERT_TRUE(gdb.waitFor("greeting first")) << gdb.seen;
        gdb.interrupt();
        ASSERT_TRUE(gdb.waitFor(kStop)) << gdb.seen;
        // Stopped where it ran, then the next commands.
        gdb.send("frame");
        ASSERT_TRUE(gdb.waitFor("#0  ")) << gdb.seen;
        gdb.send("print 6 * 7");
        ASSERT_TRUE(gdb.waitFor("= 42")) << gdb.seen;
        // A continue typed at gdb's prompt, where gdb itself waits for the
        // program (under qemu, whose gdbstub reads no interrupt of gdb's
        // while the program runs, too).
        gdb.send("continue");
        ASSERT_TRUE(gdb.waitFor("Continuing.")) << gdb.seen;
        gdb.interrupt();
        ASSERT_TRUE(gdb.waitFor(kStop, 2)) << gdb.seen;
        gdb.send("print 6 * 7");
        ASSERT_TRUE(gdb.waitFor("= 42", 2)) << gdb.seen;
        gdb.send("quit");
        EXPECT_EQ(gdb.finish(), 0) << gdb.seen;
        EXPECT_EQ(gdb.count(kStop), 2u) << "no interrupt left for later:\n" << gdb.seen;
        for (const char* trace : {"Traceback", "KeyboardInterrupt", "Python Exception"})
            EXPECT_EQ(gdb.count(trace), 0u) << gdb.seen;
    }
}

// An interrupt that the program's own stop overtook: the SIGINT reaches the
// program only after it stopped at a breakpoint (here sent from the
// breakpoint's stop method, so the crossing is certain). That SIGINT stops
// nothing later: neither the continue nor a call into the program that
// come next (gdb abandoned the call: "signaled while in a function called
// from GDB"); and a Ctrl-C after them stops the program as before.
TEST(GdbShellTest, AnInterruptAStopOvertookStopsNothingLater) {
    const char* const overtaking =
        "python\n"
        "from telva_host.target import TARGET\n"
        "class Overtaking(gdb.Breakpoint):\n"
        "    sent = False\n"
        "    def stop(self):\n"
        "        if not self.sent:\n"
        "            self.sent = True\n"
        "            TARGET.interrupt()\n"
        "        return True\n"
        "Overtaking('step')\n"
        "end";
    struct Case {
        const char* program;
        const char* resume;
        const char* answer;
    };
    // The call under qemu only: gdb 13 calls into no native program on
    // some machines ("Couldn't write extended state status"), plain gdb
    // neither.
    const Case cases[] = {
        {V2_COUNTING_NATIVE, "tbreak add\ncontinue", ", add (a="},
        {V2_COUNTING_I386, "tbreak add\ncontinue", ", add (a="},
        {V2_COUNTING_I386, "print add(2, 3)", "$1 = 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ": " + c.resume);
        TypedGdb gdb(c.program, {});
        gdb.send(overtaking);
        gdb.send("run");
        ASSERT_TRUE(gdb.waitFor(", step (record=")) << gdb.seen;
        gdb.send(c.resume);
        ASSERT_TRUE(gdb.waitFor(c.answer)) << gdb.seen;
        gdb.send("delete");
        const size_t continued = gdb.count("Continuing.");
        gdb.send("continue");
        ASSERT_TRUE(gdb.waitFor("Continuing.", continued + 1)) << gdb.seen;
        gdb.interrupt();
        ASSERT_TRUE(gdb.waitFor(kStop)) << gdb.seen;
        gdb.send("info signals SIGINT");
        ASSERT_TRUE(gdb.waitFor("SIGINT        Yes\tYes\tNo")) << gdb.seen;
        gdb.send("quit");
        EXPECT_EQ(gdb.finish(), 0) << gdb.seen;
        EXPECT_EQ(gdb.count(kStop), 1u) << gdb.seen;
        for (const char* trace : {"called from GDB", "Traceback", "Python Exception"})
            EXPECT_EQ(gdb.count(trace), 0u) << gdb.seen;
    }
}

// Whether process `pid` has no SIGINT pending (/proc's SigPnd and ShdPnd):
// it took the one sent. Waited for at most 60 s.
bool sigintTaken(pid_t pid) {
    for (int i = 0; i < 6000; ++i) {
        bool pending = false;
        for (const std::string& line :
             testsupport::lines(testsupport::readFile("/proc/" + std::to_string(pid) + "/status")))
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
                pending = pending || (std::strtoull(line.c_str() + 7, nullptr, 16) & 2) != 0;
        if (!pending) return true;
        ::poll(nullptr, 0, 10);
    }
    return false;
}

TEST(GdbShellTest, ASecondSigintEndsTheDebuggerWhenTheProgramDoesNotStop) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.path("deaf.c"),
                                       "#include <signal.h>\n#include <stdio.h>\n"
                                       "int main(void) {\n"
                                       "    sigset_t set;\n"
                                       "    sigemptyset(&set);\n"
                                       "    sigaddset(&set, SIGINT);\n"
                                       "    sigprocmask(SIG_BLOCK, &set, 0);\n"
                                       "    printf(\"deaf\\n\");\n"
                                       "    fflush(stdout);\n"
                                       "    for (;;) {\n    }\n}\n"));
    const std::string deaf = dir.path("deaf");
    ASSERT_EQ(
        testsupport::runProgram("gcc -m32 -g -o " + quote(deaf) + " " + quote(dir.path("deaf.c")))
            .status,
        0);
    TypedGdb gdb(deaf, {});
    gdb.send("run");
    ASSERT_TRUE(gdb.waitFor("deaf\n")) << gdb.seen;
    gdb.interrupt();
    ASSERT_TRUE(sigintTaken(gdb.pid)) << gdb.seen;
    gdb.interrupt();
    EXPECT_EQ(gdb.finish(), 130) << gdb.seen;
    EXPECT_EQ(gdb.count("telva_gdb: interrupted again while the program does not stop: ending"), 1u)
        << gdb.seen;
    for (const char* trace : {"Traceback", "KeyboardInterrupt", "Python Exception"})
        EXPECT_EQ(gdb.count(trace), 0u) << gdb.seen;
}

}  // namespace
