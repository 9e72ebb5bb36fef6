// The trace, acquire and wave commands of a simulation document (see
// TraceWaveCommands.h).
//
// Re-entry: the commands evaluate Tcl (names files, `file tail`, the
// session's trace and acquisition) and call the waveform viewer, whose
// waits run nested event loops.
#include "simulation/TraceWaveCommands.h"

#include <cstdlib>
#include <cstring>

#include "companions/wave/WaveInterface.h"
#include "companions/wave/WaveObject.h"
#include "document/Document.h"
#include "document/Link.h"
#include "document/tcl/EnableLinks.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "project/Project.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/KeptModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/TraceModel.h"
#include "simulation/WaveModel.h"
#include "systemc/Introspection.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

// The commands' run methods receive only a session or a document, so their other arguments travel
// in these variables. A caller binds them for the length of one execute, as WaveModel::waveOpen
// does with Local, and run reads them through get(). The list and text commands mostly test for
// null or empty first and then return without touching the session's models.
LocalVariable<TclObject> AddTraceCommand::HandleList;
LocalVariable<TclObject> AddTraceCommand::NamesFileList;
LocalVariable<TclObject> DeleteTraceCommand::HandleList;
LocalVariable<TclObject> DeleteTraceCommand::NamesFileList;
LocalVariable<TclObject> AddTlmTraceCommand::PortList;
LocalVariable<TclObject> DeleteTlmTraceCommand::PortList;
LocalVariable<String> TraceUntraceFileCommand::NamesFilePath;
LocalVariable<String> AcquireFileCommand::TargetWaveObj;
LocalVariable<String> AcquireFileCommand::NamesFilePath;
LocalVariable<String> OpenNewWaveCommand::NamesFilePath;
// Starts as false, so a run for which nobody bound it passes false to openWave; waveOpen binds it
// to true.
LocalVariable<bool> OpenNewWaveCommand::CalledFromPublicCommand(false);

namespace {

// Whether the document (or a parent) holds AccelerateAnalysis and it reads
// as true; "0", a missing model and a value that is no boolean are false.
bool traceWaveAcceleratesAnalysis(Document* document) {
    auto* model = Interfaces::findModel<_jyx_telva_document::tcl::BasicModel>(
        document, _jyx_telva_v2::Interfaces::AccelerateAnalysis);
    return model != nullptr && model->getValue().getBoolean(false);
}

// HANDLES, then "-wave" and each names file as a word of its own when there
// are names files: the words of the session's trace and untrace.
TclObject traceWaveCommandWords(const TclObject& handles, const TclObject& namesFiles) {
    // Made an empty list at once, so that null inputs still give something countable: callers take
    // a count of 0 as nothing to do. Handles {a b} with names file w give "a b -wave w"; without
    // names files the flag is left out too.
    TclObject words;
    words.makeEmptyList();
    int count = handles.isNull() ? 0 : handles.getElementCount();
    for (int i = 0; i < count; ++i) words << handles.getElement(i);
    int files = namesFiles.isNull() ? 0 : namesFiles.getElementCount();
    if (files > 0) {
        words << "-wave";
        for (int i = 0; i < files; ++i) words << namesFiles.getElement(i);
    }
    return words;
}

bool isEmptyTraceWaveList(const TclObject& list) {
    // The null test must come first, since the count is only asked of a list that exists.
    return list.isNull() || list.getElementCount() == 0;
}

bool isEmptyTraceWaveText(const String& text) { return text.isNull() || text.isEmpty(); }

}  // namespace

// ---- AddTraceCommand, DeleteTraceCommand -------------------------------------------

void AddTraceCommand::run(SimulationSession* session) {
    if (session == nullptr) return;
    TclObject handles = HandleList.get();
    // The handles stay in a variable of their own because they are used twice: here mixed with the
    // names files for the trace, and below alone for the acquisition, which takes descriptors and
    // no "-wave" words.
    TclObject words = traceWaveCommandWords(handles, NamesFileList.get());
    if (words.getElementCount() == 0) return;
    // Created after the early returns and held until run ends, so the trace and the acquisition
    // both fall within one update scope, and a call with nothing to do opens none.
    SimulationSession::UpdateTree update(session);
    // The two models are looked up and tested separately: without a TraceModel the acquisition
    // below can still run, and the other way round.
    if (auto traces = keptModel<TraceModel>(session)) traces->trace(words);
    auto acquisition = keptModel<AcquisitionModel>(session);
    if (traceWaveAcceleratesAnalysis(session->getDocument()) && acquisition != nullptr) {
        acquisition->acquireDescriptorsToAnalysis(handles, false);
    }
}

// Counterpart of AddTraceCommand with the same word list, but it leaves the AcquisitionModel
// alone: untracing takes nothing back from the analysis.
void DeleteTraceCommand::run(SimulationSession* session) {
    if (session == nullptr) return;
    TclObject words = traceWaveCommandWords(HandleList.get(), NamesFileList.get());
    if (words.getElementCount() == 0) return;
    SimulationSession::UpdateTree update(session);
    if (auto traces = keptModel<TraceModel>(session)) traces->untrace(words);
}

// ---- The TLM commands ---------------------------------------------------------------

namespace {

// The two parts of the TLM commands' rule.
bool builtWithoutTlm(Document* document) {
    String projectName =
        Interfaces::getStringFromModel(document, Interfaces::SimulatingProjectName);
    project::Project* project = project::Project::getProjectByName(projectName);
    // A project name that resolves to no project counts as not built without TLM, so an unknown
    // project does not disable the commands by itself.
    return project != nullptr && !project->isCompiledWithTlmSupport();
}

bool recordsTransactions(Document* document) {
    auto* counter = Interfaces::findModel<_jyx_telva_document::tcl::BasicModel>(
        document, Interfaces::SaveEventsCounter);
    // A missing counter reads like 0, that is, as not recording; any other integer, such as 2,
    // counts as recording.
    return counter != nullptr && counter->getValue().getInteger(0) != 0;
}

}  // namespace

// Both parts must hold. printDisableReason tests the same two helpers, so a change to the rule has
// to be made in both methods to keep the reason in step with the state.
bool TlmTraceCommandRule::isEnabled(SimulationSession* session) {
    if (session == nullptr) return false;
    Document* document = session->getDocument();
    return !builtWithoutTlm(document) && recordsTransactions(document);
}

void TlmTraceCommandRule::printDisableReason(SimulationSession* session,
                                             _jyx_telva_utl::OutputStream& out) {
    if (session == nullptr) return;
    Document* document = session->getDocument();
    // The build is tested first, so a project without TLM support gets that reason even when
    // recording is off as well. When the rule is enabled nothing is printed.
    if (builtWithoutTlm(document))
        out << "the project is built without TLM support";
    else if (!recordsTransactions(document))
        out << "transactions are not recorded: type telva set enable-tsr 1";
}

// The link is given this rule by pointer and consults it again on later counter changes, so the
// rule has to outlive the link.
void TlmTraceCommandRule::setupListeners(Document* document,
                                         _jyx_telva_document::EnableCommand* enabler) {
    if (document == nullptr || enabler == nullptr) return;
    // Owned by the document, run once now, then listening to the counter.
    document->addLinkByID(new _jyx_telva_document::tcl::FlipFlopEnableLink(document, enabler, this),
                          SaveEventsCounter);
}

// Ports go to the TraceModel's bindings methods, not through the word list of AddTraceCommand, so
// names files play no part here.
void AddTlmTraceCommand::run(SimulationSession* session) {
    TclObject ports = PortList.get();
    if (session == nullptr || isEmptyTraceWaveList(ports)) return;
    SimulationSession::UpdateTree update(session);
    if (auto traces = keptModel<TraceModel>(session)) traces->traceBindingsMethods(ports);
}

void DeleteTlmTraceCommand::run(SimulationSession* session) {
    TclObject ports = PortList.get();
    if (session == nullptr || isEmptyTraceWaveList(ports)) return;
    SimulationSession::UpdateTree update(session);
    if (auto traces = keptModel<TraceModel>(session)) traces->untraceBindingsMethods(ports);
}

void UntraceAllCommand::run(SimulationSession* session) {
    if (session == nullptr) return;
    SimulationSession::UpdateTree update(session);
    if (auto traces = keptModel<TraceModel>(session)) traces->untraceAll();
}

// ---- The names-file commands ----------------------------------------------------------

void TraceUntraceFileCommand::run(Document* document) {
    // Shared body of the names-file commands: it resolves each entry of the file to a handle and
    // leaves the action on it to the subclass's doit.
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session == nullptr) return;
    MasterTraceManager* manager = session->getTraceManager();
    systemc::Introspection* introspection = session->getIntrospection();
    // Introspection is indispensable for resolving the entries, whereas a null manager is let
    // through here and caught in doit.
    if (introspection == nullptr) return;
    String path = NamesFilePath.get();
    if (isEmptyTraceWaveText(path)) return;
    TclObject entries;
    entries.readFile_ex(path.c_str());
    SimulationSession::UpdateTree update(session);
    TclObject descriptors;
    descriptors.makeEmptyList();
    int count = entries.getElementCount();
    for (int i = 0; i < count; ++i) {
        // Each entry is itself a list whose first element is the descriptor; for an entry {d {} n}
        // only d is looked up.
        const systemc::Handle* handle =
            introspection->getHandle(nullptr, entries.getElement(i).getElement(0));
        // An entry the running design does not know is skipped, and the rest of the file is still
        // processed.
        if (handle == nullptr) continue;
        doit(manager, handle);
        descriptors << handle->getDescriptor();
    }
    auto acquisition = keptModel<AcquisitionModel>(session);
    if (traceWaveAcceleratesAnalysis(session->getDocument()) && acquisition != nullptr) {
        acquisition->acquireDescriptorsToAnalysis(descriptors, false);
    }
}

void TraceFileCommand::doit(MasterTraceManager* manager, const systemc::Handle* handle) {
    // run passes the manager on unchecked, so this test is what turns a null manager into a no-op.
    if (manager != nullptr && handle != nullptr) manager->trace(handle);
}

void UntraceFileCommand::doit(MasterTraceManager* manager, const systemc::Handle* handle) {
    if (manager != nullptr && handle != nullptr) manager->untrace(handle);
}

void AcquireFileCommand::run(Document* document) {
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session == nullptr) return;
    String wave = TargetWaveObj.get();
    String path = NamesFilePath.get();
    // Both the target wave and the file are required; if either is null or empty, nothing is read
    // and no wave is addressed.
    if (isEmptyTraceWaveText(wave) || isEmptyTraceWaveText(path)) return;
    auto acquisition = keptModel<AcquisitionModel>(session);
    if (acquisition == nullptr) return;
    // The file is turned into values by the session's model first; the wave object then only
    // receives the result and is shown after it has been filled.
    TclObject values = acquisition->acquireFile(path, SimulationSession::Acquire::DEFAULT);
    _jyx_telva_wave::WaveObject target(wave);
    target.acquire(values);
    target.show();
}

// ---- Waves -----------------------------------------------------------------------------

void OpenNewWaveCommand::run(Document* document) {
    // When WaveModel::of yields null the command does nothing. The path is not tested here, so
    // openWave gets it as bound, null or empty included.
    if (WaveModel* waves = WaveModel::of(SimulationSession::getSimulationSession(document)))
        waves->openWave(NamesFilePath.get(), CalledFromPublicCommand.get());
}

// Makes just this flag reachable by name; any other name yields null, which the caller must check
// for.
LocalVariable<bool>* OpenNewWaveCommand::getBooleanArgumentVariable(const String& name) {
    return name == "CalledFromPublicCommand" ? &CalledFromPublicCommand : nullptr;
}

String OpenNewWaveCommand::getWaveNameFromNamesFilePath(const String& path) {
    return WaveModel::getWaveNameByNamesFile(path);
}

// The public wave_open (WaveModel.h), defined with the command it runs.
TclObject WaveModel::waveOpen(const TclObject& arguments) {
    const char* batch = std::getenv("V2_BATCH_MODE");
    // Only the exact text "1" counts as batch mode; "true" or "01" goes on to open the wave. The
    // test precedes the parsing, so in batch mode the arguments are not even looked at.
    if (batch != nullptr && std::strcmp(batch, "1") == 0) return TclObject();
    String name = waveNameOf(arguments, "wave open wavename");
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    // Both bindings must still be alive when execute runs, because OpenNewWaveCommand::run reads
    // its arguments from them; they end with this function.
    _jyx_telva_utl::Local<String> path(OpenNewWaveCommand::NamesFilePath,
                                       getWaveFileByWaveTitle(name));
    _jyx_telva_utl::Local<bool> fromPublic(OpenNewWaveCommand::CalledFromPublicCommand, true);
    OpenNewWaveCommand::singleton()->execute(document);
    return TclObject();
}

// The document is ignored: the event goes to the listeners of the one WaveInterface, whichever
// document ran the command.
void NotifyWaveEventCommand::run(Document*) {
    _jyx_telva_wave::WaveInterface::singleton()->notifyListeners(
        _jyx_telva_wave::WaveListChangedEvent());
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
