// The vocabulary of a simulation document: its document type and one
// interface identifier for every variable and model it holds.
//
// Each identifier bears the name of the variable (or model) registered under
// it; scripts reach a variable as "Model_<name>" in the document's
// namespace. The kinds, defaults and storage of the variables are the table
// of SimulationDocument.cc (SimulationDocument.h prints it); the typed
// identifiers below say the model class a lookup casts to, so a variable
// registered under another class reads as missing.
//
// The document also holds models under the identifiers of other classes:
// the session (SimulationSession::ID), the debugger session
// (GdbSession::ID), the time base (TimeParamsHolder::ID), the design top
// (top::Top::ID and IntrospectionHolder::ID), the types data
// (TypesDataHolder::ID), the compilation model and the project's
// SimulationNamesFiles (project::Interfaces::SimulationNamesFiles).
//
// Main thread only.
#ifndef SIMULATION_INTERFACES_H
#define SIMULATION_INTERFACES_H

#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"

namespace _jyx_telva_document {
namespace tcl {
class StorableTclObjectSet;
}  // namespace tcl
}  // namespace _jyx_telva_document

namespace _jyx_telva_v2 {
namespace simulation {

class Interfaces : public _jyx_telva_v2::Interfaces {
  public:
    typedef _jyx_telva_document::tcl::LongLongVariableModel LongLongVariableModel;
    typedef _jyx_telva_document::tcl::StorableTclObjectSet StorableTclObjectSet;

    // The document type of simulation documents ("DocumentTypeSimulation").
    static InterfaceID DocumentTypeSimulation;

    // clang-format off
    static ModelID<StringVariableModel>   SystemCVersion;
    static ModelID<StringVariableModel>   Executable;
    static ModelID<ListVariableModel>     WaveInfoList;
    static ModelID<BooleanVariableModel>  SimulateExternalExecutable;
    static ModelID<StringVariableModel>   SimulatingProjectName;
    static ModelID<StringVariableModel>   SimulatingScMain;
    static ModelID<ListVariableModel>     CurrentStack;
    static ModelID<IntegerVariableModel>  CurrentStackLevel;
    static ModelID<ListVariableModel>     CurrentFileAndLine;
    static ModelID<ListVariableModel>     BreakpointList;
    static ModelID<ListVariableModel>     RestBreakpointList;
    static ModelID<ListVariableModel>     OverrideRestBreakpointList;
    static ModelID<BooleanVariableModel>  InResimulateTransaction;
    static ModelID<StringVariableModel>   BreakTime;
    static ModelID<StringVariableModel>   BreakTimeUnit;
    static ModelID<LongLongVariableModel> OldTmpBreakTime;
    static ModelID<StringVariableModel>   SimulationScript;
    static ModelID<BooleanVariableModel>  RunSimulationScript;
    static ModelID<BooleanVariableModel>  RunTranscript;
    static ModelID<BooleanVariableModel>  RestoreLastTracing;
    static ModelID<StringVariableModel>   CommandLineArgs;
    static ModelID<StringVariableModel>   WorkingDirectory;
    static ModelID<StringVariableModel>   ParametersFilePath;
    static ModelID<StringVariableModel>   ZQResultsFilePath;
    static ModelID<StringVariableModel>   GDBLogfile;
    static ModelID<StringVariableModel>   SystemCLogfile;
    static ModelID<BooleanVariableModel>  OverwriteZQResultsFile;
    static ModelID<BooleanVariableModel>  GenerateIpXactDesign;
    static ModelID<StringVariableModel>   IpXactOutputDirectory;
    static ModelID<StringVariableModel>   SimulationDirectory;
    static ModelID<BooleanVariableModel>  OverwriteSimulationDirectory;
    static ModelID<BooleanVariableModel>  StopBeforeElaboration;
    static ModelID<BooleanVariableModel>  StopAfterElaboration;
    static ModelID<BooleanVariableModel>  IsStarting;
    static ModelID<IntegerVariableModel>  BatchCommandCalled;
    static ModelID<StringVariableModel>   BatchInspectExpression;
    static ModelID<BooleanVariableModel>  TraceAllPrimitiveChannels;
    static ModelID<BooleanVariableModel>  TraceAllSockets;
    static ModelID<BooleanVariableModel>  TraceHitMisRatio;
    static ModelID<BooleanVariableModel>  EnableGoToNextSoftwareInstruction;
    static ModelID<BooleanVariableModel>  EnableVPPLUS;
    static ModelID<ListVariableModel>     BatchTraceList;
    static ModelID<StorableTclObjectSet>  TraceList;
    static ModelID<StorableTclObjectSet>  TraceBindingsList;
    static ModelID<StorableTclObjectSet>  HistoricTraceList;
    static ModelID<StorableTclObjectSet>  HistoricTraceBindingsList;
    static ModelID<StorableTclObjectSet>  StlAcquiredSizeList;
    static ModelID<ListVariableModel>     BatchDescriptorsList;
    static ModelID<BooleanVariableModel>  SaveEventsCounter;
    static ModelID<BooleanVariableModel>  SaveDeltaCycles;
    static ModelID<BooleanVariableModel>  EnableMemoryProfiling;
    static ModelID<BooleanVariableModel>  EnableEventDebugging;
    static ModelID<BooleanVariableModel>  EnableStackLogging;
    static ModelID<BooleanVariableModel>  PostSimulationMode;
    static ModelID<BooleanVariableModel>  IsLittleEndian;
    static ModelID<BooleanVariableModel>  RemoveLeadingZeroes;
    static ModelID<ListVariableModel>     CurrentTime;
    static ModelID<ListVariableModel>     LastEventTime;
    static ModelID<StringVariableModel>   CurrentTimingModel;
    static ModelID<StringVariableModel>   ActualTimingModel;
    static ModelID<ListVariableModel>     GdbStatusModel;
    static ModelID<ListVariableModel>     EnvironmentList;
    static ModelID<ListVariableModel>     ProcessBreakpointList;
    static ModelID<ListVariableModel>     TimeBreakpointList;
    static ModelID<ListVariableModel>     FunctionBreakpointList;
    static ModelID<ListVariableModel>     EventBreakpointList;
    static ModelID<ListVariableModel>     PrimitiveChannelBreakpointList;
    static ModelID<ListVariableModel>     WatchRoots;
    // The current-process model (not a variable).
    static InterfaceID                    CurrentProcess;
    static ModelID<StringVariableModel>   EmacsCompileFramePath;
    static ModelID<StringVariableModel>   ResimulateTrigger;
    static ModelID<BooleanVariableModel>  CanContinueWhenGdbBusyFlag;
    static ModelID<StringVariableModel>   CurrentStackFrameData;
    static ModelID<StringVariableModel>   CurrentProcessFrameData;
    static ModelID<StringVariableModel>   LastProfilingCommand;
    static ModelID<IntegerVariableModel>  RefreshStateEvent;
    static ModelID<ListVariableModel>     GoToCodeFileAndLine;
    static ModelID<ListVariableModel>     AnalysisSessionsList;
    static ModelID<BooleanVariableModel>  VPMode;
    // The constant table of the document's commands (SimulationCommands.h).
    static ModelID<ListVariableModel>     SimulationCommandList;
    // clang-format on

    // Deletes what a simulation stored in `directory`
    // (SimulationSession::getAllStorablePathes), then the directory itself
    // when nothing else is left in it. Only files and symbolic links are
    // deleted (a link, never what it points to); a stored path that is a
    // directory is left whole. True when the directory is gone afterwards
    // (also when it never existed). False, with nothing deleted, when an
    // open simulation uses the directory (SimulationMap), when the path is
    // empty or names something other than a directory (a file, a link);
    // false, with the directory kept, when a stored path is a directory or
    // could not be deleted, or when other files remain. Every stored path is
    // tried. Nothing is asked or reported. Evaluates Tcl. Defined with the
    // directory's other files (SessionFiles.cc), above the session.
    static bool deleteSimulationDirectory(const _jyx_telva_utl::String& directory);
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_INTERFACES_H
