// The breakpoint commands of a simulation document: a breakpoint at a
// simulated time, a debugger breakpoint on a function or a source line,
// breakpoints on the processes, methods, events and primitive channels a
// list of handle descriptors names, enabling, disabling and deleting
// selected breakpoints or all of them, and breakpoint files.
//
// Every breakpoint lives in the debugger: these commands only ask the
// document's GdbSession to make or change one. What the debugger then
// reports comes back as its whole breakpoint list (BreakpointList, and the
// kind lists BreakpointModel::updateSpecialBreakpoints keeps), so a
// command's effect shows after the debugger's next report, not when `run`
// returns. Each command is a singleton registered under its class name; a
// missing GdbSession makes a command do nothing.
//
// clang-format off
//   command                                  rule                          arguments
//   AddBreakOnTimeCommand                    TargetAlive, and              Magnitude (long double),
//                                            InResimulateTransaction 0     TimeUnit, IsRelative (int)
//   AddGdbBreakpointCommand                  AliveAndIpcIdle               FileName, FunctionName,
//                                                                          LineNumber (int)
//   AddProcessMethodEventBreakpointsCommand  TargetAlive                   Descriptors (Tcl list)
//   EnableGdbBreakpointsCommand              AliveAndIpcIdle               SelectedBreakpointList
//   DisableGdbBreakpointsCommand             AliveAndIpcIdle               SelectedBreakpointList
//   DeleteGdbBreakpointsCommand              DeadOrIpcIdle                 SelectedBreakpointList
//   EnableAllGdbBreakpointsCommand           DeadOrIpcIdle                 none
//   DisableAllGdbBreakpointsCommand          DeadOrIpcIdle                 none
//   DeleteAllGdbBreakpointsCommand           DeadOrIpcIdle                 none
//   SaveBreakpointsCommand                   always enabled                File
//   LoadBreakpointsCommand                   AliveAndIpcIdle, and          File
//                                            InResimulateTransaction 0
// clang-format on
//
// Defaults when the caller passes nothing: numbers 0, texts null, lists
// empty. While a restart is in progress (InResimulateTransaction 1) time
// breakpoints cannot be added nor files loaded: the new run's breakpoints
// are still being restored. The enable link of every simulation command
// already follows InResimulateTransaction (SimulationCommand.h).
//
// Special breakpoints are user-defined debugger breakpoints (GdbBreakpoint.h)
// made with a shown name, a procedure of the debugger side and a data part:
//
//   breakpoint          procedure (::v2::gdb::user_defined::...)  name                data
//   at a time           time_breakpoint                           the time text       ticks,
//   decimal on a process        process_breakpoint                        its SystemC path    the
//   descriptor on an event         event_breakpoint                          its visible name the
//   descriptor on a prim. channel  primitive_channel_breakpoint              its visible name the
//   descriptor
//
// The time text is the two-element Tcl list of the absolute time as a Tcl
// double and the unit: TimeUnit as the caller passed it, or, without one
// (unset, empty or "0"), the unit a time of one tick prints in ("fs" to "s",
// or "cycles"), the number then counted in that unit too. TimeUnit is one of
// fs, ps, ns, us, ms, s, each letter in either case; anything else throws
// "Invalid time unit". The ticks round to the nearest; a negative magnitude
// gives 0; IsRelative adds the current time (its delta count ignored). A
// time whose ticks a record of TimeBreakpointList already carries throws
// "Breakpoint on time already exists: NAME, breakpoint N." (N -1 when the
// record's number is unreadable). A time not later than the run's current
// time (the run stops at no time it has reached) is set all the same (a
// program made again reaches it) and said in the document's
// LastCommandResult: "The breakpoint at TIME is not later than the run's
// time (NOW): it cannot stop in this run" (empty otherwise).
//
// Descriptors, one at a time and in order (an error ends the command; the
// requests of the descriptors before it stay made): a descriptor that names
// nothing is skipped; a process that already carries a breakpoint is
// skipped; a method runs AddGdbBreakpointCommand on its mangled name
// (through the document manager, so its enable rule applies); an event or
// primitive channel that already carries one throws "Breakpoint on event
// already exists: NAME." or "Breakpoint on primitive channel already
// exists: NAME." (", breakpoint N" before the point when the kind's list
// has the record); any other handle gets a process breakpoint named by
// element 1 of each descriptor element after the first, joined with the
// design's SystemC separator. A process, event or channel resolved here is
// the one the request names: its record and the address the simulated
// program compares (a process not made yet: its name) go to the debugger
// in one request, and its handle is marked at once (HandleBreakpoints.h).
//
// The breakpoint file: the text of a Tcl list of sections {NAME CONTENTS}.
// Saving writes the one section {gdb BREAKPOINTLIST} (no line end; the file
// created or truncated; "Cannot complete write operation" when the write
// fails); loading hands the contents of every section named exactly "gdb",
// in file order, to the debugger (GdbSession::setBreakpoints), ignoring
// other sections. The file is checked whole before anything is loaded, and
// refused with a message naming it: one larger than kMostBreakpointFileBytes
// (looked at before it is read), one that is not a regular file (a FIFO,
// a device: TclObject::readFile), a text that is not a Tcl list, elements
// that are no section {NAME CONTENTS} or gdb sections whose contents are no
// list (the message gives the lines they start on), a file without a
// gdb section, one of more than kMostBreakpointRecords records, and records
// that would not be set as the same breakpoint typed would be, each named
// by its place among the file's records and its specification ("record 3
// (@x@y): not a breakpoint of the program's own (@SHOWN@PROCEDURE@DATA)";
// a catchpoint, which the debugger does not set again; a gdb record that
// names no location; a program's breakpoint of no kind the program has; a
// time one whose ticks are negative, no number, or beyond the simulation's
// range, which break-time refuses). An unset or empty File does nothing.
//
// Main thread only.
#ifndef SIMULATION_BREAKPOINTCOMMANDS_H
#define SIMULATION_BREAKPOINTCOMMANDS_H

#include "document/CommandClass.h"
#include "document/tcl/DocumentBuilder.h"
#include "simulation/SimulationCommand.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {
class GdbSession;
}

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::CommandClass;

// The most a breakpoint file may hold: its bytes, and its records.
constexpr long long kMostBreakpointFileBytes = 16LL << 20;
constexpr int kMostBreakpointRecords = 10000;

class AddBreakOnTimeCommand
    : public CommandClass<AddBreakOnTimeCommand, SimulationCommand::EnabledWhenTargetAlive> {
  public:
    static _jyx_telva_utl::LocalVariable<long double> Magnitude;
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> TimeUnit;
    static _jyx_telva_utl::LocalVariable<int> IsRelative;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"Magnitude", Magnitude}, {"TimeUnit", TimeUnit}, {"IsRelative", IsRelative}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
    using ObjectCommand<SimulationSession>::isEnabled;
    // The rule, and InResimulateTransaction 0 (or missing).
    bool isEnabled(SimulationSession* session) override;
};

// A permanent breakpoint on FunctionName when it is set (even empty), else
// on line LineNumber of FileName.
class AddGdbBreakpointCommand
    : public CommandClass<AddGdbBreakpointCommand, SimulationCommand::EnabledWhenAliveAndIpcIdle> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> FileName;
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> FunctionName;
    static _jyx_telva_utl::LocalVariable<int> LineNumber;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"FileName", FileName}, {"FunctionName", FunctionName}, {"LineNumber", LineNumber}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

class AddProcessMethodEventBreakpointsCommand
    : public CommandClass<AddProcessMethodEventBreakpointsCommand,
                          SimulationCommand::EnabledWhenTargetAlive> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> Descriptors;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"Descriptors", Descriptors}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;

    // Handles the descriptors collected, one by one (see the top); holds the
    // session and the debugger session weakly.
    class Doit : public _jyx_telva_utl::OutIterator<_jyx_telva_tcl::utl::TclObject> {
      public:
        Doit(SimulationSession* session, _jyx_telva_gdb::GdbSession* gdb);
        void push(_jyx_telva_tcl::utl::TclObject descriptor) override;

      private:
        _jyx_telva_object::WeakObjRef<SimulationSession> session;
        _jyx_telva_object::WeakObjRef<_jyx_telva_gdb::GdbSession> gdb;
    };
};

// The three commands over SelectedBreakpointList: the numbers (element 0)
// of its records get the debugger command "enable", "disable" or "delete";
// an empty list sends nothing.
#define V2_SELECTED_BREAKPOINTS_COMMAND(Name, Rule)                               \
    class Name : public CommandClass<Name, SimulationCommand::Rule> {             \
      public:                                                                     \
        static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject>      \
            SelectedBreakpointList;                                               \
        static inline const _jyx_telva_document::CommandArgument kArguments[] = { \
            {"SelectedBreakpointList", SelectedBreakpointList}};                  \
        using ObjectCommand<SimulationSession>::run;                              \
        void run(SimulationSession* session) override;                            \
    }
V2_SELECTED_BREAKPOINTS_COMMAND(EnableGdbBreakpointsCommand, EnabledWhenAliveAndIpcIdle);
V2_SELECTED_BREAKPOINTS_COMMAND(DisableGdbBreakpointsCommand, EnabledWhenAliveAndIpcIdle);
V2_SELECTED_BREAKPOINTS_COMMAND(DeleteGdbBreakpointsCommand, EnabledWhenDeadOrIpcIdle);
#undef V2_SELECTED_BREAKPOINTS_COMMAND

// The bare debugger command "enable", "disable" or "delete" (every
// breakpoint); a dead debugger refuses with "Command is disabled".
#define V2_ALL_BREAKPOINTS_COMMAND(Name)                                                  \
    class Name : public CommandClass<Name, SimulationCommand::EnabledWhenDeadOrIpcIdle> { \
      public:                                                                             \
        using ObjectCommand<SimulationSession>::run;                                      \
        void run(SimulationSession* session) override;                                    \
    }
V2_ALL_BREAKPOINTS_COMMAND(EnableAllGdbBreakpointsCommand);
V2_ALL_BREAKPOINTS_COMMAND(DisableAllGdbBreakpointsCommand);
V2_ALL_BREAKPOINTS_COMMAND(DeleteAllGdbBreakpointsCommand);
#undef V2_ALL_BREAKPOINTS_COMMAND

class SaveBreakpointsCommand : public CommandClass<SaveBreakpointsCommand, SimulationCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> File;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"File", File}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

class LoadBreakpointsCommand
    : public CommandClass<LoadBreakpointsCommand, SimulationCommand::EnabledWhenAliveAndIpcIdle> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> File;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"File", File}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
    using ObjectCommand<SimulationSession>::isEnabled;
    // The rule, and InResimulateTransaction 0 (or missing).
    bool isEnabled(SimulationSession* session) override;

    // Hands `records` to the session's debugger (nothing without one or for
    // an empty list).
    static void _restoreGdbBreakpoints(SimulationSession* session,
                                       const _jyx_telva_tcl::utl::TclObject& records);
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_BREAKPOINTCOMMANDS_H
