// The initiator (see initiator.h).
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include "initiator.h"

Initiator::Initiator(sc_core::sc_module_name name, unsigned base, unsigned stride, unsigned words)
    : sc_core::sc_module(name),
      socket("socket"),
      progress("progress", 0),
      written("written"),
      base(base),
      stride(stride),
      words(words) {
    // run needs to be a thread because transport() calls wait(), which a method process may not
    // do.
    SC_THREAD(run);
    SC_METHOD(follow);
    sensitive << progress;
    // Applies to follow, the process declared last. Without it follow would also run once at
    // start, giving 2 * words + 1 changes, and errors() would report a fault.
    dont_initialize();
}

unsigned Initiator::errors() const {
    // With 8 words, progress takes the values 1 to 16, so followed must be 16.
    return mismatches + (followed == 2 * words && checked ? 0 : 1);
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
    // Consumes the delay the target added. Even a zero delay waits one delta cycle, which keeps
    // successive writes to progress apart, so follow sees each of them.
    wait(delay);
    return payload.is_response_ok();
}

void Initiator::run() {
    // Made while the simulation runs, the checker is a dynamic process.
    sc_core::sc_spawn(sc_bind(&Initiator::check, this), "check");
    for (unsigned i = 0; i < words; ++i) {
        // The word written is its own address, so data from a wrong place shows up as a mismatch.
        unsigned word = base + i * stride;
        if (!transport(tlm::TLM_WRITE_COMMAND, base + i * stride, word)) ++mismatches;
        progress.write(i + 1);
    }
    // Delta notification wakes the checker after the last progress write has taken effect; an
    // immediate one would let it read the old value.
    written.notify(sc_core::SC_ZERO_TIME);
    for (unsigned i = 0; i < words; ++i) {
        unsigned word = 0;
        if (!transport(tlm::TLM_READ_COMMAND, base + i * stride, word) || word != base + i * stride)
            ++mismatches;
        progress.write(words + i + 1);
    }
}

void Initiator::follow() { ++followed; }

void Initiator::check() {
    wait(written);
    checked = progress.read() == words;
}
