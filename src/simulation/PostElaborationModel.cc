// The run-report model: the elaboration stop and each later stop (see
// PostElaborationModel.h).
#include "simulation/PostElaborationModel.h"

#include <string>

#include "companions/wave/WaveInterface.h"
#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "document/tcl/StructuredModels.h"
#include "gdb/GdbSession.h"
#include "project/DesignTop.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/BreakpointModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/KeptModel.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionLoading.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SessionScripts.h"
#include "simulation/SessionTranscript.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "simulation/TraceModel.h"
#include "simulation/WaveModel.h"
#include "systemc/Introspection.h"
#include "systemc/code/AttributeHandle.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_sctime::SimTimeWithDelta;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

const char kIntrospectionNotFound[] = "Introspection not found";

// {TICKS DELTA} of the document's list variable; 0 0 when it is missing.
SimTimeWithDelta documentTime(Document* document,
                              const _jyx_telva_object::ModelID<Interfaces::ListVariableModel>& id) {
    Interfaces::ListVariableModel* model = document->getModel(id);
    // A missing model and a variable without a value both count as time zero, so the first report
    // after zero is always later.
    if (model == nullptr || model->getValue().isNull()) return SimTimeWithDelta();
    return SimTimeWithDelta(model->getValue());
}

// Ordered by the ticks, then by the delta count.
bool laterThan(const SimTimeWithDelta& a, const SimTimeWithDelta& b) {
    // Strict in both parts, so equal times are not later: {10 0} is later than {9 5}, {10 2} is
    // later than {10 1}, and {10 1} is not later than itself.
    if (a.getTicks() != b.getTicks()) return a.getTicks() > b.getTicks();
    return a.getSecondCount() > b.getSecondCount();
}

// Writes the two-element form that documentTime reads back; 1500 ticks with a second count of 2
// become {1500 2}. The numbers go in as decimal text.
TclObject timeValue(const SimTimeWithDelta& time) {
    TclObject value;
    value.makeEmptyList();
    value << std::to_string(time.getTicks()).c_str()
          << std::to_string(time.getSecondCount()).c_str();
    return value;
}

void clearSet(
    Document* document,
    const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) {
    if (_jyx_telva_document::tcl::StorableTclObjectSet* set = document->getModel(id)) set->clear();
}

}  // namespace

// Each field falls back on its own to the default it has in a new ElaborationTimeBase. The text
// {2.0 500} thus sets resolution and ticksPerUnit and leaves cycles at its default.
ElaborationTimeBase ElaborationTimeBase::decode(const TclObject& text) {
    ElaborationTimeBase base;
    base.resolution = text.getElement(0).getDouble(base.resolution);
    base.ticksPerUnit = text.getElement(1).getULongLong(base.ticksPerUnit);
    base.cycles = text.getElement(2).getBoolean(base.cycles);
    return base;
}

_jyx_telva_object::ModelID<PostElaborationModel> PostElaborationModel::ID;

PostElaborationModel* PostElaborationModel::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

PostElaborationModel::PostElaborationModel(SimulationSession* owner) : session(owner) {}

PostElaborationModel::~PostElaborationModel() {}

// Brings the session to the elaborated state in a fixed order: design data, time base, traces
// restored or cleared, user script and transcript, automatic traces, waves, clients and listeners,
// breakpoints. Element 0 of the arguments holds the time base and element 1 the power attributes
// to trace.
TclObject PostElaborationModel::postElaboration(const TclObject& arguments) {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return TclObject();
    // The scripts and listeners below can close the document or drop the session from a nested
    // event loop. These two references keep both usable to the end of the method, whatever happens
    // in between.
    _jyx_telva_object::ObjRef<Document> keep(owner);
    _jyx_telva_object::ObjRef<SimulationSession> self(live);
    SimulationSession& run = *live;
    // The databases of this run; nothing else changes without a design.
    loadDesignData(live);
    top::Top* top = run.getTop();
    // Checked before markElaborated, so a failed load leaves the run unmarked by this call, and
    // the time base, traces and breakpoints are not touched.
    if (top == nullptr || top->getHolder() == nullptr || top->getIntrospection() == nullptr)
        _jyx_telva_utl::Exception::throwException(String(kIntrospectionNotFound));
    run.markElaborated();
    if (TimeParamsHolder* time = TimeParamsHolder::of(&run)) {
        const ElaborationTimeBase base = ElaborationTimeBase::decode(arguments.getElement(0));
        time->setValues(base.resolution, base.ticksPerUnit, base.cycles);
    }
    // These three switches are read before any script runs, so a script that changes them does not
    // alter this stop. The switches for channels, sockets and event debugging are read after the
    // scripts and do follow such a change.
    const bool runScript = Interfaces::getBooleanFromModel(owner, Interfaces::RunSimulationScript);
    const bool runTranscript = Interfaces::getBooleanFromModel(owner, Interfaces::RunTranscript);
    const bool restoreLastTracing =
        Interfaces::getBooleanFromModel(owner, Interfaces::RestoreLastTracing);
    if (BreakpointModel* breakpoints = BreakpointModel::of(live))
        breakpoints->restoreTimeBreakpoints();
    if (ConversionModel* conversion = ConversionModel::of(live)) conversion->cancel();
    // Held for the whole method because the user script and the transcript re-enter Tcl and could
    // release the model while later steps still need it.
    auto traces = keptModel<TraceModel>(&run);
    if (traces != nullptr) traces->extractSocketPairs();
    // The sets are emptied before the scripts run, so that what they
    // trace stays traced.
    if (restoreLastTracing) {
        if (traces != nullptr) traces->restoreTraces(false);
    } else {
        // The historic sets are emptied as well, so without RestoreLastTracing nothing of an
        // earlier run's tracing is left in the lists.
        clearSet(owner, Interfaces::TraceList);
        clearSet(owner, Interfaces::TraceBindingsList);
        clearSet(owner, Interfaces::HistoricTraceList);
        clearSet(owner, Interfaces::HistoricTraceBindingsList);
    }
    if (runScript)
        if (auto scripts = keptModel<SessionScripts>(&run))
            scripts->eval_user_script(
                Interfaces::getStringFromModel(owner, Interfaces::SimulationScript));
    // Replayed after the user script, so the transcript works on whatever state that script has
    // set up.
    if (runTranscript) replayTranscript(live, get_transcript_file_name(&run));
    const bool allChannels =
        Interfaces::getBooleanFromModel(owner, Interfaces::TraceAllPrimitiveChannels);
    const bool allSockets = Interfaces::getBooleanFromModel(owner, Interfaces::TraceAllSockets);
    // Called once with both switches, and not at all when both are off. It runs after the sets
    // were cleared, so these traces remain listed.
    if (traces != nullptr && (allChannels || allSockets))
        traces->traceAllPrimChannelsAllSockets(allChannels, allSockets);
    if (traces != nullptr) traces->tracePowerAttributes(arguments.getElement(1));
    if (WaveModel* waves = WaveModel::of(&run)) {
        waves->reacquireWaves();
        waves->loadWaveNamesFile();
    }
    if (Interfaces::getBooleanFromModel(owner, Interfaces::EnableEventDebugging))
        if (auto processes = keptModel<SessionProcesses>(&run)) processes->extractScEvents();
    // The batch list is read only now, after the scripts, so paths they add to it are traced in
    // this same stop.
    TclObject batch = Interfaces::getListFromModel(owner, Interfaces::BatchTraceList);
    if (traces != nullptr && !batch.isNull() && batch.getElementCount() > 0)
        traces->traceHierachicalPaths(batch);
    run.refreshTlmClients();
    run.refreshProfilingClients();
    // Told only after the traces, waves and clients are in place, so a listener that looks at them
    // finds the state of the new run.
    run.notifyListeners(SimulationSessionListener::ElaborationDone{live});
    // Ends the restart transaction only when the listeners are done, and before the breakpoints
    // are handed to the new program.
    LifeCycleModel::finishResimulateTransaction(owner);
    _jyx_telva_gdb::GdbSession* gdb = run.getGdbSession();
    // Looked up again and not reused from the start of the method, since the scripts and listeners
    // in between may have released the model.
    BreakpointModel* breakpointModel = BreakpointModel::of(live);
    if (gdb != nullptr && breakpointModel != nullptr) {
        TclObject breakpoints = gdb->getBreakpointList();
        // The update below is given a list in every case: no breakpoints means an empty list, not
        // a null value.
        if (breakpoints.isNull()) breakpoints.makeEmptyList();
        // A program made again (a reset, a restart, gdb's run) holds no
        // breakpoint yet: the whole list goes to it.
        breakpointModel->forgetProgram();
        breakpointModel->updateSpecialBreakpoints(breakpoints);
    }
    TclObject notifications;
    notifications.makeEmptyList();
    TclObject none;
    none.makeEmptyList();
    // Adds one notification, a name with an empty argument list, so the whole value reads
    // {{elaboration_done {}}}.
    notifications << TclObject::listOf({"elaboration_done", none});
    notify_simulation_listeners(run.getSessionNumber(), notifications);
    return TclObject();
}

// Takes a progress report: element 0 is the time, 1 the timing model, 2 a list of attribute
// updates {DESCRIPTOR NAME VALUE}, and 3 the position for the converter. Each part is optional and
// handled on its own, so a report may carry only some of them.
TclObject PostElaborationModel::update(const TclObject& arguments) {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    _jyx_telva_object::ObjRef<SimulationSession> self(live);
    SimulationSession& run = *live;
    bool advanced = false;
    TclObject reported = arguments.getElement(0);
    if (!reported.isNull()) {
        SimTimeWithDelta time(reported);
        // CurrentTime never moves back through this method. With {100 3} stored, a report of {100
        // 2} or {100 3} changes nothing, while {100 4} is stored and sets advanced.
        if (laterThan(time, documentTime(owner, Interfaces::CurrentTime))) {
            Interfaces::setValueToModel(owner, Interfaces::CurrentTime, timeValue(time));
            advanced = true;
        }
    }
    // A report without a timing model reads as the empty string, which overwrites both variables.
    const char* model = arguments.getElement(1).getString("");
    Interfaces::setStringToModel(owner, Interfaces::ActualTimingModel, model);
    Interfaces::setStringToModel(owner, Interfaces::CurrentTimingModel, model);
    // Attribute updates need the design, so before elaboration they are ignored, while the time
    // and the converter position are still handled.
    if (run.getIsElaborated()) {
        systemc::Introspection* introspection = run.getIntrospection();
        if (introspection == nullptr)
            _jyx_telva_utl::Exception::throwException(String(kIntrospectionNotFound));
        TclObject updates = arguments.getElement(2);
        TclObject collected;
        collected.makeEmptyList();
        const int count = updates.isNull() ? 0 : updates.getElementCount();
        for (int i = 0; i < count; ++i) {
            TclObject update = updates.getElement(i);
            TclObject descriptor = update.getElement(0);
            // A malformed or unknown entry is passed over by itself: no descriptor, a descriptor
            // the introspection cannot resolve, or an empty attribute name. The other updates in
            // the report still apply.
            if (descriptor.isNull()) continue;
            const systemc::Handle* handle = introspection->getHandle(nullptr, descriptor);
            String name(update.getElement(1).getString(""));
            if (handle == nullptr || name.isEmpty()) continue;
            // A missing or unreadable value counts as 0 and so never creates an attribute.
            const unsigned long value =
                static_cast<unsigned long>(update.getElement(2).getLongLong(0));
            // An update to 0 reaches an attribute that exists; none is made
            // for it.
            const systemc::AttributeHandle* existing = systemc::AttributeHandle::find(handle, name);
            if (existing != nullptr) {
                const_cast<systemc::AttributeHandle*>(existing)->update(value);
            } else if (value != 0) {
                // The reference owns the new attribute from its creation, through both the add to
                // the design and the marking as traced.
                _jyx_telva_object::ObjRef<systemc::AttributeHandle> made(
                    new systemc::AttributeHandle(handle, name, value));
                systemc::AttributeHandle::add(made);
                introspection->markHandleTraced(made);
            } else {
                // Nothing changed for this entry, so its handle is kept out of collected and
                // causes no data to be acquired.
                continue;
            }
            // Collects the descriptor of the handle that carries the attribute, not that of the
            // attribute. Two updates on one handle add it twice.
            collected << TclObject::listOf({descriptor});
        }
        // Skipped when no attribute changed, which spares a plain time report the acquisition and
        // the wave refresh.
        if (collected.getElementCount() > 0) {
            // The word "null" is what the waves receive when the session has no acquisition model;
            // the reacquire call is made either way.
            TclObject signals("null");
            if (auto acquisition = keptModel<AcquisitionModel>(&run))
                signals = acquisition->acquireData(collected, SimulationSession::Acquire::DEFAULT);
            _jyx_telva_wave::WaveInterface::singleton()->reacquire(owner, signals);
        }
    }
    // A report without a position (a run that records nothing) has
    // nothing for the converter, which it would start for nothing.
    if (advanced) run.refreshTlmClients();
    TclObject position = arguments.getElement(3);
    ConversionModel* conversion = ConversionModel::of(live);
    // An absent or empty position leaves the converter alone. Any other word is passed on as a
    // number, so "4096" asks for an update to 4096, and a word that is not a number counts as 0.
    if (conversion != nullptr && !position.isNull() && *position.getString("") != '\0')
        conversion->update(position.getULongLong(0));
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
