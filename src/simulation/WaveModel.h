// The wave model of a simulation document: the names files behind the
// waveform viewer's waves and their titles, adding to a wave, re-acquiring
// the waves of a new run, the wave of V2_WAVE_NAMES_FILE, opening a wave
// (OpenNewWaveCommand) and the public wave commands.
//
// A wave titled T is a window of the viewer backed by the names file
// SimulationDirectory/T.wave: one item per line, written as one Tcl list
// element followed by a blank. A names file belongs to an open wave when it
// is the same file (links followed) as the file of a WaveInfoList record
// {NAME FILE THIRD}; the wave object is then named NAME. Files that cannot
// be opened read as empty and are written as nothing, without an error.
//
// Ownership: the document owns the model (registered as WaveModel::ID by
// the document's maker); the model holds the session weakly, so every
// operation does nothing, or answers empty, once the session or its
// document is gone. Main thread only.
//
// Re-entry: the globs and file queries evaluate Tcl; the viewer's requests
// and the converter's start wait in nested event loops.
#ifndef SIMULATION_WAVEMODEL_H
#define SIMULATION_WAVEMODEL_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class WaveModel : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_object::ModelID<WaveModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static WaveModel* of(const SimulationSession* session);

    explicit WaveModel(SimulationSession* session);
    ~WaveModel() override;

    // SimulationDirectory/TITLE.wave. Throws "Wave name not specified." for
    // an empty title and "Invalid wave name ..." for ".", ".." and a title
    // holding "/": a title never leads out of the directory. The null text
    // without the session.
    String getWaveFileByWaveTitle(const String& title) const;
    // The last component without its extension.
    static String getWaveTitleByWaveFile(const String& path);
    // The wave name of a names file: its tail cut at its last "." (a tail
    // without one stays whole); OpenNewWaveCommand::getWaveNameFromNamesFilePath.
    static String getWaveNameByNamesFile(const String& path);
    // The names files of the simulation directory, in glob's order.
    TclObject getAllNamesFiles() const;
    // The names file of the first free title "waveN" (N >= 1; names files
    // wave0.wave and wave.wave take no number).
    String getNewWaveName() const;
    // The items acquired into the open wave of TITLE's names file; when no
    // wave has it open, appended to the file (a newline first when the file
    // does not end in one).
    void addToWave(const String& title, const TclObject& items);
    // addToWave with the main document's TraceMode "trace_socket_only" for
    // its duration when it is "trace_socket_with_data_and_phase"; the text
    // is put back however addToWave ends.
    void addToWaveAlternativeData(const String& title, const TclObject& items);
    // After a new run (with a simulation directory): the kept container
    // sizes restored, then every open wave whose names file exists gets its
    // database enabled and the file's items acquired.
    void reacquireWaves();
    // The wave of V2_WAVE_NAMES_FILE (an existing file), made and filled
    // when the viewer shows no wave of this simulation yet.
    void loadWaveNamesFile();
    // Shows the open wave whose names file is the same file as `path`; else
    // creates a wave for `path` and acquires its handles into it; for an
    // empty path creates a wave for the first free names file
    // (getNewWaveName) and has it saved. Unless `fromPublic`, the public
    // current wave becomes the wave's name (setPublicCurrentWave).
    void openWave(String path, bool fromPublic);
    // ::v2::simulation::public::impl::set_current_wave NAME in the public
    // interpreter (its error throws). Empty.
    TclObject setPublicCurrentWave(const String& name);

    // The public wave commands (::v2::simulation::public::impl::...):
    // new_wave_name (a title), wave_names (the titles), and wave_create,
    // wave_open, wave_clear WAVENAME, refused with "wrong # args: should be
    // \"wave create wavename\"" (and the like) and "Wave name not
    // specified."; wave_open does nothing when V2_BATCH_MODE is exactly "1".
    // wave_create empties the names file of a wave that is not open and
    // tells the listeners (UpdateTree); wave_clear clears an open wave, else
    // empties its file; wave_open runs OpenNewWaveCommand
    // (TraceWaveCommands.h) from the public side. wave_add WAVENAME ?-trace?
    // ITEMS... is the acquire command on handles; with "-trace" and items,
    // the transcript gets "trace ITEMS...". Without the session or its
    // document they do nothing and answer empty. waveAdd and waveOpen are
    // defined with the commands they run (TraceTclCommands.cc,
    // TraceWaveCommands.cc).
    TclObject newWaveName(const TclObject& arguments);
    TclObject waveNames(const TclObject& arguments);
    TclObject waveCreate(const TclObject& arguments);
    TclObject waveOpen(const TclObject& arguments);
    TclObject waveClear(const TclObject& arguments);
    TclObject waveAdd(const TclObject& arguments);

  private:
    // The one word of a wave command (`usage` its form for the error), which
    // must not be empty.
    static String waveNameOf(const TclObject& arguments, const char* usage);

    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_WAVEMODEL_H
