// v2_simulate: a simulation session opened on a program under the real
// debugger side, driven by a file of commands.
//
//   v2_simulate run EXECUTABLE COMMANDS [START-OPTION...]
//   v2_simulate browse EXECUTABLE COMMANDS [START-OPTION...]
//   v2_simulate browse SIMDIR
//   v2_simulate -h | --help | --version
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
// in order, each a Tcl list whose first word is the command (blank lines
// and lines beginning with "#" are skipped). The commands are the rows of
// one table, kVerbs (Verbs.h tells the file and what the commands print,
// Verbs.cc holds the rows with their handlers); --help tells each in a few
// words and docs/simulation-session.md at length. The run's start and end
// are Start.h's, the design browser Browser.h's, Ctrl-C and what the parts
// share Shared.h's.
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
// Exit status: 0 when every command succeeded and the program neither
// received a signal nor ended with a status other than 0; 1 when a file
// cannot be read, a line is no command, a start option is wrong, the
// program does not stop at sc_main or lacks the run-time library, a command
// fails, browse finds no design or no display, or else the program received
// a signal or ended with a status other than 0 ("v2_simulate: the program
// received signal SIGSEGV", "... exited with status 3", "... ended by
// signal SIGSEGV"): one line "v2_simulate: ..." on standard error; 2 for a
// wrong command line.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include "common/ToolMain.h"
#include "document/tcl/DocumentCommands.h"
#include "loader/ItclLoader.h"
#include "loader/UiLoader.h"
#include "tcl/Utilities.h"
#include "tcl/net/Connection.h"
#include "utl/LocalVariable.h"
#include "v2-simulate/Browser.h"
#include "v2-simulate/Shared.h"
#include "v2-simulate/Start.h"
#include "v2-simulate/Verbs.h"

namespace {

using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;
namespace simulate = _jyx_telva_v2::simulate;
namespace tools = _jyx_telva_v2::tools;
using simulate::kTool;
using simulate::listOf;
using simulate::theState;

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
    "     with # are skipped; a line of more than 1 MiB is refused):\n"
    "       parameters    the session's canonical option list, then its\n"
    "                     visible name, one line each\n"
    "       eval WORD...  one command of the session's public interpreter\n"
    "                     (jyx_telva_eval_on_simulation), its result on a\n"
    "                     line; a line whose first word is gdb's or none of\n"
    "                     the session's goes to gdb:\n"
    "                     eval {info sharedlibrary}\n"
    "       run-for N UNIT, step-delta, step-time, step-process, continue, step,\n"
    "       next, finish, until FILE LINE\n"
    "                     run control; each prints the next stop (reason,\n"
    "                     time, delta, process; \"stop signal SIGSEGV ...\"\n"
    "                     for a signal) and its frames, or the program's end\n"
    "                     (\"end status N\", \"end signal NAME\"); so does an\n"
    "                     eval of a gdb line that sets the program going\n"
    "       interrupt MS  continues, and presses Stop when the program has\n"
    "                     not stopped within MS milliseconds\n"
    "       break-time N UNIT\n"
    "                     a breakpoint at the simulated time N UNIT; one\n"
    "                     the run has reached is said not to stop\n"
    "       save          saves the run (its stored variables)\n"
    "       current-process PATH\n"
    "                     makes the process of that SystemC path the one\n"
    "                     looked at (a row's Make Current Process) and prints\n"
    "                     \"current PATH\" and its stack as the Stack tab\n"
    "                     shows it\n"
    "       break-process PATH\n"
    "                     stops the program when the process of that\n"
    "                     SystemC path runs (a stop \"process\"); a path\n"
    "                     that names no process of the design is refused;\n"
    "                     a process that has ended, or one not made yet,\n"
    "                     is said (also after break)\n"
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
    "                     PATH in the radix letter RADIX (a FIFO: its values;\n"
    "                     a whole value cut after 2000 values or 64 KiB)\n"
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
    "       tree [PATH]   prints the design tree as the browser shows it (no\n"
    "                     display needed): a row a line, indented by level,\n"
    "                     its name and (kind, type); the design objects' rows\n"
    "                     opened, the program's data below them listed; with\n"
    "                     PATH, the row of that design object and its rows\n"
    "       close         (browse only) closes the browser's window, as its\n"
    "                     user does\n"
    "       reset         starts the program afresh in the same debugger,\n"
    "                     also once it ended, and prints its stop in sc_main\n"
    "       restart [ARG...]\n"
    "                     starts the program afresh under a new debugger\n"
    "                     (the window's Restart), also once it ended; ARGs\n"
    "                     are its arguments from then on\n"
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
    "uses it (another is refused while it runs). The run is saved at its end:\n"
    "the next run there traces its traces again. The program's types, imported\n"
    "at its first run, are kept for its later runs in V2_TYPES_CACHE\n"
    "($XDG_CACHE_HOME/telva/types, else $HOME/.cache/telva/types, unless set;\n"
    "set empty, nothing is kept). While the commands run, a debugger that\n"
    "leaves a request unanswered for V2_SIMULATE_DEBUGGER_BOUND milliseconds\n"
    "(120000 unless set) is ended and the command fails.\n"
    "The program must be a SystemC program (sc_main) that links the run-time\n"
    "library whole: -Wl,--whole-archive libv2_runtime.a -Wl,--no-whole-archive.\n"
    "Exit status 0 when every command succeeded and the program neither\n"
    "received a signal nor ended with a status other than 0; 1 when a file\n"
    "cannot be read, a line is no command, the program does not stop at\n"
    "sc_main or lacks the run-time library, a command fails, browse finds no\n"
    "design or no display, or the program received a signal or ended with a\n"
    "status other than 0 (one line on standard error); 2 for a wrong command\n"
    "line.\n";

int usageError(const std::string& what) {
    std::cerr << kTool << ": " << what << "\n" << kUsage;
    return tools::kExitUsage;
}

// Ends the process with `status`; a run ended for a second SIGINT ends it
// by SIGINT (see Shared.h).
void endProcess(int status) {
    std::cout.flush();
    if (theState.endedByInterrupt) {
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
    void run() override { endProcess(simulate::simulate(theState.run)); }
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
        simulate::Run& run = theState.run;
        endProcess(run.directory.empty() ? simulate::simulate(run)
                                         : simulate::browseFinishedRun(run.directory));
    }
};

}  // namespace

int main(int argc, char** argv) {
    switch (tools::loneOption(argc, argv)) {
        case tools::LoneOption::Help:
            std::cout << kUsage;
            return tools::kExitSuccess;
        case tools::LoneOption::Version:
            return tools::printVersion(kTool);
        case tools::LoneOption::None:
            break;
    }
    if (argc < 2) return usageError("a command is needed");
    const std::string verb = argv[1];
    if (verb != "run" && verb != "browse") return usageError("unknown command " + verb);
    simulate::Run& run = theState.run;
    run.browse = verb == "browse";
    if (run.browse && argc == 3) {
        run.directory = simulate::absolute(argv[2]);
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
        run.executable = simulate::absolute(argv[2]);
        if (::access(run.executable.c_str(), X_OK) != 0)
            return tools::reportFailure(
                kTool, "cannot run " + run.executable + ": " + std::strerror(errno));
        run.commandsFile = argv[3];
        for (int i = 4; i < argc; ++i) run.options.push_back(argv[i]);
        std::string error;
        if (!simulate::readCommandsText(run.commandsFile, run.commandsText, error))
            return tools::reportFailure(kTool, error);
    }
    if (run.browse) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return tools::reportFailure(kTool, "browse needs a display (DISPLAY is not set)");
    }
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
