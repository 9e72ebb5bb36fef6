// A router between initiators and memories: each target socket forwards a
// transaction to the memory its address falls in (MEMORY_SIZE bytes per
// memory, in the order of the initiator sockets), with the address made
// local to that memory. An address past the last memory answers
// TLM_ADDRESS_ERROR_RESPONSE.
#ifndef ROUTER_ROUTER_H
#define ROUTER_ROUTER_H

#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <systemc>
#include <tlm>
#include <vector>

class Router : public sc_core::sc_module {
  public:
    using TargetSocket = tlm_utils::simple_target_socket_tagged<Router>;
    using InitiatorSocket = tlm_utils::simple_initiator_socket<Router>;

    // inputs target sockets "in_0".. and outputs initiator sockets "out_0"..
    Router(sc_core::sc_module_name name, unsigned inputs, unsigned outputs);
    ~Router() override;

    TargetSocket& in(unsigned i) { return *targets[i]; }
    InitiatorSocket& out(unsigned i) { return *initiators[i]; }

  private:
    void b_transport(int input, tlm::tlm_generic_payload& payload, sc_core::sc_time& delay);

    std::vector<TargetSocket*> targets;
    std::vector<InitiatorSocket*> initiators;
};

#endif  // ROUTER_ROUTER_H
