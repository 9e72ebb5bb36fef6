// Run-state records: one per process and one per event of the elaborated
// design, in the simulated program's memory, where the debugger side's
// process and event watches read them (their addresses are the
// description's running-data addresses, design/DescriptionWriter.h). Every
// word of a record is the address of a value; where SystemC 2.3.4 keeps the
// value itself the word points at SystemC's member, otherwise at a value of
// this library refreshed at each stop for the debugger (`refreshRunStates`,
// called by `stopForDebugger`, except at a process stop).
//
// Process record (nine words, 36 bytes). The wait is read live from
// SystemC's own members (words 1 to 3 and 7), so that it holds at every
// stop, the debugger's own breakpoints included; the library's words are
// those of its last stop:
//   0  byte: the process has been scheduled (it ran in the first delta of
//      the simulation, not being dont_initialize'd, or it was seen runnable
//      or current at a stop, or an event of its static sensitivity has been
//      triggered, or it ended; set at once when it waits or calls
//      next_trigger)
//   1  the process object (sc_process_b*); 0 once a terminated process
//      is let go (its object may be gone)
//   2  the table of SystemC's offsets, telva_v2_systemc_offsets below (32-bit
//      words in SystemCOffset's order)
//   3  64-bit: the kernel's current time in ticks (the simulation context's
//      own, sc_time_stamp())
//   4  64-bit: the delta count (sc_delta_count()) of the last stop at which
//      the process was runnable or the current process, or of its last wait
//      or next_trigger
//   5  SystemC's sc_process_b::m_runnable_p (not null while the process is
//      in the kernel's runnable queue); a zero word of the library once
//      the process is let go
//   6  byte: the process has terminated
//   7  the simulation context's current process (the address of its
//      sc_curr_proc_info's process pointer)
//   8  the library's wait start (24 bytes): SystemC's trigger_t of the
//      last wait or next_trigger the process called (32-bit; -1 none yet),
//      4 bytes of padding, the time in ticks at which it was called
//      (64-bit) and the time it asked for (64-bit, 0 without one). It
//      describes the process's wait while the kernel's trigger kind is the
//      same (and, for a wait with a time, the timeout falls at that time
//      plus the time asked for).
//
// Event record (three words, 12 bytes):
//   0  32-bit kind: 0 nothing pending, 1 triggered in the current delta,
//      2 delta notification pending, 3 timed notification pending,
//      4 a timed notification seen pending at an earlier stop was cancelled
//      before its time
//   1  64-bit: the time in ticks of the pending timed notification
//   2  SystemC's sc_event::m_trigger_stamp (the kernel's change stamp of the
//      event's last trigger)
//
// SystemC's private members are read at fixed offsets
// (telva_v2_systemc_offsets, the one place that holds them; the live test
// checks them against the library's debug information). The debugger's
// process watch reads the same table through word 2 of a process record
// (src/access/Watch.cc), so their order only grows at its end.
#ifndef RUNTIME_CONTROL_RUNSTATE_H
#define RUNTIME_CONTROL_RUNSTATE_H

#include <cstdint>
#include <systemc>

extern "C" {

struct telva_v2_process_run_state {
    uint32_t word[9];
};

struct telva_v2_event_run_state {
    uint32_t word[3];
};

// The offsets of the SystemC 2.3.4 (i386) members read, in the order of
// `_jyx_telva_v2::runtime::SystemCOffset`; exported for the debugger-side
// check against the debug information, and read by the process watch.
extern const int32_t telva_v2_systemc_offsets[];
}

namespace _jyx_telva_v2 {
namespace runtime {

enum SystemCOffset : int {
    ProcessEventP,         // sc_process_b::m_event_p
    ProcessEventCount,     // sc_process_b::m_event_count
    ProcessEventListP,     // sc_process_b::m_event_list_p
    ProcessRunnableP,      // sc_process_b::m_runnable_p
    ProcessStaticEvents,   // sc_process_b::m_static_events (a vector)
    ProcessTimeoutEventP,  // sc_process_b::m_timeout_event_p
    ProcessTriggerType,    // sc_process_b::m_trigger_type
    EventTriggerStamp,     // sc_event::m_trigger_stamp
    EventNotifyType,       // sc_event::m_notify_type
    EventTimed,            // sc_event::m_timed
    EventTimedNotifyTime,  // sc_event_timed::m_notify_time
    EventListEvents,       // sc_event_list::m_events (a vector)
    ProcessState,          // sc_process_b::m_state (bit 8: terminated)
    SystemCOffsetCount
};

// The record of `process` (made on first call; it lives as long as the
// program); null for null. The record refers to the process object until
// the process has terminated and a refresh let it go, or until SystemC
// deletes the object (forgetProcess), whichever comes first: nothing of
// the library keeps a process object alive, so that SystemC frees an
// ended dynamic process (its stack, its name) as it does without the
// debugger. A process made later at the address of one let go gets a
// record of its own.
const telva_v2_process_run_state* processRunState(sc_core::sc_process_b* process);
// The record of `event` (made on first call). The event must outlive the
// refreshes: the design's events do. Null for null.
const telva_v2_event_run_state* eventRunState(const sc_core::sc_event* event);
// Notes that the current process begins a wait of SystemC's kind
// `trigger` (a trigger_t) for `duration` ticks (0 without a time) now
// (WaitStarts.cc calls it before each wait and next_trigger); nothing
// outside a process.
void noteWaitStart(int32_t trigger, uint64_t duration);
// Refreshes the library's words of every record made so far from the
// kernel's state.
void refreshRunStates();
// SystemC is about to delete `process` (or to collect it, detached, at the
// end of the delta cycle): its record, when it has one, is let go now. The
// memory the library keeps of processes is that of the records handed out
// and of the processes alive: a process nobody was told of (one that
// waited between two stops) leaves nothing behind.
void forgetProcess(const sc_core::sc_process_b* process);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_CONTROL_RUNSTATE_H
