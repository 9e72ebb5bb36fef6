// The processes the simulation spawned while it ran, for the debugger.
//
// The design description names the processes that exist when elaboration
// ends; a process made later by sc_spawn (from a running process) is known
// to nobody but SystemC. The library looks for such processes at each stop
// it makes for the debugger and writes each new one into the table
// telva_v2_spawned, which the debugger reads at the stop and empties
// (count := 0, a plain memory write) once it has passed the processes on.
// At a stop of the debugger's own (a breakpoint, an interrupt) the debugger
// only reads the table: a process spawned since the library's last stop is
// written at its next one. Each process seen for the first time is also
// handed to the process breakpoints (watchFirstRun and processSeen,
// ProcessBreaks.cc). The library also takes SystemC's making of threads
// (each gets its first run watched before it can run) and its deletion of
// processes (forgetDeletedProcess).
//
// A process is new when no earlier look saw an object at its address with
// its name, or SystemC deleted the object seen there since. The first
// look, made before any process runs (at the elaboration stop, or as the
// first slice of the run starts), only learns the processes that exist:
// they are in the description. The library's own processes (named
// "telva_v2_...": the event watches, the signal recorders) are never
// written. A look while SystemC made no process since the last one (its
// count of processes made is the same) walks nothing.
//
// Only when V2_RUNNING_UNDER_GDB is "1" as the program starts (Control.h).
//
// SystemC deletes a terminated dynamic process when no handle refers to it
// (nothing of the library keeps one), and a later process may be made at
// the same address, with the same name too (a process that spawns its
// child again): it is told as a new one.
//
// PROBLEM: the look walks every object of the hierarchy when any process
// was made since the last: its cost then grows with the design, not with
// what was spawned.
#ifndef RUNTIME_CONTROL_SPAWNED_H
#define RUNTIME_CONTROL_SPAWNED_H

#include <cstdint>

extern "C" {

// The entries the table holds at most, and the bytes of a name with its
// terminating NUL.
enum { TELVA_V2_MAX_SPAWNED = 256, TELVA_V2_SPAWNED_NAME = 256 };

struct telva_v2_process_run_state;

// One spawned process. Layout fixed (32-bit program):
//   0 the process object's address (dynamic_cast<void*>, as the
//   description gives addresses), 4 its dynamic type's name (typeid), 8 its
//   process type (1 method, 2 clocked thread, 3 thread, as the
//   description's ptype), 12 the library's number of the process (from 1,
//   never 0), 16 its run-state record (RunState.h), 20 its SystemC name,
//   NUL-terminated
struct telva_v2_spawned_process {
    const void* process;
    const char* type_name;
    int32_t process_type;
    uint32_t id;
    const struct telva_v2_process_run_state* run_state;
    char name[TELVA_V2_SPAWNED_NAME];
};

// The table. Layout fixed (32-bit program):
//   0 version (1), 4 count of entries written since the debugger last
//   emptied it, 8 processes that did not fit since then (a full table, a
//   name of TELVA_V2_SPAWNED_NAME bytes or more), 12 capacity
//   (TELVA_V2_MAX_SPAWNED), 16 the entries (276 bytes each)
struct telva_v2_spawned {
    uint32_t version;
    uint32_t count;
    uint32_t lost;
    uint32_t capacity;
    struct telva_v2_spawned_process entries[TELVA_V2_MAX_SPAWNED];
};

extern struct telva_v2_spawned telva_v2_spawned;

// Looks for new processes now; nothing when the program does not run under
// the debugger.
void telva_v2_spawned_scan(void);
}

namespace sc_core {
class sc_process_b;
}

namespace _jyx_telva_v2 {
namespace runtime {

// The look of the file comment; the library calls it before each of its
// stops and as the run's first slice starts.
void scanSpawnedProcesses();

// SystemC deletes `process` (Spawned.cc takes sc_process_b::delete_process):
// the look forgets it, so that a process made later at its address is
// told, and the process breakpoints and the run-state records let it go.
void forgetDeletedProcess(const sc_core::sc_process_b* process);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_CONTROL_SPAWNED_H
