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
// written "-systemc_version" (underscore), while the command-line reader
// takes "-systemc-version": fed back to it, the pair becomes arguments.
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
class Top;
}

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

    // Appends `text` to `buffer`, a blank first when the buffer is not
    // empty; nothing for an absent text.
    static void appendArgument(const String& text, HowToAppendArgument how, std::string& buffer);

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
