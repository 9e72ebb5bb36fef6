// The namespace commands by which scripts trace, untrace and acquire the
// design handles of a running simulation: the trace family of
// systemc/TraceCommands.h, extended with the session's wave names files,
// the waveform viewer and the analysis database.
//
// clang-format off
//   class                         action               own flag          public command (session)
//   TraceTclCommandWithWave       trace                -wave <wavename>  ::v2::simulation::public::trace
//   UntraceTclCommandWithWave     untrace              -wave <wavename>  ::v2::simulation::public::untrace
//   AcquireTclCommand             acquire              -trace            ::v2::simulation::public::wave_add
//   AcquireToAnalysisTclCommand   acquire_to_analysis  -                 ::v2::simulation::public::acquire_to_analysis
// clang-format on
//
// The session makes one object per call through
// SimulationSession::public_command_on_handles (SessionHandleCommands.h),
// binds the class's currentSimulationSession to itself for the call, and
// returns what the command wrote. Without a bound session the commands
// trace and untrace like their bases (a wave name is not looked for and
// adds nothing); the acquire commands then trace what they would but hand
// nothing to a wave or to the analysis database.
//
// Summaries (N = the count of handled elements):
//   trace                "Traced N data elements.\n" / "No traceable data elements found.\n"
//   untrace              "Untraced N data elements.\n" / "No traced data elements found.\n"
//   acquire              "Acquired N data elements to WAVE.\n", then with -trace the
//                        trace summary of its own trace command /
//                        "No acquirable data elements found.\n"
//   acquire_to_analysis  "Acquired to analysis N data elements.\n", then the trace
//                        summary / "No acquirable data elements found.\n"
//
// "-wave NAME" names the wave whose names file (SimulationSession::
// getWaveFileByWaveTitle) lists more handles; the file must exist ("Wave
// NAME does not exist"), and with it no path is needed. The file's handles
// are traced or untraced by the document's TraceFileCommand and
// UntraceFileCommand (TraceWaveCommands.h) and count as one element.
//
// An acquisition without -trace leaves the trace state as it found it: the
// socket attributes it had to trace to acquire them are untraced after the
// call, but only those that were not traced before it.
//
// Re-entry: the trace manager, the session's wave and analysis operations
// and the document commands of the post actions evaluate Tcl.
#ifndef SIMULATION_TRACETCLCOMMANDS_H
#define SIMULATION_TRACETCLCOMMANDS_H

#include "systemc/TraceCommands.h"
#include "utl/HashMap.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class TraceTclCommandWithWave : public systemc::TraceTclCommand {
  public:
    // The session the commands of this class run for; null when unbound.
    static _jyx_telva_utl::LocalVariable<SimulationSession*> currentSimulationSession;

    TraceTclCommandWithWave(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                            systemc::TraceManager* manager);
    ~TraceTclCommandWithWave() override;

    // "-wave", which takes the wave name.
    bool processCustomFlag(const String& word, bool& takesValue) override;
    bool processCustomArgument(const String& word, bool& takesValue) override;
    String moreOptionsSyntax() const override;
    void usage() const override;
    // With a wave name and a bound session: the wave's names file must
    // exist (then no path is needed); else the base's check.
    void checkValidity() override;
    // The wave's file traced (one more element), the additional traces of
    // the traced handles, their acquisition to analysis when the session's
    // document says AccelerateAnalysis, and the summary.
    void postAction() override;

    // The wave name given with -wave; null without one.
    const String& getWaveName() const { return waveName; }

  private:
    String waveName;
};

class UntraceTclCommandWithWave : public systemc::UntraceTclCommand {
  public:
    static _jyx_telva_utl::LocalVariable<SimulationSession*> currentSimulationSession;

    UntraceTclCommandWithWave(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                              systemc::TraceManager* manager);
    ~UntraceTclCommandWithWave() override;

    bool processCustomFlag(const String& word, bool& takesValue) override;
    bool processCustomArgument(const String& word, bool& takesValue) override;
    String moreOptionsSyntax() const override;
    void usage() const override;
    void checkValidity() override;
    // The wave's file untraced (one more element), then the summary.
    void postAction() override;

    const String& getWaveName() const { return waveName; }

  private:
    String waveName;
};

class AcquireTclCommand : public systemc::TclCommandForTrace {
  public:
    static _jyx_telva_utl::LocalVariable<SimulationSession*> currentSimulationSession;

    AcquireTclCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                      systemc::TraceManager* manager);
    ~AcquireTclCommand() override;

    // WAVE ?options and paths?: the first word names the target wave, the
    // rest is the namespace command's. Hides AFSTclCommand::doit.
    TclObject doit(const TclObject& words);

    // "-trace", without value.
    bool processCustomFlag(const String& word, bool& takesValue) override;
    String moreOptionsSyntax() const override;
    void usage() const override;
    String getActionName() const override;
    // Collects an acquirable handle: socket attributes by socket, other
    // handles as wave entries (file comment); always true.
    bool apply(const afs::AFSNode* node) override;
    // Hands the entries and socket groups to the session's wave, untraces
    // what was traced only for the acquisition, and reports.
    void postAction() override;
    void reportActions();

    const String& getWaveName() const { return waveName; }
    bool getTraceFlag() const { return traceFlag; }

  private:
    String waveName;
    bool traceFlag;
    systemc::TraceTclCommand traceCommand;
    // {descriptor {} visibleName} per acquired handle.
    TclObject acquiredEntries;
    // Socket descriptor text -> list of its acquired attributes'
    // descriptors.
    _jyx_telva_utl::StringHashMap<TclObject> socketAttributes;
    // {socketDescriptor {} socketVisibleName fullName}, first met first.
    TclObject socketGroups;
    // Socket attributes this call traced only to acquire them.
    TclObject tracedForAcquisition;
};

class AcquireToAnalysisTclCommand : public systemc::TclCommandForTrace {
  public:
    static _jyx_telva_utl::LocalVariable<SimulationSession*> currentSimulationSession;

    AcquireToAnalysisTclCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                                systemc::TraceManager* manager);
    ~AcquireToAnalysisTclCommand() override;

    // The namespace command's run, words unchanged.
    TclObject doit(const TclObject& words);

    String moreOptionsSyntax() const override;
    String getActionName() const override;
    // Keeps the descriptor of an analyzable handle and traces every handle
    // met (counting each); always true.
    bool apply(const afs::AFSNode* node) override;
    // Reports, then hands the analyzable descriptors to the session (by the
    // user unless V2_BATCH_MODE is exactly "1").
    void postAction() override;
    void reportActions();

    // Whether V2_BATCH_MODE holds exactly "1".
    static bool isBatchMode();

  private:
    systemc::TraceTclCommand traceCommand;
    TclObject analysisDescriptors;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_TRACETCLCOMMANDS_H
