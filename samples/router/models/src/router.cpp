// The router (see router.h).
#include "router.h"

#include <string>

#include "memory.h"

Router::Router(sc_core::sc_module_name name, unsigned inputs, unsigned outputs)
    : sc_core::sc_module(name) {
    for (unsigned i = 0; i < inputs; ++i) {
        targets.push_back(new TargetSocket(("in_" + std::to_string(i)).c_str()));
        // The index is passed back as the first argument of b_transport, which lets one function
        // serve the sockets of both lists' input side.
        targets.back()->register_b_transport(this, &Router::b_transport, int(i));
    }
    for (unsigned i = 0; i < outputs; ++i)
        initiators.push_back(new InitiatorSocket(("out_" + std::to_string(i)).c_str()));
}

// The sockets are allocated in the constructor and owned here; in() and out() lend references that
// end with the router.
Router::~Router() {
    for (TargetSocket* socket : targets) delete socket;
    for (InitiatorSocket* socket : initiators) delete socket;
}

void Router::b_transport(int, tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
    const sc_dt::uint64 address = payload.get_address();
    // With 256 bytes per memory, address 300 gives output 1 and local address 44.
    const sc_dt::uint64 output = address / MEMORY_SIZE;
    if (output >= initiators.size()) {
        payload.set_response_status(tlm::TLM_ADDRESS_ERROR_RESPONSE);
        return;
    }
    payload.set_address(address % MEMORY_SIZE);
    (*initiators[output])->b_transport(payload, delay);
    // Restores the address, so the initiator gets its payload back with the one it set.
    payload.set_address(address);
}
