// A SystemC program whose run a debugger must leave as it is: a clocked
// method writes the signal "level" every cycle and no process waits on it
// (SystemC then never makes its value-changed event, and a write costs no
// delta cycle of its own); a thread notifies the event "pulse" and calls a
// function of its own every 25 ns, and a method waits on the pulse.
//
// It runs 2 us and prints, when sc_start() returned, what it counted, the
// simulated time and sc_delta_count():
//
//   writer: ticks 200 pulses 79 seen 79 level 200
//   writer: end time 2 us deltas N
//
// The tests find lines by the "line-mark:" comments.
#include <cstdio>
#include <systemc>

struct Top : sc_core::sc_module {
    sc_core::sc_clock clock;
    sc_core::sc_signal<int> level;
    sc_core::sc_event pulse;
    int ticks = 0;
    int pulses = 0;
    int seen = 0;

    SC_HAS_PROCESS(Top);
    explicit Top(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          clock("clock", 10, sc_core::SC_NS),
          level("level"),
          pulse("pulse") {
        SC_METHOD(tick);
        sensitive << clock.posedge_event();
        dont_initialize();
        SC_THREAD(run);
        SC_METHOD(watch);
        sensitive << pulse;
        dont_initialize();
    }

    void tick() {
        ++ticks;  // line-mark: tick
        level.write(ticks);
    }

    void note() { ++pulses; }

    void run() {
        for (;;) {
            wait(25, sc_core::SC_NS);
            note();
            pulse.notify(sc_core::SC_ZERO_TIME);
        }
    }

    void watch() { ++seen; }
};

int sc_main(int, char*[]) {
    Top top("top");
    sc_core::sc_start(2, sc_core::SC_US);
    std::printf("writer: ticks %d pulses %d seen %d level %d\n", top.ticks, top.pulses, top.seen,
                top.level.read());
    std::printf("writer: end time %s deltas %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
