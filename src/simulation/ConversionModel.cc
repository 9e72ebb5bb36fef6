// The conversion model: the converter's client and its two reports (see
// ConversionModel.h).
#include "simulation/ConversionModel.h"

#include <string>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/wave/WaveInterface.h"
#include "companions/wave/WaveObject.h"
#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_sctime::SimTimeWithDelta;
using _jyx_telva_tcl::utl::TclObject;

namespace {

// A {time delta} value of the document: a missing or unreadable item reads
// as 0 (the delta is the second component of the three).
SimTimeWithDelta timeOf(const TclObject& value) {
    return value.isNull() ? SimTimeWithDelta() : SimTimeWithDelta(value);
}

SimTimeWithDelta variableTime(Document* document,
                              const _jyx_telva_object::ModelID<Interfaces::ListVariableModel>& id) {
    // A document that has no such variable reads as time zero, so callers cannot tell a missing
    // variable from one that stands at 0.
    Interfaces::ListVariableModel* model = document->getModel(id);
    return model != nullptr ? timeOf(model->getValue()) : SimTimeWithDelta();
}

// Strict order by ticks, then by the second count: {100 2} is later than {100 1}, while {100 1} is
// not later than itself. Equal times therefore answer false, and the wave report below leaves
// CurrentTime unwritten.
bool later(const SimTimeWithDelta& a, const SimTimeWithDelta& b) {
    if (a.getTicks() != b.getTicks()) return a.getTicks() > b.getTicks();
    return a.getSecondCount() > b.getSecondCount();
}

}  // namespace

_jyx_telva_object::ModelID<ConversionModel> ConversionModel::ID;

ConversionModel* ConversionModel::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

ConversionModel::ConversionModel(SimulationSession* owner) : session(owner) {}

ConversionModel::~ConversionModel() {
    // The cancel has to come while the reference is still held, because cancel() does nothing once
    // the client is null.
    cancel();
    client = nullptr;
}

_jyx_telva_utl::String ConversionModel::getSimulationDirectory() const {
    SimulationSession* live = session;
    return live != nullptr ? live->getSimulationDirectory() : _jyx_telva_utl::String();
}

Document* ConversionModel::getConverterDocument() const {
    return SimulationSession::getDocument(session);
}

double ConversionModel::getTimeResolution() const {
    SimulationSession* live = session;
    // With the session gone the converter still gets a usable number, that of default-constructed
    // time parameters. The default unit's ticks below fall back the same way.
    return live != nullptr ? TimeParamsHolder::timeParamsOf(live).resolution
                           : _jyx_telva_sctime::TimeParams().resolution;
}

unsigned long long ConversionModel::getDefaultTimeUnitTicks() const {
    SimulationSession* live = session;
    return live != nullptr ? TimeParamsHolder::timeParamsOf(live).ticksPerDefaultUnit
                           : _jyx_telva_sctime::TimeParams().ticksPerDefaultUnit;
}

void ConversionModel::createClient() {
    if (client != nullptr) return;
    ConverterClient* made = ConverterClient::createConverterClient(this);
    // A failed creation leaves the field null, so a later call tries again; the field is set only
    // once there is a client to keep.
    if (made == nullptr) return;
    client = made;
    ConverterClientListener* listener = this;
    made->addListener(listener);
}

void ConversionModel::cancel() {
    if (client != nullptr) client->cancel();
}

void ConversionModel::update(unsigned long long position) {
    if (client == nullptr) return;
    // Where the run stands: the time of its last stop, or at its end the
    // time its simulation ended at (the run-time's exit stop tells it).
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) {
        // Without a document there is no run time to pass on, so the position goes alone. A
        // document that merely lacks CurrentTime takes the call below and sends 0 ticks.
        client->update(position);
        return;
    }
    // Only the ticks are passed; the delta of CurrentTime is dropped.
    client->update(position, variableTime(owner, Interfaces::CurrentTime).getTicks());
}

void ConversionModel::fire(const WaveDatabaseUpdatedEvent& event) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    // The member reference is weak. This counted one keeps the session alive to the end of the
    // report, since the acquisition below evaluates Tcl and may release others.
    _jyx_telva_object::ObjRef<SimulationSession> keep(live);
    if (Document* owner = live->getDocument()) {
        SimTimeWithDelta reached = timeOf(event.first);
        Interfaces::ListVariableModel* current = owner->getModel(Interfaces::CurrentTime);
        // CurrentTime only moves forward here. With {500 1} stored, a report of {500 2} is
        // written, but {400 9} is not, because its ticks are compared first.
        if (current != nullptr && later(reached, timeOf(current->getValue()))) {
            TclObject value;
            value.makeEmptyList();
            value << std::to_string(reached.getTicks()).c_str()
                  << std::to_string(reached.getSecondCount()).c_str();
            current->setValue(value);
        }
        // CurrentTime is read again after the possible write, so the waves are refreshed to the
        // later of the stored and the reported time, not simply to the reported one.
        _jyx_telva_wave::WaveInterface::singleton()->refreshWavesViewingSimulation(
            owner, variableTime(owner, Interfaces::CurrentTime),
            TimeParamsHolder::timeParamsOf(live), variableTime(owner, Interfaces::LastEventTime));
    }
    live->refreshTlmClients();
    // The pipelined transactions the converter found: their tracks go into
    // every wave of this simulation.
    const TclObject& records = event.second;
    // A report without records ends here, with the time, the waves and the TLM clients already
    // brought up to date.
    if (records.isNull() || records.getElementCount() == 0) return;
    if (pipelineAcquirer == nullptr) return;
    TclObject signals = pipelineAcquirer(live, records);
    if (signals.isNull() || signals.getElementCount() <= 1) return;
    // The document is looked up anew because the acquisition evaluates Tcl, during which it may
    // have gone away.
    Document* owner = live->getDocument();
    if (owner == nullptr) return;
    TclObject waves =
        _jyx_telva_wave::WaveInterface::singleton()->getWaveInfoListViewingSimulation(owner);
    const int count = waves.isNull() ? 0 : waves.getElementCount();
    for (int i = 0; i < count; ++i) {
        // The first element of each row identifies the wave. The signals are reacquired before the
        // save, so that what is saved already includes the new tracks.
        _jyx_telva_wave::WaveObject wave(
            _jyx_telva_utl::String(waves.getElement(i).getElement(0).getString()));
        wave.reacquire(signals);
        wave.save();
        wave.show();
    }
}

void ConversionModel::fire(const AnalysisDatabaseUpdatedEvent&) {
    analysis_interface::AnalysisInterface::singleton()->refreshAnalysisData(
        getSimulationDirectory());
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
