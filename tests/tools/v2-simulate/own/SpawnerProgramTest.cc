// The run control on the tests' second program of a user's own
// (programs/spawner.cc), against plain gdb on the same binary: a run of
// 100 000 short-lived processes ends as under plain gdb, in as much memory;
// no run command passes an armed breakpoint; a Next over a call that
// waits ends on the caller's next line; the first Step or Next from a
// process stop goes where gdb's goes from the line the stop shows; a
// spawned process of any kind stops at its first run and in its own code.
//
// Each table runs the tool once and plain gdb once (RunRows.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/RunRows.h"

namespace {

using namespace own_program;

const std::string& spawnerSource() {
    static const std::string path = V2_SPAWNER_SOURCE;
    return path;
}

class SpawnerProgramTest : public RunRowsTest {
  protected:
    SpawnerProgramTest() {
        binary = V2_SPAWNER_PROGRAM;
        rowsSource = spawnerSource();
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
