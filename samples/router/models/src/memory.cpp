// The memory target (see memory.h).
#include "memory.h"

#include <cstring>

#ifndef MEMORY_LATENCY_NS
#define MEMORY_LATENCY_NS 10
#endif

Memory::Memory(sc_core::sc_module_name name)
    : sc_core::sc_module(name), socket("socket"), bytes(MEMORY_SIZE, 0) {
    socket.register_b_transport(this, &Memory::b_transport);
}

void Memory::b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
    // Refused accesses count too, since this comes before the range check.
    ++count;
    const sc_dt::uint64 address = payload.get_address();
    const unsigned length = payload.get_data_length();
    // Subtracting avoids the overflow that address + length could have, and the first test keeps
    // the subtraction from wrapping. With 256 bytes, address 254 and length 4 fail because 4 > 2.
    if (address >= bytes.size() || length > bytes.size() - address) {
        payload.set_response_status(tlm::TLM_ADDRESS_ERROR_RESPONSE);
        return;
    }
    if (payload.is_write())
        std::memcpy(&bytes[address], payload.get_data_ptr(), length);
    else if (payload.is_read())
        std::memcpy(payload.get_data_ptr(), &bytes[address], length);
    // Adds to the caller's delay instead of waiting here.
    delay += sc_core::sc_time(MEMORY_LATENCY_NS, sc_core::SC_NS);
    payload.set_response_status(tlm::TLM_OK_RESPONSE);
}
