// Live runs of a project's designs from the main window of telva: Run >
// Simulate, the run's work window and what its view
// (v2home/tcl/v2/ui/mainwindow/SimulationWindow.tcl) asks of the program.
//
// A run, step by step:
//   1. the main window's "SimulateDesignCommand" (ProjectFile: the project
//      file of a loaded project; Design: one element of its Designs, as
//      written) makes the run's work window, titled "Run " and the design's
//      name (the sc_main file's name without its extension), whose document
//      holds (variables):
//        RunProject        the project file
//        RunDesign         the design as written
//        RunBuildCommand   the project's build command line (make's target
//                          "all"), a shell line the project composes with
//                          every name quoted
//        SimulationDirectory  the run's directory: the project's default
//                          simulation directory (SimulationParameters.h)
//                          with the design's name below it
//        RunState          "building", "starting", "running", "failed",
//                          "ended" (the view follows it)
//        WatchValues       {{NAME VALUE}...}: the watched objects of the
//                          run's WatchRoots and their values at the last
//                          stop, as their rows of the design tree read
//                          them: in the radix the user chose for the row
//                          (the view options), else the natural one (a
//                          number as gdb prints it, a bit or logic vector
//                          as its bits); a process's wait or state and an
//                          event's charge in words
//                          (HandleNodeObject::shownValue)
//        RunTime, RunDelta the simulation's CurrentTime printed ("50 ns")
//                          and its delta count; while the program runs,
//                          where its simulation stands as the run-time
//                          tells it (the work window's
//                          "RunProgressCommand", which the view runs
//                          while the program runs)
//        SimulationNumber  the session's number (-1 before the start), for
//                          jyx_telva_eval_on_simulation
//        RunMarker         the run's time marker, printed: the time an
//                          analysis window's Sync Time last gave the run
//                          (the work window is a TLM client of the
//                          session, SessionClients.h)
//        RunLastProblem    the run's last message (RunProblemCommand, a
//                          refused or failed start): closing the work window
//                          takes it off the main window's status line when
//                          it is still there
//        RunProgressProblem  why the run's progress file was last not read
//                          (simulation/RuntimeControl.h's readRunProgress:
//                          "PATH is a FIFO, not a regular file"), said once
//                          as a message of the run; "" none
//      and the view ::v2::ui::mainwindow::SimulationView fills it; the view
//      runs the build line (sh -c, its output on the work window's console:
//      make builds what is out of date, nothing when all is up to date);
//   2. when the build succeeded, the view runs the work window's
//      "StartRunCommand": the run's directory locked for this run
//      (simulation/RunDirectoryLock.h: a directory another run holds, of
//      another window or this one, or of v2_simulate, refuses the start
//      with "the run of DESIGN did not start: the simulation directory
//      DIR is in use by another run", RunState "failed", before anything
//      of the directory is read; the lock is let go when a start fails
//      and when the run quits), the simulation document made by the
//      installation's creator ::v2::main::Net::create_simulation with the
//      project, the design, the directory (made when missing), the
//      debugger's log file "gdb.log" in it (the view shows what the
//      debugger and the program write there on the console) and the
//      program's arguments the directory keeps of the design's last run
//      (its stored CommandLineArgs, "-arguments"; the breakpoints it keeps,
//      its stored BreakpointList, are restored into the new program as a
//      Restart restores the run's); the document
//      held by the work window (DocumentTypeSimulation), the design browser
//      (ui/design/DesignBrowser.h) put into the view's design pane; then
//      the simulation started by its own "ResimulateCommand" under the
//      debugger (the program under qemu-i386), which stops after
//      elaboration. A program that does not link the run-time library's
//      control (simulation/RuntimeControl.h) would never stop: it is
//      refused before it starts, with v2_simulate's message, and nothing
//      of the run stays (RunState "failed");
//   3. the view drives the simulation document's commands directly
//      (::Document::runCommand on the simulation document) and follows its
//      variables; the work window adds "SimulationRowCommand" (TreeDocument,
//      NodeArgument of the design tree, Action: what a row's menu asks,
//      below), "ResetRunCommand" (the debugger side resets the program:
//      ::v2::gdb::reset_simulation; also once the program ended),
//      "RunArgumentsCommand" (Text: the program's arguments, one line,
//      into the simulation's CommandLineArgs, from its next start; a line
//      the debugger side could not split into words,
//      SimulationParameters::argumentsRefusal, is an error of the command
//      and nothing changes: Restart with Arguments checks its line so before
//      the running program is ended) and
//      "RunProblemCommand" (Text: one message, reportProblem and the
//      console);
//   4. closing the work window (or quitting the program) runs its
//      "RemoveSubWindows": the simulation's QuitCommand (the debugger,
//      qemu and the program end; the run is saved), awaited, the debugger
//      killed when it does not end; the simulation document then ends with
//      the work window, and the gdb shell with it.
//
// Row actions ("SimulationRowCommand"), on the design object of a row of
// the run's design tree (a row without a design object is refused):
//   break        AddProcessMethodEventBreakpointsCommand (a process, method,
//                event or primitive channel)
//   trace        AddTraceCommand; with the main document's
//                AccelerateAnalysis true, also into the run's analysis
//                database
//   untrace      DeleteTraceCommand
//   tlm-trace, tlm-untrace   AddTlmTraceCommand / DeleteTlmTraceCommand (the
//                transactions of what the run-time cannot record refused:
//                TraceModel::unrecordedTransactionsReason); with
//                AccelerateAnalysis true, the traced socket's pair also into
//                the run's analysis database
//   tlm-rule     LastCommandResult "1" when the row's object is a port or
//                an export (a socket is one), which the TLM commands take,
//                else "0": the row menu enables them on such rows only
//   watch        the descriptor appended to WatchRoots (once)
//   unwatch      removed from WatchRoots
//   acquire      the row's objects acquired into a new wave of the
//                waveform viewer through the session's public wave
//                commands; the work window's LastCommandResult holds the
//                report ("Acquired N data elements to WAVE.")
//   analysis     Acquire to Analysis: the row's object (of its own kind)
//                traced and what of it is analyzable (a TLM socket's
//                transactions through its tracer, a FIFO's fill, a
//                module's analyzable objects) put into the run's analysis
//                database, by the session's acquire_to_analysis; the
//                report in LastCommandResult ("Acquired to analysis N data
//                elements.", "No acquirable data elements found.")
//   current      SetCurrentProcessCommand with the row's SystemC path
//   radix-X      the view option "radix" X (a letter) for the row's
//                SystemC path, added at run time; the watches read it anew
// An action the row's object cannot take, or a failing command, is an
// error of the command (Tcl error), with the simulation's own message.
//
// A design name and a project path are words of lists, file names or
// shell-quoted by the project's build line; none is ever evaluated.
//
// Main thread only; everything here evaluates Tcl.
#ifndef PROGRAMS_TELVA_LIVERUN_H
#define PROGRAMS_TELVA_LIVERUN_H

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace programs {
namespace telva {

class LiveRun {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // Once, when the program starts: the installation's creator of
    // simulations, and the tools of a run (V2_WATCH_LIBRARY,
    // V2_DESIGN_TOOL, V2_TYPES_DB, V2_RECORDER, V2_CONVERTER_PROGRAM, the
    // build rules' V2_RUNTIME_LIBRARY and V2_RUNTIME_INCLUDE) this build's
    // where the environment does not name them.
    static void install();
    // The main document's variables of runs: "AccelerateAnalysis" (on:
    // traces also go to the run's analysis database).
    static void addMainDocumentVariables(_jyx_telva_document::tcl::DocumentBuilder& builder);
    // The main window's "SimulateDesignCommand".
    static void addMainWindowCommands(_jyx_telva_document::tcl::DocumentBuilder& builder);

    // Step 1 (see the top): the run's work window, or null (and one
    // message) when the project is not loaded, has no such design, or its
    // build line cannot be made.
    static Document* simulate(const String& projectFile, const String& design);

    // The simulation document a run's work window holds; null.
    static Document* simulationOf(Document* workWindow);
};

}  // namespace telva
}  // namespace programs
}  // namespace _jyx_telva_v2

#endif  // PROGRAMS_TELVA_LIVERUN_H
