// The program of the run-control tests and benchmarks: a 1 ns clock with a
// method counting its ticks, an initiator that sends one transaction every
// 10 ns with b_transport while the timing model is LT and with
// nb_transport_fw while it is AT, and a processor stand-in that runs one
// "instruction" every 5 ns through the software hook; a thread "late.run"
// that runs once, at a time of its own (for the process breakpoint's
// benchmark: every other process runs many times before it). The
// initiator's socket reaches the target through a TLM tracer ("tracer",
// recording/TlmTracer.h), untraced unless asked.
//
//   control_check [NANOSECONDS [LATE [TRACE]]]
//                                  runs sc_start(NANOSECONDS, SC_NS) (100
//                                  when not given; "late.run" runs at LATE
//                                  ns, by default never, also when LATE is
//                                  negative; with TRACE "1" the tracer is
//                                  marked traced before the run, as the
//                                  debugger would mark it), then prints
//   control_check: ticks T lt L at A instructions I time NS
//
// The counters are globals, so that the debugger reads them at a stop.
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <systemc>
#include <tlm>

#include "control/Control.h"
#include "recording/TlmTracer.h"
#include "trace/TraceMarks.h"

unsigned long control_check_ticks = 0;
unsigned long control_check_lt = 0;
unsigned long control_check_at = 0;
unsigned long control_check_instructions = 0;
unsigned long control_check_late = 0;

struct Clocked : sc_core::sc_module {
    sc_core::sc_in<bool> clock;
    SC_HAS_PROCESS(Clocked);
    explicit Clocked(sc_core::sc_module_name name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clock.pos();
        dont_initialize();
    }
    void tick() { ++control_check_ticks; }
};

struct Target : sc_core::sc_module {
    tlm_utils::simple_target_socket<Target> socket;
    explicit Target(sc_core::sc_module_name name) : sc_core::sc_module(name), socket("socket") {
        socket.register_b_transport(this, &Target::b_transport);
        socket.register_nb_transport_fw(this, &Target::nb_transport_fw);
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        ++control_check_lt;
        delay += sc_core::sc_time(1, sc_core::SC_NS);
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
    tlm::tlm_sync_enum nb_transport_fw(tlm::tlm_generic_payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) {
        ++control_check_at;
        delay += sc_core::sc_time(1, sc_core::SC_NS);
        phase = tlm::END_RESP;
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
        return tlm::TLM_COMPLETED;
    }
};

struct Initiator : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Initiator> socket;
    SC_HAS_PROCESS(Initiator);
    explicit Initiator(sc_core::sc_module_name name) : sc_core::sc_module(name), socket("socket") {
        SC_THREAD(run);
    }
    void run() {
        unsigned char data[4] = {};
        for (;;) {
            tlm::tlm_generic_payload payload;
            payload.set_command(tlm::TLM_WRITE_COMMAND);
            payload.set_address(0x100);
            payload.set_data_ptr(data);
            payload.set_data_length(sizeof data);
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            if (std::strcmp(_jyx_telva_v2::runtime::timingModel(), "AT") == 0) {
                tlm::tlm_phase phase = tlm::BEGIN_REQ;
                socket->nb_transport_fw(payload, phase, delay);
            } else {
                socket->b_transport(payload, delay);
            }
            wait(sc_core::sc_time(10, sc_core::SC_NS));
        }
    }
};

struct Processor : sc_core::sc_module {
    SC_HAS_PROCESS(Processor);
    explicit Processor(sc_core::sc_module_name name) : sc_core::sc_module(name) { SC_THREAD(run); }
    void run() {
        for (;;) {
            _jyx_telva_v2::runtime::softwareInstruction();
            ++control_check_instructions;
            wait(sc_core::sc_time(5, sc_core::SC_NS));
        }
    }
};

// Its thread is not initialized: it first runs at its time.
struct Late : sc_core::sc_module {
    double at;
    sc_core::sc_event due;
    SC_HAS_PROCESS(Late);
    Late(sc_core::sc_module_name name, double nanoseconds)
        : sc_core::sc_module(name), at(nanoseconds) {
        SC_THREAD(run);
        sensitive << due;
        dont_initialize();
    }
    void start_of_simulation() override {
        if (at >= 0) due.notify(sc_core::sc_time(at, sc_core::SC_NS));
    }
    void run() { ++control_check_late; }
};

// Marks `object` traced before the run, as the debugger side does at a
// stop: the entry, then the count and a new change count.
struct TraceMarker : sc_core::sc_module {
    const void* object;
    TraceMarker(sc_core::sc_module_name name, const void* object)
        : sc_core::sc_module(name), object(object) {}
    void start_of_simulation() override {
        telva_v2_trace_marks.marks[0] = {std::uint32_t(reinterpret_cast<std::uintptr_t>(object)), 4,
                                         33, TELVA_V2_TRACED};
        telva_v2_trace_marks.count = 1;
        ++telva_v2_trace_marks.changes;
    }
};

int sc_main(int argc, char* argv[]) {
    double nanoseconds = argc > 1 ? std::atof(argv[1]) : 100;
    Late late("late", argc > 2 ? std::atof(argv[2]) : -1);
    sc_core::sc_clock clock("clock", sc_core::sc_time(1, sc_core::SC_NS));
    Clocked clocked("clocked");
    clocked.clock(clock);
    Initiator initiator("initiator");
    Target target("target");
    _jyx_telva_v2::runtime::TlmTracer<> tracer("tracer");
    initiator.socket.bind(tracer.target_socket);
    tracer.initiator_socket.bind(target.socket);
    Processor cpu("cpu");
    if (argc > 3 && std::strcmp(argv[3], "1") == 0) {
        new TraceMarker("trace_marker",
                        dynamic_cast<const void*>(static_cast<const sc_core::sc_object*>(&tracer)));
    }
    sc_core::sc_start(nanoseconds, sc_core::SC_NS);
    std::printf("control_check: ticks %lu lt %lu at %lu instructions %lu time %s\n",
                control_check_ticks, control_check_lt, control_check_at, control_check_instructions,
                sc_core::sc_time_stamp().to_string().c_str());
    return 0;
}
