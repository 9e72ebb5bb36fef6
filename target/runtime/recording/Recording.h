// What the run control asks of the recordings (Record.h has the capture
// calls and the record format).
//
// The signal and FIFO recorders: for each object the trace marks name as
// traced (trace/TraceMarks.h) that is a signal (a primitive channel of kind
// "sc_signal", "sc_buffer", "sc_clock", "sc_signal_resolved" or
// "sc_signal_rv") or a FIFO ("sc_fifo"), of any element type
// (design/ElementTypes.h), a track is declared (the mark's access
// code, the channel's SystemC name and dynamic type) with the channel's
// bytes as its first value: the mark's size of them when the mark names
// the channel, and at least through the end of a signal's current value
// (the mark may name the value, as the debugger's handles of a signal
// trace it, with the flag TELVA_V2_SIGNAL_VALUE and the value's size; the
// words of a SystemC vector's or big integer's value recorded beside it),
// and the channel's bytes are recorded at each change while the
// mark stays traced: a signal's in the update that changes its value (its
// new value in place of the current one), a FIFO's when its
// data_written_event or data_read_event triggers, its fill after each
// update (the run control's observers, Control.h: no
// process or event is added to the design, so a trace changes neither its
// processes nor its delta cycles; a signal's value-changed event is made
// by SystemC only when someone waits on it). A signal of an element type
// no reader knows, whose mark does not name its value, is not recorded
// (one line on standard error). A mark
// cleared and set again records the value again when set; one set at a
// stop in the signal's own update records the value that update writes. Other marked
// objects are left to their own recorders (the TLM tracers).
//
// PROBLEM: a FIFO's trace reads its size and fill from the channel's own
// bytes; its elements behind the buffer pointer are not recorded.
#ifndef RUNTIME_RECORDING_RECORDING_H
#define RUNTIME_RECORDING_RECORDING_H

#include <cstdint>

namespace _jyx_telva_v2 {
namespace runtime {
namespace recording {

// Follows the trace marks when they changed since the last call (file
// comment); spawns processes, so it is called between slices or at a stop,
// never from inside a process.
void updateSignalRecorders();

// At a stop for the debugger: hands the queued records to the recorder and,
// when records were queued since the last call, waits (at most 10 s) until
// the recorder has written them out (a sync record, Record.h). Answers the
// binary script's length in uncompressed bytes then: everything recorded
// up to this stop lies below it (0 while nothing is recorded; the last
// answer when the recorder did not answer in time or is gone).
uint64_t flushRecords();

}  // namespace recording
}  // namespace runtime
}  // namespace _jyx_telva_v2

extern "C" {

// The last event of the run's recording, for the debugger (read at a stop,
// never written by it): the time and delta count of the latest record that
// carries a value or a transaction's edge (a change, unknown, begin or end
// record; Record.h). A change record of the value taken when a trace
// starts counts: it is the track's value from then on. Layout fixed
// (32-bit program): 0 time in ticks, 8 delta count, 16 1 once such a
// record was queued (0 before: the times mean nothing). A transaction's
// edge that waits for the kernel to reach its time counts once it is
// queued.
struct telva_v2_recording_last_event {
    uint64_t time;
    uint64_t delta;
    uint32_t recorded;
};
extern telva_v2_recording_last_event telva_v2_last_event;
}

#endif  // RUNTIME_RECORDING_RECORDING_H
