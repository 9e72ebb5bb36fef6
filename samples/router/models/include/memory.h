// A memory target: a TLM-2.0 target socket over an array of bytes.
// Reads and writes inside the array succeed after MEMORY_LATENCY_NS; an
// access past its end answers TLM_ADDRESS_ERROR_RESPONSE.
#ifndef ROUTER_MEMORY_H
#define ROUTER_MEMORY_H

#include <tlm_utils/simple_target_socket.h>

#include <systemc>
#include <tlm>
#include <vector>

#ifndef MEMORY_SIZE
#define MEMORY_SIZE 256
#endif

class Memory : public sc_core::sc_module {
  public:
    tlm_utils::simple_target_socket<Memory> socket;

    explicit Memory(sc_core::sc_module_name name);

    unsigned accesses() const { return count; }

  private:
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay);

    std::vector<unsigned char> bytes;
    unsigned count = 0;
};

#endif  // ROUTER_MEMORY_H
