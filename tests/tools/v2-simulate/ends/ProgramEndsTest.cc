// v2_simulate on programs that end on their own or cannot be run, and on
// the sample, under the real debugger side and qemu (one run each):
// - the program's end is a line of its own, read from the session's
//   at-exit report, and the tool's status says it: a fault in sc_main, a
//   fault at 50 ns, exit(3), and a run past the program's starvation that
//   ends as the program's own sc_start() ends (programs/ends.cc);
// - programs that cannot be run are refused at the start with what to do,
//   quickly and leaving nothing: no sc_main (the counting program of the
//   debugger tests, 64-bit and i386, PIE or not), a sc_main of its own
//   without SystemC, the SystemC program built without the run-time
//   library;
// - the program's own SIGTRAP is a signal, and the names it gives stay on
//   one line; a run for less than the resolution, or a time past the
//   simulation's range, is refused;
// - on the sample (after gdb.sample_build): run-for 1 us ends at 160 ns
//   with SystemC's end, no warning; a process path that names no process
//   and a socket that no TLM tracer records are refused, while a process
//   and a traced socket still work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

const std::string kEnds = std::string(V2_ENDS_BUILD) + "/ends";
const std::string kSample = std::string(V2_SAMPLE_BUILD) + "/build/one_initiator";

class ProgramEndsTest : public ::testing::Test {
  protected:
    // The tool's run of `program` with the commands `text` and the start
    // options `options`, its temporary files in the test's "tmp"; bounded,
    // so that a hang fails the test rather than stalling it.
    ProgramRun simulate(const std::string& program, const std::string& text,
                        const std::string& options = "") {
        const std::string file = dir.path("commands.txt");
        EXPECT_TRUE(testsupport::writeFile(file, text));
        ::mkdir(dir.path("tmp").c_str(), 0700);
        return runProgram("env -u DISPLAY SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" +
                          quote(dir.path("tmp")) + " timeout -k 10 400 " + V2_SIMULATE + " run " +
                          quote(program) + " " + quote(file) + " " + options);
    }
    std::string commandsFile() { return dir.path("commands.txt"); }
    // The names left in the test's "tmp".
    std::vector<std::string> leftInTmp() { return testsupport::namesIn(dir.path("tmp")); }
    testsupport::TempDir dir;
};

// The tool's own lines of a run: its stops (with frame 0 of each), ends,
// and the lines of the verbs.
std::vector<std::string> toolLines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(out))
        if (line.find("stop ") == 0 || line.find("frame 0 ") == 0 || line == "end" ||
            line.find("end status ") == 0 || line.find("end signal ") == 0 || line == "quit" ||
            line.find("breakpoint ") == 0 || line.find("traced ") == 0)
            found.push_back(line);
    return found;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ProgramEndsTest, TheProgramsEndIsALineOfItsOwnAndTheToolsStatus) {
    // clang-format off
    const struct {
        const char* mode;       // the program's argument
        const char* commands;
        std::vector<std::string> lines;  // the tool's lines; "frame 0 X" matches a prefix
        int status;
        const char* err;        // the tool's last line on standard error; "" none
    } cases[] = {
        // Stopped where the fault is, as gdb stops it; the next run ends it.
        {"segv-sc-main", "run-for 10 ns\nquit\n",
         {"stop signal SIGSEGV time 0 delta 0 process -", "frame 0 sc_main", "end signal SIGSEGV",
          "quit"},
         1, "v2_simulate: the program ended by signal SIGSEGV"},
        {"segv-50ns", "run-for 100 ns\nquit\n",
         {"stop elaborated time 0 delta 0 process -", "frame 0 telva_v2_control_stop",
          "stop signal SIGSEGV time 50000 delta ", "frame 0 (anonymous namespace)::Top::run",
          "quit"},
         1, "v2_simulate: the program received signal SIGSEGV"},
        {"exit-3", "run-for 100 ns\nquit\n",
         {"stop elaborated time 0 delta 0 process -", "frame 0 telva_v2_control_stop",
          "end status 3", "quit"},
         1, "v2_simulate: the program exited with status 3"},
        // The run for 1 us ends where the program's sc_start() ends.
        {"", "run-for 1 us\nquit\n",
         {"stop elaborated time 0 delta 0 process -", "frame 0 telva_v2_control_stop",
          "end status 0", "quit"},
         0, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ProgramRun run = simulate(kEnds, c.commands, c.mode);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        std::vector<std::string> lines = toolLines(run.out);
        ASSERT_EQ(lines.size(), c.lines.size()) << run.out;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].find(c.lines[i]), 0u) << lines[i] << " for " << c.lines[i];
        if (*c.err != '\0') {
            EXPECT_TRUE(has(run.err, std::string(c.err) + "\n")) << run.err;
        } else {
            EXPECT_FALSE(has(run.err, "v2_simulate:")) << run.err;
        }
        EXPECT_FALSE(has(run.out + run.err, "W571")) << "no sc_start() without activity";
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// The program's own SIGTRAP (raise, then int3) is a signal like any other,
// not a stop of the debugger's; the names it gives (its module's, its
// source file's) are printed on one line, escaped: they cannot forge a line
// of the tool's nor reach the terminal as an escape sequence.
TEST_F(ProgramEndsTest, TheProgramsOwnTrapIsASignalAndItsNamesStayOnOneLine) {
    ProgramRun run = simulate(kEnds, "continue\ncontinue\ncontinue\nquit\n", "sigtrap");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.err, "v2_simulate: the program received signal SIGTRAP\n")) << run.err;
    std::vector<std::string> stops;
    int forgedFrames = 0, ends = 0;
    for (const std::string& line : testsupport::lines(run.out)) {
        if (line.find("stop ") == 0) stops.push_back(line);
        if (line.find("frame ") == 0 && has(line, "/forged\\nend status 0\\x1B[2J:1") &&
            has(line, "ends_trap_here"))
            ++forgedFrames;
        if (line.find("end ") == 0 || line == "end") ++ends;
    }
    ASSERT_EQ(stops.size(), 3u) << run.out;
    EXPECT_EQ(stops[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(stops[1].find("stop signal SIGTRAP time 20000 delta "), 0u) << stops[1];
    EXPECT_TRUE(has(stops[1], " process \\x1B[7mtop.run")) << stops[1];
    EXPECT_EQ(stops[2].find("stop signal SIGTRAP time 30000 delta "), 0u) << stops[2];
    EXPECT_EQ(forgedFrames, 1) << run.out;
    EXPECT_EQ(ends, 1) << "only the program's own end: " << run.out;
    EXPECT_TRUE(has(run.out, "\nend status 0\nquit\n")) << run.out;
    std::string tool;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.find("stop ") == 0 || line.find("frame ") == 0) tool += line;
    EXPECT_EQ(tool.find('\x1B'), std::string::npos) << "an escape reached the terminal";
    EXPECT_TRUE(leftInTmp().empty());
}

// A run for no time, or for less than the resolution (1 ps), would set its
// breakpoint where the program stands and run to the end: refused, and the
// program stays where it is. So is a time past the simulation's range
// (2^63 - 1 ticks), a break time too: both were taken as no time.
TEST_F(ProgramEndsTest, ARunForLessThanTheResolutionIsRefused) {
    const std::string beyond =
        ": the time is beyond the simulation's range (9223372.036854775807 s)";
    // clang-format off
    const struct {
        const char* command;
        std::string err;
    } cases[] = {
        {"run-for 0 ns",    "Cannot run for 0 ns: the time is less than the simulation's time resolution"},
        {"run-for 1 fs",    "Cannot run for 1 fs: the time is less than the simulation's time resolution"},
        {"run-for 0.4 ps",  "Cannot run for 0.4 ps: the time is less than the simulation's time resolution"},
        {"run-for 1e400 ns",     "Cannot run for 1e+400 ns" + beyond},
        {"break-time 1e300 ns",  "Cannot break at 1e+300 ns" + beyond},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ProgramRun run = simulate(kEnds, std::string("run-for 10 ns\n") + c.command + "\nquit\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(has(run.err, "v2_simulate: " + commandsFile() + ":2: " + c.err + "\n"))
            << run.err;
        EXPECT_FALSE(has(run.out, "end status")) << "the program did not run on: " << run.out;
        EXPECT_TRUE(leftInTmp().empty());
    }
    // 1 ps is one tick: the run goes on by that much.
    ProgramRun run = simulate(kEnds, "run-for 10 ns\nrun-for 1 ps\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nstop time time 10001 delta ")) << run.out;
    EXPECT_FALSE(has(run.out, "end status")) << run.out;
}

// A line that would take the run control's signals away (its trap, the
// Stop's SIGINT) is refused, however it changes gdb's handling: by name,
// number or range (a reversed one too), through "with", a sourced file or
// Python; gdb's own record is read back after the line and set back, and
// again before each run. Other signals are handled as gdb handles them,
// and the run control still stops.
TEST_F(ProgramEndsTest, AHandleLineCannotTakeTheRunControlsSignals) {
    const std::string why =
        ": the run control stops the program with SIGTRAP and the window's Stop with SIGINT";
    const std::string sourced = dir.path("handles.gdb");
    ASSERT_TRUE(testsupport::writeFile(sourced,
                                       "with confirm off -- handle SIGTRAP nostop noprint\n"
                                       "python gdb.execute(\"handle SIGINT pass\")\n"));
    // clang-format off
    const struct {
        std::string line;
        std::string refusal;  // "" accepted
    } cases[] = {
        {"handle SIGTRAP nostop",      "SIGTRAP cannot be changed to nostop" + why},
        {"handle SIGTRAP pass",        "SIGTRAP cannot be changed to pass" + why},
        {"handle SIGINT nostop",       "SIGINT cannot be changed to nostop" + why},
        {"han 5 nopr",                 "SIGTRAP cannot be changed to nostop noprint" + why},
        {"handle 1-15 noprint",        "SIGINT and SIGTRAP cannot be changed to nostop noprint" + why},
        {"handle 10-1 nostop noprint", "SIGINT and SIGTRAP cannot be changed to nostop noprint" + why},
        {"source " + sourced,          "SIGINT and SIGTRAP cannot be changed to nostop noprint pass" + why},
        {"handle SIGUSR1 nostop pass", ""},
        {"handle all nostop",          ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramRun run = simulate(
            kEnds, std::string("eval {") + c.line + "}\nrun-for 60 ns\nrun-for 1 us\nquit\n");
        if (c.refusal.empty()) {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_TRUE(has(run.out, "\nstop time time 60000 delta ")) << run.out;
            EXPECT_TRUE(has(run.out, "\nend status 0\nquit\n")) << run.out;
        } else {
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_TRUE(has(run.err, c.refusal)) << run.err;
            EXPECT_FALSE(has(run.out, "end status")) << run.out;
        }
        EXPECT_TRUE(leftInTmp().empty());
    }
    // A change made at a stop, where no console line ends (a hook gdb runs
    // at each stop), is set back before the program runs again, said on
    // the debugger's standard error: the run for 10 ns still stops.
    const std::string hook = dir.path("hook.gdb");
    ASSERT_TRUE(
        testsupport::writeFile(hook, "define hook-stop\nhandle SIGTRAP nostop noprint\nend\n"));
    ProgramRun run =
        simulate(kEnds, "eval {source " + hook + "}\nrun-for 60 ns\nrun-for 10 ns\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nstop time time 70000 delta ")) << run.out;
    EXPECT_TRUE(has(run.err, "telva_gdb: SIGTRAP cannot be changed to nostop noprint" + why + "\n"))
        << run.err;
    EXPECT_FALSE(has(run.out, "end status")) << run.out;
    EXPECT_TRUE(leftInTmp().empty());
}

TEST_F(ProgramEndsTest, AFaultStopsWithTheProcessThatReceivedIt) {
    ProgramRun run = simulate(kEnds, "run-for 100 ns\nquit\n", "segv-50ns");
    std::vector<std::string> stops;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.find("stop signal ") == 0) stops.push_back(line);
    ASSERT_EQ(stops.size(), 1u) << run.out;
    const std::string end = " process top.run";
    ASSERT_GT(stops[0].size(), end.size());
    EXPECT_EQ(stops[0].substr(stops[0].size() - end.size()), end) << stops[0];
}

// The line of ends.cc that holds `text`.
int endsLine(const std::string& text) {
    const std::string source = std::string(std::getenv("V2_TEST_SOURCE_DIR")) +
                               "/tests/tools/v2-simulate/ends/programs/ends.cc";
    std::vector<std::string> all = testsupport::lines(testsupport::readFile(source));
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].find(text) != std::string::npos) return int(i + 1);
    return 0;
}

TEST_F(ProgramEndsTest, UntilALineAndAGdbRunLineEachStopOnce) {
    const int waitLine = endsLine("wait(100, sc_core::SC_NS);");
    const int printLine = endsLine("std::printf(\"ends: end time");
    ASSERT_GT(waitLine, 0);
    ASSERT_GT(printLine, 0);
    ProgramRun run = simulate(kEnds, "until ends.cc " + std::to_string(waitLine) +
                                         "\neval {tbreak ends.cc:" + std::to_string(printLine) +
                                         "}\neval c\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = toolLines(run.out);
    ASSERT_EQ(lines.size(), 7u) << run.out;
    EXPECT_EQ(lines[2], "stop debugger time 0 delta 0 process top.run") << run.out;
    EXPECT_EQ(lines[3],
              "frame 0 (anonymous namespace)::Top::run " +
                  std::string(std::getenv("V2_TEST_SOURCE_DIR")) +
                  "/tests/tools/v2-simulate/ends/programs/ends.cc:" + std::to_string(waitLine));
    EXPECT_EQ(lines[4].find("stop debugger time 100000 delta "), 0u) << lines[4];
    EXPECT_EQ(lines[5].find("frame 0 sc_main "), 0u) << lines[5];
    EXPECT_EQ(lines[6], "quit");
    // gdb's own report of the stop, once.
    size_t reports = 0;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.find("Temporary breakpoint 2, sc_main") == 0) ++reports;
    EXPECT_EQ(reports, 1u) << run.out;
}

TEST_F(ProgramEndsTest, TheGdbShellIsGoneWhenTheToolEnds) {
    // This process adopts what the tool's processes leave behind: a gdb
    // shell (tclsh) that outlived the tool, or that the tool never reaped,
    // becomes a child of this test.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    ProgramRun run = simulate(kEnds, "run-for 1 us\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> left;
    for (;;) {
        const std::string children =
            testsupport::readFile("/proc/self/task/" + std::to_string(::getpid()) + "/children");
        std::istringstream in(children);
        std::vector<pid_t> pids;
        for (pid_t pid; in >> pid;) pids.push_back(pid);
        if (pids.empty()) break;
        for (pid_t pid : pids) {
            std::string name = testsupport::readFile("/proc/" + std::to_string(pid) + "/comm");
            if (name.compare(0, 5, "tclsh") == 0) left.push_back(name);
            // Whatever it is (qemu, which dies with its gdb, included), it
            // ends and is collected here.
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    EXPECT_TRUE(left.empty()) << left.size() << " gdb shell(s) left behind";
}

TEST_F(ProgramEndsTest, TheRunForStopsBeforeTheStarvationAndNotBeyond) {
    // A break time before the end stops there; one beyond it is never
    // reached, and the program ends as it does alone.
    ProgramRun run = simulate(kEnds, "run-for 60 ns\nrun-for 1 us\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = toolLines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[2].find("stop time time 60000 delta "), 0u) << lines[2];
    EXPECT_EQ(lines[4], "end status 0");
    EXPECT_TRUE(has(run.out, "ends: end time 100 ns\n")) << run.out;
}

TEST_F(ProgramEndsTest, ProgramsThatCannotBeRunAreRefusedAtTheStart) {
    const std::string build = V2_ENDS_BUILD;
    const std::string noScMain =
        " ended (status 0) without stopping at sc_main: it has no sc_main (v2_simulate runs "
        "SystemC programs)";
    const std::string noRuntime =
        " does not link the run-time library: without it the program makes no elaboration "
        "stop and cannot be run for a time, stepped or watched. Link it whole, before "
        "-lsystemc: -Wl,--whole-archive " +
        std::string(V2_RUNTIME_LIBRARY) +
        " -Wl,--no-whole-archive (a project's link options: -Wl,--whole-archive "
        "$(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive)";
    // clang-format off
    const struct {
        std::string program;
        std::string refusal;
    } cases[] = {
        {V2_COUNTING_NATIVE,                    noScMain},   // 64-bit, run natively
        {V2_COUNTING_I386,                      noScMain},   // i386 under qemu
        {build + "/counting32_pie",             noScMain},   // i386, position-independent
        {build + "/own_sc_main",                noRuntime},  // a sc_main, no SystemC
        {build + "/ends_without_runtime",       noRuntime},  // g++ -m32 ... -lsystemc
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ProgramRun run = simulate(c.program, "run-for 10 ns\nquit\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(has(run.err, "v2_simulate: " + c.program + c.refusal + "\n")) << run.err;
        EXPECT_TRUE(toolLines(run.out).empty()) << "no command ran:\n" << run.out;
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// On the sample (tests/gdb/build-sample.sh, the fixture gdb.sample_build).
TEST_F(ProgramEndsTest, TheSampleRunsForLongerThanItLives) {
    ProgramRun run = simulate(kSample, "run-for 1 us\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = toolLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(lines[2], "end status 0");
    EXPECT_EQ(lines[3], "quit");
    EXPECT_TRUE(has(run.out, "end time 160 ns\n")) << run.out;
    EXPECT_FALSE(has(run.out + run.err, "W571")) << run.out << run.err;
    EXPECT_FALSE(has(run.out, "end time 1 us")) << run.out;
}

TEST_F(ProgramEndsTest, TheSampleRefusesWhatItCannotDo) {
    const std::string socketRefusal =
        "ram0.socket cannot be recorded: a socket's transactions are recorded through a TLM "
        "tracer of the run-time library bound to it (target/runtime/recording/TlmTracer.h), and it "
        "is "
        "bound to none";
    // clang-format off
    const struct {
        std::string command;
        std::string err;
    } cases[] = {
        {"break-process no.such.proc", "Set breakpoint failed: Cannot find hierarchical path: no.such.proc"},
        {"break-process cpu",          "Set breakpoint failed: cpu is no process (a module)"},
        {"trace ram0.socket",          socketRefusal},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ProgramRun run = simulate(kSample, "run-for 10 ns\n" + c.command + "\nquit\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(has(run.err, "v2_simulate: " + commandsFile() + ":2: " + c.err + "\n"))
            << run.err;
        EXPECT_FALSE(has(run.out, "quit\n")) << "the refusal ends the run";
        EXPECT_TRUE(leftInTmp().empty());
    }
    // What can be done still is: a process (the spawned checker too, once a
    // stop reported it) and the socket the tracer records.
    ProgramRun run = simulate(kSample,
                              "run-for 50 ns\n"
                              "break-process cpu.run.check\n"
                              "break-process cpu.run\n"
                              "trace cpu.socket\n"
                              "continue\n"
                              "quit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = toolLines(run.out);
    ASSERT_EQ(lines.size(), 10u) << run.out;
    EXPECT_EQ(lines[4], "breakpoint process cpu.run.check");
    EXPECT_EQ(lines[5], "breakpoint process cpu.run");
    EXPECT_EQ(lines[6], "traced cpu.socket");
    EXPECT_EQ(lines[7].find("stop process time "), 0u) << lines[7];
}

}  // namespace
