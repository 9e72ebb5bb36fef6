// The analysis interface: where the analysis windows and the simulation
// sessions of one process meet.
//
// One process-wide AnalysisInterface counts the analysis windows open on
// each simulation directory and carries seven kinds of events and one
// question from whoever raises them to every registered listener. Nothing
// leaves the process: raising an event is a plain call of each listener's
// `fire`, in listener order, on the main thread.
//
//   event                                 raised by               fields
//   AnalysisDataChangedEvent              refreshAnalysisData     directory
//   AnalysisTracksAddedEvent              addTracksToAnalysis     directory, tracks
//   SyncTimeInAnalysisEvent               syncTimeInAnalysis,     start, end, runtime,
//                                         requestSyncTime...      sender, interval
//   RequestUpdateSimulationEvent          requestUpdateSimulation directory, changed
//   RequestUpdateTreeEvent                requestUpdateTree       directory
//   RequestUpdateAnalysisWindowListEvent  requestUpdateAnalysisWindowList
//   RequestSyncTimeFromAnalysisEvent      requestSyncTimeFromAnalysis
//                                                                 start, end, runtime
//   RunGoingOnQuestion                    isRunGoingOn            directory, goingOn
//
// A session tells the windows that its data changed (also when its
// program ended) or that tracks were added; a window asks the sessions to
// update a simulation, to rebuild a tree, to refresh their list of windows
// or to follow its view, and with the last request also tells the other
// windows (requestSyncTimeFromAnalysis raises the request, then the
// synchronisation, in that order). A window also asks whether a run of this
// process is still going on in a directory (a question: the session of
// that run sets its answer).
//
// Listeners are held weakly, in registration order (object/WeakObjectList.h):
// a listener that died, or is being finalized, is dropped from the list by
// the next event that meets it; an Exception a listener throws by pointer is
// dropped and the next listener still gets the event. A listener overrides
// only the `fire` of the events it wants.
//
// Invariant: every directory in the window counts has a count of at least 1.
//
// Lifetime: the singleton is made on the first call of singleton() (safe
// against concurrent first calls) and lives to the end of the process.
// Everything else runs on the main thread and takes no lock.
#ifndef ANALYSIS_INTERFACE_ANALYSISINTERFACE_H
#define ANALYSIS_INTERFACE_ANALYSISINTERFACE_H

#include <cstdint>

#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analysis_interface {

// ---- Events (built on the stack by the raising operation) ---------------------------------------

struct AnalysisDataChangedEvent {
    _jyx_telva_utl::String directory;
};

struct AnalysisTracksAddedEvent {
    _jyx_telva_utl::String directory;
    _jyx_telva_tcl::utl::TclObject tracks;  // a list of track descriptors
};

// Times in view ticks.
struct SyncTimeInAnalysisEvent {
    long long startTime;
    long long endTime;
    long long runtime;
    long sender;         // the identity of the requesting object; 0 for none
    long long interval;  // 0 for none
};

struct RequestUpdateSimulationEvent {
    _jyx_telva_utl::String directory;
    bool changed;
};

struct RequestUpdateTreeEvent {
    _jyx_telva_utl::String directory;
};

struct RequestUpdateAnalysisWindowListEvent {};

struct RequestSyncTimeFromAnalysisEvent {
    long long startTime;
    long long endTime;
    long long runtime;
};

// Whether a run is going on in `directory`: false until a listener whose
// program still runs there (elaborated or not, stopped or running, not yet
// ended) sets `goingOn`.
struct RunGoingOnQuestion {
    _jyx_telva_utl::String directory;
    mutable bool goingOn;
};

// ---- Listeners ----------------------------------------------------------------------------------

// Every `fire` does nothing unless overridden.
class AnalysisInterfaceListener : public _jyx_telva_object::DefaultObject {
  public:
    ~AnalysisInterfaceListener() override;
    virtual void fire(const AnalysisDataChangedEvent& event);
    virtual void fire(const AnalysisTracksAddedEvent& event);
    virtual void fire(const SyncTimeInAnalysisEvent& event);
    virtual void fire(const RequestUpdateSimulationEvent& event);
    virtual void fire(const RequestUpdateTreeEvent& event);
    virtual void fire(const RequestUpdateAnalysisWindowListEvent& event);
    virtual void fire(const RequestSyncTimeFromAnalysisEvent& event);
    virtual void fire(const RunGoingOnQuestion& question);
};

// ---- The interface ------------------------------------------------------------------------------

class AnalysisInterface : public _jyx_telva_object::Model<AnalysisInterfaceListener> {
  public:
    // The one instance (file comment). Listeners subscribe with addListener.
    static AnalysisInterface* singleton();

    // ---- Windows per simulation directory -------------------------------------

    // One more window on `directory` (a count of 1 for a new one).
    void registerAnalysisWindow(const _jyx_telva_utl::String& directory);
    // One window fewer: a count of 1 removes the directory; a directory
    // without a count is left alone.
    void unregisterAnalysisWindow(const _jyx_telva_utl::String& directory);
    // Whether some window is registered on `directory`.
    bool analysisWindowExists(const _jyx_telva_utl::String& directory) const;

    // ---- Events (each delivered to the listeners of singleton()) --------------

    void refreshAnalysisData(const _jyx_telva_utl::String& directory);
    void addTracksToAnalysis(const _jyx_telva_utl::String& directory,
                             const _jyx_telva_tcl::utl::TclObject& tracks);
    // A synchronisation event with sender 0 and interval 0.
    void syncTimeInAnalysis(long long startTime, long long endTime, long long runtime);
    void requestUpdateSimulation(const _jyx_telva_utl::String& directory, bool changed);
    // The request event, then the synchronisation event with all five values.
    void requestSyncTimeFromAnalysis(long long startTime, long long endTime, long long runtime,
                                     long sender, long long interval);
    void requestUpdateAnalysisWindowList();
    void requestUpdateTree(const _jyx_telva_utl::String& directory);
    // Asks the listeners whether a run of this process is still going on in
    // `directory` (RunGoingOnQuestion): a run that ended, or one of another
    // process, answers false.
    bool isRunGoingOn(const _jyx_telva_utl::String& directory);

  private:
    AnalysisInterface() {}

    // Calls fire(event) on every live listener of the singleton (see
    // Model::notifyListeners).
    template <class E>
    static void raise(const E& event) {
        singleton()->notifyListeners(event);
    }

    _jyx_telva_utl::StringHashMap<uint32_t> windowCounts;
};

}  // namespace analysis_interface
}  // namespace _jyx_telva_v2

#endif  // ANALYSIS_INTERFACE_ANALYSISINTERFACE_H
