// The start options of one simulation, as a value: what to simulate (an
// executable, or a design of a project), where, with which arguments, stops,
// traces, recordings, log files and run-for time.
//
// A set is read from a simulation document's variables (updateFromDocument),
// completed against the project model (completeParameters), written back
// (storeToDocument, always the completed values) and listed as the
// canonical option list (getAsTclObject), which the registry announces with
// "simulation_opened" and the Tcl API returns.
//
// Fields, their reset values, variables and options (strings may be absent,
// the null String, or present and empty):
//
// clang-format off
//   field                        reset      variable                           option
//   simulationDirectory          ""         SimulationDirectory                -simulation-results-directory
//   systemCVersion               ""         SystemCVersion                     -systemc_version
//   simulateExternalExecutable   true       SimulateExternalExecutable         -executable, or -project/-design
//   executable                   ""         Executable                         -executable
//   projectName                  ""         SimulatingProjectName              -project
//   scMain                       ""         SimulatingScMain                   -design
//   arguments                    ""         CommandLineArgs                    -arguments
//   workingDirectory             ""         WorkingDirectory                   -working-directory
//   stopBeforeElaboration        false      StopBeforeElaboration              -stop-before-elaboration
//   stopAfterElaboration         false      StopAfterElaboration               -stop-after-elaboration
//   breakTime, breakTimeUnit     ""         BreakTime, BreakTimeUnit           -runfor (one word: 10ns)
//   memoryProfiling              false      EnableMemoryProfiling              -memory-profiling
//   eventDebugging               false      EnableEventDebugging               -event-debugging
//   stackLogging                 false      EnableStackLogging                 -cause (with -event-debugging only)
//   littleEndian                 unchanged  IsLittleEndian                     -little-endian
//   removeLeadingZeroes          unchanged  RemoveLeadingZeroes                -remove-leading-zeroes
//   batchTraceList               {}         BatchTraceList                     -
//   simulationScript             ""         SimulationScript                   -simulation-script
//   runSimulationScript          false      RunSimulationScript                -
//   runTranscript                false      RunTranscript                      -
//   restoreLastTracing           true       RestoreLastTracing                 -
//   traceAllPrimitiveChannels    false      TraceAllPrimitiveChannels          -trace-all-signals
//   traceAllSockets              false      TraceAllSockets                    -trace-all-sockets
//   traceHitMissRatio            false      TraceHitMisRatio                   -trace-cache-hit-miss-ratio
//   goToNextSoftwareInstruction  false      EnableGoToNextSoftwareInstruction  -enable-go-to-next-software-instruction
//   vpPlus                       false      EnableVPPLUS                       -vp-plus
//   saveDeltaCycles              false      SaveDeltaCycles                    -trace-deltas
//   saveEventsCounter            false      SaveEventsCounter                  -tsv
//   parametersFile               ""         ParametersFilePath                 -zq-params
//   resultsFile                  ""         ZQResultsFilePath                  -zq-results
//   gdbLogfile                   ""         GDBLogfile                         -gdb-logfile
//   systemCLogfile               ""         SystemCLogfile                     -systemc-logfile
//   generateIpXact               false      GenerateIpXactDesign               -generate-ipxact
//   ipXactOutputDirectory        ""         IpXactOutputDirectory              -ipxact-out-directory
//   vpMode                       false      VPMode                             -
//   execInput, execOutput,       absent     -                                  - (completion makes them
//   execError                                                                    arguments)
// clang-format on
//
// The canonical list, in this order: -executable (external) or -project and
// -design; -systemc_version, -working-directory, -zq-params, -zq-results,
// -gdb-logfile, -systemc-logfile; the flags as "1" (in the table's order,
// -cause after -event-debugging), -little-endian, -remove-leading-zeroes;
// -simulation-results-directory, -simulation-script, -generate-ipxact,
// -ipxact-out-directory; -arguments; -runfor. A string option appears only
// when present and not empty, a flag only when true. The SystemC version is
// written "-systemc_version" (underscore); the command-line reader takes
// that spelling besides "-systemc-version", so the list reads back as
// itself.
//
// Redirections: completion appends "<" input, ">" output, "2>" error (each
// present one, in that order) to the arguments. The debugger side runs the
// program's arguments through a shell's word rules, so a file name holding
// anything but [A-Za-z0-9_@%+=:,./-] is single-quoted as appendArgument's
// shell mode quotes (<'my file'); a plain name, and an empty one ("<"),
// stay as they are.
//
// Failures of completion (and so of complete and storeToDocument, which
// then write nothing), thrown as Exception:
//   "Error: Invalid project name NAME"  the project is neither loaded nor
//                                       loadable; when the load itself
//                                       failed, its reason follows as a
//                                       second line
//   "Could not find design NAME"        the project has no such design (in
//                                       batch mode, V2_BATCH_MODE "1", after
//                                       one rescan of its sources)
//
// Start options from the environment, a command line and a file (the
// readers apply on top of the current values; the last source wins for
// the fields it names):
//
// A command line is a Tcl word list, walked from the first word; exact
// words compare whole, patterns are Tcl glob patterns (case-sensitive):
// clang-format off
//   -executable -exec W          executable = W, external mode on
//   -project W                   projectName = W, external mode off
//   -design W                    scMain
//   -systemc-version --systemc-version -systemc_version W    systemCVersion
//   -wd -working-directory --working-directory W             workingDirectory
//   -params -zq-params -parameters-file -zq-parameters-file W  parametersFile
//   -zqresults -zq-results W     resultsFile
//   -gdblogfile -gdb-logfile W   gdbLogfile
//   -systemclogfile -systemc-logfile W                       systemCLogfile
//   -stdin -exec-input < W, -stdout -exec-output > 1> W, -stderr -exec-error 2> W,
//   or one word <F >F 1>F 2>F    execInput, execOutput, execError
//   flags, each alone (true) or followed by a Tcl boolean word (its value):
//     -stop[-_]before[-_]elab* -stop[-_]after[-_]elab* -trace[-_]all[-_]signals
//     -trace[-_]all[-_]sockets -trace[-_]cache[[-_]hit[-_]miss[[-_]ratio]]
//     -enable-go-to-next-software-instruction -vp-plus -vp_plus -trace[-_]delta*
//     -tsv -trace[-_]transactions -with[-_]tsv (saveEventsCounter)
//     [-enable|-with]-memory-profiling, [-enable|-with]-event-debugging,
//     -enable-cause -cause -with[-_]cause (stackLogging), [-with]-little-endian,
//     [-with]-remove-leading-zeroes, -generate[-_]ipxact
//   -sim*dir* W                  simulationDirectory (tried before -sim*script)
//   -sim*script W                simulationScript
//   -runfor -run[-_]for W        breakTime, breakTimeUnit ("10", "10us", "10 US",
//                                "10 sec": unit ns when none, "sec" is "s")
//   -ipxact[-_]out[-_]directory W  ipXactOutputDirectory
//   -arguments W                 appended to arguments as it is
//   any other word               a program argument, single-quoted for the shell
// clang-format on
// then: without event debugging no stack logging; a simulation script turns
// on runSimulationScript and off runTranscript and restoreLastTracing; the
// program arguments go after the arguments text. An option that wants a
// value and ends the line takes the absent value. The run-for errors, each
// thrown as one line: "Error: Incorrect \"-runfor\" parameter value." (more
// than two words, or a unit both attached and apart: "10ns ns"), "Error:
// Negative time value", "Error: Incorrect time units value".
//
// The environment: V2_SIMULATION_DIRECTORY, V2_SYSTEMC_VERSION,
// V2_SIMULATION_EXECUTABLE, V2_SIMULATION_PROJECT (external mode when an
// executable is given or no project), V2_DESIGN_NAME, V2_SIMULATION_ARGV
// (appended), V2_SIMULATION_WORKING_DIRECTORY, V2_STOP_BEFORE_ELABORATION,
// V2_STOP_AFTER_ELABORATION, V2_RUN_FOR (as -runfor; unset or empty keeps
// the time), V2_HAS_MEM_PROFILING, V2_HAS_EVENT_DEBUG (when on,
// V2_HAS_STACK_LOG too), V2_HAS_LITTLE_ENDIAN, V2_HAS_REMOVE_LEADING_ZEROES,
// V2_RUNTIME_SIMULATION_SCRIPT, V2_TRACE_ALL_SIGNALS, V2_TRACE_ALL_SOCKETS,
// V2_TRACE_HIT_MISS_RATIO, V2_ENABLE_GO_TO_NEXT_SOFTWARE_INSTRUCTION_CMD,
// V2_VP_PLUS, V2_HAS_DELTAS, V2_HAS_COUNTERS, V2_PARAMETERS_FILE,
// V2_ZQ_RESULTS, V2_GDB_LOGFILE, V2_SYSTEMC_LOGFILE,
// V2_GENERATE_IPXACT_DESIGN, V2_IPXACT_GENERATE_PATH, V2_EXEC_INPUT,
// V2_EXEC_OUTPUT, V2_EXEC_ERROR, in this order. A flag is on exactly when
// its value is the text "1"; a text field is absent when its variable is
// unset; vpMode is turned off.
//
// Main thread only; the project look-ups and the load command evaluate Tcl.
#ifndef SIMULATION_SIMULATIONPARAMETERS_H
#define SIMULATION_SIMULATIONPARAMETERS_H

#include <string>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace project {
class Project;
class Top;
}  // namespace project

namespace simulation {

class SimulationParameters {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_document::Document Document;

    // How appendArgument appends a text.
    enum HowToAppendArgument {
        AsIs = 0,
        ShellQuoted = 1,  // between apostrophes, each apostrophe written '"'"'
    };

    // reset(), then updateFromDocument(document); `document` may be null.
    explicit SimulationParameters(Document* document);

    // The reset column of the table.
    void reset();
    // reset(), then the document's variables (a missing one reads absent or
    // false).
    void updateFromDocument(Document* document);
    // The completed set into the document's variables (absent strings as
    // ""), skipping variables the document lacks. Throws what completion
    // throws, before anything is written.
    void storeToDocument(Document* document) const;
    // Project, design and executable (absolute against the project's
    // working directory) from a project top, external mode off, and the
    // default directory when there is none. Nothing without a top or its
    // project.
    void updateFromTop(project::Top* top);
    // The parent of the project's working directory, or the working
    // directory without a project, joined with "sim".
    void setDefaultSimulationDirectory();
    // Completes in place (see the file comment).
    void completeParameters();
    // A completed copy; this set is unchanged.
    SimulationParameters complete() const;
    // The canonical option list.
    TclObject getAsTclObject() const;

    // ---- Other sources (SimulationParameterSources.cc) ----------------------
    // Each writes only the fields it names, over the current values; none
    // resets the set. See "Start options from the environment, a command
    // line and a file" above.

    // The V2_ variables of the process environment.
    void updateFromEnvironments();
    // A command line as a Tcl word list. Throws the run-for errors (the
    // fields read before the faulty value keep their new values), and
    // "Error: the start options are not a well-formed Tcl list" for a value
    // that is no list (nothing changed then).
    void updateFromCommandLineArguments(const TclObject& words);
    // An executable of `project`'s other binaries: `executable` = `file` as
    // given, external mode on. Nothing for a null project, a file the
    // project does not list or one that is no executable regular file.
    void updateFromFile(const String& file, project::Project* project);

    // Appends `text` to `buffer`, a blank first when the buffer is not
    // empty; nothing for an absent text.
    static void appendArgument(const String& text, HowToAppendArgument how, std::string& buffer);

    // The program's arguments are one line (CommandLineArgs, "-arguments")
    // that the debugger side splits into the program's words by a shell's
    // word rules (v2home/tcl/gdb/telva_host/target.py: Python's
    // shlex.split, POSIX mode): a backslash outside quotes takes the next
    // character as it is, apostrophes quote everything up to the next one,
    // double quotes everything up to the next unescaped one (in them a
    // backslash escapes a double quote or a backslash, and stays before any
    // other character). appendArgument's ShellQuoted mode writes a word that
    // splits back as itself.
    //
    // Why `line` cannot be the program's arguments, "" when it can: the
    // splitter's own refusals "No closing quotation" (a quote without its
    // end) and "No escaped character" (a backslash that ends the line), "a
    // line end" (the debugger takes one line: gdb runs each line as a
    // command of its own) and "a NUL character" (which no program receives
    // in an argument; Tcl writes it as the bytes C0 80).
    static std::string argumentsProblem(const std::string& line);
    // argumentsProblem's refusal said whole: "The program's arguments
    // cannot be read (REASON): LINE"; "" for a line that can be split.
    static std::string argumentsRefusal(const std::string& line);

    String simulationDirectory;
    String systemCVersion;
    bool simulateExternalExecutable;
    String executable;
    String projectName;
    String scMain;
    std::string arguments;
    String workingDirectory;
    bool stopBeforeElaboration;
    bool stopAfterElaboration;
    String breakTime;
    String breakTimeUnit;
    bool memoryProfiling;
    bool eventDebugging;
    bool stackLogging;
    bool littleEndian;
    bool removeLeadingZeroes;
    TclObject batchTraceList;
    String simulationScript;
    bool runSimulationScript;
    bool runTranscript;
    bool restoreLastTracing;
    bool traceAllPrimitiveChannels;
    bool traceAllSockets;
    bool traceHitMissRatio;
    bool goToNextSoftwareInstruction;
    bool vpPlus;
    bool saveDeltaCycles;
    bool saveEventsCounter;
    String parametersFile;
    String resultsFile;
    String gdbLogfile;
    String systemCLogfile;
    bool generateIpXact;
    String ipXactOutputDirectory;
    bool vpMode;
    String execInput;
    String execOutput;
    String execError;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SIMULATIONPARAMETERS_H
