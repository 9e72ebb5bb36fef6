// v2_simulate against a hostile program and hostile commands, under the
// real debugger side and qemu-i386 (programs/hostile.cc says what the
// program damages):
// - a stop whose run-time block the program damaged (its process's name at
//   a 16 MiB string or at an address that cannot be read, the spawned
//   table with 0x7fffffff or 300 entries or names without their end) is
//   reported as any other, what could not be read said on standard error;
// - a commands line longer than a debugger's command line may be (1 MiB)
//   is refused with its line number, one at the limit costs the tool and
//   gdb a bounded multiple of it, a file name with an unmatched quote is
//   refused with its line number, and a TMPDIR too long for a socket's path
//   under it does not keep qemu's gdbstub from being made;
// - a whole value of a million values (nested vectors) is cut and said so,
//   gdb growing by a bound meanwhile; a FIFO whose fill the program damaged
//   says so;
// - a SIGTERM or SIGKILL of the tool alone while its program runs ends the
//   debugger, qemu and the program, and the scratch directory goes;
// - a program with a second thread, also one that exits from it: the
//   run-time's trap is never reported as a signal on the console;
// - five SIGINTs sent to the stopped program under qemu: the debugger's
//   call into it at the next run command goes on, the signal reported
//   after it;
// - a TMPDIR, simulation directory or program whose path Tcl cannot carry
//   (bytes that are not UTF-8; a non-ASCII name under the C locale) is
//   refused at once, nothing made;
// - a kept simulation directory whose files are links, FIFOs, a folder or
//   a file of 1 GiB: nothing written through a link, nothing waited on,
//   each refusal named;
// - gdb's symbols dropped and gdb killed: said at once;
// - breakpoint files checked as typed and bounded, 10,000 records loaded;
// - restart's words reach the program as given (mode "arguments").
// Each run ends with nothing left: no process of its own (this test adopts
// what the tool leaves behind, and waits for it to end) and nothing in its
// TMPDIR. Nothing waits on a clock: each wait is for an event, bounded
// generously (a hang fails the test instead of stalling it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

const std::string kProgram = V2_HOSTILE_PROGRAM;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Waits until `done` holds, looking again every 50 ms, for at most `seconds`.
template <typename Done>
bool waitFor(Done done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The processes below `pid` (its children, theirs, ...).
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::istringstream in(testsupport::readFile("/proc/" + std::to_string(pid) + "/task/" +
                                                std::to_string(pid) + "/children"));
    for (pid_t child; in >> child;) {
        found.push_back(child);
        for (pid_t below : descendants(child)) found.push_back(below);
    }
    return found;
}

// The first process below `pid` whose name is `name`; 0 when none.
pid_t processNamed(pid_t pid, const std::string& name) {
    for (pid_t below : descendants(pid))
        if (testsupport::readFile("/proc/" + std::to_string(below) + "/comm") == name + "\n")
            return below;
    return 0;
}

// The peak of resident memory of the process `pid` so far (VmHWM), in
// bytes; 0 when it is gone.
long long peakBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

class HostileProgramTest : public ::testing::Test {
  protected:
    // This process adopts what the tool's processes leave behind.
    void SetUp() override { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0); }

    std::string tmp() {
        ::mkdir(dir.path("tmp").c_str(), 0700);
        return dir.path("tmp");
    }
    std::string commands(const std::string& text) {
        EXPECT_TRUE(testsupport::writeFile(dir.path("commands.txt"), text));
        return dir.path("commands.txt");
    }
    // The tool's run of the program in `mode` with the commands `text`,
    // its TMPDIR `temporary` (the test's "tmp" when empty), in the test's
    // folder; bounded.
    ProgramRun simulate(const std::string& mode, const std::string& text,
                        std::string temporary = "") {
        if (temporary.empty()) temporary = tmp();
        const std::string file = commands(text);
        return runProgram("cd " + quote(dir.path()) +
                          " && env -u DISPLAY LC_ALL=C.UTF-8 SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" +
                          quote(temporary) + " timeout -k 10 600 " + V2_SIMULATE + " run " +
                          quote(kProgram) + " " + quote(file) + " " + mode);
    }

    // The tool's run of the program in `mode` with the commands file
    // `file` started in the background, its TMPDIR `temporary`, its
    // standard output into the file `out` and its standard error into `err`
    // (this process's when empty), `sanitizer` added to ASAN_OPTIONS; its
    // process id, -1 when it could not be made.
    pid_t start(const std::string& file, const std::string& mode, const std::string& temporary,
                const std::string& out, const std::string& err = "",
                const std::string& sanitizer = "") {
        const pid_t tool = ::fork();
        if (tool != 0) return tool;
        ::setenv("TMPDIR", temporary.c_str(), 1);
        ::setenv("SC_COPYRIGHT_MESSAGE", "DISABLE", 1);
        ::unsetenv("DISPLAY");
        if (!sanitizer.empty()) {
            const char* options = std::getenv("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS",
                     ((options != nullptr ? options : "") + (":" + sanitizer)).c_str(), 1);
        }
        if (::freopen(out.c_str(), "w", stdout) == nullptr ||
            (!err.empty() && ::freopen(err.c_str(), "w", stderr) == nullptr))
            ::_exit(127);
        ::execl(V2_SIMULATE, V2_SIMULATE, "run", kProgram.c_str(), file.c_str(), mode.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }

    // The names of the processes this one adopted that have not ended
    // within `seconds` (they are killed then); each that ended is collected.
    std::vector<std::string> leftBehind(int seconds = 120) {
        std::vector<std::string> left;
        const auto children = [] {
            std::istringstream in(testsupport::readFile("/proc/self/task/" +
                                                        std::to_string(::getpid()) + "/children"));
            std::vector<pid_t> pids;
            for (pid_t pid; in >> pid;) pids.push_back(pid);
            return pids;
        };
        waitFor(
            [&] {
                for (pid_t pid : children()) ::waitpid(pid, nullptr, WNOHANG);
                return children().empty();
            },
            seconds);
        for (pid_t pid : children()) {
            left.push_back(testsupport::readFile("/proc/" + std::to_string(pid) + "/comm"));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return left;
    }

    testsupport::TempDir dir;
};

TEST_F(HostileProgramTest, AStopWhoseBlockIsDamagedIsReportedWithWhatCouldNotBeRead) {
    // Stopped at 20 ns by the program's own stop with the damaged name, or
    // by a run to 20 ns after it damaged the spawned table.
    const std::string atProcess = "run-for 15 ns\ncontinue\nquit\n";
    const std::string atTime = "run-for 20 ns\nquit\n";
    // clang-format off
    const struct {
        const char* mode;
        std::string commands;
        const char* stop;  // the stop's line begins so
        const char* said;  // the debugger's line on standard error
    } cases[] = {
        {"name-16mb",       atProcess, "stop process time 20000 delta ", "telva_gdb: the run-time's process name is unreadable"},
        {"name-unreadable", atProcess, "stop process time 20000 delta ", "telva_gdb: the run-time's process name is unreadable"},
        {"spawned-huge",    atTime,    "stop time time 20000 delta ",    "telva_gdb: the spawned table is damaged: 0x7fffffff entries"},
        {"spawned-300",     atTime,    "stop time time 20000 delta ",    "telva_gdb: the spawned table is damaged: 0x12c entries"},
        {"spawned-unended", atTime,    "stop time time 20000 delta ",    "telva_gdb: the spawned table is damaged: 2 names without their end"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ProgramRun run = simulate(c.mode, c.commands);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> stops;
        for (const std::string& line : testsupport::lines(run.out))
            if (line.rfind("stop ", 0) == 0) stops.push_back(line);
        ASSERT_FALSE(stops.empty()) << run.out;
        EXPECT_EQ(stops.back().find(c.stop), 0u) << stops.back();
        EXPECT_TRUE(has(run.out, "\nquit\n")) << run.out;
        EXPECT_TRUE(has(run.err, std::string(c.said) + "\n")) << run.err;
        EXPECT_FALSE(has(run.err, "did not stop")) << run.err;
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
    }
}

TEST_F(HostileProgramTest, CommandsThatWouldHoldTheToolUpAreAnsweredOrRefused) {
    // A line of 10 MB for the debugger, and one a byte past 1 MiB: refused
    // before the debugger starts (a line's cost grows with it). An
    // unmatched quote in a file name: refused with its line, nothing of it
    // run, the run ended.
    const std::string huge = "eval {set x {" + std::string(size_t(10) << 20, 'a') + "}}\n";
    const std::string past = "eval {set x {" + std::string((size_t(1) << 20) - 14, 'a') + "}}\n";
    // clang-format off
    const struct {
        std::string commands;
        const char* said;  // the tool's line on standard error
    } cases[] = {
        {"run-for 5 ns\n" + huge + "quit\n",
         ":2: the line is longer than 1 MiB (10485775 bytes)"},
        {"run-for 5 ns\n" + past + "quit\n",
         ":2: the line is longer than 1 MiB (1048577 bytes)"},
        {"run-for 5 ns\nbreak-line {a.cc\"; shell touch PWN; \"} 3\nquit\n",
         ":2: the debugger refused the breakpoint: unmatched quote"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ProgramRun run = simulate("", c.commands);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(has(run.err, "v2_simulate: " + dir.path("commands.txt") + c.said + "\n"))
            << run.err.substr(0, 2000);
        EXPECT_FALSE(has(run.out, "\nquit\n")) << "the failure ends the run";
        struct stat info;
        EXPECT_NE(::stat(dir.path("PWN").c_str(), &info), 0) << "nothing of a name runs";
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
    }
}

TEST_F(HostileProgramTest, WholeValuesLinesAndFillsWithinTheirBounds) {
    // At 15 ns, with the run held at three points (the debugger waits in
    // Tcl until the test removes a file it made) to read the peaks of
    // memory of the tool and of gdb: a whole value of a million values
    // watched, a debugger line at 1 MiB, then the FIFO whose fill reads
    // 1000000000, which ends the run.
    auto held = [&](const std::string& name) {
        return "eval {tcl close [open " + dir.path(name) + " w]; while {[file exists " +
               dir.path(name) + "]} {after 20}}\n";
    };
    const std::string echoed = std::string(1048564, 'a');
    const std::string atLimit = "eval {echo " + echoed + "}\n";
    ASSERT_EQ(atLimit.size(), (size_t(1) << 20) + 1) << "the line and its end";
    const std::string file =
        commands("run-for 15 ns\n" + held("before-watch") + "watch top.deep d\n" +
                 held("before-line") + atLimit + held("after-line") + "watch top.fifo d\n");
    const std::string out = dir.path("out.txt"), err = dir.path("err.txt");
    const std::string temporary = tmp();
    // Under the address sanitizer, memory freed is held back for a while
    // (its quarantine): the peaks would count every copy ever made instead
    // of those alive at once.
    const pid_t tool = start(file, "values", temporary, out, err, "quarantine_size_mb=0");
    ASSERT_GE(tool, 0);
    // The peaks {tool, gdb} once the debugger holds at `name`; the hold
    // then let go.
    auto peaksAt = [&](const std::string& name) {
        struct stat info;
        EXPECT_TRUE(waitFor([&] { return ::stat(dir.path(name).c_str(), &info) == 0; }, 300))
            << name << ": " << testsupport::readFile(err);
        const pid_t gdb = processNamed(tool, "gdb");
        EXPECT_NE(gdb, 0) << name;
        const std::pair<long long, long long> peaks{peakBytes(tool), gdb ? peakBytes(gdb) : 0};
        ::unlink(dir.path(name).c_str());
        return peaks;
    };
    const auto beforeWatch = peaksAt("before-watch");
    const auto beforeLine = peaksAt("before-line");
    const auto afterLine = peaksAt("after-line");
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    const std::string said = testsupport::readFile(out), errors = testsupport::readFile(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << errors;

    // The value, cut: the note, gdb's print of its first values, "...".
    const std::string note = "<the value is too large to print whole; watch its parts> ";
    const std::string head =
        "std::vector of length 100, capacity 100 = {std::vector of length 100, capacity 100 = "
        "{std::vector of length 100, capacity 100 = {0, 0, ";
    std::string value;
    for (const std::string& line : testsupport::lines(said))
        if (line.rfind(note, 0) == 0) value = line;
    EXPECT_EQ(value.substr(0, note.size() + head.size()), note + head) << said.substr(0, 2000);
    EXPECT_GE(value.size(), 3u);
    EXPECT_EQ(value.substr(value.size() - 3), "...");
    EXPECT_LE(value.size(), note.size() + 65536 + 3);
    // The line at the limit answered, and what it cost.
    EXPECT_TRUE(has(said, "\n" + echoed + "\n")) << "no echo of the line";
    const long long mib = 1 << 20;
    std::printf("peaks (MiB): tool %.1f %.1f %.1f, gdb %.1f %.1f %.1f\n",
                double(beforeWatch.first) / mib, double(beforeLine.first) / mib,
                double(afterLine.first) / mib, double(beforeWatch.second) / mib,
                double(beforeLine.second) / mib, double(afterLine.second) / mib);
    // Before: gdb grew by 87 MB for the value; the tool by 19 and gdb by
    // 15 times a line's length.
    EXPECT_LE(beforeLine.second - beforeWatch.second, 32 * mib) << "gdb, the value";
    EXPECT_LE(afterLine.first - beforeLine.first, 32 * mib) << "the tool, the line";
    EXPECT_LE(afterLine.second - beforeLine.second, 32 * mib) << "gdb, the line";
    // The FIFO's fill, damaged, said as such.
    EXPECT_TRUE(has(errors, "v2_simulate: " + file +
                                ":7: the FIFO's fill is damaged: 1000000000 values for 4 places\n"))
        << errors;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(temporary).empty());
}

TEST_F(HostileProgramTest, ALongTmpdirStillHasAGdbstubSocket) {
    // qemu's socket lies in a folder of the debugger's own under TMPDIR;
    // a UNIX socket's path holds 107 bytes. A name that is UTF-8 text, not
    // ASCII, crosses every layer as it is.
    for (size_t length : {57, 80, 150}) {
        SCOPED_TRACE(length);
        std::string folder = dir.path(length == 80 ? "t\xc3\xa9" : "t");
        folder += std::string(length > folder.size() ? length - folder.size() : 1, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ProgramRun run = simulate("", "run-for 15 ns\nquit\n", folder);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(has(run.out, "\nstop time time 15000 delta ")) << run.out;
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(folder).empty());
    }
}

TEST_F(HostileProgramTest, WhateverEndsTheToolEndsItsRun) {
    // The tool is ended while its program loops for ever, and while its
    // debugger is held up in a command (ten minutes of Tcl inside gdb,
    // where gdb hears no SIGTERM), once it said so by a file.
    const std::string held = dir.path("held");
    const std::string holding = "eval {tcl close [open " + held + " w]; after 600000}\nquit\n";
    // clang-format off
    const struct {
        int signal;
        std::string commands;
        std::string mode;
        bool whileHeld;  // else while the program loops
    } cases[] = {
        {SIGTERM, "continue\nquit\n", "spin", false},
        {SIGKILL, "continue\nquit\n", "spin", false},
        {SIGKILL, holding,             "",     true},
        {SIGTERM, holding,             "",     true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + " " + c.commands);
        const std::string file = commands(c.commands);
        const std::string out = dir.path("out.txt");
        ::unlink(out.c_str());
        ::unlink(held.c_str());
        const std::string temporary = tmp();
        const pid_t tool = start(file, c.mode, temporary, out);
        ASSERT_GE(tool, 0);
        struct stat info;
        EXPECT_TRUE(waitFor(
            [&] {
                return c.whileHeld ? ::stat(held.c_str(), &info) == 0
                                   : has(testsupport::readFile(out), "hostile: spinning");
            },
            300));
        ::kill(tool, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(tool, &status, 0), tool);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(temporary).empty());
    }
}

// The run-time's trap (its control's stops) is reported as the control's
// stop, never as gdb's "received signal SIGTRAP" with the frame of its stop
// function, whatever thread of the program takes it: a program with a
// second thread, and one whose end (the run-time's exit stop) comes in it.
TEST_F(HostileProgramTest, TheControlsTrapIsNeverReportedWhateverThreadTakesIt) {
    // clang-format off
    const struct {
        const char* mode;
        const char* commands;
        std::vector<std::string> said;  // lines of the run, in order
    } cases[] = {
        {"thread",      "run-for 15 ns\nrun-for 10 ns\nquit\n",
         {"stop time time 15000 delta ", "stop time time 25000 delta ", "quit"}},
        {"thread-exit", "run-for 15 ns\nquit\n",
         {"end status 0", "quit"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ProgramRun run = simulate(c.mode, c.commands);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        size_t next = 0;
        for (const std::string& line : testsupport::lines(run.out)) {
            // The tool's own frame lines (the stack, checked with the
            // program's frames) aside: the console's report of the stop.
            if (line.rfind("frame ", 0) == 0) continue;
            EXPECT_FALSE(has(line, "received signal SIGTRAP")) << run.out;
            EXPECT_NE(line.rfind("telva_v2_control_stop", 0), 0u) << run.out;
            if (next < c.said.size() && line.rfind(c.said[next], 0) == 0) ++next;
        }
        EXPECT_EQ(next, c.said.size()) << run.out;
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
    }
}

// Five SIGINTs sent to the program under qemu while it is stopped in a
// process wait in qemu; the next run command's call into the program (the
// control's pause) meets them. The call goes on, gdb's report of the
// signal comes after it, and the run for 5 ns stops at 5 ns.
TEST_F(HostileProgramTest, ASigintDuringTheDebuggersCallIsReportedAfterIt) {
    ProgramRun run = simulate("",
                              "break-process top.victim\ncontinue\n"
                              "eval {tcl foreach i {1 2 3 4 5} {exec kill -INT [gdb_program id]}}\n"
                              "run-for 5 ns\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nstop process time 0 delta ")) << run.out;
    EXPECT_TRUE(has(run.out, "Program received signal SIGINT, Interrupt.\n")) << run.out;
    EXPECT_TRUE(has(run.out, "\nstop time time 5000 delta ")) << run.out;
    EXPECT_TRUE(has(run.out, "\nquit\n")) << run.out;
    EXPECT_FALSE(has(run.err, "signaled while in a function called from GDB")) << run.err;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
}

// A path that Tcl would change on its way to the file system (bytes that
// are not UTF-8; a non-ASCII name where Tcl's system encoding is the C
// locale's iso8859-1) is refused before anything is made: no folder beside
// the one named, nothing in it, no process.
TEST_F(HostileProgramTest, PathsTclCannotCarryAreRefusedBeforeAnythingIsMade) {
    const std::string bad = dir.path("bad\xff\xfeutf8");
    const std::string accented = dir.path("t\xc3\xa9");
    ASSERT_EQ(::mkdir(bad.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(accented.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(kProgram.c_str(), dir.path("hostile\xff").c_str()), 0);
    const std::string file = commands("run-for 5 ns\nquit\n");
    const std::string notText = " cannot be used: its bytes are not UTF-8 text\n";
    // clang-format off
    const struct {
        std::string environment;
        std::string program;
        std::string said;
    } cases[] = {
        {"LC_ALL=C.UTF-8 TMPDIR=" + quote(bad), kProgram,
         "TMPDIR " + dir.path("bad\\xFF\\xFEutf8") + notText},
        {"LC_ALL=C.UTF-8 TMPDIR=" + quote(tmp()) + " V2_SIMULATE_DIRECTORY=" +
             quote(dir.path("run\xff")), kProgram,
         "V2_SIMULATE_DIRECTORY " + dir.path("run\\xFF") + notText},
        {"LC_ALL=C.UTF-8 TMPDIR=" + quote(tmp()), dir.path("hostile\xff"),
         "the program " + dir.path("hostile\\xFF") + notText},
        {"LC_ALL=C TMPDIR=" + quote(accented), kProgram,
         "TMPDIR " + accented + " cannot be used: Tcl's system encoding, iso8859-1, does not "
         "hold it (a UTF-8 locale does)\n"},
    };
    // clang-format on
    const auto names = [](const std::string& folder) {
        std::vector<std::string> found = testsupport::namesIn(folder);
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = names(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ProgramRun run = runProgram("cd " + quote(dir.path()) + " && env -u DISPLAY " +
                                    c.environment + " timeout -k 10 600 " + V2_SIMULATE + " run " +
                                    quote(c.program) + " " + quote(file));
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_EQ(run.err, "v2_simulate: " + c.said);
        EXPECT_EQ(names(dir.path()), before);
        EXPECT_TRUE(testsupport::namesIn(bad).empty());
        EXPECT_TRUE(testsupport::namesIn(accented).empty());
        EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
        EXPECT_TRUE(leftBehind().empty());
    }
}

// A run writes only files of its own directory (V2_SIMULATE_DIRECTORY):
// every name a first run made there stands, in a second directory, as a
// symbolic link to a file of the test's, or as a FIFO, a folder, a file of
// 1 GiB; the second run goes through without waiting on any of them,
// writes nothing through a link, names what it refused, and the test's
// files are as they were. The debugger's log given as a link or a FIFO is
// refused at the start, naming it.
TEST_F(HostileProgramTest, ARunWritesOnlyFilesOfItsOwnDirectory) {
    const std::string commands =
        "run-for 5 ns\ntrace top.fifo\nbreak-time 25 ns\ncontinue\n"
        "continue\nsave\nquit\n";
    auto runIn = [&](const std::string& directory, const std::string& options) {
        return runProgram("cd " + quote(dir.path()) +
                          " && env -u DISPLAY LC_ALL=C.UTF-8 SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" +
                          quote(tmp()) + " V2_SIMULATE_DIRECTORY=" + quote(directory) +
                          " timeout -k 10 600 " + V2_SIMULATE + " run " + quote(kProgram) + " " +
                          quote(this->commands(commands)) + " values" + options);
    };
    ProgramRun first = runIn(dir.path("first"), "");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    std::vector<std::string> made = testsupport::namesIn(dir.path("first"));
    for (const char* name : {"JYX_TELVA_SIM_progress", "JYX_TELVA_SIM_transcript.tcl",
                             ".telva_view_options", "JYX_TELVA_SIM_history.data.wave_db"})
        EXPECT_NE(std::find(made.begin(), made.end(), name), made.end()) << name;
    EXPECT_TRUE(leftBehind().empty());

    // Every name a link to a file of the test's, older than the program
    // (so that the databases are made anew, not taken as up to date).
    ::mkdir(dir.path("victims").c_str(), 0755);
    ::mkdir(dir.path("links").c_str(), 0755);
    for (const std::string& name : made) {
        const std::string victim = dir.path("victims/" + name);
        ASSERT_TRUE(testsupport::writeFile(victim, "precious " + name));
        const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
        ::utimensat(AT_FDCWD, victim.c_str(), old, 0);
        ASSERT_EQ(::symlink(victim.c_str(), dir.path("links/" + name).c_str()), 0);
    }
    ProgramRun run = runIn(dir.path("links"), "");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nquit\n")) << run.out;
    for (const std::string& name : made)
        EXPECT_EQ(testsupport::readFile(dir.path("victims/" + name)), "precious " + name)
            << "written through the link " << name;
    const std::string links = dir.path("links/");
    EXPECT_TRUE(has(run.err, "telva: the run's progress file " + links +
                                 "JYX_TELVA_SIM_progress is a symbolic link, not a regular file: "
                                 "the run's progress is not written\n"))
        << run.err;
    EXPECT_TRUE(has(run.err, "telva: the transcript " + links +
                                 "JYX_TELVA_SIM_transcript.tcl is a symbolic link, not a regular "
                                 "file: not written\n"))
        << run.err;
    EXPECT_TRUE(
        has(run.err, "Cannot write to file " + links +
                         ".telva_view_options : it is a symbolic link, not a regular file."))
        << run.err;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());

    // Links at the names the stored variables are written to first (then
    // renamed onto theirs): the run cannot keep its variables and refuses
    // to start, naming one; nothing is written through them.
    ::mkdir(dir.path("partial").c_str(), 0755);
    std::vector<std::string> partial;
    for (const std::string& name : made)
        if (name.rfind("JYX_TELVA_SIM_", 0) == 0) partial.push_back(name + ".partial");
    for (const std::string& name : partial) {
        ASSERT_TRUE(testsupport::writeFile(dir.path("victims/" + name), "precious " + name));
        ASSERT_EQ(
            ::symlink(dir.path("victims/" + name).c_str(), dir.path("partial/" + name).c_str()), 0);
    }
    run = runIn(dir.path("partial"), "");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.err, ".partial is a symbolic link, not a regular file\n")) << run.err;
    for (const std::string& name : partial)
        EXPECT_EQ(testsupport::readFile(dir.path("victims/" + name)), "precious " + name)
            << "written through the link " << name;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());

    // FIFOs (whose open would wait for a writer or a reader), a folder and
    // a file of 1 GiB (sparse) at the run's own names: nothing waits, each
    // is named, the big file is made empty as the run's own.
    const std::string odd = dir.path("odd/");
    ::mkdir(odd.c_str(), 0755);
    for (const char* name : {"JYX_TELVA_SIM_transcript.tcl", ".telva_view_options",
                             "JYX_TELVA_SIM_history.data.wave_db"})
        ASSERT_EQ(::mkfifo((odd + name).c_str(), 0644), 0);
    ASSERT_TRUE(testsupport::writeFile(odd + "JYX_TELVA_SIM_progress", ""));
    ASSERT_EQ(::truncate((odd + "JYX_TELVA_SIM_progress").c_str(), off_t(1) << 30), 0);
    run = runIn(dir.path("odd"), "");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nquit\n")) << run.out;
    EXPECT_LE(testsupport::fileSize(odd + "JYX_TELVA_SIM_progress"), 42);
    EXPECT_TRUE(has(run.err, "telva: the transcript " + odd +
                                 "JYX_TELVA_SIM_transcript.tcl is a FIFO, not a regular file: not "
                                 "written\n"))
        << run.err;
    EXPECT_TRUE(
        has(run.err, "Cannot read file " + odd + ".telva_view_options : not a regular file."))
        << run.err;
    EXPECT_TRUE(leftBehind().empty());
    ASSERT_EQ(::unlink((odd + "JYX_TELVA_SIM_progress").c_str()), 0);
    ASSERT_EQ(::mkfifo((odd + "JYX_TELVA_SIM_progress").c_str(), 0644), 0);
    run = runIn(dir.path("odd"), "");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.err, "telva: the run's progress file " + odd +
                                 "JYX_TELVA_SIM_progress is a FIFO, not a regular file: the run's "
                                 "progress is not written\n"))
        << run.err;
    EXPECT_TRUE(leftBehind().empty());

    // The debugger's log.
    // clang-format off
    const struct {
        std::string log;
        const char* kind;
    } logs[] = {
        {dir.path("links/gdb.log"), "a symbolic link"},
        {odd + "JYX_TELVA_SIM_transcript.tcl", "a FIFO"},
        {odd + "gdb.log", "a folder"},
    };
    // clang-format on
    ASSERT_EQ(::symlink(dir.path("victims/gdb.log").c_str(), logs[0].log.c_str()), 0);
    ASSERT_EQ(::mkdir(logs[2].log.c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::writeFile(dir.path("victims/gdb.log"), "precious gdb.log"));
    for (const auto& c : logs) {
        SCOPED_TRACE(c.log);
        run = runIn(dir.path("links"), " -gdb-logfile " + quote(c.log));
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(
            has(run.err, "The debugger's log " + c.log + " is " + c.kind + ", not a regular file."))
            << run.err;
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
    }
    EXPECT_EQ(testsupport::readFile(dir.path("victims/gdb.log")), "precious gdb.log");
}

// Once the debugger side is damaged, each command says what happened, at
// once: gdb's symbols dropped at the console (its breakpoints move without
// a breakpoint event) are heard as a new list, and gdb killed at a stop or
// while the program runs ends the run with "the debugger ended", never
// "no value", a program's "end" or success.
TEST_F(HostileProgramTest, ADamagedDebuggerIsSaidAtOnce) {
    ProgramRun run = simulate("", "run-for 5 ns\neval symbol-file\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nquit\n")) << run.out;
    EXPECT_TRUE(leftBehind().empty());

    run = simulate("values",
                   "run-for 15 ns\neval {tcl exec kill -9 [pid] &}\nwatch top.fifo d\n"
                   "quit\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The kill lands while the eval is answered or at the watch after it.
    const std::string file = dir.path("commands.txt");
    EXPECT_TRUE(has(run.err, "v2_simulate: " + file + ":2: the debugger ended\n") ||
                has(run.err, "v2_simulate: " + file + ":3: the debugger ended\n"))
        << run.err;
    EXPECT_FALSE(has(run.err, "no value")) << run.err;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());

    // While the program loops for ever in a continue.
    const std::string out = dir.path("out.txt"), err = dir.path("err.txt");
    const std::string temporary = tmp();
    const pid_t tool = start(commands("continue\nquit\n"), "spin", temporary, out, err);
    ASSERT_GE(tool, 0);
    EXPECT_TRUE(waitFor([&] { return has(testsupport::readFile(out), "hostile: spinning"); }, 300));
    const pid_t gdb = processNamed(tool, "gdb");
    ASSERT_NE(gdb, 0);
    ::kill(gdb, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(
        has(testsupport::readFile(err), "v2_simulate: " + file + ":1: the debugger ended\n"))
        << testsupport::readFile(err);
    EXPECT_FALSE(has(testsupport::readFile(out), "\nend")) << testsupport::readFile(out);
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(temporary).empty());
}

// A breakpoint file's records are checked as the same breakpoints typed
// would be, each refused one named and nothing of the file loaded; a file
// of 10,000 records loads (its time printed: about 10 ms a record before,
// 109 s for these), one past the bounds is refused before it is read.
TEST_F(HostileProgramTest, BreakpointFilesAreCheckedAsTypedAndBounded) {
    auto recordOf = [](const std::string& type, const std::string& specification) {
        return "{-1 {} {} 0 {} {" + type + "} 1 0 {} 0 0 -1 0 {" + specification + "} {} -1}";
    };
    const std::string time = "::v2::gdb::user_defined::time_breakpoint";
    std::string many = "{gdb {\n";
    for (int i = 0; i < 9990; ++i)
        many += recordOf("user defined", "@" + std::to_string(100 + i) + " ns@" + time + "@" +
                                             std::to_string((100 + i) * 1000)) +
                "\n";
    for (int i = 0; i < 10; ++i) many += recordOf("breakpoint", "sc_main") + "\n";
    ASSERT_TRUE(testsupport::writeFile(dir.path("many.bp"), many + "}}\n"));
    const std::string refused =
        "{gdb {" + recordOf("user defined", "@-5000@" + time + "@-5000") + " " +
        recordOf("user defined", "@h@" + time + "@99999999999999999999999") + " " +
        recordOf("user defined", "@x@y") + " " + recordOf("catchpoint", "exception throw") + "}}";
    ASSERT_TRUE(testsupport::writeFile(dir.path("refused.bp"), refused));
    const std::string clock = "eval {tcl clock milliseconds}\n";
    ProgramRun run =
        simulate("", "run-for 5 ns\n" + clock + "load-breakpoints " + dir.path("many.bp") + "\n" +
                         clock + "load-breakpoints " + dir.path("refused.bp") + "\nquit\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "\nbreakpoints 10001\n")) << run.out.substr(0, 2000);
    std::vector<long long> clocks;
    const std::vector<std::string> lines = testsupport::lines(run.out);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find_first_not_of("0123456789") == std::string::npos && lines[i].size() > 9)
            clocks.push_back(std::atoll(lines[i].c_str()));
    if (clocks.size() == 2)
        std::printf("10000 breakpoints loaded in %lld ms\n", clocks[1] - clocks[0]);
    const std::string file = dir.path("refused.bp");
    EXPECT_TRUE(has(run.err, "Breakpoint file " + file + ": record 1 (@-5000@" + time +
                                 "@-5000): the time -5000 is no number of ticks at or after 0; "
                                 "record 2 (@h@" +
                                 time +
                                 "@9999999999999...): the time "
                                 "99999999999999999999999 ticks is beyond the simulation's range "
                                 "(9223372.036854775807 s); record 3 (@x@y): not a breakpoint of "
                                 "the program's own (@SHOWN@PROCEDURE@DATA); record 4 (exception "
                                 "throw): a catchpoint cannot be set again; nothing was loaded.\n"))
        << run.err;
    EXPECT_FALSE(has(run.out, "\nquit\n")) << "the failure ends the run";
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());

    // Past the bound of bytes (sparse: the test writes nothing of it).
    const std::string huge = dir.path("huge.bp");
    ASSERT_TRUE(testsupport::writeFile(huge, "{gdb {"));
    ASSERT_EQ(::truncate(huge.c_str(), off_t(1) << 30), 0);
    run = simulate("", "run-for 5 ns\nload-breakpoints " + huge + "\nquit\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.err, "Breakpoint file " + huge +
                                 " holds 1073741824 bytes, more than a breakpoint file may (16 "
                                 "MiB): nothing was read.\n"))
        << run.err;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
}

// restart's words are the program's, each as given: one with blanks, an
// empty one, quotes, a dollar, a backslash, an apostrophe; a restart
// without words keeps them. A word no program can receive (a NUL, a line
// end) is refused with its number before anything starts.
TEST_F(HostileProgramTest, RestartGivesTheProgramTheWordsGiven) {
    const std::string words = "[arguments] [a b] [c] [\"d e\"] [$HOME] [] [it's] [\\] [x]";
    ProgramRun run = simulate("",
                              "restart arguments {a b} c {\"d e\"} {$HOME} {} {it's} \\\\ x\n"
                              "run-for 5 ns\nrestart\nrun-for 5 ns\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> said;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.rfind("hostile: arguments", 0) == 0) said.push_back(line);
    EXPECT_EQ(said, std::vector<std::string>(2, "hostile: arguments " + words)) << run.out;
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_TRUE(testsupport::namesIn(tmp()).empty());

    // clang-format off
    const struct {
        const char* line;
        const char* said;
    } refused[] = {
        {"restart arguments \"a\\0b\"", ":2: restart takes the program's arguments, which a program "
                                       "receives as given: its word 2 holds a NUL character"},
        {"restart x \"\\n\"",          ":2: restart takes the program's arguments, which a program "
                                       "receives as given: its word 2 holds a line end"},
    };
    // clang-format on
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        run = simulate("", "run-for 5 ns\n" + std::string(c.line) + "\nquit\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_EQ(run.err, "v2_simulate: " + dir.path("commands.txt") + c.said + "\n");
        EXPECT_EQ(run.out, "") << "refused before the debugger starts";
        EXPECT_TRUE(leftBehind().empty());
        EXPECT_TRUE(testsupport::namesIn(tmp()).empty());
    }
}

}  // namespace
