// Run-state records: one per process and one per event of the elaborated
// design, in the simulated program's memory, where the debugger side's
// process and event watches read them (their addresses are the
// description's running-data addresses, design/DescriptionWriter.h). Every
// word of a record is the address of a value; where SystemC 2.3.4 keeps the
// value itself the word points at SystemC's member, otherwise at a value of
// this library refreshed at each stop for the debugger (`refreshRunStates`,
// called by `stopForDebugger`).
//
// Process record (nine words, 36 bytes):
//   0  byte: the process has been scheduled (it ran in the first delta of
//      the simulation, not being dont_initialize'd, or it was seen runnable
//      or current at a stop, or it ended)
//   1-3 0
//   4  64-bit: the delta count (sc_delta_count()) of the last stop at which
//      the process was runnable or the current process
//   5  SystemC's sc_process_b::m_runnable_p (not null while the process is
//      in the kernel's runnable queue)
//   6  byte: the process has terminated
//   7  detail record (28 bytes): kind (SystemC's trigger_t of the process's
//      wait: 0 static, 1 event, 2 or-list, 3 and-list, 4 timeout, 5 event
//      and timeout, 6 or-list and timeout, 7 and-list and timeout; 11 none:
//      not yet scheduled or terminated), first number (the time in ticks of
//      the pending timeout, 0 none), second number (SystemC's
//      m_event_count: the events an and-list still waits for), count and
//      address of the events waited on (the event, the list's events, or
//      the static sensitivity's; at most kRunStateEvents)
//   8  a pointer to the name of the one event the process waits on (its
//      dynamic event), or null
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
// SystemC's private members are read at fixed offsets (kSystemCOffsets, the
// one place that holds them; the live test checks them against the
// library's debug information).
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
// check against the debug information.
extern const int32_t telva_v2_systemc_offsets[];
}

namespace _jyx_telva_v2 {
namespace runtime {

enum SystemCOffset : int {
    ProcessEventP,            // sc_process_b::m_event_p
    ProcessEventCount,        // sc_process_b::m_event_count
    ProcessEventListP,        // sc_process_b::m_event_list_p
    ProcessRunnableP,         // sc_process_b::m_runnable_p
    ProcessStaticEvents,      // sc_process_b::m_static_events (a vector)
    ProcessTimeoutEventP,     // sc_process_b::m_timeout_event_p
    ProcessTriggerType,       // sc_process_b::m_trigger_type
    EventTriggerStamp,        // sc_event::m_trigger_stamp
    EventNotifyType,          // sc_event::m_notify_type
    EventTimed,               // sc_event::m_timed
    EventTimedNotifyTime,     // sc_event_timed::m_notify_time
    EventListEvents,          // sc_event_list::m_events (a vector)
    SystemCOffsetCount
};

// Events listed in a process's detail record, at most.
constexpr int kRunStateEvents = 32;
// The detail record's kind when there is nothing to tell.
constexpr int32_t kRunStateNoDetail = 11;

// The record of `process` (made on first call; it lives as long as the
// program and keeps the process object alive); null for null.
const telva_v2_process_run_state* processRunState(sc_core::sc_process_b* process);
// The record of `event` (made on first call). The event must outlive the
// refreshes: the design's events do. Null for null.
const telva_v2_event_run_state* eventRunState(const sc_core::sc_event* event);
// Refreshes every record made so far from the kernel's state.
void refreshRunStates();

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_CONTROL_RUNSTATE_H
