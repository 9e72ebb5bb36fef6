// A new user's first SystemC 2.3.4 / TLM-2.0 project: a producer's clocked
// thread writing through the run-time's tracer to a consumer, with the
// clock, a signal and the tracer held by sc_main itself (no top module).
//
//   clk            sc_main's 10 ns clock (rising at 0, 10, ...)
//   count          sc_main's sc_signal<int>: the producer's writes so far
//   tracer         sc_main's tracer between the producer's socket and the
//                  consumer's
//   prod.run       SC_CTHREAD on the clock's rising edge: a 4-byte write
//                  through its socket each cycle (the consumer annotates
//                  5 ns), then count written
//   cons           the target: b_transport adds 5 ns, keeps the data
//
//   first [NS]     runs NS nanoseconds (200 unless given)
//
// At its end it prints a line each:
//
//   object NAME KIND       every object of the design, parents first
//                          (KIND as SystemC's kind())
//   transactions N M       what the producer sent and the consumer saw
//   count N                the signal's value
//   END time T delta N
//
// The tests find lines of this file by the "line-mark:" comments.
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <cstdlib>
#include <systemc>
#include <tlm>
#include <vector>

#include "recording/TlmTracer.h"

// Prints `objects` and the objects below them, each before its children.
void printObjects(const std::vector<sc_core::sc_object*>& objects) {
    for (const sc_core::sc_object* object : objects) {
        std::printf("object %s %s\n", object->name(), object->kind());
        printObjects(object->get_child_objects());
    }
}

struct Producer : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    sc_core::sc_out<int> count;
    tlm_utils::simple_initiator_socket<Producer> socket;
    unsigned char data[4] = {};
    int sent = 0;

    SC_HAS_PROCESS(Producer);
    explicit Producer(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), clk("clk"), count("count"), socket("socket") {
        SC_CTHREAD(run, clk.pos());
    }

    // A write each rising edge from the first on: the consumer's 5 ns are
    // the call's annotated delay, which the tracer records as its latency.
    void run() {
        for (;;) {
            tlm::tlm_generic_payload trans;
            data[0] = static_cast<unsigned char>(sent);
            trans.set_command(tlm::TLM_WRITE_COMMAND);
            trans.set_address(4u * static_cast<unsigned>(sent % 8));
            trans.set_data_ptr(data);
            trans.set_data_length(4);
            trans.set_streaming_width(4);
            trans.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            socket->b_transport(trans, delay);  // line-mark: prod call
            ++sent;                             // line-mark: prod sent
            count.write(sent);
            wait();
        }
    }
};

struct Consumer : sc_core::sc_module {
    tlm_utils::simple_target_socket<Consumer> socket;
    unsigned char store[32] = {};
    int received = 0;

    explicit Consumer(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        socket.register_b_transport(this, &Consumer::b_transport);
    }

    void b_transport(tlm::tlm_generic_payload& trans, sc_core::sc_time& delay) {
        const unsigned at = static_cast<unsigned>(trans.get_address()) % (sizeof store - 4);
        for (unsigned k = 0; k < 4; ++k) store[at + k] = trans.get_data_ptr()[k];
        trans.set_response_status(tlm::TLM_OK_RESPONSE);
        delay += sc_core::sc_time(5, sc_core::SC_NS);
        ++received;  // line-mark: cons received
    }
};

int sc_main(int argc, char* argv[]) {
    const unsigned long ns = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    sc_core::sc_clock clk("clk", 10, sc_core::SC_NS);
    sc_core::sc_signal<int> count("count");
    Producer prod("prod");
    Consumer cons("cons");
    _jyx_telva_v2::runtime::TlmTracer<> tracer("tracer");
    prod.clk(clk);
    prod.count(count);
    prod.socket.bind(tracer.target_socket);
    tracer.initiator_socket.bind(cons.socket);
    sc_core::sc_start(static_cast<double>(ns), sc_core::SC_NS);  // line-mark: sc_main start
    printObjects(sc_core::sc_get_top_level_objects());
    std::printf("transactions %d %d\n", prod.sent, cons.received);
    std::printf("count %d\n", count.read());
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
