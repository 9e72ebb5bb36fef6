// Breakpoints on objects of the design: processes, events and primitive
// channels. What each kind is stored under, which debugger-side procedure
// its records name, what the simulated program is told of it and by which
// address, and the one request with which a row sets such a breakpoint.
//
// The route of a breakpoint set from a row: the row's handle is resolved
// once, by the caller; setHandleBreakpoint sends the debugger one request
// with the user's record (kept there for listing, enabling, disabling and
// deleting) and what the run-time compares: the object's address, or, for a
// process the simulated program has not made yet, its SystemC name. The
// handle is marked and preserved at once, as BreakpointModel's refresh
// marks one it sent: when the debugger reports its list with the record,
// the refresh finds the handle marked, stores the record and sends nothing
// more. A process named instead is not marked (it has no address yet): the
// refresh names it again with the others, as it does for every process not
// made yet. Breakpoints that do not come from a row (a user's
// user_defined_break at the console, a breakpoint file, a new run's
// records) reach the simulated program only through that refresh, and
// every breakpoint reaches each program made again (a reset, a restart)
// through the refresh at its elaboration stop
// (BreakpointModel::forgetProgram).
//
// Main thread only. Used by BreakpointModel (the refresh) and by the
// breakpoint commands (the rows); it includes neither.
#ifndef SIMULATION_HANDLEBREAKPOINTS_H
#define SIMULATION_HANDLEBREAKPOINTS_H

#include <cstdint>
#include <string>

#include "simulation/Interfaces.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {
class GdbSession;
}  // namespace _jyx_telva_gdb

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
class HandleWithBreakpoint;
class Introspection;
}  // namespace systemc

namespace simulation {

// What a kind of handle breakpoint stores, names, sends and marks.
struct HandleBreakpointKind {
    // The document's list of the kind's records.
    const Interfaces::ModelID<Interfaces::ListVariableModel>& list;
    // The debugger-side procedure its records name (field 2 of a user
    // specification).
    const char* procedure;
    // The simulated program's procedure that takes the list's differences.
    const char* message;
    // The debugger's run-control break set its addresses join.
    const char* set;
    // The handle of the kind `handle` is, null for another class.
    const systemc::HandleWithBreakpoint* (*mark)(const systemc::Handle* handle);
    // The address the simulated program knows the object by (0: not made).
    uint32_t (*target)(const systemc::Handle* handle);
    bool processes;
};

extern const HandleBreakpointKind kProcessBreakpoints;
extern const HandleBreakpointKind kEventBreakpoints;
extern const HandleBreakpointKind kChannelBreakpoints;

// The kind `handle` is of (a process, an event, a primitive channel); null
// for any other handle and for null.
const HandleBreakpointKind* handleBreakpointKindOf(const systemc::Handle* handle);

// The process or event object's address in the run's program (0 when it
// has none: not made yet, or no design node).
uint32_t actualAddress(const systemc::Handle* handle);

// An address as the simulated program reads it: unsigned decimal.
std::string addressText(uint32_t address);

// Sets the handle's breakpoint mark (0 none, 1 enabled, 2 disabled); a
// changed mark redraws the tree rows registered under the handle's
// descriptor (their icons show it).
void setBreakpointMark(const systemc::HandleWithBreakpoint* mark, const systemc::Handle* handle,
                       int32_t state);

// Keeps `handle` alive in the introspection while it has a breakpoint
// (`keep`), or no longer: processes that are not dynamic in the preserved
// processes, events and channels in the preserved handles with breakpoints.
void preserveBreakpointHandle(const systemc::Introspection* introspection,
                              const HandleBreakpointKind& kind, const systemc::Handle* handle,
                              bool keep);

// Sets the breakpoint of a row (see the top): the record @SHOWN@PROCEDURE@
// DESCRIPTOR and what the run-time compares, in one request to `debugger`;
// the handle marked enabled and preserved in `introspection` (the run's,
// in which it was resolved) when the request left with its address.
// `handle` is of a kind above, or null for a process that is not in the
// design yet, named `shown` (its SystemC name). Nothing without a debugger
// or an introspection, or for a handle of another kind; a debugger that is
// not alive throws "Command is disabled".
void setHandleBreakpoint(_jyx_telva_gdb::GdbSession* debugger,
                         const systemc::Introspection* introspection, const systemc::Handle* handle,
                         const _jyx_telva_tcl::utl::TclObject& descriptor,
                         const _jyx_telva_utl::String& shown);

// What a breakpoint on the process `process` (shown as `path`) does when
// the run has not seen the program make it (a name a saved breakpoint or a
// typed path gave, made in advance: no address in the program): "PATH
// names no process of the run yet: it stops at the first run of a process
// the program makes under that name"; "" for a process the program made
// and for any other handle.
std::string unmadeProcessNote(const systemc::Handle* process, const std::string& path);

// What a breakpoint on the process at `path` cannot do, told once the
// process's watch text `watch` (access/ProcessWatchText.h) is known: "PATH
// has ended: its breakpoint cannot stop in this run" when the process has
// terminated, "" otherwise (a null or short text, a live process). The
// breakpoint stays: a program made again (a reset, a restart) runs the
// process anew.
std::string endedProcessNote(const std::string& path, const char* watch);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_HANDLEBREAKPOINTS_H
