// The abstract external simulation control (see ExternalSimulationControl.h).
#include "companions/external/ExternalSimulationControl.h"

namespace _jyx_telva_v2 {
namespace external_simulation_control {

ControlledSimulation::~ControlledSimulation() {}

ExternalSimulationControlListener::~ExternalSimulationControlListener() {}

void ExternalSimulationControlListener::fire(const Event&) {}

// Sets the flag directly instead of through on_enabled, so construction notifies nobody.
ExternalSimulationControl::ExternalSimulationControl() : enabled(true) {}

ExternalSimulationControl::~ExternalSimulationControl() {}

// The flag is written before the notification, so that a listener calling isEnabled from fire
// already reads the new value.
void ExternalSimulationControl::on_enabled() {
    enabled = true;
    notifyStateChanged();
}

void ExternalSimulationControl::on_disabled() {
    enabled = false;
    notifyStateChanged();
}

bool ExternalSimulationControl::isEnabled() { return enabled; }

// Also serves changes other than the flag: BorqSimulationControl calls it at the end of quit.
void ExternalSimulationControl::notifyStateChanged() {
    notifyListeners(ExternalSimulationControlListener::Event());
}

}  // namespace external_simulation_control
}  // namespace _jyx_telva_v2
