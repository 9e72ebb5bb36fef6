// The TLM tracer (recording/TlmTracer.h) changes nothing of a run: three
// copies of one initiator and memory, the first bound directly, the second
// through an untraced tracer, the third through a tracer that the program
// marks traced (as the debugger would, trace/TraceMarks.h), run side by
// side; every transport path is taken (b_transport, nb_transport_fw with
// the response by nb_transport_bw and by END_RESP, TLM_COMPLETED from
// either side, get_direct_mem_ptr with writes through the pointer,
// invalidate_direct_mem_ptr, transport_dbg), each side logging what it
// sees with its time and delta count. The logs, the memories and the end
// times must be equal.
//
//   tracer_check   prints "tracer_check: ok N" (N log lines per copy), else
//                  one line per difference
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <systemc>
#include <tlm>

#include "recording/TlmTracer.h"
#include "trace/TraceMarks.h"

namespace {

using Payload = tlm::tlm_generic_payload;
const unsigned kMemorySize = 256;

struct Log {
    std::ostringstream text;
    int lines = 0;
    void operator()(const char* side, const std::string& what) {
        text << sc_core::sc_time_stamp().value() << '/' << sc_core::sc_delta_count() << ' ' << side
             << ' ' << what << '\n';
        ++lines;
    }
};

std::string describe(const Payload& payload, const sc_core::sc_time& delay) {
    std::ostringstream out;
    out << (payload.is_write()  ? "write "
            : payload.is_read() ? "read "
                                : "ignore ")
        << payload.get_address() << '+' << payload.get_data_length() << " delay " << delay.value()
        << " status " << payload.get_response_status();
    if (payload.get_data_ptr() != nullptr) {
        out << " data";
        for (unsigned i = 0; i < payload.get_data_length(); ++i)
            out << ' ' << int(payload.get_data_ptr()[i]);
    }
    return out.str();
}

// A memory that answers b_transport at once, nb_transport_fw with END_REQ
// and its response 3 ns later through nb_transport_bw (or at once with
// TLM_COMPLETED for an address of 0x80 and above), grants direct memory and
// takes it back at 150 ns.
struct Memory : sc_core::sc_module {
    tlm_utils::simple_target_socket<Memory> socket;
    unsigned char bytes[kMemorySize] = {};
    Log& log;
    Payload* pending = nullptr;
    sc_core::sc_event respond;
    sc_core::sc_event invalidate;
    SC_HAS_PROCESS(Memory);
    Memory(sc_core::sc_module_name name, Log& log)
        : sc_core::sc_module(name), socket("socket"), log(log) {
        socket.register_b_transport(this, &Memory::b_transport);
        socket.register_nb_transport_fw(this, &Memory::nb_transport_fw);
        socket.register_get_direct_mem_ptr(this, &Memory::get_direct_mem_ptr);
        socket.register_transport_dbg(this, &Memory::transport_dbg);
        SC_METHOD(sendResponse);
        sensitive << respond;
        dont_initialize();
        SC_METHOD(takeBack);
        sensitive << invalidate;
        dont_initialize();
    }
    void start_of_simulation() override {
        invalidate.notify(sc_core::sc_time(150, sc_core::SC_NS));
    }

    void access(Payload& payload) {
        const auto address = payload.get_address();
        if (address + payload.get_data_length() > kMemorySize) {
            payload.set_response_status(tlm::TLM_ADDRESS_ERROR_RESPONSE);
            return;
        }
        if (payload.is_write())
            std::memcpy(bytes + address, payload.get_data_ptr(), payload.get_data_length());
        if (payload.is_read())
            std::memcpy(payload.get_data_ptr(), bytes + address, payload.get_data_length());
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
        payload.set_dmi_allowed(true);
    }
    void b_transport(Payload& payload, sc_core::sc_time& delay) {
        log("target b_transport", describe(payload, delay));
        access(payload);
        delay += sc_core::sc_time(2, sc_core::SC_NS);
    }
    tlm::tlm_sync_enum nb_transport_fw(Payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) {
        std::ostringstream what;
        what << "phase " << phase << ' ' << describe(payload, delay);
        log("target nb_transport_fw", what.str());
        if (phase == tlm::END_RESP) return tlm::TLM_COMPLETED;
        access(payload);
        if (payload.get_address() >= 0x80) {
            phase = tlm::BEGIN_RESP;
            delay += sc_core::sc_time(1, sc_core::SC_NS);
            return tlm::TLM_COMPLETED;
        }
        pending = &payload;
        respond.notify(sc_core::sc_time(3, sc_core::SC_NS));
        phase = tlm::END_REQ;
        return tlm::TLM_UPDATED;
    }
    void sendResponse() {
        tlm::tlm_phase phase = tlm::BEGIN_RESP;
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        Payload* payload = pending;
        pending = nullptr;
        const tlm::tlm_sync_enum status = socket->nb_transport_bw(*payload, phase, delay);
        std::ostringstream what;
        what << "status " << status << " phase " << phase << " delay " << delay.value();
        log("target after nb_transport_bw", what.str());
    }
    bool get_direct_mem_ptr(Payload& payload, tlm::tlm_dmi& dmi) {
        log("target get_direct_mem_ptr", describe(payload, sc_core::SC_ZERO_TIME));
        dmi.set_dmi_ptr(bytes);
        dmi.set_start_address(0);
        dmi.set_end_address(kMemorySize - 1);
        dmi.allow_read_write();
        dmi.set_read_latency(sc_core::sc_time(1, sc_core::SC_NS));
        dmi.set_write_latency(sc_core::sc_time(2, sc_core::SC_NS));
        return true;
    }
    unsigned int transport_dbg(Payload& payload) {
        log("target transport_dbg", describe(payload, sc_core::SC_ZERO_TIME));
        const unsigned length = std::min<unsigned>(payload.get_data_length(), kMemorySize);
        if (payload.is_read()) std::memcpy(payload.get_data_ptr(), bytes, length);
        return length;
    }
    void takeBack() {
        log("target", "invalidate_direct_mem_ptr");
        socket->invalidate_direct_mem_ptr(0, kMemorySize - 1);
    }
};

// Takes every path in turn; alternates how it ends non-blocking
// transactions (TLM_COMPLETED on the backward call, or TLM_ACCEPTED and
// END_RESP on the forward path).
struct Initiator : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Initiator> socket;
    Log& log;
    sc_core::sc_event responded;
    int responses = 0;
    bool dmiValid = false;
    unsigned char* dmiBytes = nullptr;
    SC_HAS_PROCESS(Initiator);
    Initiator(sc_core::sc_module_name name, Log& log)
        : sc_core::sc_module(name), socket("socket"), log(log) {
        socket.register_nb_transport_bw(this, &Initiator::nb_transport_bw);
        socket.register_invalidate_direct_mem_ptr(this, &Initiator::invalidate_direct_mem_ptr);
        SC_THREAD(run);
    }
    tlm::tlm_sync_enum nb_transport_bw(Payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) {
        std::ostringstream what;
        what << "phase " << phase << ' ' << describe(payload, delay);
        log("initiator nb_transport_bw", what.str());
        responded.notify(sc_core::SC_ZERO_TIME);
        if (++responses % 2 == 0) {
            delay += sc_core::sc_time(1, sc_core::SC_NS);
            return tlm::TLM_COMPLETED;
        }
        return tlm::TLM_ACCEPTED;
    }
    void invalidate_direct_mem_ptr(sc_dt::uint64 start, sc_dt::uint64 end) {
        std::ostringstream what;
        what << start << ".." << end;
        log("initiator invalidate_direct_mem_ptr", what.str());
        dmiValid = false;
    }

    static void request(Payload& payload, tlm::tlm_command command, unsigned address,
                        unsigned char* data, unsigned length) {
        payload.set_command(command);
        payload.set_address(address);
        payload.set_data_ptr(data);
        payload.set_data_length(length);
    }
    void blocking(tlm::tlm_command command, unsigned address, unsigned char* data,
                  unsigned length) {
        Payload payload;
        request(payload, command, address, data, length);
        sc_core::sc_time delay = sc_core::sc_time(1, sc_core::SC_NS);
        socket->b_transport(payload, delay);
        log("initiator after b_transport", describe(payload, delay));
        wait(delay);
    }
    void nonBlocking(tlm::tlm_command command, unsigned address, unsigned char* data,
                     unsigned length) {
        Payload payload;
        request(payload, command, address, data, length);
        tlm::tlm_phase phase = tlm::BEGIN_REQ;
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        const int before = responses;
        tlm::tlm_sync_enum status = socket->nb_transport_fw(payload, phase, delay);
        std::ostringstream what;
        what << "status " << status << " phase " << phase << ' ' << describe(payload, delay);
        log("initiator after nb_transport_fw", what.str());
        if (status == tlm::TLM_COMPLETED) {
            wait(delay);
            return;
        }
        while (responses == before) wait(responded);
        if (responses % 2 == 1) {
            // Accepted: the initiator ends the response itself.
            wait(sc_core::sc_time(1, sc_core::SC_NS));
            phase = tlm::END_RESP;
            delay = sc_core::SC_ZERO_TIME;
            status = socket->nb_transport_fw(payload, phase, delay);
            std::ostringstream end;
            end << "status " << status << " phase " << phase;
            log("initiator after END_RESP", end.str());
        }
        wait(sc_core::sc_time(2, sc_core::SC_NS));
    }

    void run() {
        unsigned char data[8];
        for (unsigned i = 0; i < 6; ++i) {
            for (unsigned j = 0; j < sizeof data; ++j)
                data[j] = static_cast<unsigned char>(i * 16 + j);
            blocking(tlm::TLM_WRITE_COMMAND, i * 8, data, sizeof data);
            std::memset(data, 0, sizeof data);
            nonBlocking(tlm::TLM_READ_COMMAND, i * 8, data, sizeof data);
            data[0] ^= 0xff;
            // Below 0x80 the response comes later, from 0x80 at once.
            nonBlocking(tlm::TLM_WRITE_COMMAND, i * 8 + (i % 2 ? 0x80 : 0x40), data, sizeof data);
        }
        blocking(tlm::TLM_WRITE_COMMAND, kMemorySize - 4, data, sizeof data);  // an error response

        Payload request;
        request.set_command(tlm::TLM_READ_COMMAND);
        request.set_address(0);
        request.set_data_length(4);
        tlm::tlm_dmi dmi;
        dmiValid = socket->get_direct_mem_ptr(request, dmi);
        std::ostringstream what;
        what << "granted " << dmiValid << ' ' << dmi.get_start_address() << ".."
             << dmi.get_end_address() << " access " << dmi.get_granted_access() << " latency "
             << dmi.get_read_latency().value() << '/' << dmi.get_write_latency().value();
        log("initiator after get_direct_mem_ptr", what.str());
        dmiBytes = dmi.get_dmi_ptr();
        for (unsigned i = 0; dmiValid && i < 1000; ++i) {
            dmiBytes[0xc0 + i % 32] = static_cast<unsigned char>(i);
            wait(dmi.get_write_latency());
        }
        blocking(tlm::TLM_READ_COMMAND, 0xc0, data, sizeof data);

        unsigned char whole[kMemorySize];
        Payload debug;
        debug.set_command(tlm::TLM_READ_COMMAND);
        debug.set_address(0);
        debug.set_data_ptr(whole);
        debug.set_data_length(kMemorySize);
        const unsigned length = socket->transport_dbg(debug);
        std::ostringstream dbg;
        dbg << "length " << length << " sum";
        unsigned sum = 0;
        for (unsigned i = 0; i < length; ++i) sum = sum * 31 + whole[i];
        dbg << ' ' << sum;
        log("initiator after transport_dbg", dbg.str());
        log("initiator", "done");
    }
};

struct Copy {
    Log log;
    Initiator initiator;
    Memory memory;
    Copy(const char* initiatorName, const char* memoryName)
        : initiator(initiatorName, log), memory(memoryName, log) {}
};

int failures = 0;

void expect(bool holds, const std::string& what) {
    if (holds) return;
    std::printf("tracer_check: %s\n", what.c_str());
    ++failures;
}

// Marks `object` traced as the debugger does: sorted entries, then the count
// and a new change count.
void markTraced(const void* object) {
    telva_v2_trace_marks.marks[0] = {std::uint32_t(reinterpret_cast<std::uintptr_t>(object)), 4, 33,
                                     TELVA_V2_TRACED};
    telva_v2_trace_marks.count = 1;
    ++telva_v2_trace_marks.changes;
}

// Marks the traced copy's tracer before anything runs.
struct Marker : sc_core::sc_module {
    const void* object;
    Marker(sc_core::sc_module_name name, const void* object)
        : sc_core::sc_module(name), object(object) {}
    void start_of_simulation() override { markTraced(object); }
};

}  // namespace

extern "C" int sc_main(int, char*[]) {
    Copy direct("direct_initiator", "direct_memory");
    Copy untraced("untraced_initiator", "untraced_memory");
    Copy traced("traced_initiator", "traced_memory");
    _jyx_telva_v2::runtime::TlmTracer<> quiet("untraced_tracer");
    _jyx_telva_v2::runtime::TlmTracer<> recording("traced_tracer");
    direct.initiator.socket.bind(direct.memory.socket);
    untraced.initiator.socket.bind(quiet.target_socket);
    quiet.initiator_socket.bind(untraced.memory.socket);
    // The traced tracer is traced through the initiator's socket, as when
    // a user traces that socket.
    traced.initiator.socket.bind(recording.target_socket);
    recording.initiator_socket.bind(traced.memory.socket);
    Marker marker("marker", dynamic_cast<const void*>(&traced.initiator.socket));

    sc_core::sc_start();
    expect(recording.traced() && !quiet.traced(), "the tracers' trace states are not as marked");

    const std::string expected = direct.log.text.str();
    expect(direct.log.lines > 60,
           "the direct copy logged only " + std::to_string(direct.log.lines) + " lines");
    for (const Copy* copy : {&untraced, &traced}) {
        const std::string name = copy == &traced ? "traced" : "untraced";
        expect(copy->log.text.str() == expected, "the " + name + " copy's log differs:\n" +
                                                     copy->log.text.str() +
                                                     "from the direct one's:\n" + expected);
        expect(std::memcmp(copy->memory.bytes, direct.memory.bytes, kMemorySize) == 0,
               "the " + name + " copy's memory differs");
    }
    if (failures == 0)
        std::printf("tracer_check: ok %d end %s\n", direct.log.lines,
                    sc_core::sc_time_stamp().to_string().c_str());
    return failures == 0 ? 0 : 1;
}
