// The initiator (see initiator.h).
#include "initiator.h"

Initiator::Initiator(sc_core::sc_module_name name, unsigned base, unsigned stride, unsigned words)
    : sc_core::sc_module(name), socket("socket"), base(base), stride(stride), words(words) {
    SC_THREAD(run);
}

bool Initiator::transport(tlm::tlm_command command, unsigned address, unsigned& word) {
    tlm::tlm_generic_payload payload;
    sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
    payload.set_command(command);
    payload.set_address(address);
    payload.set_data_ptr(reinterpret_cast<unsigned char*>(&word));
    payload.set_data_length(sizeof word);
    payload.set_streaming_width(sizeof word);
    payload.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
    socket->b_transport(payload, delay);
    wait(delay);
    return payload.is_response_ok();
}

void Initiator::run() {
    for (unsigned i = 0; i < words; ++i) {
        unsigned word = base + i * stride;
        if (!transport(tlm::TLM_WRITE_COMMAND, base + i * stride, word)) ++mismatches;
    }
    for (unsigned i = 0; i < words; ++i) {
        unsigned word = 0;
        if (!transport(tlm::TLM_READ_COMMAND, base + i * stride, word) || word != base + i * stride)
            ++mismatches;
    }
}
