// The run control on the tests' approximately-timed model of a user's own
// (programs/atm.cc), against plain gdb on the same binary under qemu-i386:
// a Next over a call that waits ends on the caller's next line with the
// thread's breakpoint armed, whatever the callee returns; a breakpoint set
// at a stop inside a delta cycle stops at what is left of that delta
// cycle; a step to the next delta cycle with none pending says so and
// runs nothing; no start of the program shows gdb's report of qemu's
// first instruction or of its trap.
#include <string>
#include <vector>

#include "tools/v2-simulate/own/RunRows.h"

namespace {

using namespace own_program;

const std::string& atmSource() {
    static const std::string path = V2_ATM_SOURCE;
    return path;
}

class AtmStopsTest : public RunRowsTest {
  protected:
    AtmStopsTest() {
        binary = V2_ATM_PROGRAM;
        rowsSource = atmSource();
    }
};

// The simulation's time in a gdb condition.
const char kTime[] = "sc_core::sc_curr_simcontext->m_curr_time.m_value";

// A Next over a call whose callee waits, the thread's process breakpoint
// armed (each wait's return is that process's activation), ends on the
// caller's next line as gdb's next does: over a FIFO's read that returns
// its struct by value (the callee pops the hidden pointer to the result,
// so the caller's stack pointer after the call is not the one of the
// frame's unwinding), from the thread's first run and from a line, and
// over a call of the thread's own that waits twice.
TEST_F(AtmStopsTest, NextOverACallThatWaitsEndsOnTheNextLineWithTheBreakpointArmed) {
    runRows({
        {"the thread's first run", "break-process top.sys.cpu.run\ncontinue\n",
         "break AtCpu::run\ncontinue\n", Match::ActivationShown, "top.sys.cpu.run"},
        {"next over the read from the first run", "next\n", "next\n", Match::Place, ""},
        {"two lines", "next\nnext\n", "next\nnext\n", Match::Place, ""},
        {"next over a call of its own that waits twice", "next\n", "next\n", Match::Place, ""},
        {"back to the read", "next\nnext\n", "next\nnext\n", Match::Place, ""},
        {"next over the read from a line stop", "next\n", "next\n", Match::Place, ""},
    });
}

// A breakpoint set at a stop takes effect for what is still to come in
// that delta cycle, as gdb's breakpoint set there does: a buffer's update
// (plain gdb's breakpoint on sc_buffer<int>::update), a FIFO's (on
// sc_fifo<Packet>::update), an event's delta notification made by the
// method that stands at the stop (it triggers at the end of that delta
// cycle, where gdb stands).
TEST_F(AtmStopsTest, ABreakpointSetAtAStopStopsInWhatIsLeftOfThatDeltaCycle) {
    const std::string src = atmSource();
    runRows({
        {"seq.run back from its wait, before it writes top.pulse",
         "run-for 35 ns\nbreak-process top.seq.run\ncontinue\nnext\n",
         "break " + src + ":" + line("seq back") + " if " + kTime + " >= 40000\ncontinue\n",
         Match::Place, ""},
        {"the buffer it writes", "delete-breakpoints\nbreak top.pulse\ncontinue\n",
         "delete\nbreak sc_core::sc_buffer<int, (sc_core::sc_writer_policy)0>::update\n"
         "continue\n",
         Match::Event, ""},
        {"where the FIFO's writer stands",
         "delete-breakpoints\nbreak-line " + src + " " + line("feed write") + "\ncontinue\n",
         "delete\nbreak " + src + ":" + line("feed write") + "\ncontinue\n", Match::Place, ""},
        {"the FIFO it writes", "delete-breakpoints\nbreak top.sys.cmds\ncontinue\n",
         "delete\nbreak sc_core::sc_fifo<Packet>::update\ncontinue\n", Match::Event, ""},
        {"where the target's method notifies the initiator's event",
         "delete-breakpoints\nbreak-line " + src + " " + line("end req") + "\ncontinue\n",
         "delete\nbreak " + src + ":" + line("end req") + "\ncontinue\n", Match::Place, ""},
        {"the event it notifies", "delete-breakpoints\nbreak top.sys.cpu.end_req\ncontinue\n",
         "delete\n", Match::Event, ""},
    });
}

// A step to the next delta cycle runs one while one is pending at the
// current time; with none pending it runs nothing, the program's output
// untouched (the library's sc_start of no time would warn into it), and
// the console says so. The delta count the steps leave is the one plain
// gdb reads at the program's next activation (the count moves with each
// delta cycle, not with the time), after a run for a time and after a
// process's stop inside a delta cycle; the program then ends as under
// plain gdb.
TEST_F(AtmStopsTest, AStepWithNoDeltaCyclePendingSaysSoAndRunsNothing) {
    // clang-format off
    const struct {
        const char* what;
        std::string tool;   // to the stop the steps start from
        std::string plain;  // gdb's next activation after that stop's time
        int steps;
    } cases[] = {
        {"after a run for a time",  "run-for 30 ns\n",
         "break Sys::on_tick if " + std::string(kTime) + " > 30000\ncontinue\n",                  8},
        {"from a process's stop",   "break-process top.sys.on_tick\ncontinue\n",
         "delete\nbreak AtMem::peq_cb if " + std::string(kTime) + " > 31000\ncontinue\n",         3},
    };
    // clang-format on
    std::string tool, plain = kStopMarks;
    for (const auto& c : cases) {
        tool += c.tool;
        for (int i = 0; i < c.steps; ++i) tool += "step-delta\n";
        tool += "delete-breakpoints\n";
        plain += c.plain;
    }
    const ProgramRun run = simulate(tool + "continue\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(plain + "delete\ncontinue\n");
    std::vector<Landing> next;
    for (const std::string& text : linesWith(gdb.out, "@@stop ")) {
        Landing landing;
        std::sscanf(text.c_str(), "@@stop %llu %llu", &landing.time, &landing.delta);
        next.push_back(landing);
    }
    ASSERT_EQ(next.size(), sizeof cases / sizeof cases[0]) << gdb.out << gdb.err;

    // The tool's stops, each with the console's text before it.
    std::vector<std::string> said(1);
    for (const std::string& text : testsupport::lines(run.out)) {
        if (text.compare(0, 5, "stop ") == 0)
            said.push_back("");
        else
            said.back() += text + "\n";
    }
    const std::vector<Landing> stops = toolLandings(run.out);
    ASSERT_EQ(said.size(), stops.size() + 1) << run.out;
    size_t stop = 0;  // the elaboration stop
    for (size_t i = 0; i < next.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        stop += size_t(runCommands(c.tool));
        ASSERT_LT(stop + size_t(c.steps), stops.size()) << run.out;
        const unsigned long long time = stops[stop].time;
        const std::string none =
            "\nNo delta cycle is pending at " + std::to_string(time / 1000) + " ns\n";
        int ran = 0, idle = 0;
        unsigned long long delta = stops[stop].delta;
        for (int step = 1; step <= c.steps; ++step) {
            const Landing& got = stops[stop + size_t(step)];
            const std::string& console = said[stop + size_t(step)];
            EXPECT_EQ(got.reason, "delta") << got;
            EXPECT_EQ(got.time, time) << got;
            if (console.find(none) == std::string::npos) {
                // A delta cycle ran: none before it found none pending.
                EXPECT_EQ(idle, 0) << got << "\n" << console;
                EXPECT_NE(console.find("\nDelta cycle step, time "), std::string::npos) << console;
                EXPECT_EQ(got.delta, delta + 1) << got;
                ++ran;
            } else {
                EXPECT_EQ(got.delta, delta) << got;
                ++idle;
            }
            delta = got.delta;
        }
        EXPECT_GT(ran, 0);
        EXPECT_GT(idle, 0);
        EXPECT_LT(time, next[i].time) << "plain gdb's next activation: " << next[i];
        EXPECT_EQ(delta, next[i].delta) << "plain gdb's next activation: " << next[i];
        stop += size_t(c.steps);
    }
    EXPECT_EQ(run.out.find("W571"), std::string::npos) << run.out;
    for (const char* what :
         {"transactions ", "probes ", "ticks ", "pulses ", "spawned ", "cycles ", "END time "}) {
        const std::vector<std::string> expected = linesWith(gdb.out, what);
        ASSERT_EQ(expected.size(), 1u) << what << gdb.out;
        EXPECT_EQ(linesWith(run.out, what), expected) << run.out;
    }
}

// No start of the program shows gdb's report of where qemu holds the new
// program (its first instruction, "0x3ffe65c0 in ?? ()", after a reset
// "Program received signal SIGTRAP" before it) nor the prompt of a gdb
// that reads no commands: the first start, a reset and a restart each show
// the program's stop at sc_main as plain gdb reports its breakpoint there.
TEST_F(AtmStopsTest, NoStartShowsGdbsReportOfQemusFirstInstruction) {
    const ProgramRun run = simulate("run-for 20 ns\nreset\nrun-for 10 ns\nrestart\nquit\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb("break sc_main\ncontinue\n");
    // gdb's report of the breakpoint, but for the address of the arguments.
    const auto masked = [](const std::string& out) {
        std::vector<std::string> found;
        for (std::string text : linesWith(out, "Breakpoint 1, sc_main (")) {
            const size_t argv = text.find("argv=0x");
            if (argv != std::string::npos)
                text.erase(argv + 5, text.find_first_of(",)", argv) - argv - 5);
            found.push_back(text);
        }
        return found;
    };
    const std::vector<std::string> plain = masked(gdb.out);
    ASSERT_EQ(plain.size(), 1u) << gdb.out;
    // What each start showed: the output up to the line that follows its
    // stop at sc_main (the elaboration stop's, the reset's, the restart's),
    // from where the one before ended.
    // clang-format off
    const struct {
        const char* what;
        const char* until;
    } starts[] = {
        {"the first start", "\nstop elaborated "},
        {"a reset",         "\nreset\n"},
        {"a restart",       "\nrestart\n"},
    };
    // clang-format on
    size_t from = 0;
    for (const auto& s : starts) {
        SCOPED_TRACE(s.what);
        const size_t to = run.out.find(s.until, from);
        ASSERT_NE(to, std::string::npos) << run.out;
        const std::string shown = run.out.substr(from, to - from);
        EXPECT_EQ(masked(shown), plain) << shown;
        for (const char* never : {" in ?? ()", "received signal SIGTRAP", "(gdb)"})
            EXPECT_EQ(shown.find(never), std::string::npos) << never << "\n" << shown;
        from = to + 1;
    }
}

}  // namespace
