// Run control inside the simulated program, for the debugger.
//
// Every stop the library makes is a call of telva_v2_control_stop(), and
// before the call the library fills telva_v2_control_state (why it stopped,
// the simulated time and delta count, the current process). The debugger
// either keeps a standing breakpoint on that function, or sets
// telva_v2_control_trap to 1: the function then stops the program with a
// trap instruction of its own (SIGTRAP, at telva_v2_control_trapped), and
// no breakpoint is inserted or removed around its stops (qemu's gdbstub
// drops all its translated code at each insertion and removal). The debugger
// asks for what it wants by writing telva_v2_control_request while the
// program is stopped (plain memory writes, integers only; no inferior
// calls): time breakpoints, one step, the timing model, the software step.
//
// Only when the environment variable V2_RUNNING_UNDER_GDB is "1" as the
// program starts; otherwise nothing of this unit acts, and sc_start runs as
// the library's own.
//
// sc_start: the program's calls of sc_core::sc_start (both overloads of the
// library; the inline int and double ones come through the sc_time one)
// land here, because a program linked with the archive defines them; each
// call runs the library's own sc_start (found with dlsym(RTLD_NEXT)) in
// slices:
//
//   to the next time breakpoint above the current time, or the call's end,
//   whichever comes first; a slice that ends at a breakpoint's time stops
//   there (reason Time);
//   one delta cycle (sc_start(SC_ZERO_TIME)) when a step to the next delta
//   is asked, stopping after it (reason Delta); with nothing pending at
//   the current time none runs, and the stop says so (reason NoDelta);
//   up to the next pending activity (sc_time_to_pending_activity) when a
//   step to the next time is asked, stopping there (reason Timestep).
//
// A call with SC_EXIT_ON_STARVATION ends when nothing is pending, where the
// library's would: its slices end on starvation too, and a slice towards a
// breakpoint whose next activity lies beyond it only moves the time there
// (nothing runs), so a break time past the starvation is never reached. No
// stop is made per delta cycle or time step otherwise (a stop under qemu and
// gdb costs milliseconds). When sc_start of the whole run returns because
// the simulation is over (sc_stop) the library stops once more (reason End);
// a call that starved returns to the program without a stop.
//
// Elaboration: the elaboration writer's module (design/ElaborationWriter.cc)
// is made also when V2_RUNNING_UNDER_GDB is "1"; at start_of_simulation,
// after the description, it stops with reason Elaborated when
// V2_STOP_AFTER_ELABORATION is "1".
//
// The timing model: the program asks timingModel() ("LT" unless the
// debugger wrote AT into the request) and uses the approximately timed
// protocol while it answers AT.
//
// The software step: a processor model calls softwareInstruction() before
// each instruction it runs; when V2_IO_DEBUG_ENABLED is "1" and the debugger
// armed the step, the call stops (reason Software) and disarms it.
//
// Event and channel breakpoints: the watch block names events (by address,
// or by the SystemC name of the event) and primitive channels (by the
// address of the channel, or by its SystemC name). The library's
// sc_event::trigger() and sc_signal_channel::do_update() land in this
// library first (Watches.cc): a watched event stops when it triggers, a
// watched signal when its value changes in the update phase (reason Event,
// the event in the state: the signal's value-changed event when SystemC
// made it, else null; no actual process), and another primitive channel
// when its default event triggers; telva_v2_control_watched names the
// event or channel it stopped for. Nothing is added to the design, so a
// watch changes neither the program's processes nor its delta cycles.
// Watches written while the program is stopped take effect from where it
// goes on: between slices, after a stop of the library, and, when the
// debugger raises the block's count of changes, at the next trigger or
// update (a watch written at a stop inside a delta cycle stops at that
// delta cycle's update); a removed watch stops nothing from then on.
//
// The stop at the start: when the debugger sets the watch block's start
// stop, the next slice is preceded by one stop (reason Start), so that a
// debugger that needs the program's libraries loaded can set up what it
// needs there.
//
// Process breakpoints and the step to the next process
// (ProcessBreaks.cc): the library sees each time SystemC hands the
// processor to a process and compares the process with the process block
// the debugger writes; only a process asked for stops (reason Process, that
// process the actual one), so that an armed breakpoint costs a comparison
// per activation, not a debugger stop.
#ifndef RUNTIME_CONTROL_CONTROL_H
#define RUNTIME_CONTROL_CONTROL_H

#include <cstdint>

extern "C" {

// Why the program stopped (telva_v2_control_state.reason).
enum telva_v2_stop_reason {
    TELVA_V2_STOP_NONE = 0,
    TELVA_V2_STOP_ELABORATED = 1,
    TELVA_V2_STOP_TIME = 2,
    TELVA_V2_STOP_DELTA = 3,
    TELVA_V2_STOP_TIMESTEP = 4,
    TELVA_V2_STOP_END = 5,
    TELVA_V2_STOP_SOFTWARE = 6,
    TELVA_V2_STOP_EVENT = 7,
    TELVA_V2_STOP_START = 8,
    TELVA_V2_STOP_PROCESS = 9,
    // The program ends (exit, or the return from main): the time and delta
    // at which its simulation ended, told once, for the debugger to show
    // after the end.
    TELVA_V2_STOP_EXIT = 10,
    // A step to the next delta cycle found nothing pending at the current
    // time: no delta cycle ran (the library's sc_start(SC_ZERO_TIME) would
    // only have warned into the program's output), the time and delta
    // count are those of the stop before.
    TELVA_V2_STOP_NO_DELTA = 11,
};

// The longest process name the state block holds, its NUL included.
enum { TELVA_V2_STOP_NAME = 128 };

// What the debugger reads at a stop, in one read. Layout fixed (32-bit
// program):
//   0 version (2), 4 reason, 8 time (ticks of the time resolution),
//   16 delta (sc_delta_count), 24 actual process's name (or 0),
//   28 stops (how many stops so far), 32 the event of an event stop (or 0),
//   36 in slice (1 while the library's sc_start runs: a stop inside a
//   process), 40 the run's simulation directory (V2_SIMULATION_DIRECTORY,
//   or 0), 44 the run's invocation identifier (V2SimulationInvocationId,
//   or 0), 48 the recording switches (telva_v2_switch bits: each V2_HAS_*
//   variable that is "1"), 52 the time resolution in femtoseconds (a
//   double), 60 the default time unit (1 ns, SystemC's default) in ticks
//   of the resolution (1 when the resolution is coarser), 68 the
//   recording's position (64-bit: the length in uncompressed bytes of the
//   run's binary script once the recorder wrote out what was recorded up
//   to this stop; 0 while nothing is recorded; target/runtime/recording/
//   Recording.h), 76 the spawned table's count of entries at this stop
//   (Spawned.h), 80 the recording's last event at this stop (80 time, 88
//   delta, 96 recorded: telva_v2_last_event's fields), 100 the actual
//   process's name (TELVA_V2_STOP_NAME bytes: the name and its NUL; empty
//   when there is none or it is longer, offset 24 then points to it).
//   Version 1 ended at 76. Offsets 40 to 48 are filled as the program
//   starts, before sc_main, from the program's environment; the time base
//   at each stop (0 before the first).
struct telva_v2_control_state {
    uint32_t version;
    int32_t reason;
    uint64_t time;
    uint64_t delta;
    const char* actual_process;
    uint32_t stops;
    const void* event;
    int32_t in_slice;
    const char* simulation_directory;
    const char* invocation_id;
    uint32_t switches;
    double time_resolution;
    uint64_t default_time_unit;
    uint64_t recording_position;
    uint32_t spawned;
    uint64_t last_event_time;
    uint64_t last_event_delta;
    uint32_t last_event_recorded;
    char process_name[TELVA_V2_STOP_NAME];
};

// The recording switches of the run (telva_v2_control_state.switches), one
// bit per environment variable that is "1".
enum telva_v2_switch {
    TELVA_V2_HAS_DELTAS = 1u << 0,
    TELVA_V2_HAS_COUNTERS = 1u << 1,
    TELVA_V2_HAS_MEM_PROFILING = 1u << 2,
    TELVA_V2_HAS_EVENT_DEBUG = 1u << 3,
    TELVA_V2_HAS_STACK_LOG = 1u << 4,
    TELVA_V2_HAS_LITTLE_ENDIAN = 1u << 5,
    TELVA_V2_HAS_REMOVE_LEADING_ZEROES = 1u << 6,
};

// The number of time breakpoints the request holds at most.
enum { TELVA_V2_MAX_BREAK_TIMES = 256 };

// What the debugger writes. Layout fixed (32-bit program):
//   0 step (0 none, 1 next delta, 2 next time step), 4 timing model (0 LT,
//   1 AT), 8 software step armed (0 or 1), 12 count of break times,
//   16 break times (ticks), TELVA_V2_MAX_BREAK_TIMES of them; a time of all
//   ones is a free slot
struct telva_v2_control_request {
    int32_t step;
    int32_t timing_model;
    int32_t software_step;
    uint32_t break_count;
    uint64_t break_times[TELVA_V2_MAX_BREAK_TIMES];
};

// The number of event watches the watch block holds at most.
enum { TELVA_V2_MAX_WATCHES = 64 };

// Watch kinds (telva_v2_control_watch.kinds).
enum telva_v2_watch_kind {
    TELVA_V2_WATCH_NONE = 0,
    // key: the address of an sc_event
    TELVA_V2_WATCH_EVENT = 1,
    // key: the name key (telva_v2_name_key) of a SystemC name: the events
    // of that name, or the default event of the primitive channel or
    // other interface object of that name
    TELVA_V2_WATCH_NAME = 2,
    // key: the address of a primitive channel, as the design shows it (the
    // whole object, dynamic_cast<void*>, or its sc_prim_channel part): its
    // default event
    TELVA_V2_WATCH_CHANNEL = 3,
};

// What the debugger writes for event and channel breakpoints and for the
// stop at the start. Layout fixed (32-bit program):
//   0 start stop (1: stop once, reason Start, before the next slice; cleared
//   when taken), 4 count of watches, 8 their kinds
//   (TELVA_V2_MAX_WATCHES words), 264 their keys (TELVA_V2_MAX_WATCHES
//   64-bit words), 776 changes (the debugger raises it after each write of
//   the watches; the library reads them again at its next event trigger or
//   signal update when it moved)
struct telva_v2_control_watch {
    int32_t start_stop;
    uint32_t count;
    uint32_t kinds[TELVA_V2_MAX_WATCHES];
    uint64_t keys[TELVA_V2_MAX_WATCHES];
    uint32_t changes;
};

// The number of process addresses, and of process names, the process block
// holds at most, and the bytes its names take at most.
enum { TELVA_V2_MAX_PROCESS_BREAKS = 256, TELVA_V2_PROCESS_NAMES_SIZE = 16384 };

// What the debugger writes for process breakpoints and the step to the
// next process. Layout fixed (32-bit program):
//   0 changes (the debugger raises it after each write; the program reads
//   the block again when it moved), 4 step (1: the next activation of a
//   process of the design stops; the program sets it to 0 when taken),
//   8 count of addresses, 12 count of names, 16 the addresses of the
//   processes that stop (TELVA_V2_MAX_PROCESS_BREAKS words: the process
//   object's address, that of its sc_process_b), 1040 the SystemC names of
//   processes that stop (not made yet when the debugger heard of them), as
//   their UTF-8 bytes each followed by a NUL, one after the other
//   (TELVA_V2_PROCESS_NAMES_SIZE bytes; a name that does not end inside
//   them is not read). The program keys the names itself
//   (telva_v2_name_key) as it reads the block: the debugger makes no key.
struct telva_v2_control_process_breaks {
    uint32_t changes;
    int32_t step;
    uint32_t address_count;
    uint32_t name_count;
    uint32_t addresses[TELVA_V2_MAX_PROCESS_BREAKS];
    char names[TELVA_V2_PROCESS_NAMES_SIZE];
};

extern struct telva_v2_control_state telva_v2_control_state;
extern struct telva_v2_control_request telva_v2_control_request;
extern struct telva_v2_control_watch telva_v2_control_watch;
extern struct telva_v2_control_process_breaks telva_v2_control_process_breaks;

// The signal whose update is under way at an event stop made for it (the
// whole object, dynamic_cast<const void*> of its sc_signal_channel part),
// null at every other time. Such a stop comes after the library's
// sc_signal_channel::do_update() and before sc_signal_t<T>::do_update()
// copies the new value (m_new_val) into the current one (m_cur_val): a
// reader of that signal's value at the stop reads its new value.
extern const void* telva_v2_control_updating;

// What an event stop was made for, for the debugger to name the stop as
// the breakpoint is named: the kind of object the watch was resolved to
// (TELVA_V2_WATCH_EVENT, an event; TELVA_V2_WATCH_CHANNEL, a primitive
// channel: a signal's update, a FIFO's, another channel's default event) and
// its SystemC name; {0, null} at every other time. Layout fixed (32-bit
// program): 0 kind, 4 name (NUL-terminated).
struct telva_v2_control_watched {
    uint32_t kind;
    const char* name;
};
extern struct telva_v2_control_watched telva_v2_control_watched;

// 1 (written by the debugger): telva_v2_control_stop stops the program with
// its trap instruction; 0 (the program's start): it only returns, for a
// breakpoint on it.
extern uint32_t telva_v2_control_trap;

// The name key of a SystemC name: its 32-bit FNV-1a hash (offset basis
// 2166136261, prime 16777619) over its bytes.
uint32_t telva_v2_name_key(const char* name);

// Where every stop of the library is made: its trap when
// telva_v2_control_trap is 1, else nothing (the debugger's breakpoint).
void telva_v2_control_stop(void);

// Called by the debugger (an inferior call) at a stop inside a slice (a
// process runs) before it resumes with new requests: the slice ends at the
// end of the current delta cycle (sc_pause), so that the requests apply
// from there; a step to the next delta then stops right there. Nothing
// outside a slice.
void telva_v2_control_pause(void);
}

namespace sc_core {
class sc_event;
class sc_process_b;
class sc_signal_channel;
}  // namespace sc_core

namespace _jyx_telva_v2 {
namespace runtime {

// Whether the program runs under the debugger (V2_RUNNING_UNDER_GDB "1").
bool runningUnderDebugger();
// Fills the state and calls the hook (nothing when not under the debugger).
void stopForDebugger(telva_v2_stop_reason reason);
// The same, with `process` as the actual process (a process stop, made
// as SystemC hands it the processor).
void stopForDebugger(telva_v2_stop_reason reason, sc_core::sc_process_b* process);
// "LT" or "AT".
const char* timingModel();
// See the top.
void softwareInstruction();

// Observers of the library's signal updates and event triggers
// (Watches.cc), which add nothing to the design (no process, no event, no
// delta cycle). `observer` is called with `data` after the library's own
// sc_signal_channel::do_update() of `signal`, in the update phase where its
// value changed (the signal's current value is written just after: its new
// value is the one that follows the current one in the object), or after
// the library's own sc_event::trigger() of `event`. Each registration
// stays for the run.
void observeSignalUpdates(const sc_core::sc_signal_channel* signal,
                          void (*observer)(const sc_core::sc_signal_channel*, void*), void* data);
void observeEventTriggers(const sc_core::sc_event* event,
                          void (*observer)(const sc_core::sc_event*, void*), void* data);

// The simulation's progress while it runs, for the debugger's front end,
// which cannot read the program's memory then: under the debugger with
// V2_SIMULATION_DIRECTORY set, the file "JYX_TELVA_SIM_progress" in that
// directory is made empty as the program starts (what stands at its name and
// is no regular file, a FIFO, a folder, a device or a symbolic link, is left
// as it is, never opened nor written through, and said on standard error:
// "telva: the run's progress file PATH is a FIFO, not a regular file: the
// run's progress is not written"), and while the simulation
// runs it holds where it stands, rewritten in place at most every
// kProgressMilliseconds: one line of 42 bytes, the time in ticks of the
// time resolution and the delta count (sc_delta_count()), each as 20
// decimal digits with leading zeros, a blank between them and a newline
// after ("%020llu %020llu\n"). The library's event triggers call it
// (Watches.cc): every 1024th call reads the clock. The front end's reader
// is src/simulation/RuntimeControl.h's readRunProgress.
constexpr unsigned kProgressMilliseconds = 200;
void reportProgress();

// Event watches (Watches.cc): resolves the entries of the watch block not
// seen yet. Called between slices and after each stop of the library.
void updateEventWatches();

// Process breakpoints (ProcessBreaks.cc), told of processes by Spawned.cc:
// `process` was made, or seen by the look for spawned processes: a thread
// gets its first run watched (made: before it can run; a spawned thread
// runs first in the delta cycle that made it, before any stop).
void watchFirstRun(sc_core::sc_process_b* process);
// `process`, seen by the look for spawned processes, may be named by its
// address in the process block from now on (the debugger heard of it).
void processSeen(const sc_core::sc_process_b* process);
// `process`, seen by the look, is deleted: its address stops nothing from
// now on (another process may be made there), however often the block
// names it, until a process there is seen again.
void processGone(const sc_core::sc_process_b* process);

// The SystemC library's own definition of the function whose mangled name
// is `name`, which a definition of this library interposes (found with
// dlsym(RTLD_NEXT): the next object after the program in the lookup order).
// A library without it ends the program with a line on standard error:
// nothing could go on to the library's own work.
void* libraryOwn(const char* name);

// The same, found at the first call and kept in `cached` (a static of the
// interposing function) for the later ones.
template <class Function>
Function libraryOwn(Function& cached, const char* name) {
    if (cached == nullptr) cached = reinterpret_cast<Function>(libraryOwn(name));
    return cached;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_CONTROL_CONTROL_H
