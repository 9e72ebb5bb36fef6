// A second SystemC 2.3.4 / TLM-2.0 program of a user's own, for the run
// control: a thread calling into another module's blocking transport, a
// looping thread, a clocked method, processes spawned of every kind, and
// many short-lived ones spawned and ended while it runs.
//
//   top.clk          a 2 ns clock
//   top.mon.tick     method on the clock's rising edge
//   top.stage.run    thread: counts a turn, counts, waits 3 ns, again
//   top.cpu.run      thread: every 10 ns a write through top.cpu.socket
//                    into top.router, whose b_transport waits
//   top.router       TLM target: b_transport waits 1 ns twice, then
//                    answers
//   top.spawner.run  thread: at 5 ns spawns, each once, a thread of a
//                    function (from_function), of a member through sc_bind
//                    (blip) and of a function object (functor), and a
//                    method of each (method_function, kicker,
//                    method_functor); each thread waits 5 ns once and ends,
//                    each method runs once more 5 ns later; and a thread
//                    (late) that first runs at 8 ns, on top.spawner.go
//                    (made with dont_initialize). From 20 ns on,
//                    every nanosecond, a thread that waits 1 ns and ends
//                    and a method that runs once, killed a nanosecond
//                    later: ROUNDS of each (50000 unless given: 100000
//                    processes spawned and ended, the threads' stacks
//                    more than the 32-bit address space holds at once)
//
//   spawner [ROUNDS]
//
// It runs ROUNDS + 40 ns, then prints a line each:
//
//   spawned T threads M methods          the processes it spawned
//   ran T threads M methods              how many of them ran their code
//   peak memory N kB                     the process's peak resident memory
//                                        (VmHWM; under qemu-i386, qemu's)
//   END time T delta N
//
// The tests find lines of this file by the "line-mark:" comments.
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <systemc>
#include <tlm>

namespace {

unsigned long threadsSpawned = 0;
unsigned long methodsSpawned = 0;
unsigned long threadsRan = 0;
unsigned long methodsRan = 0;

// The peak resident memory of the process in kB (VmHWM of
// /proc/self/status); 0 when it cannot be read.
long peakMemory() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long peak = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
    std::fclose(status);
    return peak;
}

}  // namespace

// The spawned kinds' code.
int functionRuns = 0;
void fromFunction() {
    ++functionRuns;  // line-mark: from function
    sc_core::wait(5, sc_core::SC_NS);
    ++functionRuns;
}

int methodFunctionRuns = 0;
void methodFunction() {
    ++methodFunctionRuns;  // line-mark: method function
    if (methodFunctionRuns == 1) sc_core::next_trigger(5, sc_core::SC_NS);
}

struct Functor {
    int* runs;
    void operator()() {
        ++*runs;  // line-mark: functor
        sc_core::wait(5, sc_core::SC_NS);
        ++*runs;
    }
};

struct MethodFunctor {
    int* runs;
    void operator()() {
        ++*runs;  // line-mark: method functor
        if (*runs == 1) sc_core::next_trigger(5, sc_core::SC_NS);
    }
};

// A short-lived thread and method of the churn.
void brief() {
    ++threadsRan;
    sc_core::wait(1, sc_core::SC_NS);
}
void once() { ++methodsRan; }

struct Monitor : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    int ticks = 0;
    int odd = 0;
    SC_HAS_PROCESS(Monitor);
    explicit Monitor(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clk.pos();
        dont_initialize();
    }
    void tick() {
        ++ticks;  // line-mark: tick
        if (ticks % 2 == 1) ++odd;
    }
};

struct Stage : sc_core::sc_module {
    int turns = 0;
    int count = 0;
    SC_HAS_PROCESS(Stage);
    explicit Stage(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(run);
    }
    // The loop's first line comes right after the wait, in the same
    // activation: plain gdb's breakpoint on the function stops at each
    // activation's time and delta cycle, as the process breakpoint does.
    void run() {
        for (;;) {
            ++turns;                  // line-mark: stage turn
            ++count;                  // line-mark: stage count
            wait(3, sc_core::SC_NS);  // line-mark: stage wait
        }
    }
};

struct Router : sc_core::sc_module {
    tlm_utils::simple_target_socket<Router> socket;
    unsigned int words[8] = {};
    int served = 0;
    SC_HAS_PROCESS(Router);
    explicit Router(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        socket.register_b_transport(this, &Router::b_transport);
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        ++served;                 // line-mark: router
        wait(1, sc_core::SC_NS);  // line-mark: router wait
        const unsigned int index = (payload.get_address() / 4) % 8;
        wait(1, sc_core::SC_NS);
        words[index] = *reinterpret_cast<unsigned int*>(payload.get_data_ptr());
        delay += sc_core::SC_ZERO_TIME;
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
};

struct Cpu : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Cpu> socket;
    int sent = 0;
    SC_HAS_PROCESS(Cpu);
    explicit Cpu(const sc_core::sc_module_name& name) : sc_core::sc_module(name), socket("socket") {
        SC_THREAD(run);
    }
    void run() {
        for (unsigned int n = 0;; ++n) {
            unsigned int value = 0x200 + n;
            tlm::tlm_generic_payload trans;
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            trans.set_command(tlm::TLM_WRITE_COMMAND);
            trans.set_address(4 * n);
            trans.set_data_ptr(reinterpret_cast<unsigned char*>(&value));
            trans.set_data_length(4);
            trans.set_streaming_width(4);
            socket->b_transport(trans, delay);  // line-mark: cpu call
            ++sent;                             // line-mark: after call
            wait(10, sc_core::SC_NS);
        }
    }
};

struct Spawner : sc_core::sc_module {
    sc_core::sc_event go;
    int blips = 0;
    int kicks = 0;
    int lates = 0;
    int functorRuns = 0;
    int methodFunctorRuns = 0;
    unsigned long rounds;
    SC_HAS_PROCESS(Spawner);
    Spawner(const sc_core::sc_module_name& name, unsigned long count)
        : sc_core::sc_module(name), go("go"), rounds(count) {
        SC_THREAD(run);
    }
    void blip() {
        ++blips;  // line-mark: blip
        wait(5, sc_core::SC_NS);
        ++blips;
    }
    void kicked() {
        ++kicks;  // line-mark: kicked
        if (kicks == 1) next_trigger(5, sc_core::SC_NS);
    }
    void late() {
        ++lates;  // line-mark: late
        ++lates;
    }
    void run() {
        wait(5, sc_core::SC_NS);
        sc_core::sc_spawn_options method;
        method.spawn_method();
        sc_core::sc_spawn(&fromFunction, "from_function");
        sc_core::sc_spawn(sc_core::sc_bind(&Spawner::blip, this), "blip");
        sc_core::sc_spawn(Functor{&functorRuns}, "functor");
        sc_core::sc_spawn(&methodFunction, "method_function", &method);
        sc_core::sc_spawn(sc_core::sc_bind(&Spawner::kicked, this), "kicker", &method);
        sc_core::sc_spawn(MethodFunctor{&methodFunctorRuns}, "method_functor", &method);
        sc_core::sc_spawn_options later;
        later.dont_initialize();
        later.set_sensitivity(&go);
        sc_core::sc_spawn(sc_core::sc_bind(&Spawner::late, this), "late", &later);
        go.notify(3, sc_core::SC_NS);
        wait(15, sc_core::SC_NS);
        // The churn: nothing keeps a thread's handle; a method's is kept
        // until it is killed.
        sc_core::sc_process_handle last;
        for (unsigned long i = 0; i < rounds; ++i) {
            sc_core::sc_spawn(&brief);  // line-mark: churn
            ++threadsSpawned;
            sc_core::sc_process_handle made = sc_core::sc_spawn(&once, nullptr, &method);
            ++methodsSpawned;
            wait(1, sc_core::SC_NS);
            if (last.valid()) last.kill();
            last = made;
        }
        if (last.valid()) last.kill();
    }
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clk;
    Monitor mon;
    Stage stage;
    Cpu cpu;
    Router router;
    Spawner spawner;
    Top(const sc_core::sc_module_name& name, unsigned long rounds)
        : sc_core::sc_module(name),
          clk("clk", 2, sc_core::SC_NS),
          mon("mon"),
          stage("stage"),
          cpu("cpu"),
          router("router"),
          spawner("spawner", rounds) {
        mon.clk(clk);
        cpu.socket.bind(router.socket);
    }
};

int sc_main(int argc, char* argv[]) {
    const unsigned long rounds = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    Top top("top", rounds);
    // The clock, the stage and the processor never end: the run lasts as
    // long as the churn, and a little.
    sc_core::sc_start(sc_core::sc_time(double(rounds) + 40, sc_core::SC_NS));
    std::printf("spawned %lu threads %lu methods\n", threadsSpawned, methodsSpawned);
    std::printf("ran %lu threads %lu methods\n", threadsRan, methodsRan);
    std::printf("peak memory %ld kB\n", peakMemory());
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
