// A SystemC program that ends the way its argument says:
//
//   ends segv-sc-main   a segmentation fault in sc_main, before sc_start
//   ends segv-50ns      a segmentation fault in its thread at 50 ns
//   ends exit-3         exit(3) from its thread at 30 ns
//   ends                its thread ends at 100 ns, sc_start() returns on
//                       starvation there, and the program returns 0
//   ends spin           its thread prints "ends: spinning" at 20 ns, then
//                       loops for ever without waiting (the time stays),
//                       counting its turns in ends_spin_turns
//   ends spin-deaf      the same with SIGINT blocked first: no interrupt
//                       reaches it (under qemu-user a blocked signal is
//                       not even reported to the debugger)
//   ends sigtrap        its module named with a terminal's escape
//                       ("\x1B[7mtop"); its thread raises SIGTRAP at 20 ns
//                       and executes int3 at 30 ns called from a function
//                       whose source file is named
//                       "forged\nend status 0\x1B[2J" (the #line at the
//                       end), then ends as without mode
//
// It prints "ends: end time T" when sc_start() returned. Built with the
// run-time library linked whole, and once more without it (a plain
// g++ -m32 ... -lsystemc build).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <systemc>

// The sigtrap mode's int3, reached through ends_trap_here (below its
// #line).
void ends_trap_here();
void ends_int3() { __asm__ volatile("int3"); }

// The turns of the spinning modes' loop.
volatile unsigned long ends_spin_turns = 0;

namespace {

const char* mode = "";
// Written through to fault; volatile, so that the write is made.
int* volatile nowhere = nullptr;

struct Top : sc_core::sc_module {
    SC_HAS_PROCESS(Top);
    explicit Top(const sc_core::sc_module_name& name) : sc_core::sc_module(name) { SC_THREAD(run); }

    void run() {
        if (std::strncmp(mode, "spin", 4) == 0) {
            wait(20, sc_core::SC_NS);
            if (std::strcmp(mode, "spin-deaf") == 0) {
                sigset_t interrupt;
                sigemptyset(&interrupt);
                sigaddset(&interrupt, SIGINT);
                sigprocmask(SIG_BLOCK, &interrupt, nullptr);
            }
            std::printf("ends: spinning\n");
            std::fflush(stdout);
            for (;;) ++ends_spin_turns;
        }
        if (std::strcmp(mode, "sigtrap") == 0) {
            wait(20, sc_core::SC_NS);
            raise(SIGTRAP);
            wait(10, sc_core::SC_NS);
            ends_trap_here();
        }
        if (std::strcmp(mode, "exit-3") == 0) {
            wait(30, sc_core::SC_NS);
            std::exit(3);
        }
        if (std::strcmp(mode, "segv-50ns") == 0) {
            wait(50, sc_core::SC_NS);
            *nowhere = 1;
        }
        wait(100, sc_core::SC_NS);
    }
};

}  // namespace

int sc_main(int argc, char* argv[]) {
    if (argc > 1) mode = argv[1];
    Top top(std::strcmp(mode, "sigtrap") == 0 ? "\x1B[7mtop" : "top");
    if (std::strcmp(mode, "segv-sc-main") == 0) *nowhere = 1;
    sc_core::sc_start();
    std::printf("ends: end time %s\n", sc_core::sc_time_stamp().to_string().c_str());
    return 0;
}

// A source file name that would forge a line of the tool's, and clear a
// terminal's screen, where the tool printed it raw.
#line 1 "forged\nend status 0\x1B[2J"
void ends_trap_here() { ends_int3(); }
