// v2_simulate run as a program: wrong command lines and commands files
// refused before any debugger starts; then one session on the SystemC
// fixture of tests/debuggee under the real debugger side and qemu (one
// debugger for this program), stopped at sc_main: the parameters and the
// visible name, a Tcl command of the public interpreter, a gdb command
// through the Tcl interface's fallback, a public command printing on the
// debugger side, and the first failing command ending the run with status 1
// and nothing left in the temporary directory; the start options (a stop
// after elaboration, a run for a time, a parameters file), a reset, a
// breakpoint file loaded and the quit, on the run-time's check program;
// watches on the fixture after a run for 25 ns, as gdb prints the values;
// browse's refusals (no display, no directory, no design database); a run
// ended by SIGTERM or SIGINT, which takes its folder and its processes with
// it; Ctrl-C as gdb takes it: a SIGINT stops the running program (the
// window's Stop) and the commands go on, one while the program does not run
// stops nothing, and a second one while the program does not stop ends
// the run with everything it made.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

class SimulateToolTest : public ::testing::Test {
  protected:
    // The tool with `arguments`, its temporary files in the test's "tmp".
    // No display: browse says so before it starts anything.
    ProgramRun tool(const std::string& arguments) {
        return runProgram("env -u DISPLAY TMPDIR=" + quote(tmp()) + " " + V2_SIMULATE + " " +
                          arguments);
    }
    std::string tmp() {
        std::string path = dir.path("tmp");
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    // The names in the test's "tmp".
    std::vector<std::string> leftInTmp() { return namesIn(dir.path("tmp")); }
    // The names in the directory `path`.
    static std::vector<std::string> namesIn(const std::string& path) {
        return testsupport::namesIn(path);
    }
    std::string commands(const std::string& text) {
        EXPECT_TRUE(testsupport::writeFile(dir.path("commands.txt"), text));
        return dir.path("commands.txt");
    }
    // A run of the commands `text` on the program that spins, which two
    // SIGINTs end (ASecondSigintCrossingTheStopEndsTheRunCleanly); the
    // tool's folder is "user-NAME".
    void crossTheStop(const std::string& text, const std::string& name);
    testsupport::TempDir dir;
};

TEST_F(SimulateToolTest, RefusalsBeforeAnyDebugger) {
    const std::string fixture = V2_SC_FIXTURE;
    const std::string good = commands("parameters\n");
    const std::string paramsFifo = dir.path("params.fifo");
    ASSERT_EQ(::mkfifo(paramsFifo.c_str(), 0600), 0);
    const std::string start = "run " + quote(fixture) + " " + quote(good);
    // Paths of the test's own folder that nothing makes.
    const std::string noProgram = dir.path("never-made-program");
    const std::string noFile = dir.path("never-made-file");
    const std::string noParams = dir.path("never-made-params");
    // clang-format off
    const struct {
        std::string arguments;
        int status;
        std::string err;  // the first line of standard error
    } cases[] = {
        {"",                                    2, "v2_simulate: a command is needed"},
        {"start x y",                           2, "v2_simulate: unknown command start"},
        {"run " + quote(fixture),               2, "v2_simulate: run takes an executable and a commands file"},
        {"run " + quote(noProgram) + " " + quote(good), 1, "v2_simulate: cannot run " + noProgram + ": No such file or directory"},
        {"run " + quote(fixture) + " " + quote(noFile), 1, "v2_simulate: cannot read " + noFile + ": No such file or directory"},
        {"run " + quote(fixture) + " " + quote(dir.path("")), 1, "v2_simulate: cannot read " + dir.path("") + ": it is a directory"},
        {"run " + quote(fixture) + " /dev/zero", 1, "v2_simulate: /dev/zero holds more than 16 MiB: no commands file"},
        {"run " + quote(fixture) + " " + quote(good) + " -runfor 5h", 1, "v2_simulate: Error: Incorrect time units value"},
        {"run " + quote(fixture) + " " + quote(good) + " -runfor -5", 1, "v2_simulate: Error: Negative time value"},
        // A parameters file the program could not read.
        {start + " -parameters-file " + quote(noParams), 1, "v2_simulate: Invalid parameters file: " + noParams + " (No such file or directory)"},
        {start + " -parameters-file " + quote(dir.path("")), 1, "v2_simulate: Invalid parameters file: " + dir.path("") + " (a directory)"},
        {start + " -parameters-file " + quote(paramsFifo), 1, "v2_simulate: Invalid parameters file: " + paramsFifo + " (not a regular file)"},
        {"browse",                              2, "v2_simulate: browse takes a simulation directory, or an executable and a commands file"},
        {"browse " + quote(dir.path("never-made-run")), 1, "v2_simulate: browse needs a display (DISPLAY is not set)"},
        {"browse " + quote(fixture) + " " + quote(good), 1, "v2_simulate: browse needs a display (DISPLAY is not set)"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = tool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // The tool's line; a refusal of the start is also shown by the
        // session's own message line before it.
        const std::vector<std::string> lines = testsupport::lines(run.err);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.err), lines.end()) << run.err;
        EXPECT_EQ(run.out, "");
    }
    ProgramRun help = tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("Usage: v2_simulate run EXECUTABLE COMMANDS [START-OPTION...]\n"), 0u);
    // Commands files that are no commands: refused with their line, before
    // the debugger starts (nothing of gdb printed).
    // clang-format off
    const struct {
        std::string text;
        const char* err;
    } files[] = {
        {"parameters\n\n# fine\nrun now\n",   ":4: unknown command \"run\" (parameters, eval, run-for, step-delta, step-time, continue, step, next, finish, step-process, until, interrupt, current-process, break-process, break, break-function, break-line, break-time, delete-breakpoints, load-breakpoints, trace, watch, acquire, set, open, label, tree, close, save, reset, restart, quit)\n"},
        {"step into\n",                       ":1: step takes no words\n"},
        {"finish 2\n",                        ":1: finish takes no words\n"},
        {"save it\n",                         ":1: save takes no words\n"},
        {"interrupt\n",                       ":1: interrupt takes a number of milliseconds\n"},
        {"interrupt soon\n",                  ":1: interrupt takes a number of milliseconds\n"},
        {"interrupt -5\n",                    ":1: interrupt takes a number of milliseconds\n"},
        {"break-time 10\n",                   ":1: break-time takes a number and a time unit\n"},
        {"break-time -10 ns\n",               ":1: break-time takes a number and a time unit\n"},
        {"open cpu\n",                        ":1: open takes a design object's path, and only browse has rows to open\n"},
        {"label cpu\n",                       ":1: label takes a design object's path, and only browse has rows\n"},
        {"close\n",                           ":1: close takes no words, and only browse has a window\n"},
        {"load-breakpoints\n",                ":1: load-breakpoints takes a breakpoint file\n"},
        {"reset now\n",                       ":1: reset takes no words\n"},
        {"acquire cpu.socket\n",              ":1: acquire takes a path and a wave name\n"},
        {"set AccelerateAnalysis\n",         ":1: set takes a variable's name and a value\n"},
        {"acquire cpu.socket w1 w2\n",        ":1: acquire takes a path and a wave name\n"},
        {"watch ram0.count\n",                ":1: watch takes a path and a radix letter\n"},
        {"watch ram0.count dx\n",             ":1: watch takes a path and a radix letter\n"},
        {"break-process\n",                  ":1: break-process takes a process's path\n"},
        {"current-process\n",                ":1: current-process takes a process's path\n"},
        {"step-process now\n",               ":1: step-process takes no words\n"},
        {"run-for 10\n",                      ":1: run-for takes a number and a time unit\n"},
        {"run-for ten ns\n",                  ":1: run-for takes a number and a time unit\n"},
        {"continue now\n",                    ":1: continue takes no words\n"},
        {"eval {unbalanced\n",                 ":1: not a Tcl list: eval {unbalanced\n"},
        {"parameters extra\n",                 ":1: parameters takes no words\n"},
        {"  eval\n",                           ":1: eval needs a command\n"},
        // Lines of no words to Tcl are blank; a NUL byte is no text.
        {"\v\n\f\n\r\v\f\t\n\nparameters extra\n", ":5: parameters takes no words\n"},
        {std::string("\0eval x\n", 8),        ":1: a NUL byte in the line\n"},
        {std::string("eval x\0\n", 8),        ":1: a NUL byte in the line\n"},
    };
    // clang-format on
    for (const auto& f : files) {
        SCOPED_TRACE(f.text);
        std::string file = commands(f.text);
        ProgramRun run = tool("run " + quote(fixture) + " " + quote(file));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "v2_simulate: " + file + f.err);
        EXPECT_EQ(run.out, "");
    }
    // Every verb the refusal of an unknown one lists (the tool's table) is
    // in the tool's help and in the simulation session's page.
    const std::string listed = files[0].err;
    const size_t open = listed.find('(');
    ASSERT_NE(open, std::string::npos);
    std::istringstream verbs(listed.substr(open + 1, listed.rfind(')') - open - 1));
    std::ifstream pageFile(std::string(std::getenv("V2_TEST_SOURCE_DIR")) +
                           "/docs/simulation-session.md");
    const std::string page((std::istreambuf_iterator<char>(pageFile)),
                           std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    int verbCount = 0;
    for (std::string verb; std::getline(verbs, verb, ',');) {
        verb.erase(0, verb.find_first_not_of(' '));
        SCOPED_TRACE(verb);
        ++verbCount;
        EXPECT_TRUE(std::regex_search(help.out, std::regex("(^|[ ,])" + verb + "([ ,\\n]|$)")));
        EXPECT_NE(page.find("`" + verb), std::string::npos);
    }
    EXPECT_GT(verbCount, 20);
    // A FIFO is opened once: the writer's text is what is read (a second
    // open would wait for a writer that is gone).
    const std::string fifo = dir.path("commands.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ProgramRun run = runProgram("(printf 'parameters extra\\n' > " + quote(fifo) + " &); env -u " +
                                "DISPLAY TMPDIR=" + quote(tmp()) + " timeout 120 " + V2_SIMULATE +
                                " run " + quote(fixture) + " " + quote(fifo));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "v2_simulate: " + fifo + ":1: parameters takes no words\n");
    EXPECT_TRUE(leftInTmp().empty());
}

// browse on a display (a virtual one of its own): a directory that is none,
// one that holds no run (left untouched), and a run without a design
// database are refused with status 1 and nothing left behind.
TEST_F(SimulateToolTest, BrowseRefusesRunsWithoutADesign) {
    const std::string empty = dir.path("empty");
    ::mkdir(empty.c_str(), 0755);
    // A run's stored variables without its databases.
    const std::string bare = dir.path("bare run");
    ::mkdir(bare.c_str(), 0755);
    ASSERT_TRUE(testsupport::writeFile(bare + "/JYX_TELVA_SIM_Executable", "/x/top.x"));
    // clang-format off
    const struct {
        std::string directory;
        std::string err;
    } cases[] = {
        {dir.path("never-made-run"), "v2_simulate: no simulation directory " + dir.path("never-made-run")},
        {empty,          "v2_simulate: no simulation run in " + empty},
        {bare,           "v2_simulate: no design database in " + bare},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        ProgramRun run = runProgram("TMPDIR=" + quote(tmp()) + " " + V2_VIRTUAL_DISPLAY + " " +
                                    V2_SIMULATE + " browse " + quote(c.directory));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.err + "\n"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(namesIn(empty).empty()) << "nothing written into it";
    EXPECT_TRUE(leftInTmp().empty());
}

TEST_F(SimulateToolTest, ASessionOnTheFixtureStoppedAtScMain) {
    const std::string fixture = V2_SC_FIXTURE;
    const std::string file = commands(
        "# the session, then the public interpreter and gdb\n"
        "parameters\n"
        "eval expr {6 * 7}\n"
        "eval {info sharedlibrary}\n"
        "eval ::v2::simulation::public::impl::remote_puts {printed by the debugger side}\n"
        "eval concat yes\n"
        "eval error {failed on purpose}\n"
        "eval set never reached\n");
    ProgramRun run = tool("run " + quote(fixture) + " " + quote(file));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The debugger side's output shares the streams: the tool's own lines
    // are found among it, in order.
    std::vector<std::string> out = testsupport::lines(run.out);
    auto find = [&](const std::string& line, size_t from) {
        for (size_t i = from; i < out.size(); ++i)
            if (out[i] == line) return i;
        return out.size();
    };
    size_t stop = 0;
    while (stop < out.size() && out[stop].find("Breakpoint 1, sc_main ") != 0) ++stop;
    ASSERT_LT(stop, out.size()) << "stopped at sc_main:\n" << run.out << run.err;
    size_t list = stop;
    while (list < out.size() && out[list].find("-executable ") != 0) ++list;
    ASSERT_LT(list, out.size()) << run.out;
    EXPECT_EQ(out[list].find("-executable " + fixture + " -working-directory "), 0u) << out[list];
    EXPECT_NE(out[list].find(" -stop-after-elaboration 1 -little-endian 1 "), std::string::npos);
    EXPECT_NE(out[list].find(" -simulation-results-directory " + dir.path("tmp/v2_simulate-")),
              std::string::npos);
    ASSERT_LT(list + 1, out.size());
    EXPECT_EQ(out[list + 1], "sc_fixture(run)");
    size_t answer = find("42", list + 2);
    EXPECT_LT(answer, out.size()) << run.out;
    // gdb's own answer: under qemu it sees no shared library.
    EXPECT_LT(find("No shared libraries loaded at this time.", answer), out.size()) << run.out;
    EXPECT_LT(find("printed by the debugger side", answer), out.size()) << run.out;
    EXPECT_LT(find("yes", answer), out.size()) << run.out;
    EXPECT_NE(run.err.find("v2_simulate: " + file + ":7: failed on purpose\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("reached"), std::string::npos) << "the first failure ends the run";
    EXPECT_TRUE(leftInTmp().empty()) << "the simulation directory is removed";
}

TEST_F(SimulateToolTest, RunControlOnTheCheckProgram) {
    const std::string file = commands(
        "run-for 50 ns\n"
        "step-delta\n"
        "step-time\n"
        "continue\n"
        "quit\n"
        "eval never reached\n");
    ProgramRun run = tool("run " + quote(V2_CONTROL_CHECK) + " " + quote(file));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> stops;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.find("stop ") == 0 || line.find("end status ") == 0 || line.find("frame 0 ") == 0)
            stops.push_back(line);
    // The document stops after elaboration unless told otherwise: that stop
    // comes before the commands.
    ASSERT_EQ(stops.size(), 9u) << run.out;
    EXPECT_EQ(stops[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(stops[2].find("stop time time 50000 delta "), 0u) << stops[2];
    // The stack begins where the program stands, SystemC's sc_start, not
    // in the run-time's stop.
    EXPECT_EQ(stops[3].find("frame 0 sc_core::sc_start "), 0u) << stops[3];
    EXPECT_EQ(stops[4].find("stop delta time 50000 delta "), 0u) << stops[4];
    EXPECT_EQ(stops[6].find("stop timestep time 50500 delta "), 0u) << stops[6];
    EXPECT_EQ(stops[8], "end status 0");
    EXPECT_NE(run.out.find("control_check: ticks 100 lt 10 at 0 instructions 20 time 100 ns"),
              std::string::npos);
    EXPECT_TRUE(leftInTmp().empty());
}

// gdb's own stops (a breakpoint of the user's, a step into, a step over, a
// finish) are printed with the simulation's time and delta where the
// program stands and the process running.
TEST_F(SimulateToolTest, StepsOnTheCheckProgram) {
    const std::string file = commands(
        "eval {break Target::b_transport}\n"
        "continue\n"
        "next\n"
        "step\n"
        "finish\n"
        "quit\n");
    ProgramRun run = tool("run " + quote(V2_CONTROL_CHECK) + " " + quote(file));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> stops;
    std::vector<std::string> frames;
    const std::vector<std::string> lines = testsupport::lines(run.out);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("stop ") != 0) continue;
        stops.push_back(lines[i]);
        std::string innermost;
        for (size_t j = i + 1; j < lines.size() && j < i + 3; ++j)
            if (lines[j].find("frame ") == 0) innermost += lines[j] + ";";
        frames.push_back(innermost);
    }
    ASSERT_EQ(stops.size(), 5u) << run.out;
    EXPECT_EQ(stops[0], "stop elaborated time 0 delta 0 process -");
    // The initiator's first transaction, in its thread: the time stays.
    const std::string at = stops[1].substr(0, stops[1].find(" delta "));
    EXPECT_EQ(at.find("stop debugger time "), 0u) << stops[1];
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(stops[i].find(at + " delta "), 0u) << stops[i];
        EXPECT_NE(stops[i].find(" process initiator.run"), std::string::npos) << stops[i];
    }
    auto line = [](const std::string& frame) {
        return std::atoi(frame.substr(frame.rfind(':') + 1).c_str());
    };
    EXPECT_EQ(frames[1].find("frame 0 Target::b_transport "), 0u) << frames[1];
    EXPECT_EQ(frames[2].find("frame 0 Target::b_transport "), 0u) << frames[2];
    EXPECT_EQ(line(frames[2].substr(0, frames[2].find(';'))),
              line(frames[1].substr(0, frames[1].find(';'))) + 1)
        << "next: the following line\n"
        << run.out;
    // step: into a function the line calls, below it.
    EXPECT_NE(frames[3].find(";frame 1 Target::b_transport "), std::string::npos) << frames[3];
    EXPECT_EQ(frames[4].find("frame 0 Target::b_transport "), 0u) << frames[4];
    EXPECT_TRUE(leftInTmp().empty());
}

// A thread that loops for ever without advancing time: the window's Stop
// stops it where it loops, and it goes on when continued (its count of
// turns grows); a time breakpoint before, and a save.
TEST_F(SimulateToolTest, InterruptStopsALoopThatNeverAdvancesTime) {
    const std::string file = commands(
        "break-time 10 ns\n"
        "continue\n"
        "interrupt 1500\n"
        "eval {output spin_check_turns}\n"
        "interrupt 500\n"
        "eval {output spin_check_turns}\n"
        "save\n"
        "quit\n");
    ProgramRun run = tool("run " + quote(V2_SPIN_CHECK) + " " + quote(file));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> seen;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.find("stop ") == 0 || line.find("frame 0 ") == 0 || line == "interrupt" ||
            line.find("breakpoint ") == 0 || line == "saved" ||
            (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos))
            seen.push_back(line);
    ASSERT_EQ(seen.size(), 14u) << run.out;
    EXPECT_EQ(seen[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(seen[2], "breakpoint time 10.0 ns");
    EXPECT_EQ(seen[3].find("stop time time 10000 delta "), 0u) << seen[3];
    for (size_t at : {5u, 9u}) {
        EXPECT_EQ(seen[at], "interrupt");
        EXPECT_EQ(seen[at + 1].find("stop debugger time 20000 delta "), 0u) << seen[at + 1];
        EXPECT_NE(seen[at + 1].find(" process spin.run"), std::string::npos) << seen[at + 1];
        EXPECT_EQ(seen[at + 2].find("frame 0 Spinner::spin "), 0u) << seen[at + 2];
    }
    const unsigned long first = std::strtoul(seen[8].c_str(), nullptr, 10);
    const unsigned long second = std::strtoul(seen[12].c_str(), nullptr, 10);
    EXPECT_GT(first, 0u) << seen[8];
    EXPECT_GT(second, first) << "the loop went on after the first Stop";
    EXPECT_EQ(seen[13], "saved");
    EXPECT_TRUE(leftInTmp().empty());
}

TEST_F(SimulateToolTest, ProcessBreakpointOnTheCheckProgram) {
    // cpu.run runs every 5 ns: the breakpoint stops each run of it.
    const std::string file = commands(
        "run-for 50 ns\n"
        "step-delta\n"
        "break-process cpu.run\n"
        "continue\n"
        "continue\n"
        "quit\n");
    ProgramRun run = tool("run " + quote(V2_CONTROL_CHECK) + " " + quote(file));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> stops;
    for (const std::string& line : testsupport::lines(run.out))
        if (line.find("stop ") == 0 || line.find("breakpoint ") == 0) stops.push_back(line);
    ASSERT_EQ(stops.size(), 6u) << run.out;
    EXPECT_EQ(stops[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(stops[3], "breakpoint process cpu.run");
    long long first = -1, second = -1;
    ASSERT_EQ(std::sscanf(stops[4].c_str(), "stop process time %lld", &first), 1) << stops[4];
    ASSERT_EQ(std::sscanf(stops[5].c_str(), "stop process time %lld", &second), 1) << stops[5];
    EXPECT_NE(stops[4].find(" process cpu.run"), std::string::npos) << stops[4];
    EXPECT_NE(stops[5].find(" process cpu.run"), std::string::npos) << stops[5];
    EXPECT_TRUE(first >= 50000 && first <= 55000) << first;
    EXPECT_EQ(second, first + 5000);
    // The stop is the run-time's, on the thread's own stack as it comes back
    // from its wait: its stack begins in SystemC's wait, none of the
    // run-time's frames shown.
    EXPECT_NE(run.out.find("frame 0 sc_core::wait("), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("telva_v2_control_stop"), std::string::npos) << run.out;
    EXPECT_TRUE(leftInTmp().empty());
}

TEST_F(SimulateToolTest, WatchesOnTheFixture) {
    // The design written at the elaboration stop; the values read by the
    // debugger side's evaluator, as gdb prints them; an unknown object
    // ends the run.
    const std::string file = commands(
        "run-for 25 ns\n"
        "watch top.initiator.ticks d\n"
        "eval {output sc_main::top.initiator.ticks}\n"
        "watch top.initiator.ticks x\n"
        "watch top.initiator.nothing d\n"
        "eval set never reached\n");
    ProgramRun run = tool("run " + quote(V2_SC_FIXTURE) + " " + quote(file));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    std::vector<std::string> out = testsupport::lines(run.out);
    size_t at = 0;
    while (at < out.size() && out[at].find("stop time time 25000 ") != 0) ++at;
    ASSERT_LT(at, out.size()) << run.out;
    std::vector<std::string> values;
    for (size_t i = at + 1; i < out.size(); ++i)
        if (!out[i].empty() && out[i].find("frame ") != 0 && out[i].find("qemu") != 0)
            values.push_back(out[i]);
    ASSERT_GE(values.size(), 3u) << run.out;
    EXPECT_EQ(values[0], values[1]) << "the watch's text is gdb's";
    EXPECT_NE(values[0], "0") << "the clock has ticked";
    EXPECT_EQ(values[2], "0x" + values[0]) << run.out;
    EXPECT_NE(run.err.find("v2_simulate: " + file + ":5: no design object top.initiator.nothing\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(leftInTmp().empty());
}

// The tool's own lines of a run: the stops, frame 0 of each, and the
// lines of the verbs.
std::vector<std::string> toolLines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(out))
        if (line.find("stop ") == 0 || line.find("frame 0 ") == 0 || line == "reset" ||
            line == "quit" || line.find("end status ") == 0 || line.find("breakpoints ") == 0 ||
            line.find("-executable ") == 0)
            found.push_back(line);
    return found;
}

TEST_F(SimulateToolTest, StartOptionsResetAndQuit) {
    const std::string parametersFile = dir.path("run parameters.txt");
    ASSERT_TRUE(testsupport::writeFile(parametersFile, "depth 3\n"));
    const std::string file = commands(
        "parameters\n"
        "reset\n"
        "quit\n"
        "eval never reached\n");
    ProgramRun run =
        tool("run " + quote(V2_CONTROL_CHECK) + " " + quote(file) +
             " -stop-after-elaboration 1 -runfor 10ns -parameters-file " + quote(parametersFile));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = toolLines(run.out);
    ASSERT_EQ(lines.size(), 9u) << run.out;
    // Stopped in sc_main (unprinted), after elaboration, then 10 ns on.
    EXPECT_EQ(lines[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(lines[1].find("frame 0 sc_core::sc_module::start_simulation() "), 0u) << lines[1];
    EXPECT_EQ(lines[2].find("stop time time 10000 delta "), 0u) << lines[2];
    // The options in the session's parameters.
    EXPECT_EQ(lines[4].find("-executable " + std::string(V2_CONTROL_CHECK) + " "), 0u);
    EXPECT_NE(lines[4].find(" -zq-params {" + parametersFile + "} "), std::string::npos)
        << lines[4];
    EXPECT_NE(lines[4].find(" -stop-after-elaboration 1 "), std::string::npos) << lines[4];
    EXPECT_EQ(lines[4].substr(lines[4].size() - 13), " -runfor 10ns") << lines[4];
    // The reset: a new program in the same debugger, stopped in sc_main
    // again (the debugger's breakpoint, no stop of the run-time's), before
    // the simulation began.
    EXPECT_EQ(lines[5], "reset");
    EXPECT_EQ(lines[6], "stop debugger time 0 delta 0 process -");
    EXPECT_EQ(lines[7].find("frame 0 sc_main "), 0u) << lines[7];
    EXPECT_EQ(lines[8], "quit");
    EXPECT_EQ(run.out.find("reached"), std::string::npos);
    EXPECT_TRUE(leftInTmp().empty());
}

// A wave name that would lead out of the run's directory and breakpoint
// files that are none end the run with their message; nothing is written
// outside the directory.
TEST_F(SimulateToolTest, HostileWaveNamesAndBreakpointFilesEndTheRun) {
    const std::string fifo = dir.path("breakpoints.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string garbage = dir.path("garbage.bp");
    ASSERT_TRUE(testsupport::writeFile(garbage, "hello world\nfoo bar\n"));
    const std::string run = dir.path("kept/run");
    ::mkdir(dir.path("kept").c_str(), 0755);
    // clang-format off
    const struct {
        std::string program;
        std::string command;
        std::string err;
    } cases[] = {
        {V2_SC_FIXTURE,     "acquire top.initiator.ticks ../../escaped",
                            ":1: Invalid wave name \"../../escaped\": a wave name names a file of the simulation directory (no \"/\", not \".\" or \"..\")."},
        {V2_CONTROL_CHECK,  "load-breakpoints {" + fifo + "}",
                            ":1: Cannot read file " + fifo + ": not a regular file"},
        {V2_CONTROL_CHECK,  "load-breakpoints {" + garbage + "}",
                            ":1: Breakpoint file " + garbage + ": lines 1 and 2 were not read (no section {NAME CONTENTS}, or a gdb section whose contents are no list); nothing was loaded."},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string file = commands(c.command + "\neval set never reached\n");
        ProgramRun result = runProgram("env -u DISPLAY TMPDIR=" + quote(tmp()) +
                                       " V2_SIMULATE_DIRECTORY=" + quote(run) + " " + V2_SIMULATE +
                                       " run " + quote(c.program) + " " + quote(file));
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_NE(result.err.find("v2_simulate: " + file + c.err + "\n"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.find("reached"), std::string::npos);
    }
    EXPECT_EQ(namesIn(dir.path("")).size(), 5u) << "commands, the FIFO, the garbage, kept, tmp";
    EXPECT_TRUE(namesIn(dir.path("kept")) == std::vector<std::string>{"run"});
}

TEST_F(SimulateToolTest, BreakpointFileLoaded) {
    // A breakpoint file: its "gdb" section, a time breakpoint at 20 ns.
    const std::string breakpoints = dir.path("breakpoints.txt");
    ASSERT_TRUE(testsupport::writeFile(
        breakpoints,
        "{gdb {{100001 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 "
        "{@20.0 ns@::v2::gdb::user_defined::time_breakpoint@20000} {} -1}}}"));
    const std::string file = commands("load-breakpoints {" + breakpoints + "}" +
                                      "\n"
                                      "continue\n"
                                      "quit\n");
    ProgramRun run = tool("run " + quote(V2_CONTROL_CHECK) + " " + quote(file) + " -runfor 10ns");
    if (run.err.find("(LoadBreakpointsCommand) not found in document") != std::string::npos)
        GTEST_SKIP() << "the simulation document has no breakpoint file commands in this build";
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = toolLines(run.out);
    ASSERT_EQ(lines.size(), 8u) << run.out;
    EXPECT_EQ(lines[2].find("stop time time 10000 delta "), 0u) << lines[2];
    // The sc_main breakpoint and the file's.
    EXPECT_EQ(lines[4], "breakpoints 2");
    EXPECT_EQ(lines[5].find("stop time time 20000 delta "), 0u) << lines[5];
    EXPECT_EQ(lines[7], "quit");
    EXPECT_TRUE(leftInTmp().empty());
}

// The processes below `pid` (its children, theirs, ...) with their command
// lines, read from /proc.
std::vector<std::pair<int, std::string>> descendants(int pid) {
    std::vector<std::pair<int, int>> parents;  // a process and its parent
    DIR* proc = ::opendir("/proc");
    while (struct dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        int id = std::atoi(entry->d_name);
        if (id <= 0) continue;
        std::string stat = testsupport::readFile("/proc/" + std::to_string(id) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        parents.emplace_back(id, parent);
    }
    if (proc != nullptr) ::closedir(proc);
    std::vector<int> found{pid};
    for (size_t i = 0; i < found.size(); ++i)
        for (const auto& p : parents)
            if (p.second == found[i]) found.push_back(p.first);
    std::vector<std::pair<int, std::string>> result;
    for (size_t i = 1; i < found.size(); ++i)
        result.emplace_back(
            found[i], testsupport::readFile("/proc/" + std::to_string(found[i]) + "/cmdline"));
    return result;
}

// Whether process `pid` still runs the command line `cmdline` (and is no
// zombie).
bool stillRuns(int pid, const std::string& cmdline) {
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
        return false;
    return testsupport::readFile("/proc/" + std::to_string(pid) + "/cmdline") == cmdline;
}

// The command lines of those processes of `below` that still run once every
// one ended or 30 s passed (a process that outlives the tool, as its
// scratch folder's watcher does until the rest are gone, ends soon after
// it); NULs shown as spaces.
std::vector<std::string> stillRunning(const std::vector<std::pair<int, std::string>>& below) {
    std::vector<std::string> running;
    for (int i = 0; i < 300; ++i) {
        running.clear();
        for (const auto& process : below)
            if (stillRuns(process.first, process.second)) running.push_back(process.second);
        if (running.empty()) break;
        ::usleep(100000);
    }
    for (std::string& cmdline : running)
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
    return running;
}

// The FIFO `path` opened for writing once a reader opened it (a command of
// the tool reads it); -1 when none did within 120 s.
int openWhenRead(const std::string& path) {
    for (int i = 0; i < 1200; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) return fd;
        ::usleep(100000);
    }
    return -1;
}

// Whether process `pid` took the signal `signal` sent to it: no longer
// pending for it (/proc's SigPnd and ShdPnd), waited for at most 60 s.
bool signalTaken(int pid, int signal) {
    const unsigned long long bit = 1ULL << (signal - 1);
    for (int i = 0; i < 6000; ++i) {
        bool pending = false;
        for (const std::string& line :
             testsupport::lines(testsupport::readFile("/proc/" + std::to_string(pid) + "/status")))
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
                pending = pending || (std::strtoull(line.c_str() + 7, nullptr, 16) & bit) != 0;
        if (!pending) return true;
        ::usleep(10000);
    }
    return false;
}

// SIGTERM or SIGINT ends a run: the tool is ended by that signal, its
// simulation folder goes, and the debugger, its gdb shell and the program
// under qemu end with it. (A SIGINT ends the run only as the second one
// before the tool looked at the first: here, held up in a command.)
TEST_F(SimulateToolTest, ASignalEndsTheRunWithItsFoldersAndProcesses) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // The run is held up in a command that reads a FIFO.
        const std::string fifo = dir.path("held.fifo");
        ::unlink(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string file = commands("eval exec cat " + fifo + "\n");
        pid_t simulate = ::fork();
        ASSERT_GE(simulate, 0);
        if (simulate == 0) {
            // As a command started in the foreground: both signals in their
            // default action.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            ::setenv("TMPDIR", tmp().c_str(), 1);
            ::unsetenv("DISPLAY");
            const std::string fixture = V2_SC_FIXTURE;
            ::execl(V2_SIMULATE, V2_SIMULATE, "run", fixture.c_str(), file.c_str(), nullptr);
            ::_exit(121);
        }
        const int held = openWhenRead(fifo);
        std::vector<std::pair<int, std::string>> below = descendants(simulate);
        ASSERT_GE(held, 0) << "the run did not start";
        EXPECT_GE(below.size(), 3u) << "the gdb shell, gdb and qemu";
        auto runFolders = [&]() {
            int folders = 0;
            for (const std::string& name : leftInTmp())
                folders += name.rfind("v2_simulate-", 0) == 0;
            return folders;
        };
        EXPECT_EQ(runFolders(), 1) << "the run's folder";
        ASSERT_EQ(::kill(simulate, signal), 0);
        if (signal == SIGINT) {
            // The tool takes a SIGINT as gdb does; held up in a command, it
            // is ended by the second one.
            ASSERT_TRUE(signalTaken(simulate, signal)) << "the first SIGINT is taken";
            ASSERT_EQ(::kill(simulate, signal), 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(simulate, &status, 0), simulate);
        // The reader of the FIFO ends with it.
        ::close(held);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "exited " << WIFEXITED(status) << " status " << WEXITSTATUS(status) << " signal "
            << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(runFolders(), 0) << "the run's folder went with the tool";
        EXPECT_EQ(stillRunning(below), std::vector<std::string>{}) << "still running";
        // The debugger's own folder went with it.
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// A run ended by SIGTERM before its program reaches sc_main leaves nothing
// in TMPDIR: the debugger's folder of the program's start goes with the
// tool's. (The program writes a byte into a FIFO from its start-up and then
// waits: the byte is the test's event that the program runs.)
TEST_F(SimulateToolTest, ASignalBeforeElaborationLeavesNothingInTmpdir) {
    const std::string hold = dir.path("hold");
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    ASSERT_TRUE(testsupport::writeFile(dir.path("holder.c"),
                                       "#include <fcntl.h>\n#include <unistd.h>\n"
                                       "__attribute__((constructor)) static void hold(void) {\n"
                                       "    int fd = open(\"" +
                                           hold +
                                           "\", O_WRONLY);\n"
                                           "    if (fd >= 0) write(fd, \"x\", 1);\n"
                                           "    for (;;) pause();\n}\n"
                                           "int main(void) { return 0; }\n"));
    const std::string holder = dir.path("holder");
    ASSERT_EQ(
        runProgram("gcc -m32 -g -o " + quote(holder) + " " + quote(dir.path("holder.c"))).status,
        0);
    const std::string file = commands("parameters\n");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int held = ::open(hold.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    pid_t simulate = ::fork();
    ASSERT_GE(simulate, 0);
    if (simulate == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        ::setenv("TMPDIR", tmp().c_str(), 1);
        ::unsetenv("DISPLAY");
        ::dup2(pipeEnds[1], 1);
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::close(held);
        ::execl(V2_SIMULATE, V2_SIMULATE, "run", holder.c_str(), file.c_str(), nullptr);
        ::_exit(121);
    }
    ::close(pipeEnds[1]);
    // Waits for the program's byte, or for the tool's end.
    std::string said;
    bool running = false;
    while (!running) {
        struct pollfd events[2] = {{held, POLLIN, 0}, {pipeEnds[0], POLLIN, 0}};
        ASSERT_GT(::poll(events, 2, -1), 0);
        char buffer[512];
        if (events[0].revents & POLLIN) running = ::read(held, buffer, 1) == 1;
        if (!running && (events[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0) << "the tool ended before the program ran: " << said;
            said.append(buffer, size_t(n));
        }
    }
    EXPECT_EQ(leftInTmp().size(), 1u) << "the tool's folder while it runs";
    ASSERT_EQ(::kill(simulate, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(simulate, &status, 0), simulate);
    ::close(held);
    ::close(pipeEnds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(leftInTmp(), std::vector<std::string>{}) << "nothing left, the debugger's folder too";
}

// A kept simulation directory is one run's at a time: while another run
// holds it (its lock taken here), a run is refused with that said, and
// leaves nothing in TMPDIR.
TEST_F(SimulateToolTest, AKeptDirectoryInUseIsRefused) {
    const std::string kept = dir.path("kept run");
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    int lock = ::open(kept.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ProgramRun run = runProgram(
        "env -u DISPLAY TMPDIR=" + quote(tmp()) + " V2_SIMULATE_DIRECTORY=" + quote(kept) + " " +
        V2_SIMULATE + " run " + quote(V2_SC_FIXTURE) + " " + quote(commands("parameters\n")));
    ::close(lock);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("v2_simulate: the simulation directory " + kept + " is in use by another run"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(namesIn(kept), std::vector<std::string>{}) << "nothing written into it";
    EXPECT_EQ(leftInTmp(), std::vector<std::string>{});
}

// v2_simulate run as at a terminal: in a process group of its own, its
// standard output and error read as they come; SIGINT sent to it alone or,
// as a terminal's Ctrl-C, to its whole group (the tool, the gdb shell, the
// debugger and qemu as the tool started them).
class LiveTool {
  public:
    // `folder`, when given, is the tool's current directory, with core
    // files allowed there as a user's shell may allow them.
    LiveTool(const std::string& tmp, const std::string& program, const std::string& commands,
             const std::string& option, const std::string& folder = "") {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            if (!folder.empty()) {
                struct rlimit core;
                if (::getrlimit(RLIMIT_CORE, &core) == 0) {
                    core.rlim_cur = core.rlim_max;
                    ::setrlimit(RLIMIT_CORE, &core);
                }
                if (::chdir(folder.c_str()) != 0) ::_exit(122);
            }
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::execl(V2_SIMULATE, V2_SIMULATE, "run", program.c_str(), commands.c_str(),
                    option.c_str(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
        ::setpgid(pid, pid);
        ::close(out[1]);
        ::close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    ~LiveTool() {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0) ::close(outFd);
        if (errFd >= 0) ::close(errFd);
    }
    // SIGINT to the tool, or to its whole process group.
    void interrupt(bool group) { ::kill(group ? -pid : pid, SIGINT); }
    // Reads until the standard output holds the line `line` `times` times,
    // or the tool's output ends (a bound of 300 s turns a hang into a
    // failure).
    bool waitForLine(const std::string& line, size_t times = 1) {
        for (int turn = 0; lineCount(line) < times; ++turn)
            if (turn > 0 && !readSome(300000)) return false;
        return true;
    }
    size_t lineCount(const std::string& line) const {
        size_t found = 0;
        for (const std::string& each : testsupport::lines(out)) found += each == line;
        return found;
    }
    // Reads the rest and reaps the tool; its wait status.
    int finish() {
        while (readSome(300000)) {
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    pid_t pid = -1;
    std::string out;
    std::string err;

  private:
    // Reads what either stream holds, waiting at most `milliseconds`;
    // false once both ended or nothing came.
    bool readSome(int milliseconds) {
        struct pollfd streams[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (outFd < 0 && errFd < 0) return false;
        if (::poll(streams, 2, milliseconds) <= 0) return false;
        bool read = false;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (streams[i].revents == 0) continue;
            int& fd = i == 0 ? outFd : errFd;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd);
                fd = -1;
                continue;
            }
            (i == 0 ? out : err).append(buffer, size_t(n));
            read = true;
        }
        return read || outFd >= 0 || errFd >= 0;
    }
    int outFd = -1;
    int errFd = -1;
};

const std::string kEndsProgram = V2_ENDS_PROGRAM;

// A SIGINT while the program does not run (the tool held up in a command
// that reads a FIFO) stops nothing: the tool says so and the commands go
// on. Then a Ctrl-C at the terminal (SIGINT to the tool's whole process
// group) while the program loops without advancing time: the tool presses
// the window's Stop, the program stops where it loops, the stop is printed
// with its frames, and the next commands run; gdb says no "Quit", the
// program stops once, and no Python traceback is printed.
TEST_F(SimulateToolTest, SigintStopsTheRunningProgramAndTheCommandsGoOn) {
    const std::string fifo = dir.path("held.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file =
        commands("eval exec cat " + fifo + "\ncontinue\neval {output ends_spin_turns}\nquit\n");
    LiveTool tool(tmp(), kEndsProgram, file, "spin");
    const int held = openWhenRead(fifo);
    ASSERT_GE(held, 0) << tool.out << tool.err;
    tool.interrupt(false);
    ASSERT_TRUE(signalTaken(tool.pid, SIGINT));
    ASSERT_EQ(::write(held, "let go\n", 7), 7);  // a FIFO with a reader takes 7 bytes at once
    ::close(held);
    ASSERT_TRUE(tool.waitForLine("ends: spinning")) << tool.out << tool.err;
    tool.interrupt(true);
    const int status = tool.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << tool.out << tool.err;
    std::vector<std::string> seen;
    for (const std::string& line : testsupport::lines(tool.out))
        if (line.find("stop ") == 0 || line.find("frame 0 ") == 0 || line == "interrupt" ||
            line == "let go" || line == "quit" ||
            (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos))
            seen.push_back(line);
    ASSERT_EQ(seen.size(), 8u) << tool.out;
    EXPECT_EQ(seen[0], "stop elaborated time 0 delta 0 process -");
    EXPECT_EQ(seen[2], "let go");
    // Stopped where the thread runs (its loop, or the print just before),
    // with its frames; the count of turns read at the stop.
    EXPECT_EQ(seen[3], "interrupt");
    EXPECT_EQ(seen[4].find("stop debugger time 20000 delta "), 0u) << seen[4];
    EXPECT_NE(seen[4].find(" process top.run"), std::string::npos) << seen[4];
    EXPECT_EQ(seen[5].find("frame 0 "), 0u) << seen[5];
    EXPECT_EQ(seen[7], "quit");
    EXPECT_EQ(tool.lineCount("Program received signal SIGINT, Interrupt."), 1u) << tool.out;
    EXPECT_NE(tool.err.find("v2_simulate: the program is not running: nothing to interrupt\n"),
              std::string::npos)
        << tool.err;
    for (const char* never : {"Quit", "Traceback", "KeyboardInterrupt"}) {
        EXPECT_EQ(tool.out.find(never), std::string::npos) << tool.out;
        EXPECT_EQ(tool.err.find(never), std::string::npos) << tool.err;
    }
    EXPECT_TRUE(leftInTmp().empty());
}

// A program that does not answer the Stop (it blocks SIGINT): a second
// SIGINT ends the run, with what the tool made: the program, qemu, the
// debugger and the gdb shell gone, the folders removed; the tool ends by
// SIGINT, with no Python traceback.
TEST_F(SimulateToolTest, ASecondSigintEndsARunWhoseProgramDoesNotStop) {
    const std::string file = commands("continue\neval never reached\n");
    LiveTool tool(tmp(), kEndsProgram, file, "spin-deaf");
    ASSERT_TRUE(tool.waitForLine("ends: spinning")) << tool.out << tool.err;
    std::vector<std::pair<int, std::string>> below = descendants(tool.pid);
    EXPECT_GE(below.size(), 3u) << "the gdb shell, gdb and qemu";
    tool.interrupt(false);
    ASSERT_TRUE(tool.waitForLine("interrupt")) << tool.out << tool.err;
    tool.interrupt(false);
    const int status = tool.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << tool.err;
    EXPECT_NE(tool.err.find(":1: interrupted again while the program does not stop\n"),
              std::string::npos)
        << tool.err;
    EXPECT_EQ(tool.out.find("reached"), std::string::npos);
    for (const char* never : {"Traceback", "KeyboardInterrupt"}) {
        EXPECT_EQ(tool.out.find(never), std::string::npos) << tool.out;
        EXPECT_EQ(tool.err.find(never), std::string::npos) << tool.err;
    }
    EXPECT_EQ(stillRunning(below), std::vector<std::string>{}) << "reaped with the run";
    EXPECT_TRUE(leftInTmp().empty());
}

// Two SIGINTs that cross the program's stop: the second comes as the
// window's Stop that the first pressed sends the program its SIGINT, or
// while gdb takes the stop that made (sent from gdb itself, so the crossing
// is certain). The run ends as a second SIGINT ends it, gdb meets no
// internal error, and neither the gdb shell, gdb nor qemu could write a
// core file into the user's folder (their core size is 0 while they run;
// the tool's folder allows core files).
TEST_F(SimulateToolTest, ASecondSigintCrossingTheStopEndsTheRunCleanly) {
    // The tool is the parent of the gdb shell, gdb's parent.
    const std::string tool =
        "import os, signal; tool = int(open('/proc/%d/stat' % "
        "os.getppid()).read().rsplit(')', 1)[1].split()[1]); ";
    const std::string crossings[] = {
        "from telva_host.target import TARGET; sent = TARGET.interrupt; "
        "TARGET.interrupt = lambda: (sent(), os.kill(tool, signal.SIGINT))",
        "gdb.events.stop.connect(lambda e: os.kill(tool, signal.SIGINT) "
        "if getattr(e, 'stop_signal', '') == 'SIGINT' else None)",
    };
    for (const std::string& crossing : crossings) {
        SCOPED_TRACE(crossing);
        crossTheStop("eval {python " + tool + crossing + "}\ncontinue\neval never reached\n",
                     crossing.substr(0, 4));
    }
}

void SimulateToolTest::crossTheStop(const std::string& text, const std::string& name) {
    const std::string file = commands(text);
    const std::string folder = dir.path("user-" + name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    LiveTool tool(tmp(), kEndsProgram, file, "spin", folder);
    ASSERT_TRUE(tool.waitForLine("ends: spinning")) << tool.out << tool.err;
    std::vector<std::pair<int, std::string>> below = descendants(tool.pid);
    size_t limited = 0;
    for (const auto& process : below) {
        if (process.second.find("gdb") == std::string::npos &&
            process.second.find("qemu-i386") == std::string::npos)
            continue;
        for (const std::string& line : testsupport::lines(
                 testsupport::readFile("/proc/" + std::to_string(process.first) + "/limits")))
            if (line.rfind("Max core file size", 0) == 0) {
                std::vector<std::string> words;
                std::string word;
                for (char c : line.substr(18) + " ")
                    if (c == ' ') {
                        if (!word.empty()) words.push_back(word);
                        word.clear();
                    } else {
                        word += c;
                    }
                EXPECT_FALSE(words.empty() || words[0] != "0") << process.second << ": " << line;
                ++limited;
            }
    }
    EXPECT_GE(limited, 3u) << "the gdb shell, gdb and qemu";
    tool.interrupt(false);
    const int status = tool.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << tool.err;
    EXPECT_NE(tool.err.find(": interrupted again while the "), std::string::npos) << tool.err;
    EXPECT_EQ(tool.out.find("reached"), std::string::npos);
    for (const char* never : {"internal-error", "Assertion", "Traceback", "core dumped"}) {
        EXPECT_EQ(tool.out.find(never), std::string::npos) << tool.out;
        EXPECT_EQ(tool.err.find(never), std::string::npos) << tool.err;
    }
    EXPECT_EQ(stillRunning(below), std::vector<std::string>{}) << "reaped with the run";
    EXPECT_TRUE(leftInTmp().empty());
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{}) << "no core file";
}

}  // namespace
