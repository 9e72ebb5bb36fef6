// The identifiers of a simulation document (see Interfaces.h), numbered on
// first use. The deletion of a closed simulation's directory goes with the
// directory's other files (SessionFiles.cc).
#include "simulation/Interfaces.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;

// Plain InterfaceID without a model class: it names the type of the document and not something
// held in it, so there is no class for a lookup to cast to.
Interfaces::InterfaceID Interfaces::DocumentTypeSimulation;
// From here on each line gives storage to a static member declared in Interfaces.h and must repeat
// its type exactly. A new identifier needs both lines: with the declaration alone, the program
// fails to link as soon as the identifier is used. The order of the lines does not decide the
// numbers, since those are given on first use.
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::SystemCVersion;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::Executable;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::WaveInfoList;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::SimulateExternalExecutable;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::SimulatingProjectName;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::SimulatingScMain;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::CurrentStack;
// An integer beside two lists: the level is stored apart from the stack, so changing one variable
// does not by itself change the other.
Interfaces::ModelID<Interfaces::IntegerVariableModel> Interfaces::CurrentStackLevel;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::CurrentFileAndLine;
// Three separate identifiers, hence three separate variables; none of them holds the breakpoints
// on processes, events or channels, which have their own lists further down.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::BreakpointList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::RestBreakpointList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::OverrideRestBreakpointList;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::InResimulateTransaction;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::BreakTime;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::BreakTimeUnit;
// The one LongLongVariableModel among the identifiers. BreakTime and BreakTimeUnit above are
// strings, so a value cannot pass between them and this one without conversion.
Interfaces::ModelID<Interfaces::LongLongVariableModel> Interfaces::OldTmpBreakTime;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::SimulationScript;
// Whether the script is run is a variable of its own, apart from the script named in
// SimulationScript, so either can change while the other stays.
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::RunSimulationScript;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::RunTranscript;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::RestoreLastTracing;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::CommandLineArgs;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::WorkingDirectory;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ParametersFilePath;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ZQResultsFilePath;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::GDBLogfile;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::SystemCLogfile;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::OverwriteZQResultsFile;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::GenerateIpXactDesign;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::IpXactOutputDirectory;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::SimulationDirectory;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::OverwriteSimulationDirectory;
// Two independent booleans, not one choice of three: the types allow both stops, either one or
// neither.
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::StopBeforeElaboration;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::StopAfterElaboration;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsStarting;
// An integer although the name reads like a flag. Looking it up as a BooleanVariableModel would
// miss it, so a change of type has to be made here, in the header and where the variable is
// registered, all together.
Interfaces::ModelID<Interfaces::IntegerVariableModel> Interfaces::BatchCommandCalled;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::BatchInspectExpression;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::TraceAllPrimitiveChannels;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::TraceAllSockets;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::TraceHitMisRatio;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::EnableGoToNextSoftwareInstruction;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::EnableVPPLUS;
// A list variable, unlike the five identifiers after it, which are StorableTclObjectSet. Code
// written for TraceList therefore cannot be pointed at BatchTraceList by swapping the identifier.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::BatchTraceList;
Interfaces::ModelID<Interfaces::StorableTclObjectSet> Interfaces::TraceList;
Interfaces::ModelID<Interfaces::StorableTclObjectSet> Interfaces::TraceBindingsList;
Interfaces::ModelID<Interfaces::StorableTclObjectSet> Interfaces::HistoricTraceList;
Interfaces::ModelID<Interfaces::StorableTclObjectSet> Interfaces::HistoricTraceBindingsList;
Interfaces::ModelID<Interfaces::StorableTclObjectSet> Interfaces::StlAcquiredSizeList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::BatchDescriptorsList;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::SaveEventsCounter;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::SaveDeltaCycles;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::EnableMemoryProfiling;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::EnableEventDebugging;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::EnableStackLogging;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::PostSimulationMode;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsLittleEndian;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::RemoveLeadingZeroes;
// Both times are list variables, not numbers like OldTmpBreakTime, so readers have to take them
// apart as lists.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::CurrentTime;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::LastEventTime;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::CurrentTimingModel;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ActualTimingModel;
// "Model" is part of the variable's own name here, so by the naming rule in the header scripts
// reach it as Model_GdbStatusModel.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::GdbStatusModel;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::EnvironmentList;
// kProcessBreakpoints in HandleBreakpoints.cc refers to this object by reference, as the event and
// channel kinds do to theirs. Binding a reference does not read the object, so it does not matter
// which of the two files is initialized first; a copy would depend on that order.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::ProcessBreakpointList;
// The time and function lists belong to no HandleBreakpointKind, so setHandleBreakpoint never
// deals with them.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::TimeBreakpointList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::FunctionBreakpointList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::EventBreakpointList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::PrimitiveChannelBreakpointList;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::WatchRoots;
// Untyped like DocumentTypeSimulation, so the identifier itself does not tell a caller which class
// the model has.
Interfaces::InterfaceID Interfaces::CurrentProcess;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::EmacsCompileFramePath;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ResimulateTrigger;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::CanContinueWhenGdbBusyFlag;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::CurrentStackFrameData;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::CurrentProcessFrameData;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::LastProfilingCommand;
// An integer variable despite the name: what is stored under it is a number, not an event object.
Interfaces::ModelID<Interfaces::IntegerVariableModel> Interfaces::RefreshStateEvent;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::GoToCodeFileAndLine;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::AnalysisSessionsList;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::VPMode;
// Typed like the ordinary list variables, so the constant table is looked up in the same way as
// they are.
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::SimulationCommandList;

}  // namespace simulation
}  // namespace _jyx_telva_v2
