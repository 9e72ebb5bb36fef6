// The files a run keeps in its simulation directory: their names, the two
// files that remember the simulated project and design, the lists used to
// copy a simulation's files, the editor buffer names and the single-kernel
// check: functions over a session (SimulationSession.h) or a directory.
//
// The names of the files a run keeps in its simulation directory D. Each
// path operation has a form taking D and a form taking the session (its
// SimulationDirectory); the name is D and the file name joined
// as path elements, the bare file name for an empty D:
//
//   getHistoryFileName                  JYX_TELVA_SIM_history.data
//   getTLMHistoryFileName               JYX_TELVA_SIM_history.data.direct
//   getRecordingFileNames               the two above, then what the
//                                       converter makes of the recording
//                                       (tools/v2-converter/Conversion.h):
//                                       ...history.data.wave_db,
//                                       ...history.data.analysis.analog,
//                                       JYX_TELVA_SIM_LastSummaryTime,
//                                       JYX_TELVA_SIM_summary.tcl
//   get_transcript_file_name            JYX_TELVA_SIM_transcript.tcl
//   getStoragePath_SimulatingProjectName  JYX_TELVA_SIM_SimulatingProjectName
//   getStoragePath_SimulatingScMain     JYX_TELVA_SIM_SimulatingScMain
//   getDesignMemoryFileName             EXECUTABLE.dgn   (the base name
//   getSimulationTypesDataFilePath      EXECUTABLE.db     of Executable
//                                                         without extension)
//
// None reports an error: a missing file reads as the empty value.
//
// Re-entry: the globs, the file queries, the copies and the external check
// evaluate Tcl in the current interpreter. Main thread only.
#ifndef SIMULATION_SESSIONFILES_H
#define SIMULATION_SESSIONFILES_H

#include <vector>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace project {
class Project;
}
namespace simulation {

class SimulationSession;

_jyx_telva_utl::String getHistoryFileName(const _jyx_telva_utl::String& directory);
_jyx_telva_utl::String getHistoryFileName(const SimulationSession* session);
_jyx_telva_utl::String getTLMHistoryFileName(const _jyx_telva_utl::String& directory);
_jyx_telva_utl::String getTLMHistoryFileName(const SimulationSession* session);
// The files of one run's recording in D, the recording first (see the
// table above): a new run removes them at its start, so that nothing of an
// earlier run is read as its own (StartCommands.h, step 12).
std::vector<_jyx_telva_utl::String> getRecordingFileNames(const _jyx_telva_utl::String& directory);
_jyx_telva_utl::String get_transcript_file_name(const _jyx_telva_utl::String& directory);
_jyx_telva_utl::String get_transcript_file_name(const SimulationSession* session);
_jyx_telva_utl::String getStoragePath_SimulatingProjectName(
    const _jyx_telva_utl::String& directory);
_jyx_telva_utl::String getStoragePath_SimulatingProjectName(const SimulationSession* session);
_jyx_telva_utl::String getStoragePath_SimulatingScMain(const _jyx_telva_utl::String& directory);
_jyx_telva_utl::String getStoragePath_SimulatingScMain(const SimulationSession* session);
_jyx_telva_utl::String getDesignMemoryFileName(const SimulationSession* session);
_jyx_telva_utl::String getSimulationTypesDataFilePath(const SimulationSession* session);
// Whether `path` is textually get_transcript_file_name().
bool file_transcript_p(const SimulationSession* session, const _jyx_telva_utl::String& path);

// The text of SimulatingProjectName (SimulatingScMain) written as the
// whole of its file in SimulationDirectory; nothing without a document.
void store_SimulatingProjectName(SimulationSession* session);
void store_SimulatingScMain(SimulationSession* session);
// The whole file of D (of SimulationDirectory); the empty value when it
// cannot be read.
_jyx_telva_tcl::utl::TclObject read_SimulatingProjectName(const _jyx_telva_utl::String& directory);
_jyx_telva_tcl::utl::TclObject read_SimulatingProjectName(const SimulationSession* session);
_jyx_telva_tcl::utl::TclObject read_SimulatingScMain(const _jyx_telva_utl::String& directory);
_jyx_telva_tcl::utl::TclObject read_SimulatingScMain(const SimulationSession* session);
// read_..() into the variable (a missing file empties it).
void load_SimulatingProjectName(SimulationSession* session);
void load_SimulatingScMain(SimulationSession* session);

// Every path a simulation stores in D, a list in the order of the
// patterns JYX_TELVA_SIM_*, *.dgn, *.db, *.wave, *.zq, wave*,
// .telva_view_options (a path matching two is listed twice; entries of
// any kind). Empty for an empty D: no directory, nothing of a run's.
_jyx_telva_tcl::utl::TclObject getAllStorablePathes(const _jyx_telva_utl::String& directory);
// Copies the stored paths of SimulationDirectory, except the recording
// (JYX_TELVA_SIM_history.data) and the databases (*.dgn, *.db), into the
// directory `target` (made when missing). Nothing for an empty target,
// the simulation's own directory, or a target that is no directory and
// cannot be made one. A failed copy is not reported.
void copyToSimulationDirectory(SimulationSession* session, const _jyx_telva_utl::String& target);
// The "*.ans" entries of SimulationDirectory's parent; the empty value
// for an empty SimulationDirectory.
_jyx_telva_tcl::utl::TclObject getAllAnalysisSessions(const SimulationSession* session);
// The project named by SimulatingProjectName; null for none.
project::Project* getSimulatingProject(const SimulationSession* session);
// "Simulation: " followed by SimulationDirectory.
_jyx_telva_utl::String generateCompilationBufferName(const SimulationSession* session);
// Whether `name` begins with "Simulation: ".
bool isItSimulationBufferName(const _jyx_telva_utl::String& name);
// Into EmacsCompileFramePath.
void setEmacsCompileFramePath(SimulationSession* session, const _jyx_telva_utl::String& framePath);
// Whether the executable is a single-kernel simulator: false for an
// empty path and for one that does not exist, is a directory or is not
// readable; with TELVA_KRELLWORKS set, true for a file named "drupk" or
// "drupk.exe" (nothing run); else false unless TELVA_WITH_NC is set and
// does not begin with "0"; then whether $V2_HOME/objdump_and_grep.pl
// (run by perl, no shell) answers that the executable holds the symbol
// svGetUserData. A failed or non-boolean answer is false. Blocks while
// the script runs.
bool is_single_kernel_simulator(const _jyx_telva_utl::String& executable);

// The document's SimulationDirectory listed where it belongs: with the
// project named by its SimulatingProjectName when that is loaded, else in
// the main document's ExternalSimulations unless an equal element is there
// (SimulationDocumentBuilder::updateSimulationLists).
void listSimulationDirectory(_jyx_telva_document::Document* document);
// The title of a wave's names file: its last component without its
// extension (WaveModel::getWaveTitleByWaveFile).
_jyx_telva_utl::String getWaveTitleOfNamesFile(const _jyx_telva_utl::String& path);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONFILES_H
