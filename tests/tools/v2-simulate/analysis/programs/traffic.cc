// A SystemC 2.3.4 / TLM-2.0 program of the kind a user writes to look at
// its traffic in the analysis viewer: an initiator that reads and writes a
// memory through the run-time's TLM tracer, a signal and a FIFO, and a run
// that goes on after its last activity.
//
//   top.cpu.run      thread: 21 accesses through top.cpu.socket, bound to
//                    top.cpu_tracer, bound to top.mem.socket; access i
//                    starts at 10 * i ns, a WRITE of 8 bytes for an even i
//                    (11), a READ of 4 bytes for an odd one (10); after each
//                    it writes the count of accesses done into top.level
//   top.mem          TLM target: a write takes 9 ns, a read 7 ns (the delay
//                    its b_transport adds)
//   top.level        sc_signal<int>
//   top.queue        sc_fifo<int> of 8: top.fill.put writes a value every
//                    10 ns from 0 to 100 ns, top.fill.take reads one every
//                    20 ns from 20 ns on while there is one (the last at
//                    220 ns)
//
// Nothing happens after the FIFO's last read (220 ns): sc_start(300 ns)
// takes the run to 300 ns all the same. The program keeps its own record
// and prints it when sc_start() returned, a line each (times in ps):
//
//   access T CMD BYTES LATENCY   an access that started at T
//   fill T N                     top.queue held N values after the update
//                                at T
//   READ count N bytes B latency L    the reads: their number, bytes and
//   WRITE count N bytes B latency L   summed latency (ps); the writes
//   END time 300 ns
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <string>
#include <systemc>
#include <tlm>
#include <vector>

#include "recording/TlmTracer.h"

namespace {

std::vector<std::string> record;

unsigned long long nowPs() {
    return static_cast<unsigned long long>(sc_core::sc_time_stamp().value());
}

struct Totals {
    unsigned count = 0;
    unsigned bytes = 0;
    unsigned long long latency = 0;
};

}  // namespace

struct Memory : sc_core::sc_module {
    tlm_utils::simple_target_socket<Memory> socket;
    unsigned char bytes[256] = {};
    SC_HAS_PROCESS(Memory);
    explicit Memory(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        socket.register_b_transport(this, &Memory::b_transport);
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        const unsigned address = static_cast<unsigned>(payload.get_address()) % 248;
        unsigned char* data = payload.get_data_ptr();
        for (unsigned i = 0; i < payload.get_data_length(); ++i) {
            if (payload.is_write())
                bytes[address + i] = data[i];
            else
                data[i] = bytes[address + i];
        }
        delay += sc_core::sc_time(payload.is_write() ? 9 : 7, sc_core::SC_NS);
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
};

struct Cpu : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Cpu> socket;
    sc_core::sc_out<int> level;
    Totals reads, writes;
    SC_HAS_PROCESS(Cpu);
    explicit Cpu(const sc_core::sc_module_name& name) : sc_core::sc_module(name), socket("socket") {
        SC_THREAD(run);
    }
    void run() {
        unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int i = 0; i < 21; ++i) {
            const sc_core::sc_time start(10 * i, sc_core::SC_NS);
            if (sc_core::sc_time_stamp() < start) wait(start - sc_core::sc_time_stamp());
            const bool write = i % 2 == 0;
            tlm::tlm_generic_payload payload;
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            payload.set_command(write ? tlm::TLM_WRITE_COMMAND : tlm::TLM_READ_COMMAND);
            payload.set_address(8 * i);
            payload.set_data_ptr(data);
            payload.set_data_length(write ? 8 : 4);
            payload.set_streaming_width(write ? 8 : 4);
            payload.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
            socket->b_transport(payload, delay);
            Totals& totals = write ? writes : reads;
            ++totals.count;
            totals.bytes += payload.get_data_length();
            totals.latency += delay.value();
            record.push_back("access " + std::to_string(nowPs()) + (write ? " WRITE " : " READ ") +
                             std::to_string(payload.get_data_length()) + " " +
                             std::to_string(delay.value()));
            wait(delay);
            level.write(i + 1);
        }
    }
};

struct Fill : sc_core::sc_module {
    sc_core::sc_fifo<int>& queue;
    SC_HAS_PROCESS(Fill);
    Fill(const sc_core::sc_module_name& name, sc_core::sc_fifo<int>& fifo)
        : sc_core::sc_module(name), queue(fifo) {
        SC_THREAD(put);
        SC_THREAD(take);
        SC_METHOD(changed);
        sensitive << queue.data_written_event() << queue.data_read_event();
        dont_initialize();
    }
    void put() {
        for (int value = 0; value <= 10; ++value) {
            queue.write(value);
            wait(10, sc_core::SC_NS);
        }
    }
    void take() {
        wait(20, sc_core::SC_NS);
        while (queue.num_available() > 0) {
            queue.read();
            wait(20, sc_core::SC_NS);
        }
    }
    // In the delta cycle after each update: what the FIFO holds then.
    void changed() {
        record.push_back("fill " + std::to_string(nowPs()) + " " +
                         std::to_string(queue.num_available()));
    }
};

struct Top : sc_core::sc_module {
    sc_core::sc_signal<int> level;
    sc_core::sc_fifo<int> queue;
    Cpu cpu;
    _jyx_telva_v2::runtime::TlmTracer<> cpu_tracer;
    Memory mem;
    Fill fill;
    explicit Top(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          level("level"),
          queue("queue", 8),
          cpu("cpu"),
          cpu_tracer("cpu_tracer"),
          mem("mem"),
          fill("fill", queue) {
        cpu.socket.bind(cpu_tracer.target_socket);
        cpu_tracer.initiator_socket.bind(mem.socket);
        cpu.level(level);
    }
};

int sc_main(int, char*[]) {
    Top top("top");
    sc_core::sc_start(300, sc_core::SC_NS);
    for (const std::string& line : record) std::printf("%s\n", line.c_str());
    for (const auto& kind :
         {std::make_pair("READ", &top.cpu.reads), std::make_pair("WRITE", &top.cpu.writes)})
        std::printf("%s count %u bytes %u latency %llu\n", kind.first, kind.second->count,
                    kind.second->bytes, kind.second->latency);
    std::printf("END time %s\n", sc_core::sc_time_stamp().to_string().c_str());
    return 0;
}
