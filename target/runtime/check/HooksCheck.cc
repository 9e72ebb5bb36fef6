// The program of the run-time's hooks benchmark (bench/RuntimeHooksBench.cc):
// a user's kind of design that makes the scheduler work in every way the
// run-time library takes over (a method run, a thread's wait and its
// return, an event's trigger, a signal's update, a FIFO's read and write).
// Built twice, with the run-time library linked whole (hooks_check) and
// without it (hooks_check_plain), so that the library's cost of each
// activation and delta cycle can be told from SystemC's own.
//
//   a 2 ns clock
//   PAIRS producer and consumer threads, one sc_fifo<int> of 4 places
//     between each pair: the producer writes at each rising edge, the
//     consumer reads
//   PAIRS clocked methods on the rising edge, one of which toggles a signal
//   a method sensitive to that signal
//   a thread that notifies an event for the next delta cycle and waits for
//     it, at each rising edge
//
//   hooks_check [NANOSECONDS]      runs sc_start(NANOSECONDS, SC_NS) (100
//                                  when not given), then prints
//   hooks_check: activations A deltas D time T
//
// A counts every activation of the design's processes (a method's run, a
// thread's return from its wait or its first run); D is sc_delta_count().
#include <cstdio>
#include <cstdlib>
#include <string>
#include <systemc>
#include <vector>

namespace {

unsigned long activations = 0;
const int kPairs = 4;

struct Producer : sc_core::sc_module {
    sc_core::sc_in<bool> clock;
    sc_core::sc_fifo_out<int> out;
    SC_HAS_PROCESS(Producer);
    explicit Producer(sc_core::sc_module_name name) : sc_core::sc_module(name) { SC_THREAD(run); }
    void run() {
        for (int i = 0;; ++i) {
            ++activations;
            wait(clock.posedge_event());
            out.write(i);
        }
    }
};

struct Consumer : sc_core::sc_module {
    sc_core::sc_fifo_in<int> in;
    long sum = 0;
    SC_HAS_PROCESS(Consumer);
    explicit Consumer(sc_core::sc_module_name name) : sc_core::sc_module(name) { SC_THREAD(run); }
    void run() {
        for (;;) {
            ++activations;
            sum += in.read();
        }
    }
};

struct Clocked : sc_core::sc_module {
    sc_core::sc_in<bool> clock;
    sc_core::sc_signal<bool>* toggled = nullptr;
    SC_HAS_PROCESS(Clocked);
    explicit Clocked(sc_core::sc_module_name name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clock.pos();
        dont_initialize();
    }
    void tick() {
        ++activations;
        if (toggled != nullptr) toggled->write(!toggled->read());
    }
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clock;
    sc_core::sc_signal<bool> flag;
    sc_core::sc_event next;
    std::vector<sc_core::sc_fifo<int>*> fifos;
    std::vector<Producer*> producers;
    std::vector<Consumer*> consumers;
    std::vector<Clocked*> clocked;
    SC_HAS_PROCESS(Top);
    explicit Top(sc_core::sc_module_name name)
        : sc_core::sc_module(name), clock("clock", sc_core::sc_time(2, sc_core::SC_NS)) {
        for (int i = 0; i < kPairs; ++i) {
            const std::string n = std::to_string(i);
            fifos.push_back(new sc_core::sc_fifo<int>(("fifo_" + n).c_str(), 4));
            producers.push_back(new Producer(("producer_" + n).c_str()));
            consumers.push_back(new Consumer(("consumer_" + n).c_str()));
            clocked.push_back(new Clocked(("clocked_" + n).c_str()));
            producers.back()->clock(clock);
            producers.back()->out(*fifos.back());
            consumers.back()->in(*fifos.back());
            clocked.back()->clock(clock);
        }
        clocked.front()->toggled = &flag;
        SC_METHOD(react);
        sensitive << flag;
        dont_initialize();
        SC_THREAD(deltas);
    }
    void react() { ++activations; }
    void deltas() {
        for (;;) {
            ++activations;
            wait(clock.posedge_event());
            next.notify(sc_core::SC_ZERO_TIME);
            wait(next);
        }
    }
};

}  // namespace

int sc_main(int argc, char* argv[]) {
    const double nanoseconds = argc > 1 ? std::atof(argv[1]) : 100;
    Top top("top");
    sc_core::sc_start(nanoseconds, sc_core::SC_NS);
    std::printf("hooks_check: activations %lu deltas %llu time %s\n", activations,
                static_cast<unsigned long long>(sc_core::sc_delta_count()),
                sc_core::sc_time_stamp().to_string().c_str());
    return 0;
}
