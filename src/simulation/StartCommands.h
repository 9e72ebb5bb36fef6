// The three commands that decide the life of a run: ResimulateCommand
// starts, restarts, attaches, reuses or resets it; SaveSimulationCommand
// stores the session; QuitCommand ends it. Each is a singleton registered on
// the simulation document under its class name; the windows run them with
// ::Document::runCommand, the life-cycle callbacks (LifeCycleModel.h) run
// ResimulateCommand on a reset and, deferred, on a restart.
//
// clang-format off
//   command                 rule               arguments
//   ResimulateCommand       always enabled     AttachMode (text), AttachingPid (int)
//   QuitCommand             EnabledWhenAlive   none
//   SaveSimulationCommand   always enabled     none
//
//   AttachMode (exact)   mode     previous debugger           pid sent       request
//   "attach"             attach   closed, nothing killed      AttachingPid   start
//   "reuse"              reuse    left running                none           reuse
//   "reset"              reset    left running                none           none
//   else, or unset       start    killed and closed           0              start
// clang-format on
//
// The start request (GdbSession::open appends the variable-object requests
// and drops the program's pid from the reply):
//
//   {pelmar_start_simulation PID EXECUTABLE ARGUMENTS {NAME VALUE ...} RESTORE}
//
// and its reply {PENDING PORT}: PENDING goes into RestBreakpointList, PORT
// into the global ::v2::last_gdb_server_port (-1 when missing or no
// integer), set with Tcl's `set` as a list of words. The reuse request is
// {::v2::gdb::reuse_gdb_for_simulation {NAME VALUE ...} RESTORE}, its reply
// unused.
//
// ResimulateCommand's steps, in order (a failure stops it where it occurs):
//
//   1  the document stores into SimulationDirectory with the session's
//      storage prefix
//   2  ResimulateTrigger := "ok", PostSimulationMode := 0
//   3  the SystemC version check (checkSystemCCompatibility, SystemCCompatibility.h)
//   4  Executable and CommandLineArgs read; the environment empty
//   5  the mode; GdbRunner::isAttaching bound to (mode == attach)
//   6  start mode with an enabled external control: its resimulate; Handled
//      ends the command quietly (false); NotHandled gives the executable,
//      arguments and environment and a new invocation identifier
//      start and attach modes: "Executable must be specified" for an empty
//      executable, "Invalid executable: PATH" for one that is not
//      executable; start mode: "Invalid parameters file: PATH (...)" for a
//      ParametersFilePath that names no readable regular file (missing, a
//      directory, a FIFO or device; a relative path taken from
//      WorkingDirectory when set, where the program runs). The checks come
//      here, before anything of the live run is touched: a mistyped
//      executable or parameters file keeps the running program, its
//      breakpoint lists and its history
//   7  OverrideRestBreakpointList := "DoNotOverride"; to restore :=
//      concat RestBreakpointList BreakpointList
//   8  the simulation listeners hear {resimulate_called {{parameters P}
//      {breakpoint_list L} {attach_mode M}}}; an error of theirs ends the
//      command
//   9  a listener's OverrideRestBreakpointList replaces the list to restore
//  10  the waveform viewer prepares the directory
//      (IsLittleEndian, RemoveLeadingZeroes)
//  11  the converter client cancelled
//  12  the last run's recording removed: the history file and the
//      databases made of it (getRecordingFileNames, SessionFiles.h), each
//      "Cannot proceed: could not remove PATH" when it survives; only a file
//      or a link is removed, a directory there is left whole and stops the
//      start; when one was removed, the analysis windows on the directory
//      are told its data changed (AnalysisInterface::refreshAnalysisData)
//  13  not reset: the directory registered with the simulating project,
//      else in the main document's ExternalSimulations (once)
//  14  the current-process model reset
//  15  no debugger session model: false
//  16  not reset: the session not elaborated, InResimulateTransaction := 1
//  17  the session saved
//  18  not reset: RestBreakpointList := to restore; the five breakpoint
//      lists emptied
//  19  CurrentTime and LastEventTime := 0 0 0, both timing models
//      "UNKNOWN", OldTmpBreakTime := -1
//  20  start: the debugger killed and closed; attach: closed only
//  21  the TLM and profiling clients refreshed, the view options reloaded
//  22  reset: false
//  23  IsStarting := 1 (back to 0 however the rest ends)
//  24  reuse: the reuse request (with the starting environment when the
//      document has a debugger runner)
//  25  start, attach: the start request with the merged environment
//  26  the debugger's alive flag
//
// The merged environment: the session's starting environment in its order,
// each value replaced by the one the external restart gave for the same
// name (its first pair); names only the restart gave are dropped.
//
// `run` (what the document runs): a false outcome sets the global
// ::v2_batch_simulation_running to 0; an error is written to the error
// stream, sets the variable to 0 and is thrown again with the same text.
//
// QuitCommand: ResimulateTrigger := "quit"; then, with a session: the
// external control's quit (enabled or not), the session saved, the view
// options stored into SimulationDirectory, the debugger killed and closed.
// SaveSimulationCommand: the session saved.
//
// Main thread only. The requests wait in nested event loops, in which
// callbacks and deferred commands run (IsStarting and
// InResimulateTransaction are set by then).
#ifndef SIMULATION_STARTCOMMANDS_H
#define SIMULATION_STARTCOMMANDS_H

#include "document/CommandClass.h"
#include "document/tcl/DocumentBuilder.h"
#include "simulation/SimulationCommand.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class ResimulateCommand
    : public _jyx_telva_document::CommandClass<ResimulateCommand, SimulationCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> AttachMode;
    static _jyx_telva_utl::LocalVariable<int> AttachingPid;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"AttachMode", AttachMode}, {"AttachingPid", AttachingPid}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
    // The steps at the top; the debugger's alive flag after a start or a
    // reuse, false otherwise.
    bool do_run(SimulationSession* session);

    // The flat environment of a start: the starting environment `base`
    // ({name value} pairs) with the values of `external` ({name value}
    // pairs, the first of a name counts) put in.
    static _jyx_telva_tcl::utl::TclObject mergeEnvironment(
        const _jyx_telva_tcl::utl::TclObject& base, const _jyx_telva_tcl::utl::TclObject& external);
};

class QuitCommand
    : public _jyx_telva_document::CommandClass<QuitCommand, SimulationCommand::EnabledWhenAlive> {
  public:
    using ObjectCommand<SimulationSession>::run;
    void run(Document* document) override;
};

class SaveSimulationCommand
    : public _jyx_telva_document::CommandClass<SaveSimulationCommand, SimulationCommand> {
  public:
    using ObjectCommand<SimulationSession>::run;
    void run(Document* document) override;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_STARTCOMMANDS_H
