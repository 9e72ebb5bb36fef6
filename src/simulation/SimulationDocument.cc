// The making of a simulation document (see SimulationDocument.h): the one
// table of its variables and models.
#include "simulation/SimulationDocument.h"

#include <cstdlib>

#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "gdb/GdbSession.h"
#include "project/Compilation.h"
#include "project/ProjectInterfaces.h"
#include "shell/Shell.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/BreakpointModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/KeptModel.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/PostElaborationModel.h"
#include "simulation/SessionCallbacks.h"
#include "simulation/SessionConsole.h"
#include "simulation/SessionListeners.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SessionScripts.h"
#include "simulation/SessionTime.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "simulation/TraceModel.h"
#include "simulation/WatcherModel.h"
#include "simulation/WaveModel.h"
#include "types/TypesDataLoader.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::StorableTclObjectSet;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_shell::Shell;
using _jyx_telva_utl::String;

namespace {

// Selects the branch of RowMaker::make. Text, Flag and List rows obey the stored column; Integer
// and LongLong rows are made live whatever it says, and a Set row gets its store link whatever it
// says.
enum class Kind { Text, Flag, Integer, LongLong, List, Set, Model };
// Where a default comes from when it is not the row's literal.
enum class Source {
    // Text rows then use the text column and flag rows the number column. textDefault and
    // flagDefault each know just their own sources, so a source put on the wrong kind of row falls
    // back to this literal, which is "" or false for rows made by textFrom and flagFrom.
    Literal,
    AbsoluteDirectory,  // the settings' directory made absolute
    SystemCVersion,     // V2_SYSTEMC_VERSION, "" unset
    ProcessDirectory,   // the current directory of the process
    VpPlus,             // V2_VP_PLUS begins with "1"
    PostSimulation,     // the settings' flag
};
// The order of these names has no effect; the order of the model rows in kTable decides what is
// created first. Rows of the other kinds carry None.
enum class Model {
    None,
    Session,
    Top,
    TypesData,
    Debugger,
    TimeParams,
    Compilation,
    CurrentProcess,
    Watcher
};
// The variable step (before the parent's values are copied) or the
// own-variables step.
enum class Step { Variables, OwnVariables };

// One entry of kTable. Columns that a kind does not use hold neutral values (null, 0, None) filled
// in by the small functions below, so code reading a row has to look at its kind first.
struct Row {
    Kind kind;
    // Points to the interface's own identifier object. It is null in a model row, where makeModel
    // supplies the identifiers.
    const InterfaceID* id;
    const char* name;
    bool stored;
    Source source;
    // Set in text rows and null in the other kinds.
    const char* text;
    // Holds the default of an Integer or LongLong row, and a flag as 0 or 1. The integer function
    // takes an int, so the narrowing in RowMaker::make loses nothing.
    long long number;
    Model model;
    // Decides whether createVariables or createOwnVariables makes the row; each of them passes
    // over the rows of the other step.
    Step step;
};

// This function and those after it fill Row by position, so a change to the order or number of its
// fields has to be followed in all of them.
constexpr Row text(const InterfaceID& id, const char* name, const char* initial, bool stored) {
    return {Kind::Text,        &id, name, stored, Source::Literal, initial, 0, Model::None,
            Step::OwnVariables};
}
// The empty text is only the fallback; textDefault asks the source when the row is made.
constexpr Row textFrom(const InterfaceID& id, const char* name, Source source, bool stored) {
    return {Kind::Text, &id, name, stored, source, "", 0, Model::None, Step::OwnVariables};
}
constexpr Row flag(const InterfaceID& id, const char* name, bool initial, bool stored) {
    return {Kind::Flag,
            &id,
            name,
            stored,
            Source::Literal,
            nullptr,
            initial ? 1 : 0,
            Model::None,
            Step::OwnVariables};
}
constexpr Row flagFrom(const InterfaceID& id, const char* name, Source source, bool stored) {
    return {Kind::Flag, &id, name, stored, source, nullptr, 0, Model::None, Step::OwnVariables};
}
// There is no stored parameter, because make has no storable form for this kind.
constexpr Row integer(const InterfaceID& id, const char* name, int initial) {
    return {Kind::Integer,     &id, name, false, Source::Literal, nullptr, initial, Model::None,
            Step::OwnVariables};
}
constexpr Row longLong(const InterfaceID& id, const char* name, long long initial) {
    return {Kind::LongLong,    &id, name, false, Source::Literal, nullptr, initial, Model::None,
            Step::OwnVariables};
}
// A list starts empty, so no default is passed. The step parameter exists for
// SimulationNamesFiles, the one row that has to be there before the parent's values are copied;
// the other lists take the default step.
constexpr Row list(const InterfaceID& id, const char* name, bool stored,
                   Step step = Step::OwnVariables) {
    return {Kind::List, &id, name, stored, Source::Literal, nullptr, 0, Model::None, step};
}
constexpr Row set(const InterfaceID& id, const char* name) {
    return {Kind::Set,         &id, name, true, Source::Literal, nullptr, 0, Model::None,
            Step::OwnVariables};
}
// Identifier and name stay null, since one model row may register several objects under different
// identifiers, as the Top row does.
constexpr Row model(Model which) {
    return {Kind::Model, nullptr, nullptr,           false, Source::Literal, nullptr,
            0,           which,   Step::OwnVariables};
}

typedef Interfaces I;
const bool Stored = true;
const bool Live = false;

// The variables and models of a simulation document, in the order of their
// creation: name, default, stored (Stored) or never written (Live).
// clang-format off
const Row kTable[] = {
    list    (project::Interfaces::SimulationNamesFiles, "SimulationNamesFiles", Live, Step::Variables),
    textFrom(I::SimulationDirectory,            "SimulationDirectory",            Source::AbsoluteDirectory, Live),
    textFrom(I::SystemCVersion,                 "SystemCVersion",                 Source::SystemCVersion,    Stored),
    text    (I::Executable,                     "Executable",                     "",    Stored),
    flag    (I::SimulateExternalExecutable,     "SimulateExternalExecutable",     false, Stored),
    text    (I::SimulatingProjectName,          "SimulatingProjectName",          "",    Stored),
    text    (I::SimulatingScMain,               "SimulatingScMain",               "",    Stored),
    list    (I::WaveInfoList,                   "WaveInfoList",                   Live),
    list    (I::CurrentStack,                   "CurrentStack",                   Live),
    integer (I::CurrentStackLevel,              "CurrentStackLevel",              -1),
    list    (I::CurrentFileAndLine,             "CurrentFileAndLine",             Stored),
    list    (I::BreakpointList,                 "BreakpointList",                 Stored),
    list    (I::RestBreakpointList,             "RestBreakpointList",             Stored),
    list    (I::OverrideRestBreakpointList,     "OverrideRestBreakpointList",     Live),
    flag    (I::InResimulateTransaction,        "InResimulateTransaction",        false, Live),
    text    (I::CommandLineArgs,                "CommandLineArgs",                "",    Stored),
    text    (I::SimulationScript,               "SimulationScript",               "",    Stored),
    flag    (I::RunSimulationScript,            "RunSimulationScript",            false, Stored),
    flag    (I::RunTranscript,                  "RunTranscript",                  false, Stored),
    flag    (I::RestoreLastTracing,             "RestoreLastTracing",             true,  Stored),
    textFrom(I::WorkingDirectory,               "WorkingDirectory",               Source::ProcessDirectory,  Stored),
    flag    (I::StopBeforeElaboration,          "StopBeforeElaboration",          false, Stored),
    flag    (I::StopAfterElaboration,           "StopAfterElaboration",           true,  Stored),
    flag    (I::IsStarting,                     "IsStarting",                     false, Live),
    integer (I::BatchCommandCalled,             "BatchCommandCalled",             0),
    text    (I::ParametersFilePath,             "ParametersFilePath",             "",    Stored),
    text    (I::ZQResultsFilePath,              "ZQResultsFilePath",              "",    Stored),
    text    (I::GDBLogfile,                     "GDBLogfile",                     "",    Stored),
    text    (I::SystemCLogfile,                 "SystemCLogfile",                 "",    Stored),
    flag    (I::OverwriteZQResultsFile,         "OverwriteZQResultsFile",         false, Stored),
    flag    (I::GenerateIpXactDesign,           "GenerateIpXactDesign",           false, Stored),
    textFrom(I::IpXactOutputDirectory,          "IpXactOutputDirectory",          Source::AbsoluteDirectory, Stored),
    flag    (I::OverwriteSimulationDirectory,   "OverwriteSimulationDirectory",   true,  Stored),
    text    (I::BreakTime,                      "BreakTime",                      "",    Stored),
    text    (I::BreakTimeUnit,                  "BreakTimeUnit",                  "",    Stored),
    longLong(I::OldTmpBreakTime,                "OldTmpBreakTime",                -1),
    flag    (I::TraceAllPrimitiveChannels,      "TraceAllPrimitiveChannels",      false, Stored),
    flag    (I::TraceAllSockets,                "TraceAllSockets",                false, Stored),
    flag    (I::TraceHitMisRatio,               "TraceHitMisRatio",               false, Stored),
    list    (I::BatchTraceList,                 "BatchTraceList",                 Stored),
    flag    (I::EnableGoToNextSoftwareInstruction, "EnableGoToNextSoftwareInstruction", false, Stored),
    flagFrom(I::EnableVPPLUS,                   "EnableVPPLUS",                   Source::VpPlus,            Stored),
    set     (I::TraceList,                      "TraceList"),
    set     (I::TraceBindingsList,              "TraceBindingsList"),
    set     (I::HistoricTraceList,              "HistoricTraceList"),
    set     (I::HistoricTraceBindingsList,      "HistoricTraceBindingsList"),
    set     (I::StlAcquiredSizeList,            "StlAcquiredSizeList"),
    list    (I::BatchDescriptorsList,           "BatchDescriptorsList",           Live),
    text    (I::BatchInspectExpression,         "BatchInspectExpression",         "",    Live),
    flag    (I::SaveEventsCounter,              "SaveEventsCounter",              false, Stored),
    flag    (I::SaveDeltaCycles,                "SaveDeltaCycles",                false, Stored),
    flag    (I::EnableMemoryProfiling,          "EnableMemoryProfiling",          false, Stored),
    flag    (I::EnableEventDebugging,           "EnableEventDebugging",           false, Stored),
    flag    (I::EnableStackLogging,             "EnableStackLogging",             false, Stored),
    flagFrom(I::PostSimulationMode,             "PostSimulationMode",             Source::PostSimulation,    Live),
    flag    (I::IsLittleEndian,                 "IsLittleEndian",                 true,  Stored),
    flag    (I::RemoveLeadingZeroes,            "RemoveLeadingZeroes",            false, Stored),
    flag    (I::VPMode,                         "VPMode",                         false, Stored),
    list    (I::GdbStatusModel,                 "GdbStatusModel",                 Live),
    list    (I::CurrentTime,                    "CurrentTime",                    Stored),
    text    (I::CurrentTimingModel,             "CurrentTimingModel",             "",    Stored),
    text    (I::ActualTimingModel,              "ActualTimingModel",              "",    Stored),
    list    (I::LastEventTime,                  "LastEventTime",                  Stored),
    list    (I::EnvironmentList,                "EnvironmentList",                Stored),
    text    (I::ResimulateTrigger,              "ResimulateTrigger",              "",    Live),
    flag    (I::CanContinueWhenGdbBusyFlag,     "CanContinueWhenGdbBusyFlag",     false, Live),
    text    (I::EmacsCompileFramePath,          "EmacsCompileFramePath",          "",    Live),
    model   (Model::Session),
    model   (Model::Top),
    model   (Model::TypesData),
    model   (Model::Debugger),
    model   (Model::TimeParams),
    model   (Model::Compilation),
    list    (I::ProcessBreakpointList,          "ProcessBreakpointList",          Live),
    list    (I::TimeBreakpointList,             "TimeBreakpointList",             Live),
    list    (I::FunctionBreakpointList,         "FunctionBreakpointList",         Live),
    list    (I::EventBreakpointList,            "EventBreakpointList",            Live),
    list    (I::PrimitiveChannelBreakpointList, "PrimitiveChannelBreakpointList", Live),
    list    (I::WatchRoots,                     "WatchRoots",                     Stored),
    model   (Model::Watcher),
    model   (Model::CurrentProcess),
    text    (I::CurrentProcessFrameData,        "CurrentProcessFrameData",        "",    Live),
    text    (I::CurrentStackFrameData,          "CurrentStackFrameData",          "",    Live),
    text    (I::LastProfilingCommand,           "LastProfilingCommand",           "",    Live),
    list    (I::GoToCodeFileAndLine,            "GoToCodeFileAndLine",            Live),
    list    (I::AnalysisSessionsList,           "AnalysisSessionsList",           Live),
    integer (I::RefreshStateEvent,              "RefreshStateEvent",              0),
};
// clang-format on

String environmentText(const char* name) {
    // getenv returns null for an unset variable. Unset and set to empty text give the same result,
    // so the callers need no null test.
    const char* value = std::getenv(name);
    return String(value != nullptr ? value : "");
}

}  // namespace

// No row of kTable is made here; that waits for createVariables and createOwnVariables, which both
// do without the table when the document is null.
SimulationDocumentBase::SimulationDocumentBase(Document* document,
                                               const SimulationDocumentSettings& settings)
    : DocumentBuilder(document), settings(settings) {}

namespace {

// Creates the variable or model of `row` through `builder`.
class RowMaker {
  public:
    // Keeps references to the builder and the settings, so an instance must not outlive the method
    // that creates it. The document pointer is read once here, after the caller has tested it for
    // null.
    RowMaker(SimulationDocumentBase& builder, const SimulationDocumentSettings& settings)
        : builder(builder), settings(settings), document(builder.getDocument()) {}

    // Rows have to be made one at a time in table order: a model row can rely on the variables and
    // models of the rows before it, and the session member carries state from one row to the next.
    void make(const Row& row) {
        switch (row.kind) {
            case Kind::Text: {
                String initial = textDefault(row);
                // The pointer refers into `initial`, which has to stay alive until the builder
                // call below returns. A null String is turned into empty text, so the builder does
                // not receive a null pointer.
                const char* value = initial.isNull() ? "" : initial.c_str();
                if (row.stored)
                    builder.addStorableTclStringVariable(*row.id, row.name, value);
                else
                    builder.addTclStringVariable(*row.id, row.name, value);
                break;
            }
            case Kind::Flag: {
                bool initial = flagDefault(row);
                if (row.stored)
                    builder.addStorableTclBooleanVariable(*row.id, row.name, initial);
                else
                    builder.addTclBooleanVariable(*row.id, row.name, initial);
                break;
            }
            case Kind::Integer:
                builder.addTclIntegerVariable(*row.id, row.name, int(row.number));
                break;
            case Kind::LongLong:
                builder.addTclLongLongVariable(*row.id, row.name, row.number);
                break;
            case Kind::List: {
                _jyx_telva_tcl::utl::TclObject empty;
                // Makes the default an actual list of no elements rather than whatever a newly
                // constructed object stands for.
                empty.makeEmptyList();
                if (row.stored)
                    builder.addStorableTclListVariable(*row.id, row.name, empty);
                else
                    builder.addTclListVariable(*row.id, row.name, empty);
                break;
            }
            case Kind::Set: {
                // The builder calls used for the other variables are not used here, so the name,
                // the model and the storing are set up by hand. The name given to addName and the
                // one given to the link are both taken from the row and have to stay equal.
                StorableTclObjectSet* set = new StorableTclObjectSet();
                document->addName(String(row.name), *row.id);
                document->addModel(*row.id, set);
                // The link makes itself owned by the document and a listener
                // of the set.
                new _jyx_telva_document::tcl::StoreModelLink<
                    StorableTclObjectSet,
                    _jyx_telva_document::tcl::StorableTclObjectSetChangedEvent>(document, set,
                                                                                String(row.name));
                break;
            }
            case Kind::Model:
                makeModel(row.model);
                break;
        }
    }

  private:
    // Works out the default of a text row at the moment the row is made. Later changes of the
    // environment or of the settings do not reach a variable that already exists.
    String textDefault(const Row& row) const {
        switch (row.source) {
            case Source::AbsoluteDirectory:
                // A null directory setting is passed on as empty text. SimulationDirectory and
                // IpXactOutputDirectory both start from this result, but only the second is
                // stored.
                return Shell::getAbsolutePath(
                    settings.directory.isNull() ? "" : settings.directory.c_str());
            case Source::SystemCVersion:
                return environmentText("V2_SYSTEMC_VERSION");
            case Source::ProcessDirectory:
                // The directory is read once; if the process changes directory afterwards,
                // WorkingDirectory keeps the earlier path.
                return Shell::pwd();
            default:
                return String(row.text);
        }
    }

    bool flagDefault(const Row& row) const {
        switch (row.source) {
            case Source::VpPlus:
                // Looks at the first character alone: "1" and "10" give true, while "0", "true"
                // and an unset variable give false. The temporary String lives to the end of the
                // full expression, so the pointer is still valid when it is indexed.
                return environmentText("V2_VP_PLUS").c_str()[0] == '1';
            case Source::PostSimulation:
                return settings.postSimulationMode;
            default:
                // Flag rows keep their literal as a number: 1 for true, as in RestoreLastTracing,
                // and 0 for false, as in RunTranscript.
                return row.number != 0;
        }
    }

    // Top, Debugger, CurrentProcess and Watcher read the session member, so the Session row has to
    // stay ahead of theirs in kTable. Moved before it, Debugger would not be listened to,
    // CurrentProcess would not be made and Watcher would get no top.
    void makeModel(Model which) {
        switch (which) {
            case Model::Session:
                // Made, then wired (SimulationSession.h): the session
                // includes nothing above it.
                session = new SimulationSession(document);
                // The trace manager, the listeners and the aliases are set up before addModel, so
                // whoever finds the session under its identifier finds it already wired.
                // Registering it earlier would expose a session without them.
                session->useTraceManager(new MasterTraceManager(session));
                listeners::attach(session);
                createAliases(session, session->getUniqueIdentifier());
                document->addModel(SimulationSession::ID, session);
                break;
            case Model::Top: {
                Top* top = new Top(session);
                document->addModel(top::Top::ID, top);
                // The holder comes from the Top object, yet it is registered under its own
                // identifier and name as well, so it can be reached without going through Top.
                document->addModel(systemc::IntrospectionHolder::ID, top->getIntrospectionHolder());
                document->addName(String("IntrospectionHolder"), systemc::IntrospectionHolder::ID);
                break;
            }
            case Model::TypesData:
                document->addModel(types::TypesDataHolder::ID, new types::TypesDataHolder());
                break;
            case Model::Debugger: {
                // There are two ways to the debugger's runner: the settings name it directly
                // together with debuggerTimeout, or it is built from a GdbRunner. The direct
                // values are the starting point and the branch below replaces both of them.
                _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::ApplicationRunner> runner =
                    settings.runner;
                long long timeout = settings.debuggerTimeout;
                // Suppose debuggerTimeout is 30. With a gdbRunner whose getTimeout gives 5, the
                // session gets 5; with no gdbRunner but runnerFromGdbRunner set, it gets 0; with
                // neither, it keeps 30 and the runner of the settings.
                if (settings.gdbRunner != nullptr || settings.runnerFromGdbRunner) {
                    GdbRunner* gdbRunner = settings.gdbRunner;
                    // Only a real runner is registered, while makeInternalGdbRunner on the next
                    // line is called with null too when the flag alone led here.
                    if (gdbRunner != nullptr) document->addModel(GdbRunner::ID, gdbRunner);
                    runner = builder.makeInternalGdbRunner(gdbRunner);
                    timeout = gdbRunner != nullptr ? gdbRunner->getTimeout() : 0;
                }
                auto* gdb = new _jyx_telva_gdb::GdbSession(runner, timeout);
                // SimulationCommand::setupListeners looks the debugger up under this identifier,
                // once per command. A command set up before this row has run would get no
                // subscription to the debugger's events, and its enable variables would not follow
                // them.
                document->addModel(_jyx_telva_gdb::GdbSession::ID, gdb);
                document->addName(String("GdbSession"), _jyx_telva_gdb::GdbSession::ID);
                gdb->enableStoring();
                // The session was made by an earlier row of the same pass. Without one the
                // debugger is still created and registered, just with no session listening to it.
                if (session != nullptr) session->listenToDebugger(gdb);
                break;
            }
            case Model::TimeParams: {
                TimeParamsHolder* holder = new TimeParamsHolder();
                document->addModel(TimeParamsHolder::ID, holder);
                document->addName(String("TimeParamsHolder"), TimeParamsHolder::ID);
                holder->enableStoring();
                // The new object is not kept in a variable, as with the Set rows. Its name repeats
                // the one given to addName above, and the two have to stay equal.
                new _jyx_telva_document::tcl::StoreModelLink<TimeParamsHolder,
                                                             TimeParamsHolderEvent>(
                    document, holder, String("TimeParamsHolder"));
                break;
            }
            case Model::Compilation:
                document->addModel(compilation::CompilationModel::ID,
                                   new compilation::CompilationModel());
                break;
            case Model::CurrentProcess:
                // Without a session nothing is registered, so code that looks up this identifier
                // has to expect null.
                if (session != nullptr)
                    document->addModel(Interfaces::CurrentProcess,
                                       new CurrentProcessModel(session));
                break;
            case Model::Watcher:
                // The top is asked for while this row is made, which is why the Watcher row stands
                // after the Top row. The watcher receives null when there is no session or when
                // getTop returns something that is not a Top.
                document->addModel(
                    WatcherModel::ID,
                    new WatcherModel(document, session != nullptr
                                                   ? dynamic_cast<Top*>(session->getTop())
                                                   : nullptr));
                break;
            // Variable rows carry this value, but make sends only rows of kind Model here; the
            // case completes the switch.
            case Model::None:
                break;
        }
    }

    SimulationDocumentBase& builder;
    const SimulationDocumentSettings& settings;
    Document* document;
    // Null until the Session row has been made, then read by the model rows after it. It belongs
    // to one RowMaker, so it does not carry over from createVariables to createOwnVariables.
    SimulationSession* session = nullptr;
};

}  // namespace

// The base class part runs first, and it runs even when there is no document. Of the table, only
// the rows marked Step::Variables are made here, which is SimulationNamesFiles alone.
void SimulationDocumentBase::createVariables() {
    DocumentBuilder::createVariables();
    if (getDocument() == nullptr) return;
    RowMaker maker(*this, settings);
    for (const Row& row : kTable)
        if (row.step == Step::Variables) maker.make(row);
}

namespace {

// The converter's pipelined-transaction records through the document's
// acquisitions (ConversionModel::setPipelineAcquirer); null without them.
_jyx_telva_tcl::utl::TclObject acquirePipelines(SimulationSession* session,
                                                const _jyx_telva_tcl::utl::TclObject& records) {
    // The model is looked up on each call and not captured, so this function can be installed
    // before the acquisition model exists. The false passed on is a fixed choice for calls that
    // come from the converter.
    AcquisitionModel* acquisition = AcquisitionModel::of(session);
    return acquisition != nullptr ? acquisition->acquirePipelinedTransactionData(records, false)
                                  : _jyx_telva_tcl::utl::TclObject();
}

// The analyzable handles of the bulk traces to the analysis database
// through the document's acquisitions (TraceModel::setAnalysisAcquirer).
void acquireTracesToAnalysis(SimulationSession* session,
                             const _jyx_telva_tcl::utl::TclObject& descriptors) {
    // Does nothing when the document has no acquisition model. Like acquirePipelines it searches
    // at call time, so it does not matter whether the trace model or the acquisition model was
    // added first.
    if (auto acquisition = keptModel<AcquisitionModel>(session))
        acquisition->acquireDescriptorsToAnalysis(descriptors, false);
}

}  // namespace

// Works in two parts: first the remaining table rows, then the models that are built on the
// session. The second part comes last so that those models are constructed when the document
// already has its variables, its debugger and its Top. Without a session the second part is
// skipped as a whole.
void SimulationDocumentBase::createOwnVariables() {
    if (getDocument() == nullptr) return;
    // A fresh maker is enough, because all model rows belong to this step and the Session row
    // fills its session member before the other model rows read it.
    RowMaker maker(*this, settings);
    for (const Row& row : kTable)
        if (row.step == Step::OwnVariables) maker.make(row);
    // The session is found again through the document.
    if (SimulationSession* session = SimulationSession::getSimulationSession(getDocument())) {
        // The maker keeps its session private, so the pointer used from here on is the one the
        // document returned. It is passed to the constructor of each model below.
        ConversionModel* conversion = new ConversionModel(session);
        getDocument()->addModel(ConversionModel::ID, conversion);
        // The acquirer is installed before createClient, so it is already in place when the
        // converter's client is made. The acquisition model is added only afterwards; until then
        // acquirePipelines finds none and returns an empty object.
        conversion->setPipelineAcquirer(acquirePipelines);
        conversion->createClient();
        getDocument()->addModel(AcquisitionModel::ID, new AcquisitionModel(session));
        TraceModel* traces = new TraceModel(session);
        // Installed before the trace model is registered, so code that finds the model in the
        // document finds it with its acquirer.
        traces->setAnalysisAcquirer(acquireTracesToAnalysis);
        getDocument()->addModel(TraceModel::ID, traces);
        // From here on the conversion, acquisition and trace models are registered. A constructor
        // below that looks one of them up through the document can find it, so moving a line above
        // them changes what its constructor can see.
        getDocument()->addModel(PostElaborationModel::ID, new PostElaborationModel(session));
        getDocument()->addModel(BreakpointModel::ID, new BreakpointModel(session));
        getDocument()->addModel(LifeCycleModel::ID, new LifeCycleModel(session));
        getDocument()->addModel(WaveModel::ID, new WaveModel(session));
        getDocument()->addModel(SessionTime::ID, new SessionTime(session));
        getDocument()->addModel(SessionConsole::ID, new SessionConsole(session));
        getDocument()->addModel(SessionProcesses::ID, new SessionProcesses(session));
        getDocument()->addModel(SessionScripts::ID, new SessionScripts(session));
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
