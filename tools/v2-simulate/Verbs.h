// v2_simulate's commands file and its commands: the file read and checked
// against the table of verbs (kVerbs, one row a verb: its words, its check,
// its refusal and its handler), and the handlers, which drive the session
// as the windows do and print what they did. The tool's --help tells each
// verb in a few words, docs/simulation-session.md at length; the rows are
// in Verbs.cc.
//
// The whole COMMANDS file is read once (a FIFO or a pipe gives its text to
// one reader only; a directory or more than 16 MiB is refused) and checked
// before the debugger starts. A line that Tcl reads as no words (white space
// only, \v and \f included) is blank; a line holding a NUL byte, and one
// longer than a debugger's command line may be (1 MiB,
// simulation::kDebuggerCommandLimit), is refused.
// Words reach Tcl as list elements: nothing of a command line, a file name
// or a command's words is spliced into a script.
//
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
#ifndef V2_SIMULATE_VERBS_H
#define V2_SIMULATE_VERBS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "v2-simulate/Shared.h"

namespace _jyx_telva_v2 {
namespace simulate {

// What one word of a command must be. ProgramArgument: a word the
// program can receive as one of its arguments (no NUL character, no line
// end).
enum class WordIs {
    Anything,
    NonNegativeNumber,
    NonNegativeInteger,
    PositiveInteger,
    OneLetter,
    ProgramArgument
};

// What a command does next: the commands go on, or they end (quit).
enum class Then { GoOn, End };

typedef std::vector<std::string> Words;

// The commands of a commands file, one row each: the verb, its number of
// words (the verb included; a negative number: at least that many), the
// word that is checked (-1: every word after the verb, the first that
// breaks the rule named with why) and how, whether only browse takes it, the refusal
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

// The whole text of the commands file `file`, read once; false with the
// reason in `error` (a file that cannot be opened or read, a directory, a
// text of more than 16 MiB).
bool readCommandsText(const std::string& file, std::string& text, std::string& error);

// Checks the text of the commands file `file`: every line a Tcl list whose
// first word is a command. Throws the refusal, naming the file and the line.
std::vector<Command> readCommands(const std::string& file, const std::string& whole);

// The commands, in order; the first failure ends them (thrown).
void runCommands(simulation::SimulationSession* session, const std::string& file,
                 const std::vector<Command>& commands);

// Runs the document command `name` with its arguments (key value ...) and
// waits for the program's next stop or end, then prints it (see the top).
// With `interruptAfter` not negative, the window's Stop is pressed when the
// program still runs after that many milliseconds.
void runControl(simulation::SimulationSession* session, const char* name,
                const std::vector<std::string>& arguments, long interruptAfter = -1);

// Lets go of the converter's reports (the run's end).
void endConversions();

// Waits until gdb has its program stopped (made and not running) or ended,
// and the document has heard of it.
bool waitProgramStopped(GdbSession* gdb);

// The start's breakpoint on sc_main (Start.cc restores it into each new
// program: the first breakpoint set on the function sc_main) taken out of
// the program or put back (disabled or enabled, as gdb's disable and
// enable do; nothing when the run has none), the session told before this
// returns. qemu-i386 runs the code of a page that holds a breakpoint one
// instruction at a time: the start's breakpoint, which the program cannot
// reach again once it passed sc_main's start, would slow every function
// that shares sc_main's page for the rest of the run (the SystemC inlines
// compiled into the program among them: their run half as long again in
// the tests' pipeline and atm programs). It is out from the start's stop
// there on, and in again for a reset or restart, whose new program stops
// there.
void placeStartBreakpoint(simulation::SimulationSession* session, bool inProgram);

// The words of the "end" line and the fault of the program's end, read
// from the session's at-exit report (the debugger side's {exited STATUS}
// or {signalled SIGNAL}): "status 3" and "the program exited with status
// 3"; "signal SIGSEGV" and "the program ended by signal SIGSEGV"; no words
// and no fault for a report that tells nothing. Status 0 is no fault.
std::pair<std::string, std::string> programEnd(const simulation::SimulationSession* session);

}  // namespace simulate
}  // namespace _jyx_telva_v2

#endif  // V2_SIMULATE_VERBS_H
