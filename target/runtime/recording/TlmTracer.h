// A TLM-2.0 transaction tracer: a module that a design binds between an
// initiator socket and a target socket, which forwards every call unchanged
// and records the transactions that pass through it while it is traced.
//
//   _jyx_telva_v2::runtime::TlmTracer<> tracer("cpu_tracer");
//   cpu.socket.bind(tracer.target_socket);        // the initiator's side
//   tracer.initiator_socket.bind(bus.in(0));      // the target's side
//
// Forwarding: every transport path goes through as if the two sockets were
// bound to each other; the same payload, phase, delay and return value
// reach the other side, and what that side answers comes back as it was
// given:
//   forward   b_transport, nb_transport_fw, get_direct_mem_ptr,
//             transport_dbg (target_socket -> initiator_socket)
//   backward  nb_transport_bw, invalidate_direct_mem_ptr
//             (initiator_socket -> target_socket)
// The tracer adds no time, no delta cycle and no process: a design runs the
// same with and without it.
//
// The design description: the tracer is a module that is its own forward
// and backward interface, so the elaboration walk (design/DesignTable.h)
// finds a module with a hierarchical channel, the sockets of both sides
// bound to it, and gives the module sub-kind 2 (a TLM tracer) through
// `TlmTracerBase`.
//
// When it records: while any of the objects it stands for is marked in the
// trace marks (trace/TraceMarks.h, any flag): the tracer module, its two
// sockets, and the initiator and target sockets bound to it (found once,
// at the end of elaboration). The marks are looked up again only when the
// debugger has changed them (their change count); an untraced tracer costs
// one comparison per call.
//
// What it records (recording/Record.h, one track per tracer, declared as
// the tracer's socket pair: its SystemC name, its address, the key of its
// dynamic type): the start of a transaction (b_transport called;
// nb_transport_fw with BEGIN_REQ) and its end (b_transport returned; the
// response: BEGIN_RESP or END_RESP in either direction, or TLM_COMPLETED
// returned), each with the command, the response status, the address and
// the data as it is at that moment (a write's data is whole at its start,
// a read's at its end), at the time the call annotates: the kernel's time
// plus the call's delay (a blocking call takes the delay its target adds).
// Direct memory and debug accesses are forwarded and not recorded: they
// are no bus transactions.
//
// PROBLEM: a non-blocking transaction is told apart by its payload's
// address; a payload reused for a new BEGIN_REQ before its response ends
// the older one there.
#ifndef RUNTIME_RECORDING_TLMTRACER_H
#define RUNTIME_RECORDING_TLMTRACER_H

#include <cstdint>
#include <systemc>
#include <tlm>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "recording/Record.h"
#include "trace/TraceMarks.h"

namespace _jyx_telva_v2 {
namespace runtime {

// What every tracer has whatever its bus width: how the design walk knows
// it (a dynamic_cast from its sc_object), and its trace state.
class TlmTracerBase {
  public:
    virtual ~TlmTracerBase() = default;

    // True while one of the objects the tracer stands for is marked.
    bool traced() {
        const std::uint32_t changes = telva_v2_trace_marks.changes;
        if (changes != seenChanges || !marksRead) {
            seenChanges = changes;
            marksRead = true;
            tracedNow = false;
            if (telva_v2_trace_marks.count != 0) {
                for (const void* object : standsFor) tracedNow |= traceMarkFlags(object) != 0;
            }
        }
        return tracedNow;
    }

  protected:
    // The objects whose marks trace this tracer (their whole objects'
    // addresses, as the design description gives them).
    std::vector<const void*> standsFor;

  private:
    std::uint32_t seenChanges = 0;
    bool marksRead = false;
    bool tracedNow = false;
};

template <unsigned int BUSWIDTH = 32>
class TlmTracer : public sc_core::sc_module,
                  public TlmTracerBase,
                  public tlm::tlm_fw_transport_if<tlm::tlm_base_protocol_types>,
                  public tlm::tlm_bw_transport_if<tlm::tlm_base_protocol_types> {
  public:
    using Payload = tlm::tlm_generic_payload;
    using FwInterface = tlm::tlm_fw_transport_if<tlm::tlm_base_protocol_types>;
    using BwInterface = tlm::tlm_bw_transport_if<tlm::tlm_base_protocol_types>;

    // Bound from the initiator's side.
    tlm::tlm_target_socket<BUSWIDTH> target_socket;
    // Bound to the target's side.
    tlm::tlm_initiator_socket<BUSWIDTH> initiator_socket;

    explicit TlmTracer(sc_core::sc_module_name name)
        : sc_core::sc_module(name),
          target_socket("target_socket"),
          initiator_socket("initiator_socket") {
        target_socket.bind(static_cast<FwInterface&>(*this));
        initiator_socket.bind(static_cast<BwInterface&>(*this));
    }

    // Forward path.
    void b_transport(Payload& payload, sc_core::sc_time& delay) override {
        const bool tracing = traced();
        if (tracing) edge(true, payload, delay);
        initiator_socket->b_transport(payload, delay);
        if (tracing) edge(false, payload, delay);
    }
    tlm::tlm_sync_enum nb_transport_fw(Payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) override {
        const bool tracing = traced();
        if (tracing && phase == tlm::BEGIN_REQ) start(payload, delay);
        const tlm::tlm_sync_enum status = initiator_socket->nb_transport_fw(payload, phase, delay);
        if (tracing) afterCall(payload, phase, status, delay);
        return status;
    }
    bool get_direct_mem_ptr(Payload& payload, tlm::tlm_dmi& dmi) override {
        return initiator_socket->get_direct_mem_ptr(payload, dmi);
    }
    unsigned int transport_dbg(Payload& payload) override {
        return initiator_socket->transport_dbg(payload);
    }

    // Backward path.
    tlm::tlm_sync_enum nb_transport_bw(Payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) override {
        const bool tracing = traced();
        if (tracing) afterCall(payload, phase, tlm::TLM_ACCEPTED, delay);
        const tlm::tlm_sync_enum status = target_socket->nb_transport_bw(payload, phase, delay);
        if (tracing && status == tlm::TLM_COMPLETED) finish(payload, delay);
        return status;
    }
    void invalidate_direct_mem_ptr(sc_dt::uint64 start, sc_dt::uint64 end) override {
        target_socket->invalidate_direct_mem_ptr(start, end);
    }

  protected:
    // The sockets bound to the tracer, found among every object of the
    // design: an initiator socket whose port is bound to this tracer, and
    // the target socket whose export offers what initiator_socket is bound
    // to.
    void end_of_elaboration() override {
        standsFor = {dynamic_cast<const void*>(static_cast<const sc_core::sc_object*>(this)),
                     dynamic_cast<const void*>(&target_socket),
                     dynamic_cast<const void*>(&initiator_socket)};
        const FwInterface* forward = static_cast<const FwInterface*>(this);
        const sc_core::sc_interface* downstream = initiator_socket.get_interface();
        // Every object of the design, kept here rather than on the stack,
        // which a design thousands of levels deep would overflow.
        std::vector<const sc_core::sc_object*> pending(sc_core::sc_get_top_level_objects().begin(),
                                                       sc_core::sc_get_top_level_objects().end());
        while (!pending.empty()) {
            const sc_core::sc_object* object = pending.back();
            pending.pop_back();
            findPeer(*object, forward, downstream);
            pending.insert(pending.end(), object->get_child_objects().begin(),
                           object->get_child_objects().end());
        }
    }

  private:
    // Notes `object` when it is a socket bound to the tracer.
    void findPeer(const sc_core::sc_object& object, const FwInterface* forward,
                  const sc_core::sc_interface* downstream) {
        if (auto* socket = dynamic_cast<const tlm::tlm_base_socket_if*>(&object)) {
            if (&object != &target_socket && &object != &initiator_socket) {
                if (socket->get_socket_category() & tlm::TLM_INITIATOR_SOCKET) {
                    auto* port = dynamic_cast<const sc_core::sc_port_b<FwInterface>*>(
                        &socket->get_base_port());
                    if (port != nullptr) {
                        for (int i = 0; i < port->size(); ++i) {
                            if ((*port)[i] == forward)
                                standsFor.push_back(dynamic_cast<const void*>(&object));
                        }
                    }
                } else if (downstream != nullptr &&
                           socket->get_base_export().get_interface() == downstream) {
                    standsFor.push_back(dynamic_cast<const void*>(&object));
                }
            }
        }
    }

    void start(Payload& payload, const sc_core::sc_time& delay) {
        open.insert(&payload);
        edge(true, payload, delay);
    }
    void finish(Payload& payload, const sc_core::sc_time& delay) {
        if (open.erase(&payload) != 0) edge(false, payload, delay);
    }
    // After a non-blocking call in either direction: the response ends the
    // transaction.
    void afterCall(Payload& payload, const tlm::tlm_phase& phase, tlm::tlm_sync_enum status,
                   const sc_core::sc_time& delay) {
        if (status == tlm::TLM_COMPLETED || phase == tlm::BEGIN_RESP || phase == tlm::END_RESP)
            finish(payload, delay);
    }

    // One record of a transaction's start or end, at the time the call
    // annotates: the kernel's time plus `delay` (a blocking call's delay
    // when it is made and when it returns: the target's latency is the
    // transaction's duration). The tracer's track is declared at its first
    // record (which starts the recorder).
    void edge(bool starting, const Payload& payload, const sc_core::sc_time& delay) {
        if (track < 0) {
            if (declared) return;  // the recorder could not be reached
            declared = true;
            track = recording::declareTrack(
                dynamic_cast<const void*>(static_cast<const sc_core::sc_object*>(this)),
                sizeof(*this), kSocketPairCode, kNoTlmKind, name(), typeid(*this).name());
            if (track < 0) return;
        }
        // The data length is the record's too: a payload without data has
        // none.
        const unsigned char* data = payload.get_data_ptr();
        recording::recordTransaction(
            track, starting, &payload, std::uint32_t(payload.get_command()),
            std::int32_t(payload.get_response_status()), payload.get_address(), data,
            data != nullptr ? payload.get_data_length() : 0, delay.value());
    }

    // The declaration of the track: a socket pair (access-type code 37,
    // which the recorder makes a transaction track), no TLM kind of its
    // own (4).
    static constexpr std::uint32_t kSocketPairCode = 37;
    static constexpr std::int32_t kNoTlmKind = 4;

    std::unordered_set<const Payload*> open;  // non-blocking transactions begun
    std::int32_t track = -1;
    bool declared = false;
};

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_RECORDING_TLMTRACER_H
