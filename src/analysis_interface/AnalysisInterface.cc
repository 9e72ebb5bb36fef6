// The analysis interface (see AnalysisInterface.h).
#include "analysis_interface/AnalysisInterface.h"

#include <atomic>

#include "utl/OneTime.h"

namespace _jyx_telva_v2 {
namespace analysis_interface {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// The handlers do nothing by default, so a listener overrides just the events it needs. One that
// leaves the RunGoingOnQuestion handler alone does not alter the answer.
AnalysisInterfaceListener::~AnalysisInterfaceListener() {}
void AnalysisInterfaceListener::fire(const AnalysisDataChangedEvent&) {}
void AnalysisInterfaceListener::fire(const AnalysisTracksAddedEvent&) {}
void AnalysisInterfaceListener::fire(const SyncTimeInAnalysisEvent&) {}
void AnalysisInterfaceListener::fire(const RequestUpdateSimulationEvent&) {}
void AnalysisInterfaceListener::fire(const RequestUpdateTreeEvent&) {}
void AnalysisInterfaceListener::fire(const RequestUpdateAnalysisWindowListEvent&) {}
void AnalysisInterfaceListener::fire(const RequestSyncTimeFromAnalysisEvent&) {}
void AnalysisInterfaceListener::fire(const RunGoingOnQuestion&) {}

AnalysisInterface* AnalysisInterface::singleton() {
    static std::atomic<uint32_t> state{0};
    static _jyx_telva_object::ObjRef<AnalysisInterface>* holder = nullptr;
    // The interface is made on the first call and kept through a heap-allocated reference that is
    // not released here, so callers share one set of window counts.
    _jyx_telva_utl::impl::createOnce(state, holder, [] {
        return new _jyx_telva_object::ObjRef<AnalysisInterface>(new AnalysisInterface());
    });
    return *holder;
}

// ---- Windows per simulation directory -----------------------------------------------------------

void AnalysisInterface::registerAnalysisWindow(const String& directory) {
    // Windows are counted per directory, since several may be open on the same one. An entry
    // exists only while its count is at least 1, which lets analysisWindowExists test for presence
    // alone.
    auto found = windowCounts.find(directory);
    if (found == windowCounts.end())
        windowCounts[directory] = 1;
    else
        ++found->second;
}

void AnalysisInterface::unregisterAnalysisWindow(const String& directory) {
    auto found = windowCounts.find(directory);
    // An unregister without a matching register is ignored, so a count cannot drop below zero.
    if (found == windowCounts.end()) return;
    // The last window removes the entry instead of leaving a 0, which analysisWindowExists would
    // still report as a window. With two registered, the first call leaves 1 and the second erases
    // the entry.
    if (found->second <= 1)
        windowCounts.erase(found);
    else
        --found->second;
}

bool AnalysisInterface::analysisWindowExists(const String& directory) const {
    return windowCounts.find(directory) != windowCounts.end();
}

// ---- Events -------------------------------------------------------------------------------------

void AnalysisInterface::refreshAnalysisData(const String& directory) {
    raise(AnalysisDataChangedEvent{directory});
}

void AnalysisInterface::addTracksToAnalysis(const String& directory, const TclObject& tracks) {
    raise(AnalysisTracksAddedEvent{directory, tracks});
}

void AnalysisInterface::syncTimeInAnalysis(long long startTime, long long endTime,
                                           long long runtime) {
    // Sender and interval are both 0 on this path; requestSyncTimeFromAnalysis raises the same
    // event with the caller's values.
    raise(SyncTimeInAnalysisEvent{startTime, endTime, runtime, 0, 0});
}

void AnalysisInterface::requestUpdateSimulation(const String& directory, bool changed) {
    raise(RequestUpdateSimulationEvent{directory, changed});
}

void AnalysisInterface::requestSyncTimeFromAnalysis(long long startTime, long long endTime,
                                                    long long runtime, long sender,
                                                    long long interval) {
    // One call raises two events in this order: the request with the three times only, then the
    // sync event that also carries sender and interval. A listener that handles both kinds is
    // therefore told twice.
    raise(RequestSyncTimeFromAnalysisEvent{startTime, endTime, runtime});
    raise(SyncTimeInAnalysisEvent{startTime, endTime, runtime, sender, interval});
}

void AnalysisInterface::requestUpdateAnalysisWindowList() {
    raise(RequestUpdateAnalysisWindowListEvent{});
}

void AnalysisInterface::requestUpdateTree(const String& directory) {
    raise(RequestUpdateTreeEvent{directory});
}

bool AnalysisInterface::isRunGoingOn(const String& directory) {
    // The question starts as false, so the answer is no when no listener responds. It is a local
    // object read straight after raise, so a listener has to set `goingOn` during that call; an
    // answer given later would be lost.
    const RunGoingOnQuestion question{directory, false};
    raise(question);
    return question.goingOn;
}

}  // namespace analysis_interface
}  // namespace _jyx_telva_v2
