// The design of the build-rules test: a SystemC module that counts on a
// clock, its sc_main, and a helper from the project's archive.
#include <cstdio>
#include <systemc>

#include "counter.h"

struct Counter : sc_core::sc_module {
    sc_core::sc_in<bool> clock;
    int ticks = 0;

    SC_HAS_PROCESS(Counter);
    explicit Counter(sc_core::sc_module_name name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clock.pos();
        dont_initialize();
    }
    void tick() { ++ticks; }
};

int sc_main(int, char*[]) {
    sc_core::sc_clock clock("clock", 10, sc_core::SC_NS);
    Counter counter("counter");
    counter.clock(clock);
    sc_core::sc_start(100, sc_core::SC_NS);
    std::printf("%s %d %d\n", GREETING, counter.ticks, count_to(PLAIN_VALUE));
    return 0;
}
