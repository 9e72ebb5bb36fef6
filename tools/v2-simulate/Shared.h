// What the parts of v2_simulate share: the run the command line asked for,
// the state of the run that more than one part reads or writes (one
// struct, theState), the helpers every part calls (a Tcl list, a document
// command run as the windows run it, the waits of the event loop), and
// Ctrl-C.
//
// The tool's rooms, each including only the ones before it:
//
//   Shared.h    this file: the state, the waits, Ctrl-C
//   Browser.h   the design browser (browse): its window, rows and labels
//   Verbs.h     the commands file: the table of verbs (kVerbs) with their
//               handlers, the run control's stops, the command loop
//   Start.h     the run's start: the session made, the program stopped at
//               sc_main and after elaboration, the commands run, the end
//   main.cc     the command line, the help, the application's levels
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
// The handler only counts; the tool looks at the count (lookAtInterrupts)
// in its waits and as each command begins.
#ifndef V2_SIMULATE_SHARED_H
#define V2_SIMULATE_SHARED_H

#include <chrono>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "document/tcl/DocumentCommands.h"
#include "tcl/EventWait.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/ScratchDirectory.h"

namespace _jyx_telva_document {
class Document;
}
namespace _jyx_telva_gdb {
class GdbSession;
}

namespace _jyx_telva_v2 {
namespace simulation {
class SimulationSession;
}
namespace simulate {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::runDocumentCommand;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::oneLine;
using _jyx_telva_utl::String;

const char kTool[] = "v2_simulate";

// How long the program may take to reach sc_main; the bound of every wait
// for the program or the debugger.
const int kStartMilliseconds = 120000;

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
    std::string commandsFile;
    std::string commandsText;  // the file's text, read before the interpreter starts
    std::vector<Command> commands;
};

// The state the parts share, one of it (theState) for the process.
struct State {
    Run run;
    // What went wrong with the program, as the tool's status tells it at
    // the end: its last signal stop or its end; empty while nothing did.
    std::string programFault;
    // The browser of browse while the commands run; null otherwise.
    Document* browsing = nullptr;
    // The recording position the converter was last asked to reach.
    unsigned long long convertedPosition = 0;
    // The waves acquire made (wave_create empties the names file of a wave
    // that is not open, and under V2_BATCH_MODE no wave ever opens).
    std::set<std::string> createdWaves;
    // Whether the run ends for a second SIGINT (the tool then ends by SIGINT).
    bool endedByInterrupt = false;
};
extern State theState;

// A throw-away directory, removed with everything in it (nothing but what
// this process made there), also when SIGTERM or SIGINT ends the process.
struct ScratchDirectory : _jyx_telva_utl::ScratchDirectory {
    ScratchDirectory() : _jyx_telva_utl::ScratchDirectory("v2_simulate") {}
};

// Builds the main document's workspace in `directory`, as the program
// builds it.
void buildMainWorkspace(const std::string& directory);

// A Tcl list of `words`.
TclObject listOf(std::initializer_list<TclObject> words);

// The path made absolute against the current directory.
std::string absolute(const std::string& path);

// The run's design on this side: the design and types databases the
// debugger side wrote into the simulation directory at the elaboration
// stop, which the session loaded then; throws when it is not loaded.
void loadRunDesign(simulation::SimulationSession* session);

// ---- Ctrl-C ----------------------------------------------------------------------------------

// From now on a SIGINT is taken by the tool (see the top); nothing when
// the process ignores SIGINT (a background job).
void takeInterrupts();

// From now on SIGINT has its action from before takeInterrupts.
void leaveInterrupts();

// Takes the SIGINT that came since the tool last looked, if any (see the
// top): presses Stop while the program runs for the current command, ends
// the run (throws) when the command took one already, else says that
// nothing is stopped.
void lookAtInterrupts();

// As a command begins: a SIGINT taken since the last one is looked at
// (the last command's ends the run when it took one already), and one from
// now on is this command's.
void nextCommand();

// The wait of a command for the program's stop: where a SIGINT presses
// the window's Stop.
struct ProgramWait {
    Document* document;
    bool stopPressed = false;
};

// While it lives, the tool waits for the program's stop for `document`
// (lookAtInterrupts presses Stop there).
class WaitingForStop {
  public:
    explicit WaitingForStop(Document* document);
    ~WaitingForStop();
    WaitingForStop(const WaitingForStop&) = delete;
    WaitingForStop& operator=(const WaitingForStop&) = delete;

  private:
    ProgramWait wait;
};

// ---- The debugger's answers -------------------------------------------------------------
//
// While the commands run the debugger is watched: every second a request
// that waits for nothing (the connection's acall of {list}) goes to it and
// its answer is looked for. gdb answers while the program runs too (its
// host serves the connection from gdb's event loop), so a request left
// unanswered past the bound, debuggerBound() milliseconds, means a stopped
// debugger (SIGSTOP) or a stuck one: it is killed (SIGKILL, its program and
// qemu go with it), which ends the call the tool waits in, and the command
// fails with "the debugger did not answer for N s (stopped, or stuck): it
// was ended" (debuggerSilence). The watch runs in the event loop (a Tcl
// timer), so it sees the tool's every wait, its calls to the debugger
// included.

// The bound: V2_SIMULATE_DEBUGGER_BOUND (milliseconds) when it is a
// positive number, else kStartMilliseconds.
int debuggerBound();

// Watches `gdb`'s answers while it lives (see above).
class DebuggerWatch {
  public:
    explicit DebuggerWatch(GdbSession* gdb);
    ~DebuggerWatch();
    DebuggerWatch(const DebuggerWatch&) = delete;
    DebuggerWatch& operator=(const DebuggerWatch&) = delete;

  private:
    static void onTick(void* data);
    void look();

    GdbSession* gdb;
    void* timer = nullptr;
    // The request awaiting its answer (its id and connection; empty when
    // none) and when it was sent.
    std::string ping;
    std::string pingConnection;
    std::chrono::steady_clock::time_point sent;
};

// What the watch found: empty while the debugger answers, else the
// failure's text.
const std::string& debuggerSilence();

// Runs the event loop until `done` holds or `milliseconds` have passed.
// Looks at the SIGINTs taken meanwhile (lookAtInterrupts): throws when one
// ends the run.
template <class Done>
bool waitUntil(Done done, int milliseconds) {
    return _jyx_telva_tcl::utl::waitUntil(
        [&] {
            if (done()) return true;
            lookAtInterrupts();
            return false;
        },
        milliseconds);
}

}  // namespace simulate
}  // namespace _jyx_telva_v2

#endif  // V2_SIMULATE_SHARED_H
