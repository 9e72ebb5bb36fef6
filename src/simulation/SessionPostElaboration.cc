// The loading of a run's two databases, the work after its elaboration and
// the progress reports of a running simulation (see SimulationSession.h).
//
// Both callbacks run while the debugger side waits for their answer; every
// step may re-enter Tcl (user scripts, trace requests to the simulated
// program, the viewer, the converter's start in a nested event loop).
#include <string>

#include "companions/wave/WaveInterface.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "gdb/GdbSession.h"
#include "project/DesignTop.h"
#include "simulation/ConversionModel.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "systemc/Introspection.h"
#include "systemc/code/AttributeHandle.h"
#include "types/TypesDataLoader.h"
#include "utl/Collector.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_sctime::SimTimeWithDelta;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// Thrown when the design is absent: after elaboration for want of the Top, its holder or its
// introspection, and during updates once the session counts as elaborated.
const char kIntrospectionNotFound[] = "Introspection not found";
const char kIntrospectionHolderName[] = "IntrospectionHolder";

// Every named object but the design namespace's, which is loaded once the
// design itself is.
class AllButIntrospectionHolder : public _jyx_telva_utl::Filter<String> {
  public:
    // False holds a name back from the bulk load in load(), which then asks for that one object
    // itself after the design is there.
    bool isOk(const String& name) const override { return !(name == kIntrospectionHolderName); }
};

// {TICKS DELTA} of the document's list variable; 0 0 when it is missing.
SimTimeWithDelta documentTime(Document* document,
                              const _jyx_telva_object::ModelID<Interfaces::ListVariableModel>& id) {
    // A missing variable and an unset one give the same start time, so the first report with a
    // later time counts as an advance.
    Interfaces::ListVariableModel* model = document->getModel(id);
    if (model == nullptr || model->getValue().isNull()) return SimTimeWithDelta();
    return SimTimeWithDelta(model->getValue());
}

// Ordered by the ticks, then by the delta count.
bool laterThan(const SimTimeWithDelta& a, const SimTimeWithDelta& b) {
    // {5 0} is later than {4 9}, and {5 2} later than {5 1}. Equal times answer false, so a
    // repeated report does not count as progress.
    if (a.getTicks() != b.getTicks()) return a.getTicks() > b.getTicks();
    return a.getSecondCount() > b.getSecondCount();
}

// The numbers go in as decimal text, ticks first: 1500 ticks and delta 2 give the list {1500 2},
// the same form documentTime hands back to SimTimeWithDelta.
TclObject timeValue(const SimTimeWithDelta& time) {
    TclObject value;
    value.makeEmptyList();
    value << std::to_string(time.getTicks()).c_str()
          << std::to_string(time.getSecondCount()).c_str();
    return value;
}

// A set the document does not have is skipped, so the callers need not check which of them exist.
void clearSet(
    Document* document,
    const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) {
    if (_jyx_telva_document::tcl::StorableTclObjectSet* set = document->getModel(id)) set->clear();
}

}  // namespace

// The path is asked for at each call, so the holder follows the session's current simulation
// directory.
void SimulationSession::loadTypesData() {
    if (types::TypesDataHolder* holder = getTypesDataHolder())
        holder->attach(getSimulationTypesDataFilePath());
}

// The order matters: the types database is attached first because getTypesData is read at the end,
// and the design file is set before the introspection is fetched, so that the design memory
// receiving the types belongs to the file just named.
void SimulationSession::loadDesignData() {
    loadTypesData();
    top::Top* top = getTop();
    if (top == nullptr) return;
    top->setDesignFile(getDesignMemoryFileName());
    systemc::Introspection* introspection = top->getIntrospection();
    design::DesignMemory* memory =
        introspection != nullptr ? introspection->getDesignMemory() : nullptr;
    if (memory != nullptr) memory->setTypesData(getTypesData());
}

// Without an introspection this stops after the ordinary named objects and the databases; the
// remaining steps all need a design.
void SimulationSession::load() {
    Document* owner = getDocument();
    if (owner == nullptr) return;
    // Loading evaluates Tcl, which may drop other references to the document; this one keeps it
    // alive until the method returns.
    _jyx_telva_object::ObjRef<Document> keep(owner);
    AllButIntrospectionHolder filter;
    owner->loadAllNamedObjects(&filter);
    loadDesignData();
    top::Top* top = getTop();
    if (top == nullptr || top->getIntrospection() == nullptr) return;
    owner->loadNamedObject(String(kIntrospectionHolderName));
    reloadViewOptions();
    extractSocketPairs();
    // True asks for the historic traces of an opened directory; postElaborationCallback passes
    // false for a run that has just elaborated.
    restoreTraces(true);
}

// Element 0 of the arguments holds the three time parameters and element 1 the power attributes to
// trace. The answer is empty; an error thrown by the design check leaves before markElaborated.
TclObject SimulationSession::postElaborationCallback(const TclObject& arguments) {
    Document* owner = getDocument();
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    _jyx_telva_object::ObjRef<SimulationSession> self(this);
    // 1-2: the databases of this run; nothing else changes without a design.
    loadDesignData();
    // Checked before the session is marked elaborated, because from then on updateCallback treats
    // a missing introspection as an error.
    top::Top* top = getTop();
    if (top == nullptr || top->getHolder() == nullptr || top->getIntrospection() == nullptr)
        _jyx_telva_utl::Exception::throwException(String(kIntrospectionNotFound));
    // 3-4
    markElaborated();
    // 1000.0, 1000 and false are the fallbacks for the three values, in that order.
    if (TimeParamsHolder* time = getTimeParamsHolder()) {
        TclObject params = arguments.getElement(0);
        time->setValues(params.getElement(0).getDouble(1000.0),
                        params.getElement(1).getULongLong(1000),
                        params.getElement(2).getBoolean(false));
    }
    // 5
    const bool runScript = getBooleanFromModel(owner, RunSimulationScript);
    // These options are read before any script of this callback runs, so a simulation script that
    // changes RunTranscript does not affect whether the transcript runs this time.
    const bool runTranscript = getBooleanFromModel(owner, RunTranscript);
    const bool restoreLastTracing = getBooleanFromModel(owner, RestoreLastTracing);
    // 6-8
    restoreTimeBreakpoints();
    // Cancelled before the new run's reports arrive; updateCallback hands the converter its next
    // position.
    if (ConversionModel* conversion = ConversionModel::of(this)) conversion->cancel();
    extractSocketPairs();
    // 9: the sets are emptied before the scripts run, so that what they
    // trace stays traced.
    if (restoreLastTracing) {
        restoreTraces(false);
    } else {
        clearSet(owner, TraceList);
        clearSet(owner, TraceBindingsList);
        clearSet(owner, HistoricTraceList);
        clearSet(owner, HistoricTraceBindingsList);
    }
    // 10-11
    if (runScript) eval_user_script(getStringFromModel(owner, SimulationScript));
    if (runTranscript) eval_user_script(get_transcript_file_name());
    // 12-14
    const bool allChannels = getBooleanFromModel(owner, TraceAllPrimitiveChannels);
    // Unlike the script options, these are read after both scripts, so a script can still switch
    // the tracing of all channels or sockets on or off for this run.
    const bool allSockets = getBooleanFromModel(owner, TraceAllSockets);
    if (allChannels || allSockets) traceAllPrimChannelsAllSockets(allChannels, allSockets);
    tracePowerAttributes(arguments.getElement(1));
    // Comes after the restored traces, the scripts and the trace options, so the waves are
    // acquired again with what those steps traced.
    reacquireWaves();
    loadWaveNamesFile();
    // 15-17
    if (getBooleanFromModel(owner, EnableEventDebugging)) extractScEvents();
    // Read after the scripts too, so paths a script puts into the list are traced in this same
    // pass.
    TclObject batch = getListFromModel(owner, BatchTraceList);
    if (!batch.isNull() && batch.getElementCount() > 0) traceHierachicalPaths(batch);
    refreshTlmClients();
    refreshProfilingClients();
    // 18-20
    notifyListeners(SimulationSessionListener::ElaborationDone{this});
    finishResimulateTransaction();
    if (_jyx_telva_gdb::GdbSession* gdb = getGdbSession()) {
        TclObject breakpoints = gdb->getBreakpointList();
        // The debugger may have no list at all; an empty one is passed on then, so the update
        // still takes place.
        if (breakpoints.isNull()) breakpoints.makeEmptyList();
        updateSpecialBreakpoints(breakpoints, nullptr);
    }
    // 21
    TclObject notifications;
    // Builds a list of notifications with one entry, {elaboration_done {}}. It goes out last, when
    // traces, waves and breakpoints have been dealt with.
    notifications.makeEmptyList();
    TclObject none;
    none.makeEmptyList();
    notifications << TclObject::listOf({"elaboration_done", none});
    notify_simulation_listeners(getSessionNumber(), notifications);
    return TclObject();
}

// The arguments are the time, the timing model, the attribute updates and the recording position,
// in that order. Each part is handled on its own, so a report without a time can still carry
// updates.
TclObject SimulationSession::updateCallback(const TclObject& arguments) {
    Document* owner = getDocument();
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    _jyx_telva_object::ObjRef<SimulationSession> self(this);
    // 1-2
    bool advanced = false;
    TclObject reported = arguments.getElement(0);
    if (!reported.isNull()) {
        SimTimeWithDelta time(reported);
        // The stored time does not move backwards: with {100 3} stored, {100 2} and {100 3} change
        // nothing, while {100 4} is stored and later makes the TLM clients refresh.
        if (laterThan(time, documentTime(owner, CurrentTime))) {
            setValueToModel(owner, CurrentTime, timeValue(time));
            advanced = true;
        }
    }
    // Both timing variables are overwritten at every report, with the empty text when none is
    // given, whether or not time advanced.
    const char* model = arguments.getElement(1).getString("");
    setStringToModel(owner, ActualTimingModel, model);
    setStringToModel(owner, CurrentTimingModel, model);
    // 3-6
    if (isElaborated) {
        // The time and timing model are already stored when this throws, and they stay stored.
        systemc::Introspection* introspection = getIntrospection();
        if (introspection == nullptr)
            _jyx_telva_utl::Exception::throwException(String(kIntrospectionNotFound));
        TclObject updates = arguments.getElement(2);
        TclObject collected;
        collected.makeEmptyList();
        const int count = updates.isNull() ? 0 : updates.getElementCount();
        for (int i = 0; i < count; ++i) {
            TclObject update = updates.getElement(i);
            TclObject descriptor = update.getElement(0);
            if (descriptor.isNull()) continue;
            const systemc::Handle* handle = introspection->getHandle(nullptr, descriptor);
            String name(update.getElement(1).getString(""));
            if (handle == nullptr || name.isEmpty()) continue;
            // Read as signed and then converted, so -1 becomes the largest unsigned long; being
            // nonzero, it still creates an attribute.
            const unsigned long value =
                static_cast<unsigned long>(update.getElement(2).getLongLong(0));
            // An update to 0 reaches an attribute that exists; none is made
            // for it.
            const systemc::AttributeHandle* existing = systemc::AttributeHandle::find(handle, name);
            if (existing != nullptr) {
                const_cast<systemc::AttributeHandle*>(existing)->update(value);
            } else if (value != 0) {
                // The reference owns the new handle while it is added to the attributes and then
                // marked as traced.
                _jyx_telva_object::ObjRef<systemc::AttributeHandle> made(
                    new systemc::AttributeHandle(handle, name, value));
                systemc::AttributeHandle::add(made);
                introspection->markHandleTraced(made);
            } else {
                continue;
            }
            // The descriptor is that of the object carrying the attribute. Two updated attributes
            // of one object therefore add it twice.
            collected << TclObject::listOf({descriptor});
        }
        // Data is acquired once for the whole report instead of once per update, and not at all
        // when every update was skipped.
        if (collected.getElementCount() > 0) {
            TclObject signals = acquireData(collected, Acquire::DEFAULT);
            _jyx_telva_wave::WaveInterface::singleton()->reacquire(owner, signals);
        }
    }
    // 7-8: a report without a position (a run that records nothing) has
    // nothing for the converter, which it would start for nothing.
    if (advanced) refreshTlmClients();
    TclObject position = arguments.getElement(3);
    ConversionModel* conversion = ConversionModel::of(this);
    // An empty text counts as no position, but "0" is one and reaches the converter as 0.
    if (conversion != nullptr && !position.isNull() && *position.getString("") != '\0')
        conversion->update(position.getULongLong(0));
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
