// v2_simulate: a simulation session opened on a program under the real
// debugger side, driven by a file of commands.
//
//   v2_simulate run EXECUTABLE COMMANDS [START-OPTION...]
//   v2_simulate browse EXECUTABLE COMMANDS [START-OPTION...]
//   v2_simulate browse SIMDIR
//   v2_simulate --help
//
// run starts the program the way the viewer starts (the loader chain of
// telva_analysis below Tk: Tcl, [incr Tcl] and TclX, the script library's
// entry, the document commands; no Tk, no window, no display needed), builds
// a main document with a workspace, makes the simulation Tcl interface
// (initTclAPI: this program is one that offers it) and makes its simulation
// document as the installation does, by the script library's creator
// ::v2::main::Net::create_simulation (the builder's create with the gdb
// shell's runner, src/simulation/SimulationDocumentBuilder.h), on a
// throw-away simulation directory ".../run" under TMPDIR. EXECUTABLE (made
// absolute) is the document's external executable; the START-OPTIONs are
// the simulation's start options as a command line gives them
// (SimulationParameters::updateFromCommandLineArguments) over those of a
// new simulation: among them -stop-after-elaboration 0, -runfor 10ns,
// -parameters-file F. The run starts as the windows start it, by the
// document's ResimulateCommand, with a breakpoint on sc_main to restore:
// the installation's gdb shell (bin/gdb.shell.exe) starts the debugger side
// v2home/bin/telva_gdb through the document's runner, which runs the
// program (i386 programs under qemu-i386) in the run's environment, and the
// tool waits until the program stops in sc_main. A program that ends
// instead (one without sc_main: no SystemC program) is refused, and so is
// one that stops there without the run-time library's control (linked
// whole into the program: target/runtime/README.md), saying how to link it. With
// the document's stop after elaboration (on unless -stop-after-elaboration
// 0) it then continues to the run-time's elaboration stop, and with -runfor
// it runs for that time (RunForCommand); each of these stops is printed as
// the run-control commands print theirs. Then, at the last of these stops
// (the elaboration stop unless told otherwise), the lines of COMMANDS run
// in order, each a Tcl list whose first word is the
// command (blank lines and lines beginning with "#" are skipped):
//
//   parameters      prints the session's canonical option list, then its
//                   visible name, one line each
//   eval WORD...    jyx_telva_eval_on_simulation with the session's number
//                   and the words: one command of the session's public
//                   interpreter, its result printed on a line of its own.
//                   A command the public interpreter does not know goes to
//                   gdb: "eval {info sharedlibrary}" prints gdb's answer. A
//                   line that sets the program going in gdb ("eval c",
//                   "eval finish"): gdb reports the stop on the output, and
//                   the tool prints it as the run-control commands do
//   run-for N UNIT  the document's RunForCommand (N a number, UNIT fs to s)
//   step-delta      StepToNextDeltaCycleCommand
//   step-time       StepToNextTimeCommand
//   continue        ContinueCommand
//   step, next, finish
//                   StepCommand, NextCommand, FinishCommand: gdb's step into,
//                   step over and finish of the selected frame's function
//   until FILE LINE UntilCommand: runs until the program reaches LINE of the
//                   source file FILE (the window's "run to this line")
//   interrupt MS    ContinueCommand, and when the program has not stopped
//                   within MS milliseconds the window's Stop
//                   (SendSIGINTCommand): the program stops where it runs,
//                   a loop that never advances time included; prints
//                   "interrupt" before that stop when the Stop was pressed
//   break-time N UNIT
//                   a breakpoint at the simulated time N UNIT (the
//                   document's AddBreakOnTimeCommand); prints "breakpoint
//                   time NAME" (NAME as the debugger lists it: "20.0 ns")
//   save            the document's SaveSimulationCommand (the run's stored
//                   variables written into the simulation directory);
//                   prints "saved"
//   break-process PATH
//                   a process breakpoint (the debugger's user-defined
//                   breakpoint on the process of that SystemC path); prints
//                   "breakpoint process PATH". The path is read in the
//                   run's design as the session's break_on_process reads
//                   it: one naming nothing there, or a design object that
//                   is no process, is refused
//   break PATH      a breakpoint on the design object at PATH (a process,
//                   a method, an event or a primitive channel) as the
//                   windows set one on a selected row
//                   (AddProcessMethodEventBreakpointsCommand); a FIFO
//                   stops at each of its updates (after a read or a
//                   write); any other object (a module, an event queue)
//                   has nothing to stop at and is refused ("PATH is no
//                   process (a KIND)")
//   break-function NAME, break-line FILE LINE
//                   a debugger breakpoint on a function or a source line
//                   (AddGdbBreakpointCommand)
//   delete-breakpoints
//                   every breakpoint deleted (DeleteAllGdbBreakpointsCommand)
//                   Each of these four prints "breakpoints N" (the run's
//                   breakpoints then) once the session heard of the change
//                   and sent the program its watches; a breakpoint the
//                   debugger refuses (gdb's error: a file name with an
//                   unmatched quote) fails the command at once ("the
//                   debugger refused the breakpoint: unmatched quote")
//   load-breakpoints FILE
//                   the document's LoadBreakpointsCommand on the breakpoint
//                   file FILE; prints "breakpoints N" (the run's
//                   breakpoints then)
//   trace PATH      the session's trace of the design object at PATH (its
//                   hierarchical path, e.g. top.initiator.counter; an
//                   unknown path is an error), as the debugger side's
//                   trace callback does it: the transcript line written,
//                   the trace request sent to the program, which sets the
//                   run-time's trace mark; prints "traced PATH". The
//                   design is the run's, loaded as for a watch (below). A
//                   TLM socket that no TLM tracer of the run-time is bound
//                   to (target/runtime/recording/TlmTracer.h) cannot be recorded:
//                   refused, saying so; so is a variable of the program's
//                   code (a module's member: the run-time records channels
//                   and sockets only)
//   watch PATH RADIX
//                   the current value of the design object shown as PATH
//                   (ram0.count), read through the document's watch model
//                   by the debugger side's evaluator in the radix letter
//                   RADIX (d, x, b, o, u, ...); prints the value's text on
//                   a line of its own. A FIFO, which has no value of its
//                   own, prints its values, oldest first, as a Tcl list
//                   (its num_available, then that many of its elements).
//                   A path may hold the names a listing prints
//                   (top.fifo.element[3]). The run's design is the one the
//                   debugger side wrote into the simulation directory at
//                   the elaboration stop and the session loaded then (the
//                   tools V2_DESIGN_TOOL and V2_TYPES_DB, this build's
//                   unless set); the program finds its recorder through
//                   V2_RECORDER (this build's v2_recorder unless set)
//   acquire PATH WAVE
//                   the design objects matching PATH (in the run's design,
//                   loaded as for a watch) acquired into the viewer's wave
//                   WAVE through the wave model's public wave
//                   commands: wave_create WAVE (at the first acquire into
//                   WAVE of the run; it leaves an open wave alone),
//                   wave_open WAVE (the viewer shows it; nothing under
//                   V2_BATCH_MODE 1, where the objects go to the wave's
//                   names file, which later acquires add to), then
//                   wave_add WAVE PATH, whose report is printed ("Acquired
//                   N data elements to WAVE.")
//   set NAME VALUE  the document variable NAME (the simulation document's,
//                   else the main document's, which has AccelerateAnalysis,
//                   "0" at the start) set to VALUE; prints "set NAME VALUE"
//   open PATH       browse only: the browser's rows opened down to the
//                   design object at PATH (the folders on the way opened,
//                   others left closed) and its own row; prints "opened
//                   PATH"
//   label PATH      browse only: the rows opened as by open, then prints
//                   "label PATH: TEXT", TEXT the label the browser shows on
//                   the row of PATH (with its value once watched)
//   close           browse only: closes the browser's window, as its user
//                   does (the run then ends as after the commands); prints
//                   "closed"
//   reset           the debugger side resets the run
//                   (::v2::gdb::reset_simulation: a new program in the same
//                   debugger, the document told reset_started and
//                   reset_finished); prints "reset", then the new program's
//                   stop in sc_main as the run-control commands print it
//   quit            the document's QuitCommand (the run saved, the debugger,
//                   the program and qemu ended); prints "quit" and ends the
//                   commands
// The run-control commands wait for the program's next stop (or end) and
// print it: "stop REASON time TICKS delta COUNT process NAME" (the
// run-time's control, target/runtime/README.md; REASON "debugger" for a stop of
// gdb's own, a breakpoint, a step or an interrupt, with the simulation's
// time and delta then and the process running, "-" for none; "stop signal
// NAME time TICKS delta COUNT process NAME" where the program received a
// signal, as gdb stops it: "stop signal SIGSEGV time 50000 delta 3 process
// top.run"; a SIGTRAP of the program's own, raise or int3, too), then
// "frame I FUNCTION FILE:LINE" per frame of the stack (the names in these
// lines, and label's text, on one line: control characters as C escapes,
// a backslash doubled, as telva_find writes names); or
// the program's end, as the session heard it (its at-exit report): "end
// status N" when it exited, "end signal NAME" when a signal ended it ("end"
// when the report tells neither). Until the program reports its time
// itself, the tool writes each stop's time and delta into CurrentTime,
// which run-for counts from. Likewise for the recording: when the program's
// recording position (::gdb::control::recording_position) moved, the
// session's converter is asked to update the databases up to there, the
// tool waits for its report and prints "converted POSITION time TICKS delta
// COUNT" (the time the wave database then reaches); after the program's
// end, whose recorder completed the recording, it is converted whole
// ("converted all time TICKS delta COUNT"). A trace while
// AccelerateAnalysis is true also acquires the object to the analysis
// database, as the public trace command does. The converter is the
// installation's (V2_INSTALLATION_ROOT, the V2_HOME in force unless set;
// V2_CONVERTER_PROGRAM, this build's v2_converter unless set).
//
// The debugger is closed (the program and qemu end with it), the gdb shell
// is ended and reaped, and the simulation directory is removed when the
// commands are done or one fails, unless V2_SIMULATE_DIRECTORY names the
// directory the run is to use: it is made when missing and kept (the
// recording and the databases stay there for the viewers).
// What the program and the debugger side print goes to this program's
// standard output and error as they print it.
//
// Whatever ends the tool, nothing of its run goes on: the gdb shell ends
// with its connection (it asks the debugger to end, SIGTERM), the debugger
// dies with the shell and qemu with the debugger (a parent-death signal,
// SIGKILL), and a watcher process of the tool's own removes the scratch
// directory (TMPDIR/v2_simulate-XXXXXX) once the tool and every process it
// started are gone, so even a SIGKILL of the tool alone leaves nothing.
//
// Ctrl-C (SIGINT) while the commands run is taken as gdb takes one. While
// the program runs for a command (a run-control command, or an eval that
// set it going), the tool prints "interrupt" and presses the window's Stop
// (SendSIGINTCommand, as interrupt MS does): the program stops where it
// runs, the stop is printed as any other, and the next command runs. At
// any other time nothing is stopped ("v2_simulate: the program is not
// running: nothing to interrupt" on standard error) and the commands go
// on. A second SIGINT before the command that took the first is done (the
// program does not stop, or the debugger does not answer) ends the run:
// "v2_simulate: FILE:LINE: interrupted again while the program does not
// stop" (or "... while the command does not end") on standard error, the
// debugger killed first (before qemu, whose end under a gdb that takes
// the interrupt's stop gdb does not survive), then the program and qemu,
// the debugger's connection closed, the gdb shell ended and reaped, the
// simulation directory removed, and the tool ends by SIGINT (status 130
// in a shell). The debugger and qemu write no core file (telva_gdb sets
// their core size to 0). When the tool has not even looked at one
// SIGINT before the next comes (it is held up outside its waits), the
// second ends it at once as SIGINT ends a program: the simulation
// directory removed, the debugger, the program and qemu gone with the
// debugger's connection. Before the commands (the start's stops) and while
// browse's window stays open after them, SIGINT ends the run that way.
//
// browse opens the design browser (src/ui/design/DesignBrowser.h: the
// design tree with its columns, tooltips and filtering menu) in a window of
// its own; it needs a display (DISPLAY), and loads Tk, BLT and [incr Tk]
// besides the levels above. With EXECUTABLE and COMMANDS it is run with the
// browser on the live run: the browser opens once the starts' stops are
// done (the run's design loaded at the elaboration stop), the commands then
// run with it open (the rows follow each stop), and once they are done the
// browser stays until its window is closed; then the run ends as for run.
// With one word, SIMDIR, a finished run's simulation directory: the run is
// opened as the windows open one (SimulationDocumentBuilder::load: its
// stored variables, design and types databases, no debugger) and the
// browser shows its design until its window is closed. A directory without
// a run's stored variables is refused before anything is written into it;
// a run without a design database is refused.
//
// The whole COMMANDS file is read once (a FIFO or a pipe gives its text to
// one reader only; a directory or more than 16 MiB is refused) and checked
// before the debugger starts. A line that Tcl reads as no words (white space
// only, \v and \f included) is blank; a line holding a NUL byte is refused.
// Words reach Tcl as list elements: nothing of a command line, a file name
// or a command's words is spliced into a script.
//
// Exit status: 0 when every command succeeded and the program neither
// received a signal nor ended with a status other than 0; 1 when a file
// cannot be read, a line is no command, a start option is wrong, the
// program does not stop at sc_main or lacks the run-time library, a command
// fails, browse finds no design or no display, or else the program received
// a signal or ended with a status other than 0 ("v2_simulate: the program
// received signal SIGSEGV", "... exited with status 3", "... ended by
// signal SIGSEGV"): one line "v2_simulate: ..." on standard error; 2 for a
// wrong command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "afs/Handle.h"
#include "common/ToolMain.h"
#include "design/DesignElementKinds.h"
#include "design/DesignElementPointer.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StandardInterfaces.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbStack.h"
#include "loader/ItclLoader.h"
#include "loader/UiLoader.h"
#include "object/Finalizer.h"
#include "project/Workspace.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/BreakpointModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/HandleBreakpoints.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/RuntimeControl.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "simulation/WatcherModel.h"
#include "simulation/WaveModel.h"
#include "systemc/Introspection.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/FifoHandles.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "tcl/blt/BltTreeApi.h"
#include "tcl/net/Connection.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "ui/design/DesignBrowser.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/LocalVariable.h"
#include "utl/ScratchDirectory.h"
#include "utl/ShellCommand.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::oneLine;
using _jyx_telva_utl::String;
namespace simulation = _jyx_telva_v2::simulation;
namespace tools = _jyx_telva_v2::tools;

const char kTool[] = "v2_simulate";

const char kUsage[] =
    "Usage: v2_simulate run EXECUTABLE COMMANDS [START-OPTION...]\n"
    "       v2_simulate browse EXECUTABLE COMMANDS [START-OPTION...]\n"
    "       v2_simulate browse SIMDIR\n"
    "       v2_simulate --help\n"
    "\n"
    "run  opens a simulation session on EXECUTABLE under the debugger side\n"
    "     (v2home/bin/telva_gdb; i386 programs run under qemu-i386), stopped\n"
    "     at sc_main, then at the run-time's elaboration stop (unless\n"
    "     -stop-after-elaboration 0), where it runs the lines of the file\n"
    "     COMMANDS in order, each a Tcl list (blank lines and lines beginning\n"
    "     with # are skipped):\n"
    "       parameters    the session's canonical option list, then its\n"
    "                     visible name, one line each\n"
    "       eval WORD...  one command of the session's public interpreter\n"
    "                     (jyx_telva_eval_on_simulation), its result on a\n"
    "                     line; a command it does not know goes to gdb:\n"
    "                     eval {info sharedlibrary}\n"
    "       run-for N UNIT, step-delta, step-time, continue, step, next, finish,\n"
    "       until FILE LINE\n"
    "                     run control; each prints the next stop (reason,\n"
    "                     time, delta, process; \"stop signal SIGSEGV ...\"\n"
    "                     for a signal) and its frames, or the program's end\n"
    "                     (\"end status N\", \"end signal NAME\"); so does an\n"
    "                     eval of a gdb line that sets the program going\n"
    "       interrupt MS  continues, and presses Stop when the program has\n"
    "                     not stopped within MS milliseconds\n"
    "       break-time N UNIT\n"
    "                     a breakpoint at the simulated time N UNIT\n"
    "       save          saves the run (its stored variables)\n"
    "       break-process PATH\n"
    "                     stops the program when the process of that\n"
    "                     SystemC path runs (a stop \"process\"); a path\n"
    "                     that names no process of the design is refused\n"
    "       break PATH    a breakpoint on the process, method, event or\n"
    "                     primitive channel PATH, as the windows set one;\n"
    "                     any other object (a module) is refused\n"
    "       break-function NAME, break-line FILE LINE, delete-breakpoints\n"
    "                     a function or line breakpoint, or none left; these\n"
    "                     print \"breakpoints N\"\n"
    "       load-breakpoints FILE\n"
    "                     loads a breakpoint file into the run\n"
    "       trace PATH    traces the design object at PATH (the transcript\n"
    "                     written, the program's trace mark set) and prints\n"
    "                     \"traced PATH\"; a TLM socket no TLM tracer of the\n"
    "                     run-time is bound to, or a variable of the\n"
    "                     program's code (a module's member), cannot be\n"
    "                     recorded: refused\n"
    "       watch PATH RADIX\n"
    "                     prints the current value of the design object\n"
    "                     PATH in the radix letter RADIX (a FIFO: its values)\n"
    "       acquire PATH WAVE\n"
    "                     acquires the design objects of PATH into the\n"
    "                     viewer's wave WAVE (made and opened when needed)\n"
    "                     and prints the report\n"
    "       set NAME VALUE\n"
    "                     sets the document variable NAME (e.g.\n"
    "                     AccelerateAnalysis) to VALUE\n"
    "       open PATH     (browse only) opens the browser's rows down to\n"
    "                     the design object PATH\n"
    "       label PATH    (browse only) opens them as open does and prints\n"
    "                     the label the browser shows on the row of PATH\n"
    "       close         (browse only) closes the browser's window, as its\n"
    "                     user does\n"
    "       reset         starts the program afresh in the same debugger\n"
    "       quit          quits the run (QuitCommand) and ends the commands\n"
    "     START-OPTIONs are the simulation's start options, among them\n"
    "     -stop-after-elaboration 1 (a stop after elaboration, before the\n"
    "     commands), -runfor 10ns (a run for that time, before the commands)\n"
    "     and -parameters-file F.\n"
    "     The debugger, the program and the simulation directory (under\n"
    "     TMPDIR) are gone when the tool ends. No window is opened.\n"
    "     Ctrl-C stops the running program and the commands go on; a second\n"
    "     one before the program stopped ends the run.\n"
    "\n"
    "browse EXECUTABLE COMMANDS [START-OPTION...]\n"
    "     the same with the design browser open on the live run (a window of\n"
    "     the display DISPLAY) once the run has stopped after its start; after\n"
    "     the commands the browser stays until its window is closed.\n"
    "browse SIMDIR\n"
    "     the design browser on the finished run of the simulation directory\n"
    "     SIMDIR (its design and types databases), until its window is\n"
    "     closed.\n"
    "\n"
    "V2_HOME names the installation (the source tree's v2home unless set),\n"
    "V2_WATCH_LIBRARY the debugger side's watch module (this build's unless set).\n"
    "The debugger side writes the run's design and types databases into the\n"
    "simulation directory at the elaboration stop with the tools V2_DESIGN_TOOL\n"
    "and V2_TYPES_DB; the program's recorder is V2_RECORDER (this build's\n"
    "unless set). The converter is V2_CONVERTER_PROGRAM (this\n"
    "build's unless set). V2_SIMULATE_DIRECTORY, when set, is the run's\n"
    "simulation directory, made when missing and kept; one run at a time\n"
    "uses it (another is refused while it runs).\n"
    "The program must be a SystemC program (sc_main) that links the run-time\n"
    "library whole: -Wl,--whole-archive libv2_runtime.a -Wl,--no-whole-archive.\n"
    "Exit status 0 when every command succeeded and the program neither\n"
    "received a signal nor ended with a status other than 0; 1 when a file\n"
    "cannot be read, a line is no command, the program does not stop at\n"
    "sc_main or lacks the run-time library, a command fails, browse finds no\n"
    "design or no display, or the program received a signal or ended with a\n"
    "status other than 0 (one line on standard error); 2 for a wrong command\n"
    "line.\n";

// How long the program may take to reach sc_main.
const int kStartMilliseconds = 120000;

int usageError(const std::string& what) {
    std::cerr << kTool << ": " << what << "\n" << kUsage;
    return tools::kExitUsage;
}

// One line of the commands file: its number and its words.
struct Command {
    int line;
    std::vector<std::string> words;
};

// What the level runs once the program's start-up is done.
struct Run {
    bool browse = false;    // with the design browser
    std::string directory;  // browse SIMDIR: the finished run's directory
    std::string executable;
    std::vector<std::string> options;  // the start options
    std::vector<Command> commands;
};
Run* theRun = nullptr;

// A throw-away directory, removed with everything in it (nothing but what
// this process made there), also when SIGTERM or SIGINT ends the process.
struct ScratchDirectory : _jyx_telva_utl::ScratchDirectory {
    ScratchDirectory() : _jyx_telva_utl::ScratchDirectory("v2_simulate") {}
};

// Starts the watcher of the scratch directory at `path`: a child process
// that removes it once the tool and every process that inherited the
// write end of the watcher's pipe (the gdb shell and the debugger, the
// tools the run starts) are gone, however they ended (a SIGKILL of the tool
// too). The tool never closes its write end: its end is the close. The
// watcher is in a process group of its own (a Ctrl-C at the terminal is
// the tool's), ignores SIGINT and SIGHUP, and holds nothing else open.
// Only calls that are safe after a fork of a process with threads.
void watchScratch(const std::string& path) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    // The read end is the watcher's alone.
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    const char* tree = path.c_str();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGTERM, SIG_DFL);
        const int nothing = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(nothing, fd);
        struct rlimit files;
        const int most = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                             ? int(files.rlim_cur)
                             : 65536;
        for (int fd = 3; fd < most; ++fd)
            if (fd != ends[0]) ::close(fd);
        for (;;) {
            char byte;
            const ssize_t n = ::read(ends[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        _jyx_telva_utl::ScratchDirectory::removeTree(tree);
        ::_exit(0);
    }
    ::close(ends[0]);
    if (pid < 0) ::close(ends[1]);
}

// The most a commands file may hold.
const size_t kMostCommandBytes = size_t(16) << 20;
// The commands file's text, read before the interpreter starts.
std::string commandsText;

// The whole text of the commands file `file`, read once; false with the
// reason in `error` (a file that cannot be opened or read, a directory, a
// text of more than kMostCommandBytes).
bool readCommandsText(const std::string& file, std::string& text, std::string& error) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    struct stat status;
    if (::fstat(::fileno(in), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(in);
        error = "cannot read " + file + ": it is a directory";
        return false;
    }
    text.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (text.size() + n > kMostCommandBytes) {
            std::fclose(in);
            error = file + " holds more than " + std::to_string(kMostCommandBytes >> 20) +
                    " MiB: no commands file";
            return false;
        }
        text.append(buffer, n);
    }
    const bool failed = std::ferror(in) != 0;
    const int reason = errno;
    std::fclose(in);
    if (failed) error = "cannot read " + file + ": " + std::strerror(reason);
    return !failed;
}

// What one word of a command must be.
enum class WordIs { Anything, NonNegativeNumber, NonNegativeInteger, PositiveInteger, OneLetter };

// What a command does next: the commands go on, or they end (quit).
enum class Then { GoOn, End };

typedef std::vector<std::string> Words;

// The commands of a commands file, one row each: the verb, its number of
// words (the verb included; a negative number: at least that many), the
// word that is checked and how, whether only browse takes it, the refusal
// of a line that breaks the rule (after the verb), and what runs it (the
// words whole, the verb first). The order is the one the refusal of an
// unknown verb lists them in; the rows are at the commands' runs
// (runCommands).
struct VerbRule {
    const char* verb;
    int words;
    int checked;
    WordIs check;
    bool browseOnly;
    const char* refusal;
    Then (*run)(simulation::SimulationSession* session, const Words& words);
};
extern const VerbRule kVerbs[];
extern const size_t kVerbCount;

bool wordIs(const std::string& word, WordIs check) {
    switch (check) {
        case WordIs::Anything:
            return true;
        case WordIs::NonNegativeNumber:
            return TclObject(word.c_str()).getLDouble(-1) >= 0;
        case WordIs::NonNegativeInteger:
            return TclObject(word.c_str()).getLong(-1) >= 0;
        case WordIs::PositiveInteger:
            return TclObject(word.c_str()).getLong(-1) > 0;
        case WordIs::OneLetter:
            return word.size() == 1;
    }
    return false;
}

// Checks a command's words against its verb's rule (kVerbs); throws the
// refusal after `where`.
void checkVerb(const std::vector<std::string>& words, const std::string& where) {
    const std::string& verb = words[0];
    const int count = int(words.size());
    for (size_t i = 0; i < kVerbCount; ++i) {
        const VerbRule& rule = kVerbs[i];
        if (verb != rule.verb) continue;
        bool fits = rule.words < 0 ? count >= -rule.words : count == rule.words;
        fits =
            fits && wordIs(words[rule.checked], rule.check) && (!rule.browseOnly || theRun->browse);
        if (!fits) Exception::throwException(String((where + verb + " " + rule.refusal).c_str()));
        return;
    }
    std::string known;
    for (size_t i = 0; i < kVerbCount; ++i)
        known += std::string(known.empty() ? "" : ", ") + kVerbs[i].verb;
    Exception::throwException(
        String((where + "unknown command \"" + verb + "\" (" + known + ")").c_str()));
}

// Checks the text of the commands file `file`: every line a Tcl list whose
// first word is a command. Throws the refusal, naming the file and the line.
std::vector<Command> readCommands(const std::string& file, const std::string& whole) {
    std::istringstream in(whole);
    std::vector<Command> commands;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::string where = file + ":" + std::to_string(number) + ": ";
        if (text.find('\0') != std::string::npos)
            Exception::throwException(String((where + "a NUL byte in the line").c_str()));
        size_t first = text.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos || text[first] == '#') continue;
        TclObject line(text.c_str());
        int count = 0;
        if (Tcl_ListObjLength(nullptr, line.getTclObj(), &count) != TCL_OK)
            Exception::throwException(String((where + "not a Tcl list: " + text).c_str()));
        // No words: white space that Tcl skips (a backslash-newline, ...).
        if (count == 0) continue;
        Command command{number, {}};
        for (int i = 0; i < count; ++i) command.words.push_back(line.getElement(i).getString(""));
        checkVerb(command.words, where);
        commands.push_back(command);
    }
    return commands;
}

// The main document's workspace, as the program builds it.
class MainBuilder : public _jyx_telva_v2::WorkspaceBuilder {
  public:
    using WorkspaceBuilder::WorkspaceBuilder;

  protected:
    void createVariables() override {
        WorkspaceBuilder::createVariables();
        addTclStringVariable(_jyx_telva_v2::Interfaces::AccelerateAnalysis, "AccelerateAnalysis",
                             "0");
    }
};

// ---- Ctrl-C ----------------------------------------------------------------------------------
//
// (See the top.) The handler only counts; the tool looks at the count
// (lookAtInterrupts) in its waits and as each command begins.

// SIGINTs the handler took, and of them the ones the tool has looked at
// (written on the main thread, read by the handler).
volatile sig_atomic_t interruptsTaken = 0;
volatile sig_atomic_t interruptsSeen = 0;
// Set once the run ends for a SIGINT: any further one ends the tool at once.
volatile sig_atomic_t endingForInterrupt = 0;
// The action SIGINT had before the tool's (the scratch directories' handler,
// or the default action).
struct sigaction actionBeforeInterrupts;
bool interruptsTakenByTool = false;

// The SIGINT handler: counts, or ends the process as the action before
// ours would (the tool has not looked at the last one, or is ending).
void onInterrupt(int) {
    if (endingForInterrupt || interruptsTaken != interruptsSeen) {
        ::sigaction(SIGINT, &actionBeforeInterrupts, nullptr);
        // Blocked while this handler runs: delivered as it returns.
        ::raise(SIGINT);
        return;
    }
    interruptsTaken = interruptsTaken + 1;
}

// From now on a SIGINT is taken by the tool (see the top); nothing when
// the process ignores SIGINT (a background job).
void takeInterrupts() {
    struct sigaction current;
    if (::sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    actionBeforeInterrupts = current;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    interruptsTakenByTool = ::sigaction(SIGINT, &action, nullptr) == 0;
}

// From now on SIGINT has its action from before takeInterrupts.
void leaveInterrupts() {
    if (!interruptsTakenByTool) return;
    ::sigaction(SIGINT, &actionBeforeInterrupts, nullptr);
    interruptsTakenByTool = false;
}

// The wait of a command for the program's stop: where a SIGINT presses
// the window's Stop.
struct ProgramWait {
    Document* document;
    bool stopPressed = false;
};
// The wait the tool is in (null outside run control's waits).
ProgramWait* programWait = nullptr;
// Whether the current command took a SIGINT.
bool commandInterrupted = false;
// Whether the run ends for a second SIGINT (the tool then ends by SIGINT).
bool endedByInterrupt = false;

void runDocumentCommand(Document* document, const char* name,
                        const std::vector<std::string>& arguments);

// Takes the SIGINT that came since the tool last looked, if any (see the
// top): presses Stop while the program runs for the current command, ends
// the run (throws) when the command took one already, else says that
// nothing is stopped.
void lookAtInterrupts() {
    if (interruptsSeen == interruptsTaken) return;
    interruptsSeen = interruptsTaken;
    if (commandInterrupted) {
        endedByInterrupt = true;
        endingForInterrupt = 1;
        _jyx_telva_utl::Exception::throwException(
            String(programWait != nullptr && programWait->stopPressed
                       ? "interrupted again while the program does not stop"
                       : "interrupted again while the command does not end"));
    }
    commandInterrupted = true;
    if (programWait != nullptr) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        std::cout << "interrupt" << std::endl;
        try {
            runDocumentCommand(programWait->document, "SendSIGINTCommand", {});
            programWait->stopPressed = true;
            return;
        } catch (Exception*) {
            // The program ended meanwhile: nothing to stop.
        }
    }
    std::cerr << kTool << ": the program is not running: nothing to interrupt" << std::endl;
}

// As a command begins: a SIGINT taken since the last one is looked at
// (the last command's ends the run when it took one already), and one from
// now on is this command's.
void nextCommand() {
    lookAtInterrupts();
    commandInterrupted = false;
}

// While it lives, the tool waits for the program's stop for `document`
// (lookAtInterrupts presses Stop there).
class WaitingForStop {
  public:
    explicit WaitingForStop(Document* document) : wait{document} { programWait = &wait; }
    ~WaitingForStop() { programWait = nullptr; }
    WaitingForStop(const WaitingForStop&) = delete;
    WaitingForStop& operator=(const WaitingForStop&) = delete;

  private:
    ProgramWait wait;
};

// Runs the event loop until `done` holds or `milliseconds` have passed.
// Looks at the SIGINTs taken meanwhile (lookAtInterrupts): throws when one
// ends the run.
template <class Done>
bool waitUntil(Done done, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        lookAtInterrupts();
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A guard timer bounds each wait for an event.
        Tcl_TimerToken guard = Tcl_CreateTimerHandler(
            10, [](ClientData) {}, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        Tcl_DeleteTimerHandler(guard);
    }
    return true;
}

TclObject listOf(std::initializer_list<TclObject> words) {
    TclObject list;
    list.makeEmptyList();
    for (const TclObject& word : words) list << word;
    return list;
}

// A breakpoint record on sc_main (the debugger side's record,
// gdb/GdbBreakpoint.h: the location in positions 13 and 14).
TclObject scMainBreakpoint() {
    return listOf(
        {-1, "", "", 0, "", "breakpoint", 1, 0, "", 0, 0, -1, 0, "sc_main", "sc_main", -1});
}

// Runs the document command `name` of `document` with its arguments (key
// value ...) as the windows do.
void runDocumentCommand(Document* document, const char* name,
                        const std::vector<std::string>& arguments) {
    TclObject call = listOf({"::Document::runCommand", document->getID(), name});
    for (const std::string& word : arguments) call << word.c_str();
    call.eval_ex();
}

// The lines of an exception joined into one.
std::string oneLine(const Exception* e) {
    std::string message;
    for (const String& line : *e) {
        if (!message.empty()) message += " ";
        message += line.c_str();
    }
    return message;
}

// What went wrong with the program, as the tool's status tells it at the
// end (see the top): its last signal stop or its end; empty while nothing
// did.
std::string programFault;

// The words of the "end" line and the fault of the program's end, read
// from the session's at-exit report (the debugger side's {exited STATUS}
// or {signalled SIGNAL}): "status 3" and "the program exited with status
// 3"; "signal SIGSEGV" and "the program ended by signal SIGSEGV"; no words
// and no fault for a report that tells nothing. Status 0 is no fault.
std::pair<std::string, std::string> programEnd(const simulation::SimulationSession* session) {
    const TclObject& report = session->getAtExitReport();
    if (report.isNull() || report.getElementCount() != 2) return {};
    const std::string how = report.getElement(0).getString("");
    const std::string what = report.getElement(1).getString("");
    if (how == "exited")
        return {"status " + what, what == "0" ? "" : "the program exited with status " + what};
    if (how == "signalled") return {"signal " + what, "the program ended by signal " + what};
    return {};
}

// Prints a stop the program did not receive a signal at (see the top): the
// control's (`stop`, the debugger side's reported stop), or gdb's own with
// the simulation's time where it stands.
void printTimedStop(Document* document, GdbSession* gdb, TclObject stop) {
    std::string reason = "debugger";
    if (stop.getElementCount() < 4) {
        // A stop of gdb's own: the simulation's time and delta where it
        // stands (nothing when the program has no simulation yet).
        stop = gdb->call_ex(listOf({"::gdb::control::now"}), true);
    } else {
        reason = stop.getElement(0).getString("");
        stop = listOf({stop.getElement(1), stop.getElement(2), stop.getElement(3)});
    }
    if (stop.getElementCount() < 3) {
        std::cout << "stop " << oneLine(reason) << "\n";
        return;
    }
    std::string process = stop.getElement(2).getString("");
    std::cout << "stop " << oneLine(reason) << " time " << oneLine(stop.getElement(0).getString(""))
              << " delta " << oneLine(stop.getElement(1).getString("")) << " process "
              << (process.empty() ? "-" : oneLine(process)) << "\n";
    simulation::Interfaces::setListToModel(document, simulation::Interfaces::CurrentTime,
                                           listOf({stop.getElement(0), stop.getElement(1)}));
}

// Prints the program's stop or end (see the top). The recording position
// at the stop ("" after the end), asked for in the same exchange as the
// stop's signal and reason.
std::string printStop(Document* document, GdbSession* gdb) {
    if (!gdb->isTargetAlive()) {
        const simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(document);
        std::pair<std::string, std::string> end;
        if (session != nullptr && session->getIsAtExit()) end = programEnd(session);
        std::cout << "end" << (end.first.empty() ? "" : " " + end.first) << "\n";
        if (!end.second.empty()) programFault = end.second;
        return "";
    }
    const TclObject asked =
        gdb->call_ex(listOf({"eval",
                             "list [::gdb::session::stop_signal] [::gdb::control::reported_stop] "
                             "[::gdb::control::recording_position]"}),
                     true);
    // A signal stops the program where it received it, as under gdb; an
    // interrupt (SIGINT) is the debugger's own. The control's trap is no
    // signal (the session hears it as a breakpoint): a SIGTRAP is the
    // program's own (raise, int3).
    const std::string signal = asked.getElement(0).getString("");
    if (!signal.empty() && signal != "SIGINT") {
        // With the simulation's time and delta where the program received
        // it (none before SystemC made its simulation).
        const TclObject now = gdb->call_ex(listOf({"::gdb::control::now"}), true);
        std::cout << "stop signal " << oneLine(signal);
        if (now.getElementCount() >= 3) {
            const std::string process = now.getElement(2).getString("");
            std::cout << " time " << oneLine(now.getElement(0).getString("")) << " delta "
                      << oneLine(now.getElement(1).getString("")) << " process "
                      << (process.empty() ? "-" : oneLine(process));
        }
        std::cout << "\n";
        programFault = "the program received signal " + signal;
    } else {
        printTimedStop(document, gdb, asked.getElement(1));
    }
    const _jyx_telva_gdb::GdbStack& stack = gdb->getCurrentStack();
    for (int i = 0; i < stack.getFrameCount(); ++i) {
        _jyx_telva_gdb::GdbFrame frame = stack.getFrame(i);
        std::cout << "frame " << i << " "
                  << oneLine(frame.function.isNull() ? "" : frame.function.c_str()) << " "
                  << oneLine(frame.file.isNull() ? "" : frame.file.c_str()) << ":" << frame.line
                  << "\n";
    }
    return asked.getElement(2).getString("0");
}

// The converter's reports as the tool hears them.
class ConverterReports : public simulation::ConverterClientListener {
  public:
    void fire(const WaveDatabaseUpdatedEvent& event) override {
        ++waveReports;
        reached = event.first;
    }
    void fire(const AnalysisDatabaseUpdatedEvent&) override {}
    int waveReports = 0;
    TclObject reached;
};
_jyx_telva_object::ObjRef<ConverterReports> converterReports;
// The recording position the converter was last asked to reach.
unsigned long long convertedPosition = 0;

// The position of a recording converted to its end: past any offset.
const unsigned long long kWholeRecording = ~0ULL;

// After a stop: the converter's update up to the program's recording
// position `stopPosition` (printStop's) when it moved, its report awaited
// and printed (see the top). After the program's end, whose recorder
// completed the recording, the recording is converted to its end
// ("converted all").
void convertRecording(simulation::SimulationSession* session, const std::string& stopPosition) {
    GdbSession* gdb = session->getGdbSession();
    simulation::ConverterClient* client = simulation::ConversionModel::of(session)->getClient();
    if (gdb == nullptr || client == nullptr) return;
    unsigned long long position = kWholeRecording;
    if (gdb->isTargetAlive()) {
        position = std::strtoull(stopPosition.c_str(), nullptr, 10);
    } else {
        struct stat recording;
        if (!session->getIsAtExit() || ::stat(getHistoryFileName(session).c_str(), &recording) != 0)
            return;
    }
    if (position <= convertedPosition) return;
    convertedPosition = position;
    if (converterReports == nullptr) {
        converterReports = new ConverterReports;
        simulation::ConverterClientListener* listener = converterReports;
        client->addListener(listener);
    }
    const int before = converterReports->waveReports;
    simulation::ConversionModel::of(session)->update(position);
    if (!waitUntil([&] { return converterReports->waveReports > before; }, kStartMilliseconds))
        Exception::throwException(String("the converter did not report"));
    const TclObject& reached = converterReports->reached;
    std::cout << "converted "
              << (position == kWholeRecording ? std::string("all") : std::to_string(position))
              << " time "
              << (reached.getElementCount() > 0 ? reached.getElement(0).getString("") : "0")
              << " delta "
              << (reached.getElementCount() > 1 ? reached.getElement(1).getString("") : "0")
              << "\n";
}

// Whether the program stopped or ended (or the debugger is gone).
bool settled(GdbSession* gdb) {
    if (!gdb->isAlive() || !gdb->isTargetAlive()) return true;
    if (gdb->isBusy() || gdb->isIpcBusy()) return false;
    // The program's exit stop is no stop: the debugger side lets the
    // program go on from it unseen.
    return gdb->call_ex(listOf({"::gdb::control::going_on"}), true).getLong(0) != 1;
}

// Runs the document command `name` with its arguments (key value ...) and
// waits for the program's next stop or end, then prints it (see the top).
// With `interruptAfter` not negative, the window's Stop is pressed when the
// program still runs after that many milliseconds.
void runControl(simulation::SimulationSession* session, const char* name,
                const std::vector<std::string>& arguments, long interruptAfter = -1) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    // The enable flags follow the debugger at the queue's discharge.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    runDocumentCommand(document, name, arguments);
    {
        WaitingForStop waiting(document);
        if (interruptAfter >= 0 &&
            !waitUntil([gdb] { return settled(gdb); }, int(interruptAfter))) {
            _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
            std::cout << "interrupt" << std::endl;
            runDocumentCommand(document, "SendSIGINTCommand", {});
        }
        if (!waitUntil([gdb] { return settled(gdb); }, kStartMilliseconds))
            Exception::throwException(String("the program did not stop"));
    }
    convertRecording(session, printStop(document, gdb));
}

// Waits until gdb has its program stopped (made and not running) or ended,
// and the document has heard of it.
bool waitProgramStopped(GdbSession* gdb) {
    TclObject ask = listOf({"expr", "![gdb_program alive] || ![gdb_program running]"});
    return waitUntil([&] { return !gdb->isAlive() || gdb->call_ex(ask, true).getLong(0) == 1; },
                     kStartMilliseconds) &&
           waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                     kStartMilliseconds);
}

// After the start: a program that ended without stopping at sc_main, or
// that stopped there without the run-time library's control, cannot be run
// by the commands; throws the refusal that says why (see the top).
void checkStartedProgram(simulation::SimulationSession* session, const std::string& executable) {
    GdbSession* gdb = session->getGdbSession();
    if (!gdb->isTargetAlive() ||
        gdb->call_ex(listOf({"gdb_program", "alive"}), true).getLong(1) == 0) {
        // How it ended follows gdb's word that it did.
        waitUntil([session] { return session->getIsAtExit(); }, 5000);
        const std::string end = session->getIsAtExit() ? programEnd(session).first : "";
        const bool hasScMain =
            gdb->call_ex(listOf({"expr", "![catch {gdb_eval_silent &sc_main}]"}), true)
                .getLong(0) == 1;
        Exception::throwException(String(
            (executable + " ended" + (end.empty() ? "" : " (" + end + ")") +
             (hasScMain ? " before it reached sc_main"
                        : " without stopping at sc_main: it has no sc_main (v2_simulate runs "
                          "SystemC programs)"))
                .c_str()));
    }
    if (gdb->call_ex(listOf({"::gdb::control::available"}), true).getLong(0) != 1)
        Exception::throwException(String(
            simulation::missingRuntimeMessage(executable, V2_DEFAULT_RUNTIME_LIBRARY).c_str()));
}

// The debugger side resets the run: a new program in the same debugger,
// stopped in sc_main again (gdb keeps the breakpoint there).
void resetRun(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    gdb->call_ex(listOf({"::v2::gdb::reset_simulation"}), true);
    std::cout << "reset\n";
    if (!waitProgramStopped(gdb) || !gdb->isTargetAlive())
        Exception::throwException(String("the program did not stop in sc_main again"));
    printStop(document, gdb);
}

// The document's LoadBreakpointsCommand on `file`; prints how many
// breakpoints the run has then (the debugger side's list, once it changed,
// or after a while when the file changes nothing).
void loadBreakpoints(simulation::SimulationSession* session, const std::string& file) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isAlive())
        Exception::throwException(String("the program is not running"));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const int before = gdb->call_ex(records, true).getElementCount();
    runDocumentCommand(document, "LoadBreakpointsCommand", {"File", file});
    int after = before;
    waitUntil(
        [&] {
            after = gdb->call_ex(records, true).getElementCount();
            return after != before;
        },
        5000);
    std::cout << "breakpoints " << after << "\n";
}

void loadRunDesign(simulation::SimulationSession* session);

// The document's breakpoint command `name` with its arguments (key value
// ...); prints how many breakpoints the run has once the debugger's list
// changed ("breakpoints N"). A command that changes nothing fails.
void changeBreakpoints(simulation::SimulationSession* session, const char* name,
                       const std::vector<std::string>& arguments) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const TclObject listed = gdb->call_ex(records, true);
    const std::string before = listed.getString("");
    // Deleting from an empty list changes nothing there is to wait for.
    if (std::strcmp(name, "DeleteAllGdbBreakpointsCommand") == 0 && listed.getElementCount() == 0) {
        std::cout << "breakpoints 0\n";
        return;
    }
    // A request the debugger refuses (gdb's error: a file name with an
    // unmatched quote) changes nothing: its count of refusals moves instead.
    TclObject refusals = listOf({"::gdb::session::refusals"});
    const long refusedBefore = gdb->call_ex(refusals, true).getElement(0).getLong(0);
    runDocumentCommand(document, name, arguments);
    TclObject after;
    TclObject refused;
    if (!waitUntil(
            [&] {
                after = gdb->call_ex(records, true);
                if (after.getString("") != before) return true;
                refused = gdb->call_ex(refusals, true);
                return refused.getElement(0).getLong(0) != refusedBefore;
            },
            kStartMilliseconds))
        Exception::throwException(String("the debugger's breakpoints did not change"));
    if (after.getString("") == before)
        Exception::throwException(String(("the debugger refused the breakpoint: " +
                                          std::string(refused.getElement(1).getString("")))
                                             .c_str()));
    // The debugger reports the new list to the session, which takes it at
    // the queue's discharge and sends the program the changes of its event,
    // channel and process watches then: the next command finds them made.
    typedef simulation::Interfaces I;
    if (!waitUntil(
            [&] {
                _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
                return I::getListFromModel(document, I::BreakpointList).getElementCount() ==
                       after.getElementCount();
            },
            kStartMilliseconds))
        Exception::throwException(String("the session did not hear of the breakpoints"));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    if (!waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                   kStartMilliseconds))
        Exception::throwException(String("the debugger did not answer"));
    std::cout << "breakpoints " << after.getElementCount() << "\n";
}

// A breakpoint on the design object at `path` (a process, a method, an
// event or a primitive channel) as the windows set one on a selected row:
// the document's AddProcessMethodEventBreakpointsCommand with its
// descriptor.
void breakOnObject(simulation::SimulationSession* session, const std::string& path) {
    loadRunDesign(session);
    const _jyx_telva_v2::systemc::Handle* handle =
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str()));
    if (handle == nullptr) Exception::throwException(String(("no design object " + path).c_str()));
    changeBreakpoints(session, "AddProcessMethodEventBreakpointsCommand",
                      {"Descriptors", listOf({handle->getDescriptor()}).getString("")});
}

// The document's QuitCommand; waits until the debugger is gone.
void quitRun(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr)
        Exception::throwException(String("there is no run to quit"));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    runDocumentCommand(document, "QuitCommand", {});
    if (!waitUntil([gdb] { return !gdb->isAlive(); }, kStartMilliseconds))
        Exception::throwException(String("the debugger did not end"));
    std::cout << "quit\n";
}

// The run's design on this side: the design and types databases the
// debugger side wrote into the simulation directory at the elaboration
// stop, which the session loaded then. The debugger side's report of them
// comes after its report of the stop: a design it opened is waited for
// until the report is made.
void loadRunDesign(simulation::SimulationSession* session) {
    if (session->getIntrospection() != nullptr) return;
    GdbSession* gdb = session->getGdbSession();
    TclObject status = gdb->call_ex(listOf({"::gdb::intro::status"}), true);
    if (status.getElementCount() > 0 && std::string(status.getElement(0).getString("")) == "open") {
        const TclObject report = listOf({"::gdb::intro::report"});
        waitUntil(
            [&] {
                return session->getIntrospection() != nullptr || !gdb->isAlive() ||
                       gdb->call_ex(report, true).getElementCount() > 0;
            },
            kStartMilliseconds);
        if (session->getIntrospection() != nullptr) return;
    }
    Exception::throwException(
        String(("the run's design is not loaded: " + std::string(status.getString(""))).c_str()));
}

// A process breakpoint on the process at `path`: the debugger's
// user-defined breakpoint, named by the path, its data the path's
// descriptor, set as a row sets it (HandleBreakpoints.h). The path is
// read in the run's design (loaded as for a watch; spawned processes once
// a stop reported them) as the session's break_on_process reads it: one
// that names nothing there is refused, and so is one that names a design
// object other than a process; a path below a known module or process that
// names nothing yet stands for a process made later.
void breakOnProcess(simulation::SimulationSession* session, const std::string& path) {
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    loadRunDesign(session);
    TclObject descriptors;
    try {
        descriptors =
            simulation::BreakpointModel::of(session)->defineProcessesHierachicalPathsDescriptors(
                listOf({path.c_str()}));
    } catch (Exception* e) {
        Exception::throwException(String(("Set breakpoint failed: " + oneLine(e)).c_str()));
    }
    const _jyx_telva_v2::systemc::Handle* handle =
        session->getIntrospection()->getHandle(nullptr, descriptors.getElement(0));
    if (handle != nullptr &&
        dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(handle) == nullptr)
        Exception::throwException(String(("Set breakpoint failed: " + path + " is no process (a " +
                                          handle->getHandleAFSKind().c_str() + ")")
                                             .c_str()));
    simulation::setHandleBreakpoint(gdb, session->getIntrospection(), handle,
                                    descriptors.getElement(0), path.c_str());
    bool settled =
        waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                  kStartMilliseconds);
    if (!settled) Exception::throwException(String("the debugger did not answer"));
    std::cout << "breakpoint process " << path << "\n";
}

// A breakpoint at the simulated time `magnitude` `unit` (the document's
// AddBreakOnTimeCommand); prints the name the debugger lists it under.
void breakOnTime(simulation::SimulationSession* session, const std::string& magnitude,
                 const std::string& unit) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const int before = gdb->call_ex(records, true).getElementCount();
    runDocumentCommand(document, "AddBreakOnTimeCommand",
                       {"Magnitude", magnitude, "TimeUnit", unit, "IsRelative", "0"});
    TclObject listed;
    if (!waitUntil(
            [&] {
                listed = gdb->call_ex(records, true);
                return listed.getElementCount() > before;
            },
            kStartMilliseconds))
        Exception::throwException(String("the debugger did not list the breakpoint"));
    // The record's user specification: @NAME@PROCEDURE@TICKS.
    const std::string specification =
        listed.getElement(listed.getElementCount() - 1).getElement(13).getString("");
    const size_t end = specification.find('@', 1);
    std::cout << "breakpoint time "
              << specification.substr(1, end == std::string::npos ? end : end - 1) << "\n";
}

// The document's SaveSimulationCommand.
void saveRun(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    if (document == nullptr) Exception::throwException(String("there is no simulation"));
    runDocumentCommand(document, "SaveSimulationCommand", {});
    std::cout << "saved\n";
}

// A watch request that keeps the value it is told.
class PrintedWatch : public simulation::WatcherModel::WatchRequest {
  public:
    explicit PrintedWatch(char letter) { radix = letter; }
    void valueReady() override { answered = true; }
    void valueMissing() override { answered = true; }
    bool answered = false;
};

// The texts of the watches of `descriptors` in the radix `letter`, asked of
// the document's watch model in one pass; a null text for one that has no
// value.
std::vector<String> watchTexts(simulation::SimulationSession* session,
                               const std::vector<TclObject>& descriptors, char letter) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    auto* model = document->getModel(simulation::WatcherModel::ID);
    if (model == nullptr) Exception::throwException(String("the simulation has no watch model"));
    std::vector<_jyx_telva_object::ObjRef<PrintedWatch>> requests;
    for (const TclObject& descriptor : descriptors) {
        requests.emplace_back(new PrintedWatch(letter));
        model->addRequest(descriptor.getString(""), requests.back());
    }
    waitUntil(
        [&] {
            _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
            for (const auto& request : requests)
                if (!request->answered) return !gdb->isAlive();
            return true;
        },
        kStartMilliseconds);
    std::vector<String> texts;
    for (const auto& request : requests) texts.push_back(request->result);
    return texts;
}

// How many values the FIFO `fifo` holds: its child "num_available" read.
long fifoFill(simulation::SimulationSession* session, const _jyx_telva_v2::systemc::Handle* fifo) {
    TclObject descriptor = fifo != nullptr ? fifo->getDescriptor() : TclObject();
    descriptor << listOf({"c", "num_available"});
    if (fifo == nullptr || session->getIntrospection()->getHandle(nullptr, descriptor) == nullptr)
        Exception::throwException(String("the FIFO has no num_available"));
    const String fill = watchTexts(session, {descriptor}, 'd').front();
    char* end = nullptr;
    const long count = fill.isNull() ? -1 : std::strtol(fill.c_str(), &end, 10);
    if (count < 0 || *end != 0)
        Exception::throwException(String(("the FIFO's fill does not read: " +
                                          std::string(fill.isNull() ? "no value" : fill.c_str()))
                                             .c_str()));
    return count;
}

// The values a FIFO holds, oldest first, as a Tcl list of their texts in
// the radix `letter`: its child "num_available" read first, then that many
// of its children "element[i]".
std::string fifoValues(simulation::SimulationSession* session,
                       const _jyx_telva_v2::systemc::Handle* fifo, char letter) {
    // Held across the reads, which run Tcl's collector.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> held(fifo);
    const _jyx_telva_v2::systemc::Introspection* introspection = session->getIntrospection();
    auto child = [&](const std::string& name) {
        TclObject descriptor = fifo->getDescriptor();
        descriptor << listOf({"c", name.c_str()});
        if (introspection->getHandle(nullptr, descriptor) == nullptr)
            Exception::throwException(String(("the FIFO has no " + name).c_str()));
        return descriptor;
    };
    const long count = fifoFill(session, fifo);
    std::vector<TclObject> elements;
    for (long i = 0; i < count; ++i)
        elements.push_back(child("element[" + std::to_string(i) + "]"));
    TclObject values;
    values.makeEmptyList();
    for (const String& text : watchTexts(session, elements, letter))
        values << (text.isNull() ? "" : text.c_str());
    return values.getString("");
}

// Prints the current value of the object shown as `path` in the radix
// `letter`, read through the document's watch model. A FIFO has no value of
// its own: its values are printed, from the oldest, as a Tcl list (its
// fill, then that many elements).
void watchObject(simulation::SimulationSession* session, const std::string& path, char letter) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    loadRunDesign(session);
    // Held: a read goes through the debugger, where Tcl runs the collector
    // that frees the handles nothing refers to.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> handle(
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str())));
    if (handle == nullptr) Exception::throwException(String(("no design object " + path).c_str()));
    if (dynamic_cast<const _jyx_telva_v2::systemc::FifoHandle*>(&*handle) != nullptr) {
        std::cout << fifoValues(session, handle, letter) << "\n";
        return;
    }
    if (auto* element = dynamic_cast<const _jyx_telva_v2::systemc::FifoElementHandle*>(&*handle)) {
        // A slot past the values the FIFO holds has no value: refused with
        // the fill, as a watch of the FIFO would show it.
        const long index = long(element->getElementIndex());
        const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> fifo(
            handle->getParentHandle());
        const long fill = fifoFill(session, fifo);
        if (index >= fill)
            Exception::throwException(
                String((path + ": the FIFO holds " + std::to_string(fill) +
                        (fill == 1 ? " value" : " values") +
                        (fill > 0 ? " (element[0] to element[" + std::to_string(fill - 1) + "])"
                                  : std::string()))
                           .c_str()));
    }
    const String value = watchTexts(session, {handle->getDescriptor()}, letter).front();
    if (value.isNull()) Exception::throwException(String(("no value for " + path).c_str()));
    std::cout << value.c_str() << "\n";
}

// Whether the design element `socket` (a TLM socket) lies in a TLM tracer
// of the run-time library: a module of that sub-kind, whose sockets the
// namespace shows no handle of.
bool inTlmTracer(const _jyx_telva_v2::design::DesignElementPointer& socket) {
    if (!socket.isValidDesignElementPointer()) return false;
    const _jyx_telva_v2::design::DesignElementPointer parent =
        socket.getDesignElementParentPointer();
    return parent.isValidDesignElementPointer() && parent.isModule() &&
           parent.getModuleSubKind() == _jyx_telva_v2::design::DesignElementKinds::TlmTracerModule;
}

// The socket bindings of a socket (its children of that kind).
class SocketBindings : public _jyx_telva_utl::Collector<const _jyx_telva_v2::systemc::Handle*> {
  public:
    bool collect(const _jyx_telva_v2::systemc::Handle* handle) override {
        if (auto* binding =
                dynamic_cast<const _jyx_telva_v2::systemc::TLMSocketBindingHandle*>(handle))
            bindings.emplace_back(binding);
        return true;
    }
    std::vector<_jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::TLMSocketBindingHandle>>
        bindings;
};

// Whether the run-time can record what the design object `handle` does, as
// far as a socket goes: a TLM socket's transactions are recorded only by a
// TLM tracer of the run-time (target/runtime/recording/TlmTracer.h) that one of
// its socket pairs binds it to; any other object is left to the trace.
bool recordable(const _jyx_telva_v2::systemc::Handle* handle) {
    using namespace _jyx_telva_v2::systemc;
    if (dynamic_cast<const TLMInitiatorSocketHandle*>(handle) == nullptr &&
        dynamic_cast<const TLMTargetSocketHandle*>(handle) == nullptr)
        return true;
    SocketBindings children;
    handle->getHandleChildren(children);
    for (const auto& binding : children.bindings) {
        const _jyx_telva_v2::design::DesignElementPointer& pair = binding->getSocketPair();
        if (inTlmTracer(pair.getTLMInitiatorSocketFromSocketPair()) ||
            inTlmTracer(pair.getTLMTargetSocketFromSocketPair()))
            return true;
    }
    return false;
}

// The session's trace of `path` (see the top); waits until the program has
// taken the request. A socket the run-time cannot record is refused.
void traceObject(simulation::SimulationSession* session, const std::string& path) {
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    loadRunDesign(session);
    // Held across the trace, which may run Tcl's collector.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> handle(
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str())));
    if (handle == nullptr)
        Exception::throwException(String(("cannot find the design object " + path).c_str()));
    if (!recordable(handle))
        Exception::throwException(String(
            (path +
             " cannot be recorded: a socket's transactions are recorded through a TLM tracer "
             "of the run-time library bound to it (target/runtime/recording/TlmTracer.h), and it "
             "is "
             "bound to none")
                .c_str()));
    const String unrecorded = simulation::TraceModel::unrecordedReason(handle);
    if (!unrecorded.isNull()) Exception::throwException(unrecorded);
    if (simulation::TraceModel* traces = simulation::TraceModel::of(session)) {
        _jyx_telva_object::ObjRef<simulation::TraceModel> keep(traces);
        traces->trace(listOf({handle->getDescriptor()}));
    }
    // As the public trace command: to the analysis database too.
    auto* accelerate = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        simulation::SimulationSession::getDocument(session)->getModel(
            _jyx_telva_v2::Interfaces::AccelerateAnalysis));
    simulation::AcquisitionModel* acquisition = simulation::AcquisitionModel::of(session);
    if (accelerate != nullptr && accelerate->getValue().getBoolean(false) &&
        acquisition != nullptr) {
        _jyx_telva_object::ObjRef<simulation::AcquisitionModel> keepAcquisition(acquisition);
        acquisition->acquireDescriptorsToAnalysis(listOf({handle->getDescriptor()}), false);
    }
    // The trace manager's batch goes to the program at the queue's discharge.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    bool settled =
        waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                  kStartMilliseconds);
    if (!settled) Exception::throwException(String("the debugger did not answer"));
    std::cout << "traced " << path << "\n";
}

// Acquires the objects of `path` into the viewer's wave `wave` through the
// simulation's wave model (its public wave commands; see the top) and prints wave_add's report.
void acquireIntoWave(simulation::SimulationSession* session, const std::string& path,
                     const std::string& wave) {
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    loadRunDesign(session);
    // Made once: wave_create empties the names file of a wave that is not
    // open, and under V2_BATCH_MODE no wave ever opens.
    static std::set<std::string> created;
    simulation::WaveModel* waves = simulation::WaveModel::of(session);
    if (waves == nullptr) Exception::throwException(String("the simulation has no waves"));
    if (created.insert(wave).second) waves->waveCreate(listOf({wave.c_str()}));
    waves->waveOpen(listOf({wave.c_str()}));
    std::string report = waves->waveAdd(listOf({wave.c_str(), path.c_str()})).getString("");
    while (!report.empty() && report.back() == '\n') report.pop_back();
    // The trace lines the acquisition queued go to the program now.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    std::cout << report << "\n";
}

// The document variable `name` (of the simulation document or the main
// one) set to `value`.
void setVariable(simulation::SimulationSession* session, const std::string& name,
                 const std::string& value) {
    Document* document = simulation::SimulationSession::getDocument(session);
    if (document == nullptr) Exception::throwException(String("there is no simulation"));
    const TclObject variable =
        listOf({"::Document::getModelVariableName", document->getID(), name.c_str()}).eval_ex();
    listOf({"set", variable, value.c_str()}).eval_ex();
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    std::cout << "set " << name << " " << value << "\n";
}

// The browser of browse while the commands run; null otherwise.
Document* browsing = nullptr;

// Whether the SystemC path `inner` is `outer` or lies below it.
bool isWithin(const std::string& inner, const std::string& outer) {
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    if (inner.size() == outer.size()) return true;
    const char next = inner[outer.size()];
    return !std::isalnum(static_cast<unsigned char>(next)) && next != '_';
}

// Opens the browser's row `node` (an entry number).
void openRow(int node) {
    _jyx_telva_utl::Local<int> argument(_jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument,
                                        node);
    _jyx_telva_document::DocumentManager::runCommand(
        browsing, _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::ID);
}

// Whether the widget shows the row `node` open.
bool isOpen(const _jyx_telva_tcl::dynamic_tree::Tree& tree, int node) {
    if (tree.widgetPath.isNull() || *tree.widgetPath.c_str() == '\0') return false;
    return listOf({tree.widgetPath.c_str(), "entry", "isopen", node}).eval_ex().getBoolean(false);
}

// Below the open row `node`: opens the rows on the way to the design object
// at SystemC path `target` (folders on the way opened, folders this opened
// that do not lead there closed again) and the object's own row, whose entry
// number goes to `found`. True when found.
bool openTowards(const _jyx_telva_tcl::dynamic_tree::Tree& tree, Blt_TreeNode node,
                 const std::string& target, int depth, long& found) {
    using _jyx_telva_tcl::dynamic_tree::Node;
    if (depth > 64) return false;
    std::vector<Blt_TreeNode> children;
    for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
         child = Blt_TreeNextSibling(child))
        children.push_back(child);
    for (Blt_TreeNode child : children) {
        Node row(tree, child);
        auto* design =
            dynamic_cast<_jyx_telva_v2::ui::design::HandleNodeObject*>(row.getNodeObject());
        if (design != nullptr) {
            if (design->getHandle() == nullptr) continue;
            const String path = design->getHandle()->getSystemCPath();
            if (path.isNull() || !isWithin(target, path.c_str())) continue;
            openRow(int(row.getSerial()));
            if (target == path.c_str()) {
                found = long(row.getSerial());
                return true;
            }
            if (openTowards(tree, child, target, depth + 1, found)) return true;
            continue;
        }
        // Rows that are neither design rows nor design folders (the stand-in
        // rows a folder not drawn keeps for the rows shown in its place)
        // lead nowhere.
        if (dynamic_cast<_jyx_telva_v2::ui::design::HandleFolderNodeObjectBase*>(
                row.getNodeObject()) == nullptr)
            continue;
        // A folder: open it and look inside. A folder not drawn (its rows
        // stand in its place) is looked into as it is: opening it would
        // draw it.
        if (row.isHiddenNode()) {
            if (openTowards(tree, child, target, depth + 1, found)) return true;
            continue;
        }
        const bool wasOpen = isOpen(tree, int(row.getSerial()));
        openRow(int(row.getSerial()));
        if (openTowards(tree, child, target, depth + 1, found)) return true;
        if (wasOpen) continue;
        _jyx_telva_utl::Local<int> argument(
            _jyx_telva_tcl::dynamic_tree::CloseNodeCommand::NodeArgument, int(row.getSerial()));
        _jyx_telva_document::DocumentManager::runCommand(
            browsing, _jyx_telva_tcl::dynamic_tree::CloseNodeCommand::ID);
    }
    return false;
}

// The browser's rows down to the design object at PATH opened; the entry
// number of the object's row.
void settleRows(simulation::SimulationSession* session);

long openInBrowser(simulation::SimulationSession* session, const std::string& path) {
    if (browsing == nullptr) Exception::throwException(String("there is no browser"));
    loadRunDesign(session);
    const _jyx_telva_v2::systemc::Handle* handle =
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str()));
    if (handle == nullptr) Exception::throwException(String(("no design object " + path).c_str()));
    const String target = handle->getSystemCPath();
    _jyx_telva_tcl::dynamic_tree::Tree tree =
        _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(browsing);
    long found = -1;
    auto open = [&] {
        return !target.isNull() &&
               openTowards(tree, _jyx_telva_tcl::dynamic_tree::Tree::getRoot(tree.token),
                           target.c_str(), 0, found);
    };
    // A folder made from a value shows its rows once the value came (a
    // FIFO's elements follow its fill): the rows settled, once more.
    bool opened = open();
    if (!opened && !target.isNull()) {
        settleRows(session);
        opened = open();
    }
    if (!opened) Exception::throwException(String(("the browser shows no row of " + path).c_str()));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    return found;
}

// Waits until the browser's rows have followed the last stop: the deferred
// commands run, the document's watch model with no request waiting or
// unanswered and the debugger idle, five times in a row 100 ms apart (at
// most the start's time limit). A row's value comes from the debugger after
// the stop, so a label read at once may still show the one before it.
void settleRows(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    auto* watches =
        document != nullptr ? document->getModel(simulation::WatcherModel::ID) : nullptr;
    GdbSession* gdb = session->getGdbSession();
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    int quiet = 0;
    waitUntil(
        [&] {
            queue->discharge();
            waitUntil([] { return false; }, 100);
            queue->discharge();
            const bool idle =
                (gdb == nullptr || !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy())) &&
                (watches == nullptr ||
                 (watches->pendingCount() == 0 && watches->unansweredBatchCount() == 0));
            quiet = idle ? quiet + 1 : 0;
            return quiet >= 5;
        },
        kStartMilliseconds);
}

// label PATH: the label the browser's row of PATH shows (its rows opened
// as for open), once the rows have followed the last stop.
void printLabel(simulation::SimulationSession* session, const std::string& path) {
    const long entry = openInBrowser(session, path);
    settleRows(session);
    listOf({"update", "idletasks"}).eval_ex();
    const _jyx_telva_tcl::dynamic_tree::Tree tree =
        _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(browsing);
    const TclObject label =
        listOf({tree.widgetPath.c_str(), "entry", "cget", entry, "-label"}).eval_ex();
    std::cout << "label " << path << ": " << oneLine(label.getString("")) << "\n";
}

// close: the browser's window closed, as its user closes it.
void closeBrowser() {
    if (browsing == nullptr) Exception::throwException(String("there is no browser"));
    typedef _jyx_telva_document::tcl::StandardInterfaces Standard;
    const String widget = Standard::getStringFromModel(browsing, Standard::WidgetName);
    if (!widget.isNull() && *widget.c_str() != '\0')
        listOf({"destroy", listOf({"winfo", "toplevel", widget.c_str()}).eval_ex()}).eval_ex();
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    std::cout << "closed\n";
}

// Whether the words of an eval make a line that sets the program going in
// gdb (continue, step, finish, ...: the debugger side's own list of them).
bool resumesInGdb(GdbSession* gdb, const std::vector<std::string>& words) {
    if (gdb == nullptr || !gdb->isAlive() || words.size() < 2) return false;
    // The line gdb is given: the words joined with blanks; its first word.
    std::string line;
    for (size_t i = 1; i < words.size(); ++i) line += words[i] + " ";
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string word = line.substr(first, line.find_first_of(" \t", first) - first);
    const TclObject resuming = gdb->call_ex(listOf({"set", "::gdb::commands::resuming"}), true);
    for (int i = 0; i < resuming.getElementCount(); ++i)
        if (word == resuming.getElement(i).getString("")) return true;
    return false;
}

// eval WORD...: one command of the session's public interpreter (a command
// it does not know goes to gdb), its result printed on a line of its own.
// A line that sets the program going in gdb answers with what gdb says of
// the stop, which gdb's console has printed already on the same output:
// the stop is printed as the run control prints it instead.
void evalOnSimulation(simulation::SimulationSession* session,
                      const std::vector<std::string>& words) {
    GdbSession* gdb = session->getGdbSession();
    const bool resumes = resumesInGdb(gdb, words);
    TclObject call = listOf({"jyx_telva_eval_on_simulation", session->getSessionNumber()});
    for (size_t i = 1; i < words.size(); ++i) call << words[i].c_str();
    const std::string answer = call.eval_ex().getString("");
    if (!resumes) {
        std::cout << answer << "\n";
        return;
    }
    {
        WaitingForStop waiting(simulation::SimulationSession::getDocument(session));
        if (!waitUntil([gdb] { return settled(gdb); }, kStartMilliseconds))
            Exception::throwException(String("the program did not stop"));
    }
    convertRecording(session, printStop(simulation::SimulationSession::getDocument(session), gdb));
}

// The commands' rows (VerbRule).
const VerbRule kVerbs[] = {
    {"parameters", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         std::cout << s->getSimulationParameters().getAsTclObject().getString() << "\n"
                   << s->getSimulationVisibleName(false).c_str() << "\n";
         return Then::GoOn;
     }},
    {"eval", -2, 0, WordIs::Anything, false, "needs a command",
     [](simulation::SimulationSession* s, const Words& w) {
         evalOnSimulation(s, w);
         return Then::GoOn;
     }},
    {"run-for", 3, 1, WordIs::NonNegativeNumber, false, "takes a number and a time unit",
     [](simulation::SimulationSession* s, const Words& w) {
         runControl(s, "RunForCommand", {"Magnitude", w[1], "TimeUnit", w[2]});
         return Then::GoOn;
     }},
    {"step-delta", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         runControl(s, "StepToNextDeltaCycleCommand", {});
         return Then::GoOn;
     }},
    {"step-time", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         runControl(s, "StepToNextTimeCommand", {});
         return Then::GoOn;
     }},
    {"continue", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         runControl(s, "ContinueCommand", {});
         return Then::GoOn;
     }},
    {"step", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         runControl(s, "StepCommand", {});
         return Then::GoOn;
     }},
    {"next", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         runControl(s, "NextCommand", {});
         return Then::GoOn;
     }},
    {"finish", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         runControl(s, "FinishCommand", {});
         return Then::GoOn;
     }},
    {"until", 3, 2, WordIs::PositiveInteger, false, "takes a source file and a line number",
     [](simulation::SimulationSession* s, const Words& w) {
         runControl(s, "UntilCommand", {"FileName", w[1], "LineNumber", w[2]});
         return Then::GoOn;
     }},
    {"interrupt", 2, 1, WordIs::NonNegativeInteger, false, "takes a number of milliseconds",
     [](simulation::SimulationSession* s, const Words& w) {
         runControl(s, "ContinueCommand", {}, TclObject(w[1].c_str()).getLong(0));
         return Then::GoOn;
     }},
    {"break-process", 2, 0, WordIs::Anything, false, "takes a process's path",
     [](simulation::SimulationSession* s, const Words& w) {
         breakOnProcess(s, w[1]);
         return Then::GoOn;
     }},
    {"break", 2, 0, WordIs::Anything, false, "takes a design object's path",
     [](simulation::SimulationSession* s, const Words& w) {
         breakOnObject(s, w[1]);
         return Then::GoOn;
     }},
    {"break-function", 2, 0, WordIs::Anything, false, "takes a function's name",
     [](simulation::SimulationSession* s, const Words& w) {
         changeBreakpoints(s, "AddGdbBreakpointCommand", {"FunctionName", w[1]});
         return Then::GoOn;
     }},
    {"break-line", 3, 2, WordIs::PositiveInteger, false, "takes a source file and a line number",
     [](simulation::SimulationSession* s, const Words& w) {
         changeBreakpoints(s, "AddGdbBreakpointCommand", {"FileName", w[1], "LineNumber", w[2]});
         return Then::GoOn;
     }},
    {"break-time", 3, 1, WordIs::NonNegativeNumber, false, "takes a number and a time unit",
     [](simulation::SimulationSession* s, const Words& w) {
         breakOnTime(s, w[1], w[2]);
         return Then::GoOn;
     }},
    {"delete-breakpoints", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         changeBreakpoints(s, "DeleteAllGdbBreakpointsCommand", {});
         return Then::GoOn;
     }},
    {"load-breakpoints", 2, 0, WordIs::Anything, false, "takes a breakpoint file",
     [](simulation::SimulationSession* s, const Words& w) {
         loadBreakpoints(s, w[1]);
         return Then::GoOn;
     }},
    {"trace", 2, 0, WordIs::Anything, false, "takes a design object's path",
     [](simulation::SimulationSession* s, const Words& w) {
         traceObject(s, w[1]);
         return Then::GoOn;
     }},
    {"watch", 3, 2, WordIs::OneLetter, false, "takes a path and a radix letter",
     [](simulation::SimulationSession* s, const Words& w) {
         watchObject(s, w[1], w[2][0]);
         return Then::GoOn;
     }},
    {"acquire", 3, 0, WordIs::Anything, false, "takes a path and a wave name",
     [](simulation::SimulationSession* s, const Words& w) {
         acquireIntoWave(s, w[1], w[2]);
         return Then::GoOn;
     }},
    {"set", 3, 0, WordIs::Anything, false, "takes a variable's name and a value",
     [](simulation::SimulationSession* s, const Words& w) {
         setVariable(s, w[1], w[2]);
         return Then::GoOn;
     }},
    {"open", 2, 0, WordIs::Anything, true,
     "takes a design object's path, and only browse has rows to open",
     [](simulation::SimulationSession* s, const Words& w) {
         openInBrowser(s, w[1]);
         std::cout << "opened " << w[1] << "\n";
         return Then::GoOn;
     }},
    {"label", 2, 0, WordIs::Anything, true,
     "takes a design object's path, and only browse has rows",
     [](simulation::SimulationSession* s, const Words& w) {
         printLabel(s, w[1]);
         return Then::GoOn;
     }},
    {"close", 1, 0, WordIs::Anything, true, "takes no words, and only browse has a window",
     [](simulation::SimulationSession*, const Words&) {
         closeBrowser();
         return Then::GoOn;
     }},
    {"save", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         saveRun(s);
         return Then::GoOn;
     }},
    {"reset", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         resetRun(s);
         return Then::GoOn;
     }},
    {"quit", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         quitRun(s);
         return Then::End;
     }},
};
const size_t kVerbCount = sizeof kVerbs / sizeof kVerbs[0];

// The commands, in order; the first failure ends them (thrown).
void runCommands(simulation::SimulationSession* session, const std::string& file,
                 const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        _jyx_telva_utl::ExceptionLevel level(
            String((file + ":" + std::to_string(command.line) + ":").c_str()));
        nextCommand();
        // The verb is one of the table's (readCommands checked it).
        Then then = Then::GoOn;
        for (size_t i = 0; i < kVerbCount; ++i)
            if (command.words[0] == kVerbs[i].verb) then = kVerbs[i].run(session, command.words);
        std::cout.flush();
        if (then == Then::End) break;
    }
    // A SIGINT the last command took is looked at (see the top).
    lookAtInterrupts();
}

std::string absolute(const std::string& path);

// ---- The design browser ---------------------------------------------------------------------

// The browser on the simulation document, its view in a toplevel of its
// own; throws when the view cannot be made.
_jyx_telva_object::ObjRef<Document> openBrowser(Document* simulationDocument) {
    using _jyx_telva_v2::ui::design::DesignBrowser;
    _jyx_telva_object::ObjRef<Document> browser(
        DesignBrowser::open(simulationDocument, nullptr, String("")));
    if (browser == nullptr) Exception::throwException(String("cannot open the design browser"));
    return browser;
}

// Runs the event loop until the browser's window is closed (or its
// document is gone).
void waitWhileBrowsing(Document* browser) {
    typedef _jyx_telva_document::tcl::StandardInterfaces Standard;
    const String widget = Standard::getStringFromModel(browser, Standard::WidgetName);
    if (widget.isNull() || *widget.c_str() == '\0') return;
    // Closed already (the close command).
    if (!listOf({"winfo", "exists", widget.c_str()}).eval_ex().getBoolean(false)) return;
    const TclObject top = listOf({"winfo", "toplevel", widget.c_str()}).eval_ex();
    while (listOf({"winfo", "exists", top}).eval_ex().getBoolean(false)) {
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
    }
}

// browse SIMDIR: the finished run of `directory` in the browser until its
// window is closed. Returns the exit status.
int browseFinishedRun(const std::string& directory) {
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return tools::reportFailure(kTool, "no simulation directory " + directory);
    // Opening a directory stores the run's variables into it: a directory
    // that holds no run (no stored executable) is left untouched.
    const std::string stored =
        directory + "/" + simulation::SimulationSession::simulationStoragePrefix + "Executable";
    if (::stat(stored.c_str(), &info) != 0)
        return tools::reportFailure(kTool, "no simulation run in " + directory);
    ScratchDirectory scratch;
    if (scratch.path.empty())
        return tools::reportFailure(kTool, "cannot make a workspace: " + scratch.error);
    ::mkdir((scratch.path + "/workspace").c_str(), 0755);
    MainBuilder(Document::getMainDocument(), scratch.path + "/workspace").doBuild(nullptr);
    simulation::initTclAPI();
    int status = tools::kExitSuccess;
    _jyx_telva_object::ObjRef<Document> document;
    _jyx_telva_object::ObjRef<Document> browser;
    try {
        document = simulation::builder::SimulationDocumentBuilder::load(String(directory.c_str()),
                                                                        nullptr, false, true);
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(document);
        if (session == nullptr || session->getIntrospection() == nullptr)
            Exception::throwException(String(("no design database in " + directory).c_str()));
        browser = openBrowser(document);
        waitWhileBrowsing(browser);
    } catch (Exception* e) {
        status = tools::reportFailure(kTool, oneLine(e));
    }
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    browser = nullptr;
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
    return status;
}

// How long the gdb shell may take to leave once its connection closed (it
// ends its debugger first), before it is sent SIGTERM.
const int kShellEndMilliseconds = 10000;

// Ends the gdb shell of the run once its debugger ended: its connection
// closed (the shell leaves when it goes), the shell ended when it stays, and
// reaped, so that no zombie of it is left while this process ends.
void endShell(Document* document) {
    auto* runner = document != nullptr ? dynamic_cast<simulation::InstallationGdbRunner*>(
                                             document->getModel(simulation::GdbRunner::ID))
                                       : nullptr;
    if (runner != nullptr) runner->endShell(kShellEndMilliseconds);
}

// The session: made, opened, driven, closed. Returns the exit status.
int simulate(Run& run, const std::string& commandsFile) {
    try {
        run.commands = readCommands(commandsFile, commandsText);
    } catch (Exception* e) {
        return tools::reportFailure(kTool, oneLine(e));
    }
    ScratchDirectory scratch;
    if (scratch.path.empty())
        return tools::reportFailure(kTool, "cannot make a simulation directory: " + scratch.error);
    watchScratch(scratch.path);
    // The TMPDIR of the tool and what it starts (the debugger makes its
    // folder of the program's start there): gone with the tool however it
    // ends, also before the program elaborates.
    const std::string temporary = scratch.path + "/tmp";
    if (::mkdir(temporary.c_str(), 0700) != 0)
        return tools::reportFailure(kTool,
                                    "cannot make " + temporary + ": " + std::strerror(errno));
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // The debugger side writes the run's design and types databases at the
    // elaboration stop with these tools; the program records through its
    // recorder.
    for (const auto& variable :
         {std::make_pair("V2_DESIGN_TOOL", std::string(V2_DEFAULT_DESIGN_TOOL)),
          std::make_pair("V2_TYPES_DB", std::string(V2_DEFAULT_TYPES_DB)),
          std::make_pair("V2_RECORDER", std::string(V2_DEFAULT_RECORDER))}) {
        const char* value = std::getenv(variable.first);
        if (value == nullptr || *value == '\0')
            ::setenv(variable.first, variable.second.c_str(), 1);
    }
    ::mkdir((scratch.path + "/workspace").c_str(), 0755);
    MainBuilder(Document::getMainDocument(), scratch.path + "/workspace").doBuild(nullptr);
    simulation::initTclAPI();
    simulation::builder::SimulationDocumentBuilder::registerCreatorCommand();
    const char* kept = std::getenv("V2_SIMULATE_DIRECTORY");
    const bool keep = kept != nullptr && *kept != '\0';
    const std::string directory = keep ? absolute(kept) : scratch.path + "/run";
    if (keep && ::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
        return tools::reportFailure(kTool,
                                    "cannot make " + directory + ": " + std::strerror(errno));
    // One run at a time in a directory: the run holds a lock on the
    // directory itself until the tool ends (a kept directory may be given
    // to two runs at once).
    if (keep) {
        int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held < 0)
            return tools::reportFailure(kTool,
                                        "cannot open " + directory + ": " + std::strerror(errno));
        if (::flock(held, LOCK_EX | LOCK_NB) != 0)
            return tools::reportFailure(
                kTool, errno == EWOULDBLOCK
                           ? "the simulation directory " + directory + " is in use by another run"
                           : "cannot lock " + directory + ": " + std::strerror(errno));
        // Held open for the rest of the process.
    }
    // The document, by the script library's creator: the executable and the
    // directory, then the start options as given.
    _jyx_telva_object::ObjRef<Document> document;
    try {
        TclObject options = listOf(
            {"-executable", run.executable.c_str(), "-simulation-directory", directory.c_str()});
        for (const std::string& option : run.options) options << option.c_str();
        TclObject made =
            listOf({"::v2::main::Net::create_simulation", options, kStartMilliseconds}).eval_ex();
        document =
            _jyx_telva_document::DocumentManager::singleton()->getDocument(made.getInteger(-1));
    } catch (Exception* e) {
        return tools::reportFailure(kTool, oneLine(e));
    }
    if (document == nullptr) return tools::reportFailure(kTool, "cannot make the simulation");
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(document);
    typedef simulation::Interfaces I;
    GdbSession* gdb = session->getGdbSession();
    int status = tools::kExitSuccess;
    _jyx_telva_object::ObjRef<Document> browser;
    try {
        simulation::SimulationParameters parameters(document);
        // Started as the windows start it; the breakpoint on sc_main is
        // restored into the new run.
        I::setListToModel(document, I::RestBreakpointList, listOf({scMainBreakpoint()}));
        runDocumentCommand(document, "ResimulateCommand", {});
        if (!waitProgramStopped(gdb) || !gdb->isAlive())
            Exception::throwException(
                String((run.executable + " did not stop at sc_main").c_str()));
        checkStartedProgram(session, run.executable);
        // The post-elaboration report ends the start's transaction, but it
        // comes only once the program runs on from sc_main: the stop there
        // ends it first, so that the breakpoint commands are enabled.
        simulation::LifeCycleModel::finishResimulateTransaction(session->getDocument());
        if (parameters.stopAfterElaboration) runControl(session, "ContinueCommand", {});
        if (!parameters.breakTime.isEmpty())
            runControl(
                session, "RunForCommand",
                {"Magnitude", parameters.breakTime.c_str(), "TimeUnit",
                 parameters.breakTimeUnit.isNull() ? "ns" : parameters.breakTimeUnit.c_str()});
        std::cout.flush();
        if (run.browse) {
            // The run's design, loaded at the elaboration stop, is what the
            // browser shows.
            browser = openBrowser(document);
            browsing = browser;
            _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        }
        takeInterrupts();
        runCommands(session, commandsFile, run.commands);
        leaveInterrupts();
        if (browser != nullptr) waitWhileBrowsing(browser);
        browsing = nullptr;
    } catch (Exception* e) {
        leaveInterrupts();
        status = tools::reportFailure(kTool, oneLine(e));
    }
    // A run ended for a second SIGINT: the program does not answer, and
    // gdb could not kill it (a running program under qemu reads none of
    // gdb's requests). gdb goes first: qemu killed under it would close
    // its connection while gdb takes the interrupt's stop, which gdb 13
    // does not survive (an internal error, and a core file of gdb's).
    bool gdbKilled = false;
    if (endedByInterrupt && gdb->isTargetAlive() && gdb->getTargetId() > 0) {
        const long target = gdb->getTargetId();
        if (gdb->getGdbPid() > 0) {
            _jyx_telva_utl::killProcess(gdb->getGdbPid());
            gdbKilled = true;
        }
        ::kill(pid_t(target), SIGKILL);
    }
    // Every command went well, but the program did not.
    if (status == tools::kExitSuccess && !programFault.empty())
        status = tools::reportFailure(kTool, programFault);
    // A killed gdb answers nothing: its connection is only closed.
    if (gdb->isAlive()) gdb->close(gdbKilled ? GdbSession::KeepGdb : GdbSession::KillGdb);
    endShell(document);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    converterReports = nullptr;
    browsing = nullptr;
    browser = nullptr;
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
    return status;
}

std::string commandsFile;

// Ends the process with `status`; a run ended for a second SIGINT ends it
// by SIGINT (see the top).
void endProcess(int status) {
    std::cout.flush();
    if (endedByInterrupt) {
        std::cerr.flush();
        ::signal(SIGINT, SIG_DFL);
        ::raise(SIGINT);
    }
    Tcl_Exit(status);
}

// The application's level: the [incr Tcl] level's start-up, the document
// commands and the script library's document packages; then, as its run,
// the simulation, after which the process ends.
class Level : public _jyx_telva_tcl::itcl::loader::Loader {
  public:
    void postLoad() override {
        _jyx_telva_tcl::itcl::loader::Loader::postLoad();
        _jyx_telva_document::tcl::createCommands();
        for (const char* package : {"Document", "Utilities:Files"})
            listOf({"pelmar_package_require", package}).eval_ex();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
    }
    void run() override { endProcess(simulate(*theRun, commandsFile)); }
};

// The level of browse: the same over the widget level (Tk, BLT and
// [incr Tk]).
class BrowseLevel : public _jyx_telva_tcl::ui::loader::Loader {
  public:
    void postLoad() override {
        _jyx_telva_tcl::ui::loader::Loader::postLoad();
        _jyx_telva_document::tcl::createCommands();
        for (const char* package : {"Document", "Utilities:Files"})
            listOf({"pelmar_package_require", package}).eval_ex();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
    }
    void run() override {
        endProcess(theRun->directory.empty() ? simulate(*theRun, commandsFile)
                                             : browseFinishedRun(theRun->directory));
    }
};

// The path made absolute against the current directory.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = ::getcwd(nullptr, 0);
    std::string joined = here != nullptr ? here : ".";
    std::free(here);
    return joined + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return tools::kExitSuccess;
    }
    if (argc < 2) return usageError("a command is needed");
    const std::string verb = argv[1];
    if (verb != "run" && verb != "browse") return usageError("unknown command " + verb);
    Run run;
    run.browse = verb == "browse";
    if (run.browse && argc == 3) {
        run.directory = absolute(argv[2]);
    } else if (argc < 4) {
        return usageError(run.browse ? "browse takes a simulation directory, or an executable "
                                       "and a commands file"
                                     : "run takes an executable and a commands file");
    }
    for (const auto& variable : {std::make_pair("V2_HOME", V2_DEFAULT_HOME),
                                 std::make_pair("V2_WATCH_LIBRARY", V2_DEFAULT_WATCH_LIBRARY),
                                 std::make_pair("V2_CONVERTER_PROGRAM", V2_DEFAULT_CONVERTER)}) {
        const char* value = std::getenv(variable.first);
        if (value == nullptr || *value == '\0') ::setenv(variable.first, variable.second, 1);
    }
    const char* installation = std::getenv("V2_INSTALLATION_ROOT");
    if (installation == nullptr || *installation == '\0')
        ::setenv("V2_INSTALLATION_ROOT", std::getenv("V2_HOME"), 1);
    if (run.directory.empty()) {
        run.executable = absolute(argv[2]);
        if (::access(run.executable.c_str(), X_OK) != 0)
            return tools::reportFailure(
                kTool, "cannot run " + run.executable + ": " + std::strerror(errno));
        commandsFile = argv[3];
        for (int i = 4; i < argc; ++i) run.options.push_back(argv[i]);
        std::string error;
        if (!readCommandsText(commandsFile, commandsText, error))
            return tools::reportFailure(kTool, error);
    }
    if (run.browse) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return tools::reportFailure(kTool, "browse needs a display (DISPLAY is not set)");
    }
    theRun = &run;
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    Local<bool> ignoreArgv(TclLevel::ignoreArgv, true);
    Local<bool> ignoreScript(TclLevel::ignoreDefaultScript, true);
    Local<String> application(_jyx_telva_tcl::utl::Initializer::currentApplicationName,
                              String("Simulate"));
    if (run.browse) {
        using UiLevel = _jyx_telva_tcl::ui::loader::Loader;
        return UiLevel::call_Tk_Main(argc, argv, UiLevel::Local_Tcl_AppInit<BrowseLevel>);
    }
    return TclLevel::call_Tcl_Main(argc, argv, TclLevel::Local_Tcl_AppInit<Level>);
}
