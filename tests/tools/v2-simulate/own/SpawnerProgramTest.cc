// The run control on the tests' second program of a user's own
// (programs/spawner.cc), against plain gdb on the same binary: a run of
// 100 000 short-lived processes ends as under plain gdb, in as much memory;
// no run command passes an armed breakpoint; a Next over a call that
// waits ends on the caller's next line; the first Step or Next from a
// process stop goes where gdb's goes from the line the stop shows; a
// spawned process of any kind stops at its first run and in its own code.
//
// Each table runs the tool once and plain gdb once, row after row: a row's
// commands move each from where the row before left it, and the row's last
// stop is compared.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

const std::string& spawnerSource() {
    static const std::string path = V2_SPAWNER_SOURCE;
    return path;
}

std::string line(const std::string& mark) { return std::to_string(lineOf(mark, spawnerSource())); }

// Where a run command left the program: the tool's stop line ("stop REASON
// time T delta D process P") and its innermost frame ("frame 0 FUNCTION
// FILE:LINE"), or plain gdb's stop as the test's script prints it.
struct Landing {
    std::string reason;  // the tool's; "" for gdb's
    unsigned long long time = 0;
    unsigned long long delta = 0;
    std::string process;  // the tool's
    std::string function;
    int line = 0;
};

std::ostream& operator<<(std::ostream& out, const Landing& l) {
    return out << "{" << l.reason << " " << l.time << "/" << l.delta << " " << l.process << " "
               << l.function << ":" << l.line << "}";
}

// The tool's stops in its output, in order (the elaboration stop first).
std::vector<Landing> toolLandings(const std::string& out) {
    std::vector<Landing> found;
    bool framed = true;
    for (const std::string& text : testsupport::lines(out)) {
        if (text.compare(0, 5, "stop ") == 0) {
            Landing landing;
            char reason[64] = {}, process[512] = {};
            if (std::sscanf(text.c_str(), "stop %63s time %llu delta %llu process %511s", reason,
                            &landing.time, &landing.delta, process) == 4) {
                landing.reason = reason;
                landing.process = process;
            }
            found.push_back(landing);
            framed = false;
        } else if (text.compare(0, 8, "frame 0 ") == 0 && !framed) {
            // The function may hold blanks ("std::__invoke_impl<void, ...>"):
            // the place is the last word.
            const size_t last = text.rfind(' ');
            found.back().function = text.substr(8, last - 8);
            found.back().line = std::atoi(text.substr(text.rfind(':') + 1).c_str());
            framed = true;
        }
    }
    return found;
}

// gdb's stops as the script's stop handler prints them ("@@stop T D
// FUNCTION LINE"), the rows' marks ("@@row N") between them: the last stop
// before each mark after the first, and the last one.
std::vector<Landing> gdbRowLandings(const std::string& out) {
    std::vector<Landing> rows;
    Landing last;
    bool started = false;
    for (const std::string& text : testsupport::lines(out)) {
        if (text.compare(0, 6, "@@row ") == 0) {
            if (started) rows.push_back(last);
            started = true;
        } else if (text.compare(0, 7, "@@stop ") == 0) {
            Landing landing;
            // The function is the words between the numbers and the line.
            const size_t end = text.rfind(' ');
            if (std::sscanf(text.c_str(), "@@stop %llu %llu", &landing.time, &landing.delta) == 2) {
                const size_t from = text.find(' ', text.find(' ', 7) + 1) + 1;
                landing.function = text.substr(from, end - from);
                landing.line = std::atoi(text.c_str() + end + 1);
            }
            last = landing;
        }
    }
    rows.push_back(last);
    return rows;
}

// A row: the tool's commands and plain gdb's ("": gdb stays where the row
// before left it), and what of the tool's last stop must agree with gdb's.
enum class Match {
    // A stop of gdb's own (a step, a finish): gdb's function, line, time
    // and delta cycle.
    Place,
    // The process breakpoint of `process` (its activation): gdb's time and
    // delta cycle at its breakpoint on the process's function.
    Activation,
    // The same, and the console shows the stop at gdb's function and line
    // (the process's first run).
    ActivationShown,
};

struct Row {
    const char* what;
    std::string tool;
    std::string plain;
    Match match;
    const char* process;
};

// The words that set the program going in the tool's commands: each prints
// one stop.
int runCommands(const std::string& commands) {
    int count = 0;
    for (const std::string& text : testsupport::lines(commands)) {
        const std::string word = text.substr(0, text.find(' '));
        for (const char* run :
             {"continue", "step", "next", "finish", "until", "run-for", "step-delta", "step-time"})
            if (word == run) ++count;
    }
    return count;
}

// gdb's stop handler: each stop prints the simulation's time and delta
// count and the innermost frame's function and line.
const char* const kStopMarks =
    "python\n"
    "def telva_test_mark(event):\n"
    "    frame = gdb.newest_frame()\n"
    "    context = gdb.parse_and_eval('sc_core::sc_curr_simcontext')\n"
    "    gdb.write('@@stop %d %d %s %d\\n' % (int(context['m_curr_time']['m_value']),\n"
    "              int(context['m_delta_count']), frame.name(), frame.find_sal().line))\n"
    "gdb.events.stop.connect(telva_test_mark)\n"
    "end\n";

class SpawnerProgramTest : public OwnProgramTest {
  protected:
    SpawnerProgramTest() { binary = V2_SPAWNER_PROGRAM; }

    // Runs the rows' commands through the tool and through plain gdb, once
    // each, and compares each row's last stop as the row says.
    void runRows(const std::vector<Row>& rows) {
        std::string tool, plain = kStopMarks;
        for (size_t i = 0; i < rows.size(); ++i) {
            tool += rows[i].tool;
            plain += "echo @@row " + std::to_string(i) + "\\n\n" + rows[i].plain;
        }
        const ProgramRun run = simulate(tool + "quit\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const ProgramRun gdb = plainGdb(plain);
        const std::vector<Landing> stops = toolLandings(run.out);
        const std::vector<Landing> expected = gdbRowLandings(gdb.out);
        ASSERT_EQ(expected.size(), rows.size()) << gdb.out << gdb.err;
        size_t stop = 0;  // the elaboration stop
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            SCOPED_TRACE(row.what);
            stop += size_t(runCommands(row.tool));
            ASSERT_LT(stop, stops.size()) << run.out;
            const Landing& got = stops[stop];
            const Landing& want = expected[i];
            EXPECT_EQ(got.time, want.time) << got << " plain gdb: " << want;
            EXPECT_EQ(got.delta, want.delta) << got << " plain gdb: " << want;
            if (row.match == Match::Place) {
                EXPECT_EQ(got.reason, "debugger") << got;
                EXPECT_EQ(got.function, want.function) << got << " plain gdb: " << want;
                EXPECT_EQ(got.line, want.line) << got << " plain gdb: " << want;
                continue;
            }
            EXPECT_EQ(got.reason, "process") << got;
            EXPECT_EQ(got.process, row.process) << got;
            if (row.match == Match::ActivationShown) {
                const std::string shown = "\nProcess " + std::string(row.process) + ", " +
                                          want.function + "() at " + spawnerSource() + ":" +
                                          std::to_string(want.line) + "\n" +
                                          std::to_string(want.line) + "\t";
                EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
            }
        }
        // The run-time's own code is never where a step lands.
        for (const Landing& landing : stops)
            for (const char* never : {"stopForDebugger", "processStarts", "FirstRun"})
                EXPECT_EQ(landing.function.find(never), std::string::npos) << landing;
    }
};

// Run commands and process breakpoints on the static processes: no run
// command passes an armed breakpoint (the process's own included: a Finish
// or an Until stops at its next activation, as plain gdb's finish or
// advance stops at the next hit of its breakpoint on the function); a Step,
// Next or Until of one line goes on over the stepping process's own wait,
// also in a call (Next over a blocking transport), as gdb's; the first
// Step or Next from a process stop goes where gdb's goes from the line the
// stop shows.
TEST_F(SpawnerProgramTest, RunCommandsStopWherePlainGdbStops) {
    const std::string src = spawnerSource();
    runRows({
        {"the first step at a thread's first run", "break-process top.stage.run\ncontinue\nstep\n",
         "break Stage::run\ncontinue\nstep\n", Match::Place, ""},
        {"next", "next\n", "next\n", Match::Place, ""},
        {"finish from the thread's function stops at the breakpoint's next hit", "finish\n",
         "finish\n", Match::Activation, "top.stage.run"},
        {"finish right from the process stop", "finish\n", "finish\n", Match::Activation,
         "top.stage.run"},
        {"until a line beyond the next hit stops at the hit",
         "until " + src + " " + line("churn") + "\n", "advance " + src + ":" + line("churn") + "\n",
         Match::Activation, "top.stage.run"},
        {"run for longer than to the next hit stops at the hit", "run-for 20 ns\n", "continue\n",
         Match::Activation, "top.stage.run"},
        {"the first next from a thread back from its wait goes to the line after the wait",
         "next\n", "", Match::Place, ""},
        {"next over the wait with the breakpoint armed", "next\nnext\nnext\n", "next\nnext\nnext\n",
         Match::Place, ""},
        // The until's breakpoint went with the stop that ended it: the
        // continue passes the churn's line at 20 ns.
        {"next over a call whose callee waits ends on the caller's next line",
         "delete-breakpoints\nbreak-process top.cpu.run\ncontinue\nuntil " + src + " " +
             line("cpu call") + "\nnext\n",
         "delete\nbreak " + src + ":" + line("cpu call") + "\ncontinue\nnext\n", Match::Place, ""},
        {"next over the callee's own wait",
         "break-function Router::b_transport\ncontinue\ncontinue\nnext\nnext\n",
         "delete\nbreak Router::b_transport\ncontinue\nnext\nnext\n", Match::Place, ""},
        {"the first step at a method's stop",
         "delete-breakpoints\nbreak-process top.mon.tick\ncontinue\nstep\n",
         "delete\nbreak Monitor::tick\ncontinue\nstep\n", Match::Place, ""},
        {"the first next at a method's stop", "continue\nnext\n", "continue\nnext\n", Match::Place,
         ""},
        {"finish stops at another process's breakpoint",
         "delete-breakpoints\nbreak-process top.stage.run\ncontinue\ndelete-breakpoints\n"
         "break-process top.mon.tick\nfinish\n",
         "delete\nbreak Stage::run\ncontinue\ndelete\nbreak Monitor::tick\nfinish\n",
         Match::Activation, "top.mon.tick"},
    });
}

// Processes spawned while the simulation runs, of each kind (a thread and
// a method of a function, of a member bound with sc_bind, of a function
// object): a process breakpoint set by name before the process exists
// stops at its first run (a spawned thread runs first in the delta cycle
// that spawned it, before any stop of the run-time could see it), and so
// do those set on spawned threads that have not run yet (by their
// addresses), at gdb's time and delta cycle, the console showing gdb's
// function and line; Step, Next and Finish then go where gdb's go, in the
// process's own code. The methods ran first at 5 ns, before the threads:
// their breakpoints stop them from their second run on, at 10 ns.
TEST_F(SpawnerProgramTest, SpawnedProcessesStopAtTheirFirstRunInTheirOwnCode) {
    const std::string methods =
        "break-process top.spawner.run.method_function\nbreak-process top.spawner.run.kicker\n"
        "break-process top.spawner.run.method_functor\n";
    runRows({
        {"a thread of a function", "break-process top.spawner.run.from_function\ncontinue\n",
         "break fromFunction\ncontinue\n", Match::ActivationShown, "top.spawner.run.from_function"},
        {"its first next", "next\n", "next\n", Match::Place, ""},
        // The other threads exist and have not run: their breakpoints take
        // their addresses.
        {"a thread of a member bound with sc_bind",
         "break-process top.spawner.run.blip\nbreak-process top.spawner.run.functor\ncontinue\n",
         "break Spawner::blip\nbreak Functor::operator()\ncontinue\n", Match::ActivationShown,
         "top.spawner.run.blip"},
        {"its first step", "step\n", "step\n", Match::Place, ""},
        {"a thread of a function object", "continue\n", "continue\n", Match::ActivationShown,
         "top.spawner.run.functor"},
        {"its first next", "next\n", "next\n", Match::Place, ""},
        {"the finish stops at the first run of a thread spawned before",
         "break-process top.spawner.run.late\n" + methods + "finish\n",
         "break Spawner::late\nbreak methodFunction\nbreak Spawner::kicked\n"
         "break MethodFunctor::operator()\nfinish\n",
         Match::ActivationShown, "top.spawner.run.late"},
        {"a method of a function object", "continue\n", "continue\n", Match::ActivationShown,
         "top.spawner.run.method_functor"},
        {"its first step", "step\n", "step\n", Match::Place, ""},
        {"a method of a member bound with sc_bind", "continue\n", "continue\n",
         Match::ActivationShown, "top.spawner.run.kicker"},
        {"its first next", "next\n", "next\n", Match::Place, ""},
        {"its finish", "finish\n", "finish\n", Match::Place, ""},
        {"a method of a function", "continue\n", "continue\n", Match::ActivationShown,
         "top.spawner.run.method_function"},
        {"its first step", "step\n", "step\n", Match::Place, ""},
        // The three threads come back from their waits (stops of the tool
        // alone) and end; the threads spawned from 20 ns on are made where
        // they were: their breakpoints stop none of them.
        {"an ended process's breakpoint stops no process made at its address",
         "continue\ncontinue\ncontinue\nbreak-function brief\ncontinue\n",
         "break brief\ncontinue\n", Match::Place, ""},
    });
}

// 50 000 threads and 50 000 methods spawned and ended (more threads than
// the 32-bit address space holds stacks for at once): under the tool the
// program ends as under plain gdb, in as much memory (what the run-time
// keeps of a process lets SystemC free it).
TEST_F(SpawnerProgramTest, ManyShortLivedProcessesEndAsWithoutTheTool) {
    const ProgramRun run = simulate("continue\nquit\n");
    const ProgramRun gdb = plainGdb("continue\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nend status 0\n"), std::string::npos) << run.out;
    for (const char* what : {"spawned ", "ran ", "END time "}) {
        const std::vector<std::string> tool = linesWith(run.out, what);
        const std::vector<std::string> plainGdb = linesWith(gdb.out, what);
        ASSERT_EQ(plainGdb.size(), 1u) << gdb.out << gdb.err;
        EXPECT_EQ(tool, plainGdb) << run.out;
    }
    EXPECT_EQ(linesWith(gdb.out, "spawned ")[0], "spawned 50000 threads 50000 methods");
    // The peak resident memory of the program (qemu's) under each: the
    // run-time's own is a few megabytes; a process kept alive costs its
    // stack.
    const std::vector<std::string> toolPeak = linesWith(run.out, "peak memory ");
    const std::vector<std::string> gdbPeak = linesWith(gdb.out, "peak memory ");
    ASSERT_EQ(toolPeak.size(), 1u) << run.out;
    ASSERT_EQ(gdbPeak.size(), 1u) << gdb.out;
    const long tool = std::atol(toolPeak[0].c_str() + 12);
    const long plain = std::atol(gdbPeak[0].c_str() + 12);
    ASSERT_GT(plain, 0) << gdbPeak[0];
    EXPECT_LT(tool, plain + 16 * 1024)
        << "under the tool " << tool << " kB, under plain gdb " << plain << " kB";
    std::printf("peak memory under the tool %ld kB, under plain gdb %ld kB\n", tool, plain);
}

}  // namespace
