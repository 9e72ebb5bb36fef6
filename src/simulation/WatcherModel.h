// The watch model of a simulation document: current values of design
// objects of a stopped simulation, asked of the debugger in batches.
//
// A reader (a row of the design tree, a container-size updater) is a
// WatchRequest. It asks for the value of one object, named by its handle
// descriptor, with addRequest; the model collects the requests of one pass
// of the event loop, sends them as one batch when the debugger can take it,
// and matches the batch's answer back to the requests in order:
//
//   addRequest          appends to `pendingRequests`, schedules the command
//   run (deferred)      the program ended (SimulationSession::
//                       hasProgramEnded): tellProgramEnded; no live
//                       debugger or program: clearResults; IPC busy or
//                       nothing pending: nothing; else watch
//   tellProgramEnded    every pending request gets kProgramEnded when its
//                       object has a value (watch would make it a watch),
//                       else the empty text (no value), and valueReady:
//                       what shows values says why it shows none, nothing
//                       shows an old one
//   watch               resolves each pending descriptor to a watch, sends
//                       {eval ::v2::watch CLEARED BATCH WATCHES} with
//                       stop_and_eval_and_keep_state; an unresolvable one
//                       gets valueMissing at once
//   receiveRequestsResults   the answer {BATCH VALUES}: one text per watch
//                       of the batch, in order; each request still without
//                       a value gets its text and valueReady (which may ask
//                       isResultNew: a value equal to the one of its last
//                       valueReady, as at most stops, needs no redraw)
//   clearResults        at each new stop and design reload: every sent
//                       request gets valueMissing and is queued again;
//                       answers to earlier batches are ignored from then on
//
// A request that is not relevant (isWatchRequestRelevant: a row out of its
// tree's view, say) when watch would send it, clearResults would queue it
// again or its answer arrives is let go: its result set to null,
// requestDropped told, out of the sent list; the reader asks anew when it
// needs the value (a row as it comes back into view). One whose answer
// were merely skipped would stay sent without a value until the next
// stop, and a row back in view meanwhile would show none.
//
// Request states: pending (waiting for the next batch), sent (and perhaps in
// an unanswered batch), or dropped (dead, irrelevant, or an empty
// descriptor). The model holds requests weakly: a reader that goes away
// drops out; the sent list sheds such entries as it grows, not only at the
// next stop, so its size follows the live readers.
//
// Decided beyond the letter of the protocol: an answer shorter than its
// batch gives the requests beyond its end valueMissing (their result stays
// null), never valueReady with a null value.
//
// Ownership: the document owns the model (a link of the document, registered
// as the model WatcherModel::ID by the document's maker); the GdbSession and
// the IntrospectionHolder hold it weakly as a listener. Nothing is reported:
// a missing session, debugger or design makes each operation stop quietly.
// Main thread only.
//
// Re-entry: valueReady and valueMissing are the readers' code and may add
// requests (addRequest only appends and schedules); the lists are walked
// over copies where a reader's call may change them.
#ifndef SIMULATION_WATCHERMODEL_H
#define SIMULATION_WATCHERMODEL_H

#include <utility>
#include <vector>

#include "document/tcl/FlipFlopLink.h"
#include "gdb/GdbEvents.h"
#include "object/FileData.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatchRequest.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {
class GdbSession;
}

namespace _jyx_telva_v2 {
namespace access {
namespace watch {
class Watch;
}
}  // namespace access
namespace systemc {
class Introspection;
class IntrospectionHolder;
}  // namespace systemc

namespace simulation {

class WatcherModel
    : public _jyx_telva_document::tcl::FlipFlopObjectLink2<
          SimulationSession, _jyx_telva_gdb::GdbSessionListener,
          _jyx_telva_gdb::GdbStatusChangedEvent, _jyx_telva_gdb::GdbIpcStatusChangedEvent>,
      public _jyx_telva_utl::filedata::FileDataChangeListener {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<WatcherModel> ID;

    // The value of what showed one, once the program has ended.
    static constexpr const char* kProgramEnded = "<the program has ended>";

    // One reader's request for the value of one object (WatchRequest.h).
    typedef simulation::WatchRequest WatchRequest;

    typedef std::vector<std::pair<_jyx_telva_object::WeakObjRef<WatchRequest>, String>> Requests;
    typedef std::vector<std::pair<int, std::vector<_jyx_telva_object::WeakObjRef<WatchRequest>>>>
        RequestsByIdList;

    // Empty lists, batch counter -1 (the first batch is 0), both flags
    // false. Owned by `document`, run once at once, a listener of the
    // document's GdbSession (when it has one) and, once, of `holder`.
    WatcherModel(_jyx_telva_document::Document* document, systemc::IntrospectionHolder* holder);
    ~WatcherModel() override;

    // False when either argument is null. Otherwise queues the pair (an
    // empty descriptor queues nothing), schedules the model's command on the
    // deferred queue and answers true.
    virtual bool addRequest(const char* descriptor, WatchRequest* request);

    // Sends the pending requests as one batch (see the top); with either
    // argument null only drops them.
    void watch(systemc::Introspection* introspection, _jyx_telva_gdb::GdbSession* gdb);
    // The callback's arguments (access/WatchMessages.h, the answer); an
    // unknown batch is ignored.
    void receiveRequestsResults(const TclObject& arguments);
    // ::v2::simulation::watch_results_received_callback BATCH VALUES (a row
    // of the session's callback table): receiveRequestsResults; "Introspection
    // not found" without a design. Empty.
    TclObject watchResultsReceivedCallback(const TclObject& arguments);
    // Drops every value and queues the sent requests again.
    void clearResults();
    // The program has ended: the pending requests answered (see the top),
    // their objects found in `introspection`.
    void tellProgramEnded(systemc::Introspection* introspection);

    // The deferred command (see the top).
    using FlipFlopObjectLink2::run;
    void run(SimulationSession* session) override;

    // The design was reloaded: clearResults.
    void fire(const _jyx_telva_utl::filedata::FileDataChangeEvent& event) override;
    // At once: the first report of a stop clears the results and schedules
    // the command; a running simulation re-arms that.
    void fire(const _jyx_telva_gdb::GdbStatusChangedEvent& event) override;
    using FlipFlopObjectLink2::fire;

    // For tests and tools.
    size_t pendingCount() const { return pendingRequests.size(); }
    size_t sentCount() const { return sentRequests.size(); }
    size_t unansweredBatchCount() const { return requestsById.size(); }
    int getLastRequestId() const { return lastRequestId; }

  private:
    void scheduleCommand();
    // The watch of the object `descriptor` names in `introspection`, new
    // and owned by the caller; null for none (no such object, or one
    // without a value of its own).
    static access::watch::Watch* watchOf(systemc::Introspection* introspection,
                                         const String& descriptor, char radix);
    // Lets go of a request that is not relevant (see the top).
    static void dropRequest(WatchRequest* request);
    // Takes `request` out of `sentRequests`.
    void forgetSent(const WatchRequest* request);
    // Drops the entries of requests that went away from `sentRequests`
    // once it has doubled since the last time, so that a long stop whose
    // readers come and go keeps the list to the live ones (amortised).
    void dropDeadSentRequests();

    Requests pendingRequests;
    Requests sentRequests;
    RequestsByIdList requestsById;
    int lastRequestId;
    bool stopHandled;
    bool resultsCleared;
    size_t sentPruneSize;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_WATCHERMODEL_H
