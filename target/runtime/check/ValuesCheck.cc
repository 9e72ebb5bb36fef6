// A design whose values the debugger side reads, built with the run-time
// library (../CMakeLists.txt) for the live tests of the watches
// (tests/tools/v2-simulate): one process in each kind of wait SystemC has,
// a FIFO holding seven ints, a port bound to two int signals, and a
// process spawned while the simulation runs.
//
// Every waiting thread first waits 5 ns, then begins the wait it is named
// after; none of the events is ever notified, so at any time between 5 and
// 105 ns each process is in its wait:
//
//   top.timed          wait(100 ns)                      a time
//   top.one            wait(a)                           one event
//   top.any            wait(a | b)                       an or-list
//   top.all            wait(a & b)                       an and-list
//   top.timeout_or_one wait(100 ns, a)                   a time or an event
//   top.timeout_or_any wait(100 ns, a | b)               a time or an or-list
//   top.timeout_or_all wait(100 ns, a & b)               a time or an and-list
//   top.statically     wait() on its sensitivity to c    static sensitivity
//   top.triggered      a method: next_trigger(b)         one event
//   top.follows        a method sensitive to left        static sensitivity
//   top.spawner.spawned  spawned at 5 ns, wait(b)        one event (dynamic)
//
// top.fifo (8 places) holds 11, 22, ... 77 from time 0 on; top.both is
// bound to top.left (3) and top.right (4). The global `gValues` points at the
// module, whose `process` holds the processes in the order above, for the
// debugger. At 105 ns the timeouts end the simulation (nothing else is
// pending); the program prints "values_check: end TIME".
#include <cstdio>
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <systemc>

using namespace sc_core;

struct Values : sc_module {
    sc_event a{"a"};
    sc_event b{"b"};
    sc_event c{"c"};
    sc_event never{"never"};
    sc_fifo<int> fifo{"fifo", 8};
    sc_signal<int> left{"left", 3};
    sc_signal<int> right{"right", 4};
    sc_port<sc_signal_in_if<int>, 2> both{"both"};

    // The processes of the table above, in its order.
    sc_process_b* process[11] = {};

    SC_HAS_PROCESS(Values);
    explicit Values(sc_module_name name) : sc_module(name) {
        SC_THREAD(timed);
        keep(0);
        SC_THREAD(one);
        keep(1);
        SC_THREAD(any);
        keep(2);
        SC_THREAD(all);
        keep(3);
        SC_THREAD(timeout_or_one);
        keep(4);
        SC_THREAD(timeout_or_any);
        keep(5);
        SC_THREAD(timeout_or_all);
        keep(6);
        SC_THREAD(statically);
        sensitive << c;
        keep(7);
        SC_METHOD(triggered);
        keep(8);
        SC_METHOD(follows);
        sensitive << left;
        dont_initialize();
        keep(9);
        SC_THREAD(filler);
        SC_THREAD(spawner);
        both(left);
        both(right);
    }
    void keep(int i) {
        sc_process_handle last = sc_get_last_created_process_handle();
        process[i] = last;
    }

    void timed() {
        wait(5, SC_NS);
        wait(100, SC_NS);
    }
    void one() {
        wait(5, SC_NS);
        wait(a);
    }
    void any() {
        wait(5, SC_NS);
        wait(a | b);
    }
    void all() {
        wait(5, SC_NS);
        wait(a & b);
    }
    void timeout_or_one() {
        wait(5, SC_NS);
        wait(100, SC_NS, a);
    }
    void timeout_or_any() {
        wait(5, SC_NS);
        wait(100, SC_NS, a | b);
    }
    void timeout_or_all() {
        wait(5, SC_NS);
        wait(100, SC_NS, a & b);
    }
    void statically() {
        wait(5, SC_NS);
        wait();
    }
    void triggered() { next_trigger(b); }
    void follows() {}
    void filler() {
        for (int i = 1; i <= 7; ++i) fifo.write(11 * i);
        wait(never);
    }
    void spawner() {
        wait(5, SC_NS);
        sc_process_handle spawned = sc_spawn(sc_bind(&Values::spawned, this), "spawned");
        process[10] = spawned;
        wait(never);
    }
    void spawned() { wait(b); }
};

// For the debugger: the design's module.
Values* gValues = nullptr;

int sc_main(int, char*[]) {
    Values design("top");
    gValues = &design;
    sc_start();
    std::printf("values_check: end %s\n", sc_time_stamp().to_string().c_str());
    return 0;
}
