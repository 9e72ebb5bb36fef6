// An initiator: a thread that writes a word to each of `words` addresses
// spread over the memories, reads them back, and counts the words that did
// not come back as written.
//
// Its progress (the words written, then the words read back, one count) is
// the signal `progress`; a method follows each of its changes, and `written`
// is notified when the last word has been written. The thread spawns a
// checker process "check" when it starts: the checker waits for `written`
// and checks that the progress counts every write by then.
#ifndef ROUTER_INITIATOR_H
#define ROUTER_INITIATOR_H

#include <tlm_utils/simple_initiator_socket.h>

#include <systemc>
#include <tlm>

class Initiator : public sc_core::sc_module {
  public:
    tlm_utils::simple_initiator_socket<Initiator> socket;
    sc_core::sc_signal<unsigned> progress;
    sc_core::sc_event written;

    // Writes start at `base`, `stride` bytes apart.
    Initiator(sc_core::sc_module_name name, unsigned base, unsigned stride, unsigned words);

    // The words that did not come back as written, plus one when the
    // progress was not followed to its end or the checker found a fault.
    unsigned errors() const;

  private:
    SC_HAS_PROCESS(Initiator);
    void run();
    void follow();
    void check();
    bool transport(tlm::tlm_command command, unsigned address, unsigned& word);

    unsigned base;
    unsigned stride;
    unsigned words;
    unsigned mismatches = 0;
    unsigned followed = 0;  // changes of `progress` seen by the method
    bool checked = false;   // the checker ran and found nothing wrong
};

#endif  // ROUTER_INITIATOR_H
