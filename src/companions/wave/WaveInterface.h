// The process-wide client of the waveform viewer for everything that is not
// one wave window: it creates waves, lists them, and tells the viewer about a
// simulation's life (its time, a new run, re-acquired signals). It is also
// the event source that tells the program the viewer's list of waves may
// have changed, and it owns the two Tcl commands the viewer calls back.
//
// The viewer knows a simulation by its document's identifier
// (Document::getID), the first argument of every request about one
// simulation. Every request is a static call of "COM/owz/wfe/RemoteInterface"
// (grammar in WaveMessages.h):
//
//   operation                       connection  method
//   createWaveObj                   start       Wave
//   getWaveInfoList                 existing    get_wave_info_list
//   getWaveInfoListViewingSimulation existing   get_wave_info_list_viewing_simulation
//   setAcquireMode                  start       set_acquire_mode (nothing for a null mode)
//   destroyWaves                    existing    destroy_waves (failures silent)
//   refreshWavesViewingSimulation   existing    refresh_waves_viewing_simulation
//   destroyWavesViewingSimulation   existing    destroy_waves_viewing_simulation
//                                               (a failure is a message box)
//   syncTimeWaves                   existing    sync_time_waves
//   prepareForResimulate            existing    prepare_for_resimulate
//   reacquire                       existing    reacquire
//
// "start": WaveConnection::get(false), which starts the viewer at the call
// when it is not running; "existing": WaveConnection::get(true), and the
// operation does nothing (answering an empty value where it answers) when no
// viewer is connected. An operation given a null document does nothing,
// before any connection is looked at. All but destroyWaves and
// destroyWavesViewingSimulation let the connection layer's Exception reach
// the caller.
//
// WaveListChangedEvent goes to the listeners (dead ones dropped) after
// createWaveObj, after prepareForResimulate, on ::wave::on_destroyed, and
// when a viewer's connection closes.
//
// Wave names are "wave" and a number that starts at 1 and grows with every
// creation in the process, whatever simulation it is for; a failed creation
// still uses its number.
//
// Decision: refreshWavesViewingSimulation sends the chosen time's three
// stored components in their stored order (ticks, second count, delta
// count).
//
// Re-entry: a request that starts the viewer waits in a nested event loop,
// in which ::wave::on_destroyed and any other callback can run. Main thread
// only.
#ifndef COMPANIONS_WAVE_WAVEINTERFACE_H
#define COMPANIONS_WAVE_WAVEINTERFACE_H

#include <cstdint>

#include "object/WeakObjectList.h"
#include "sctime/SimTime.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_wave {

// The viewer's list of waves may have changed: read it again.
struct WaveListChangedEvent {};

class WaveInterfaceListener : public _jyx_telva_object::DefaultObject {
  public:
    ~WaveInterfaceListener() override;
    virtual void fire(const WaveListChangedEvent& event) = 0;
};

// One entry of a wave-info list: the wave's name, the path of its wave file
// (given when it was created) and a third text of the viewer's, carried
// along unchanged. The entries the viewer answers are lists of these three
// items in this order.
struct WaveObjectInfo {
    _jyx_telva_utl::String name;
    _jyx_telva_utl::String file;
    _jyx_telva_utl::String third;
};

class WaveInterface : public _jyx_telva_object::Model<WaveInterfaceListener>,
                      public _jyx_telva_tcl::net::ConnectionListener {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_document::Document Document;

    // The one instance, made (with initializeTcl) at the first call and kept
    // until exit.
    static WaveInterface* singleton();
    // Once per process: registers ::wave::on_destroyed and
    // ::wave::show_help_topic in the current interpreter, then sources
    // $V2_HOME/tcl/wave_client/init.tcl (its error is ignored).
    static void initializeTcl();
    // ::wave::on_destroyed ARGS...: the viewer destroyed a wave window. The
    // arguments are ignored; the listeners get WaveListChangedEvent. Empty.
    static TclObject onDestroyed(const TclObject& arguments);
    // ::wave::show_help_topic ARGS...: opens the text of the argument list
    // as a topic of the online help. Empty.
    static TclObject showHelpTopic(const TclObject& arguments);

    ~WaveInterface() override;

    // A new wave for `document`'s simulation: the name "waveN" with the next
    // number, sent with the document's identifier, the simulation directory
    // and the wave file; the viewer's answer is not used. The listeners get
    // WaveListChangedEvent. The null String for a null document (no number
    // used).
    String createWaveObj(Document* document, const String& simulationDirectory,
                         const String& waveFile);
    // The viewer's list of waves, all or those of one simulation (entries
    // as WaveObjectInfo describes); null without a viewer or for a null
    // document.
    TclObject getWaveInfoList();
    TclObject getWaveInfoListViewingSimulation(Document* document);
    void setAcquireMode(const String& mode);
    // `names` is the caller's array expression of the names, sent as it is.
    void destroyWaves(const TclObject& names);
    // Sends the current time when its ticks are valid (not all ones), else
    // the last event time: the document's identifier; the time's ticks,
    // second count and delta count; the resolution; the ticks per default
    // unit; the name of the time's display unit (null when it has none),
    // its magnitude and its number of decimals.
    void refreshWavesViewingSimulation(Document* document,
                                       const _jyx_telva_sctime::SimTimeWithDelta& currentTime,
                                       const _jyx_telva_sctime::TimeParams& params,
                                       const _jyx_telva_sctime::SimTimeWithDelta& lastEventTime);
    // A failure shows the error box "Error: cannot save wave " and the
    // exception's text (tk_messageBox, its outcome ignored) and returns.
    void destroyWavesViewingSimulation(Document* document);
    void syncTimeWaves(Document* document, int64_t first, int64_t second, int64_t third);
    // The flags go as 0 or 1. The listeners get WaveListChangedEvent after
    // the request (not when nothing was sent).
    void prepareForResimulate(Document* document, const String& simulationDirectory,
                              bool littleEndian, bool removeLeadingZeroes);
    // `signals` is the caller's array expression, sent as it is.
    void reacquire(Document* document, const TclObject& signals);

    // A viewer's connection closed: the listeners get WaveListChangedEvent.
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    using _jyx_telva_tcl::net::ConnectionListener::fire;

    // The number the next wave will get.
    uint32_t getNextWaveNumber() const { return nextWaveNumber; }

  private:
    WaveInterface();
    // Sends WaveListChangedEvent to the listeners.
    void notifyWaveListChanged();

    uint32_t nextWaveNumber;
};

}  // namespace _jyx_telva_wave

#endif  // COMPANIONS_WAVE_WAVEINTERFACE_H
