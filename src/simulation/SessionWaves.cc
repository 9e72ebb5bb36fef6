// Placeholder definitions, replaced by the real ones.
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {
[[noreturn]] void unbuiltWaves(const char* what) {
    _jyx_telva_utl::Exception::throwException(String("not built yet: ") + what);
}
}  // namespace

String SimulationSession::getWaveFileByWaveTitle(const String&) const {
    unbuiltWaves("getWaveFileByWaveTitle");
}
String SimulationSession::getWaveTitleByWaveFile(const String&) {
    unbuiltWaves("getWaveTitleByWaveFile");
}
TclObject SimulationSession::getAllNamesFiles() const { unbuiltWaves("getAllNamesFiles"); }
String SimulationSession::getNewWaveName() const { unbuiltWaves("getNewWaveName"); }
void SimulationSession::addToWave(const String&, const TclObject&) { unbuiltWaves("addToWave"); }
void SimulationSession::addToWaveAlternativeData(const String&, const TclObject&) {
    unbuiltWaves("addToWaveAlternativeData");
}
void SimulationSession::reacquireWaves() { unbuiltWaves("reacquireWaves"); }
void SimulationSession::loadWaveNamesFile() { unbuiltWaves("loadWaveNamesFile"); }
TclObject SimulationSession::set_public_current_wave(const String&) {
    unbuiltWaves("set_public_current_wave");
}
TclObject SimulationSession::public_command_new_wave_name(const TclObject&) {
    unbuiltWaves("public_command_new_wave_name");
}
TclObject SimulationSession::public_command_wave_names(const TclObject&) {
    unbuiltWaves("public_command_wave_names");
}
TclObject SimulationSession::public_command_wave_create(const TclObject&) {
    unbuiltWaves("public_command_wave_create");
}
TclObject SimulationSession::public_command_wave_open(const TclObject&) {
    unbuiltWaves("public_command_wave_open");
}
TclObject SimulationSession::public_command_wave_clear(const TclObject&) {
    unbuiltWaves("public_command_wave_clear");
}
TclObject SimulationSession::public_command_wave_add(const TclObject&) {
    unbuiltWaves("public_command_wave_add");
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
