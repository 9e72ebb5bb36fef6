// A SystemC 2.3.4 / TLM-2.0 interconnect of the kind a user writes: a
// processor reaching three memories through a fabric, the run-time's
// tracers between each pair of sockets, and sc_vectors of modules, tracers,
// signals, sockets and ports. The tests compare what the tool shows of its
// design with the program's own walk of it, and its values with plain
// gdb's.
//
//   top.soc.cpu          thread run: writes and reads back a word of one of
//                        the memories every 10 ns, in turn, until g_finish
//                        is set (by the debugger), then stops the simulation
//   top.soc.cpu_tracer   a tracer between top.soc.cpu.socket and
//                        top.soc.fabric.in
//   top.soc.fabric       routes by address to out[0..2]; counts each
//                        memory's accesses; holds a mutex
//   top.soc.fabric.hits        sc_vector of three sc_signal<int>
//   top.soc.fabric.out         sc_vector of three initiator sockets
//   top.soc.fabric.mem_tracer  sc_vector of three tracers, between out[i]
//                              and mem[i].socket
//   top.soc.fabric.mem         sc_vector of three memories (data[8],
//                              history: a std::vector<int>, stats: a struct)
//   top.soc.keeper       thread: copies the fabric's counts into hits_out
//                        (sc_vector of three sc_out<int>, bound to the
//                        fabric's hits) every 10 ns, keeping in held what
//                        the signals held before
//   top.soc.slots        an sc_semaphore of two
//   top.soc.ready        an sc_signal<bool>, written by nobody
//
// At the end of elaboration the program prints its own walk of the design
// (sc_get_top_level_objects, get_child_objects), a line each:
//
//   object NAME KIND             every object (KIND as SystemC's kind())
//   element VECTOR INDEX NAME    each element of each sc_vector
//
// and at its end "END time T delta N".
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <string>
#include <systemc>
#include <tlm>
#include <vector>

#include "recording/TlmTracer.h"

// Set by the debugger to end the run.
volatile int g_finish = 0;

namespace {

void walk(const std::vector<sc_core::sc_object*>& objects) {
    for (const sc_core::sc_object* object : objects) {
        std::printf("object %s %s\n", object->name(), object->kind());
        if (auto* vector = dynamic_cast<const sc_core::sc_vector_base*>(object)) {
            int index = 0;
            for (const sc_core::sc_object* element : vector->get_elements())
                std::printf("element %s %d %s\n", object->name(), index++, element->name());
        }
        walk(object->get_child_objects());
    }
}

}  // namespace

struct Stats {
    int min;
    int max;
    int total;
};

struct Memory : sc_core::sc_module {
    tlm_utils::simple_target_socket<Memory> socket;
    unsigned char data[8] = {};
    std::vector<int> history;
    Stats stats = {0, 0, 0};
    explicit Memory(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        socket.register_b_transport(this, &Memory::b_transport);
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        const unsigned int index = payload.get_address() % 8;  // line-mark: memory access
        if (payload.is_write()) {
            data[index] = *payload.get_data_ptr();
            const int value = data[index];
            history.push_back(value);
            if (history.size() > 40) history.erase(history.begin());
            if (stats.total == 0 || value < stats.min) stats.min = value;
            if (value > stats.max) stats.max = value;
            stats.total += value;
        } else {
            *payload.get_data_ptr() = data[index];
        }
        delay += sc_core::sc_time(2, sc_core::SC_NS);
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
};

struct Fabric : sc_core::sc_module {
    tlm_utils::simple_target_socket<Fabric> in;
    sc_core::sc_vector<tlm_utils::simple_initiator_socket<Fabric>> out;
    sc_core::sc_vector<sc_core::sc_signal<int>> hits;
    sc_core::sc_vector<_jyx_telva_v2::runtime::TlmTracer<>> mem_tracer;
    sc_core::sc_vector<Memory> mem;
    sc_core::sc_mutex mtx;
    int counts[3] = {};
    explicit Fabric(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          in("in"),
          out("out", 3),
          hits("hits", 3),
          mem_tracer("mem_tracer", 3),
          mem("mem", 3),
          mtx("mtx") {
        in.register_b_transport(this, &Fabric::b_transport);
        for (int i = 0; i < 3; ++i) {
            out[i].bind(mem_tracer[i].target_socket);
            mem_tracer[i].initiator_socket.bind(mem[i].socket);
        }
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        const unsigned int target = (payload.get_address() / 8) % 3;
        mtx.lock();
        ++counts[target];
        out[target]->b_transport(payload, delay);
        mtx.unlock();
    }
};

struct Cpu : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Cpu> socket;
    unsigned int accesses = 0;
    SC_HAS_PROCESS(Cpu);
    explicit Cpu(const sc_core::sc_module_name& name) : sc_core::sc_module(name), socket("socket") {
        SC_THREAD(run);
    }
    void access(tlm::tlm_command command, unsigned int address, unsigned char* byte) {
        tlm::tlm_generic_payload payload;
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        payload.set_command(command);
        payload.set_address(address);
        payload.set_data_ptr(byte);
        payload.set_data_length(1);
        payload.set_streaming_width(1);
        payload.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
        socket->b_transport(payload, delay);
        ++accesses;
        wait(delay);
    }
    void run() {
        for (unsigned int n = 0; g_finish == 0; ++n) {
            unsigned char value = static_cast<unsigned char>(n % 64 + 1);
            access(tlm::TLM_WRITE_COMMAND, n, &value);  // line-mark: cpu write
            unsigned char back = 0;
            access(tlm::TLM_READ_COMMAND, n, &back);
            wait(10, sc_core::SC_NS);
        }
        sc_core::sc_stop();
    }
};

struct Keeper : sc_core::sc_module {
    sc_core::sc_vector<sc_core::sc_out<int>> hits_out;
    const Fabric& fabric;
    SC_HAS_PROCESS(Keeper);
    Keeper(const sc_core::sc_module_name& name, const Fabric& fabric)
        : sc_core::sc_module(name), hits_out("hits_out", 3), fabric(fabric) {
        SC_THREAD(run);
    }
    int rounds = 0;
    // What the signals held as this round began (their values until the
    // round's writes are updated).
    int held[3] = {};
    void run() {
        for (;;) {
            wait(10, sc_core::SC_NS);
            for (int i = 0; i < 3; ++i) {
                held[i] = hits_out[i].read();
                hits_out[i].write(fabric.counts[i]);
            }
            ++rounds;  // line-mark: keeper wrote
        }
    }
};

struct Soc : sc_core::sc_module {
    Cpu cpu;
    _jyx_telva_v2::runtime::TlmTracer<> cpu_tracer;
    Fabric fabric;
    Keeper keeper;
    sc_core::sc_semaphore slots;
    sc_core::sc_signal<bool> ready;
    explicit Soc(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          cpu("cpu"),
          cpu_tracer("cpu_tracer"),
          fabric("fabric"),
          keeper("keeper", fabric),
          slots("slots", 2),
          ready("ready") {
        cpu.socket.bind(cpu_tracer.target_socket);
        cpu_tracer.initiator_socket.bind(fabric.in);
        keeper.hits_out.bind(fabric.hits);
    }
};

struct Top : sc_core::sc_module {
    Soc soc;
    explicit Top(const sc_core::sc_module_name& name) : sc_core::sc_module(name), soc("soc") {}
    void end_of_elaboration() override {
        walk(sc_core::sc_get_top_level_objects());
        std::fflush(stdout);
    }
};

int sc_main(int, char*[]) {
    Top top("top");
    sc_core::sc_start();
    std::printf("accesses %u\n", top.soc.cpu.accesses);
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
