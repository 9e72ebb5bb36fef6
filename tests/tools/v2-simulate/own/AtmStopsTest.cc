// The run control on the tests' approximately-timed model of a user's own
// (programs/atm.cc), against plain gdb on the same binary under qemu-i386:
// a Next over a call that waits ends on the caller's next line with the
// thread's breakpoint armed, whatever the callee returns; a breakpoint set
// at a stop inside a delta cycle stops at what is left of that delta
// cycle.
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

}  // namespace
