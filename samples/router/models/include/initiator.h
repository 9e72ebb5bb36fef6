// An initiator: a thread that writes a word to each of `words` addresses
// spread over the memories, reads them back, and counts the words that did
// not come back as written.
#ifndef ROUTER_INITIATOR_H
#define ROUTER_INITIATOR_H

#include <tlm_utils/simple_initiator_socket.h>

#include <systemc>
#include <tlm>

class Initiator : public sc_core::sc_module {
  public:
    tlm_utils::simple_initiator_socket<Initiator> socket;

    // Writes start at `base`, `stride` bytes apart.
    Initiator(sc_core::sc_module_name name, unsigned base, unsigned stride, unsigned words);

    unsigned errors() const { return mismatches; }

  private:
    SC_HAS_PROCESS(Initiator);
    void run();
    bool transport(tlm::tlm_command command, unsigned address, unsigned& word);

    unsigned base;
    unsigned stride;
    unsigned words;
    unsigned mismatches = 0;
};

#endif  // ROUTER_INITIATOR_H
