// Scripts from the disk evaluated in a reader process of bounded memory and
// time: the bodies of model-builder units (library_manager/MBUnit.h) and
// virtual-prototype descriptions (createvp/CreateVP.h). A script can hold
// anything Tcl accepts: an endless loop, a value that doubles until Tcl's
// limit (a panic that ends the process), a parse nested deeper than the
// stack. None of it runs in the program: the reader, `telva_sandbox serve`
// (src/programs/telva_sandbox), evaluates it in a safe interpreter of its
// own, and what the reader does to itself ends there.
//
// Bounds (Limits below, stated once):
//
//   a script file            a regular file of at most 1 MiB, checked before
//                            it is read (a FIFO, a device, a directory or a
//                            larger file is refused with its reason)
//   the reader's memory      256 MiB of data (heap and mappings) beyond what
//                            it holds after its start (RLIMIT_DATA, set by
//                            the reader itself; RLIMIT_CORE and RLIMIT_FSIZE
//                            0: no core file, no file written)
//   one body                 1 s per command (Tcl's time limit: the command
//                            is cut and the next one read), 10 s in all
//   one description          10 s of its own evaluation; 60 s in all, the
//                            time its commands spend in the program
//                            included (but for a project's build they
//                            start and the package they write:
//                            PausedDescriptionClock); 10 000 calls
//                            of its commands
//   what a script hands out  100 000 ports and 16 MiB of port words per body;
//                            16 MiB of command words per description
//   a silent reader          the program waits 15 s for any message, then
//                            kills it; the reader also ends itself by
//                            SIGALRM when its evaluation overruns
//
// A failure is a reason (failureReason) that names the bound: "its
// evaluation took longer than 10 s", "its evaluation needed more than the
// 256 MiB of memory it may use (unable to alloc 4294967296 bytes)", "its
// evaluation stopped the reader (signal 11)", ...
//
// Processes. Bodies are read by one reader per process, started at the
// first body that is not plain and kept; a reader that died is started
// again for the next body. Each body is evaluated in a new interpreter of
// the reader, so that its ports come from its own commands only: what
// passes from one body to the next is the values of the global variables
// it left (a variable one body sets is there for the next,
// getBodyVariable), never a command, procedure, namespace or trace. Each description
// gets a reader of its own, which ends with it. The reader is the program
// TELVA_SANDBOX_PROGRAM names, else this build's telva_sandbox
// (programPath). Its standard input and output are one end of a socket
// pair (close-on-exec on the program's side, so no other child keeps the
// reader alive); its standard error is /dev/null.
//
// The messages between the two (one encoder and one decoder: Protocol.h):
//
//   program -> reader                     reader -> program
//   body TEXT COMMAND_MS                  ports RECORDS | limit KIND
//   var NAME                              value VALUE | none
//   describe PATH NAMES                   call NAME ARGS (answered ok RESULT
//                                         or error MESSAGE), output BYTES,
//                                         then done | error MESSAGE |
//                                         limit KIND
//                                         panic TEXT (any time; then the
//                                         reader ends)
//
// Bodies. A body of nothing but plain `add_port` lines is scanned here
// (scanPlainBody); any other is evaluated in the reader command by command,
// as library_manager/MBUnit.h describes. Descriptions. The reader sources
// the file in a new safe interpreter whose commands of NAMES are handed to
// the program one call at a time (the program runs its real command and
// answers), whose `source` checks each file as above before reading it,
// and whose standard output reaches the program's, in order with the
// calls.
//
// Threads. Everything here may run on any thread (the window reads
// descriptions and bodies on threads of their own: createvp/CreateVP.h,
// library_manager/MBUnit.h), with TclObject's noInterpreterOnThisThread
// set on a thread other than the main one. runDescription re-enters the
// caller through its call handler, on the caller's thread; nothing else
// here evaluates Tcl in the program. The bodies' reader is used by one
// thread at a time (a lock: getBodyVariable waits while a body is read);
// the running readers and the pauses of the run clock are shared under
// another.
#ifndef SANDBOX_SANDBOX_H
#define SANDBOX_SANDBOX_H

#include <cstddef>
#include <string>
#include <vector>

#include "tcl/TclObject.h"

namespace _jyx_telva_sandbox {

using _jyx_telva_tcl::utl::TclObject;

struct Limits {
    static constexpr size_t kScriptBytes = 1u << 20;
    static constexpr size_t kMemoryBytes = 256u << 20;
    // One body's or one description's evaluation.
    static constexpr long kEvaluationMilliseconds = 10000;
    // One description from its start to its end, its calls included.
    static constexpr long kRunMilliseconds = 60000;
    static constexpr long kMaxCalls = 10000;
    static constexpr long kSilenceMilliseconds = 15000;
    static constexpr long kMaxPorts = 100000;
    static constexpr size_t kMaxWordBytes = 16u << 20;
    // The largest message either side accepts (the words above and their
    // quoting fit).
    static constexpr size_t kMaxMessageBytes = 40u << 20;
};

// ---- Script files ---------------------------------------------------------------------------

// Reads the script `path` into `text` when it is a regular file of at most
// Limits::kScriptBytes; otherwise answers the reason ("it is not a regular
// file", "it is larger than 1 MiB", or the system's message such as "No
// such file or directory"), `text` empty. Never blocks on a FIFO and never
// reads more than the bound.
std::string readScriptFile(const char* path, std::string& text);
// The same check without the reading: "" when the file would be read.
std::string checkScriptFile(const char* path);

// ---- Bodies -----------------------------------------------------------------------------------

// The records of a body of plain `add_port` lines into `records` (a new
// list): each line blank (spaces and tabs) or the word add_port followed by
// words of printable ASCII without $ [ ] { } " \ ; #. False, `records`
// untouched, for any other text.
bool scanPlainBody(const char* text, size_t length, TclObject& records);

// The record of one add_port call: its words, then "-line" and `line`.
TclObject makePortRecord(int wordCount, Tcl_Obj* const words[], long long line);

struct BodyReading {
    TclObject records;  // the port records in order; an empty list on failure
    // Empty when read, else "Cannot read the model body PATH: REASON" (PATH
    // on one line: utl/LineReader.h's oneLine).
    std::string problem;
};

// Reads the body `path`: the file checks, then the scan when `scan` is set
// and the body is plain, else its evaluation in the bodies' reader with
// `commandMilliseconds` per command (at most
// Limits::kEvaluationMilliseconds in all).
BodyReading readBody(const char* path, bool scan, long commandMilliseconds);

// The global variable `name` (a scalar, or NAME(KEY) of an array) the
// bodies read so far left; null when there is none or no reader runs.
TclObject getBodyVariable(const char* name);

// ---- Descriptions -----------------------------------------------------------------------------

// What a description's commands do in the program.
class CallHandler {
  public:
    virtual ~CallHandler() {}
    // Runs the command `words` (its name first): true with its result in
    // `result`, or false with the error's text there.
    virtual bool call(const TclObject& words, TclObject& result) = 0;
    // Writes `length` bytes the description wrote on its standard output.
    virtual void output(const char* bytes, size_t length) = 0;
};

// Sources the description `path` in a reader of its own with the commands
// `names`, each call handed to `handler`. Answers "" when the description
// ran to its end; otherwise its error (a command's error passed back, the
// error of a file its `source` refused: couldn't read file "PATH": REASON)
// or, for a bound, "Cannot run the description PATH: REASON" (such as "it
// ran longer than 60 s, its commands included" or "it calls its commands
// more than 10000 times").
std::string runDescription(const std::string& path, const std::vector<std::string>& names,
                           CallHandler& handler);

// The clock of a description's run and its 60 s, in milliseconds: a steady
// clock unless a test sets its own (null: the steady clock again).
using RunClock = long long (*)();
void setRunClock(RunClock clock);

// While one lives, the time does not count against the running
// description's 60 s: for a program of the user's that one of its commands
// runs and that has bounds of its own (a project's build), and for work
// bounded by the files it was given (writing a package). Scopes nest.
class PausedDescriptionClock {
  public:
    PausedDescriptionClock();
    ~PausedDescriptionClock();
    PausedDescriptionClock(const PausedDescriptionClock&) = delete;
    PausedDescriptionClock& operator=(const PausedDescriptionClock&) = delete;
};

// Ends every reader running (killed: the description's run or the body's
// reading answers that the reader stopped) and every one started later:
// for a program that exits while scripts are read on other threads. Any
// thread.
void endReaders();

// ---- The reader -------------------------------------------------------------------------------

// The reader program: TELVA_SANDBOX_PROGRAM when set and not empty, else
// the one set by setProgramPath, else this build's.
std::string programPath();
void setProgramPath(const std::string& path);

// The reader's main loop (telva_sandbox serve; `argv0` its program's
// name): sets up Tcl and its bounds, answers the requests on its standard
// input until it ends; returns the exit status.
int serve(const char* argv0);

}  // namespace _jyx_telva_sandbox

#endif  // SANDBOX_SANDBOX_H
