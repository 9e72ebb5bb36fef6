// The many-process program of the stop benchmarks (bench/ControlGdbBench.cc,
// BM_ManyProcessStops): a 1 ns clock and UNITS modules "unit_N" of class
// Unit, each with a clocked method "tick" and a thread "run" waiting for
// the clock's rising edge (2 * UNITS processes, and the clock's own), and
// one module "watched" of its own class Watched, whose method "tick" is
// the one the benchmark stops at: a process breakpoint on "watched.tick",
// against plain gdb's breakpoint on Watched::tick (which no other process
// runs).
//
//   many_processes [NANOSECONDS [UNITS]]
//                                  runs sc_start(NANOSECONDS, SC_NS) (100
//                                  when not given) with UNITS units (100
//                                  when not given), then prints
//   many_processes: units U ticks T watched W time NS
//
// The counters are globals, so that the debugger reads them at a stop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <systemc>
#include <vector>

unsigned long many_processes_ticks = 0;
unsigned long many_processes_watched = 0;

struct Unit : sc_core::sc_module {
    sc_core::sc_in<bool> clock;
    unsigned long runs = 0;
    SC_HAS_PROCESS(Unit);
    explicit Unit(sc_core::sc_module_name name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clock.pos();
        dont_initialize();
        SC_THREAD(run);
    }
    void tick() { ++many_processes_ticks; }
    void run() {
        for (;;) {
            wait(clock.posedge_event());
            ++runs;
        }
    }
};

struct Watched : sc_core::sc_module {
    sc_core::sc_in<bool> clock;
    SC_HAS_PROCESS(Watched);
    explicit Watched(sc_core::sc_module_name name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clock.pos();
        dont_initialize();
    }
    void tick() { ++many_processes_watched; }
};

int sc_main(int argc, char* argv[]) {
    const double nanoseconds = argc > 1 ? std::atof(argv[1]) : 100;
    const int units = argc > 2 ? std::atoi(argv[2]) : 100;
    sc_core::sc_clock clock("clock", sc_core::sc_time(1, sc_core::SC_NS));
    std::vector<Unit*> made;
    for (int i = 0; i < units; ++i) {
        made.push_back(new Unit(("unit_" + std::to_string(i)).c_str()));
        made.back()->clock(clock);
    }
    Watched watched("watched");
    watched.clock(clock);
    sc_core::sc_start(nanoseconds, sc_core::SC_NS);
    std::printf("many_processes: units %d ticks %lu watched %lu time %s\n", units,
                many_processes_ticks, many_processes_watched,
                sc_core::sc_time_stamp().to_string().c_str());
    return 0;
}
