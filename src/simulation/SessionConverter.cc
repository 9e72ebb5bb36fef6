// The session's converter: its client, made once and reused from run to run,
// and the two reports of the converter (see SimulationSession.h).
#include <string>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/wave/WaveInterface.h"
#include "companions/wave/WaveObject.h"
#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "simulation/SimulationSession.h"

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

// Covers a missing variable as well as an unreadable value: both come back as the zero time, so
// callers can pass the result on unchecked.
SimTimeWithDelta variableTime(Document* document,
                              const _jyx_telva_object::ModelID<Interfaces::ListVariableModel>& id) {
    Interfaces::ListVariableModel* model = document->getModel(id);
    return model != nullptr ? timeOf(model->getValue()) : SimTimeWithDelta();
}

// A strict order: the ticks decide, and the delta breaks a tie. So {100 2} is later than {100 1},
// {101 0} is later than both, and equal times are not later than each other.
bool later(const SimTimeWithDelta& a, const SimTimeWithDelta& b) {
    if (a.getTicks() != b.getTicks()) return a.getTicks() > b.getTicks();
    return a.getSecondCount() > b.getSecondCount();
}

}  // namespace

double SimulationSession::getTimeResolution() const { return getTimeParams().resolution; }

unsigned long long SimulationSession::getDefaultTimeUnitTicks() const {
    return getTimeParams().ticksPerDefaultUnit;
}

void SimulationSession::createConverterClient() {
    // Repeated calls stop here, so the session is registered as a listener once per client.
    if (converterClient != nullptr) return;
    ConverterClient* made = ConverterClient::createConverterClient(this);
    // The member stays null on failure, so a later call tries again and cancel and update do
    // nothing until then.
    if (made == nullptr) return;
    converterClient = made;
    ConverterClientListener* listener = this;
    made->addListener(listener);
}

void SimulationSession::cancelConverterClient() {
    if (converterClient != nullptr) converterClient->cancel();
}

void SimulationSession::updateWaveDatabase(unsigned long long position) {
    if (converterClient != nullptr) converterClient->update(position);
}

// The first part of the event is the time reached, the second the transaction records. The time is
// stored before the waves are refreshed, because the refresh reads CurrentTime back from the
// document.
void SimulationSession::fire(const ConverterClientListener::WaveDatabaseUpdatedEvent& event) {
    if (Document* owner = getDocument()) {
        SimTimeWithDelta reached = timeOf(event.first);
        Interfaces::ListVariableModel* current = owner->getModel(CurrentTime);
        // CurrentTime never moves backwards here: with {100 3} stored, an event for {100 2} leaves
        // it alone.
        if (current != nullptr && later(reached, timeOf(current->getValue()))) {
            TclObject value;
            // The value is rebuilt as a list of two decimal texts, such as {100 2}, the shape
            // timeOf reads.
            value.makeEmptyList();
            value << std::to_string(reached.getTicks()).c_str()
                  << std::to_string(reached.getSecondCount()).c_str();
            current->setValue(value);
        }
        // Runs even when the time did not advance; the waves then get the later time already
        // stored.
        _jyx_telva_wave::WaveInterface::singleton()->refreshWavesViewingSimulation(
            owner, variableTime(owner, CurrentTime), getTimeParams(),
            variableTime(owner, LastEventTime));
    }
    refreshTlmClients();
    // The pipelined transactions the converter found: their tracks go into
    // every wave of this simulation.
    const TclObject& records = event.second;
    if (records.isNull() || records.getElementCount() == 0) return;
    TclObject signals = acquirePipelinedTransactionData(records, false);
    // A result of at most one element is taken as no tracks, and the waves stay untouched.
    if (signals.getElementCount() <= 1) return;
    Document* owner = getDocument();
    if (owner == nullptr) return;
    TclObject waves =
        _jyx_telva_wave::WaveInterface::singleton()->getWaveInfoListViewingSimulation(owner);
    const int count = waves.isNull() ? 0 : waves.getElementCount();
    for (int i = 0; i < count; ++i) {
        _jyx_telva_wave::WaveObject wave(
            _jyx_telva_utl::String(waves.getElement(i).getElement(0).getString()));
        // The signals go in first, so that what is saved and shown already includes them.
        wave.reacquire(signals);
        wave.save();
        wave.show();
    }
}

void SimulationSession::fire(const ConverterClientListener::AnalysisDatabaseUpdatedEvent&) {
    analysis_interface::AnalysisInterface::singleton()->refreshAnalysisData(
        getSimulationDirectory());
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
