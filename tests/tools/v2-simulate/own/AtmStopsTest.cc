// The run control on the tests' approximately-timed model of a user's own
// (programs/atm.cc), against plain gdb on the same binary under qemu-i386:
// a Next over a call that waits ends on the caller's next line with the
// thread's breakpoint armed, whatever the callee returns.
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

}  // namespace
