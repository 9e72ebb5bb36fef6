// The watch model (see WatcherModel.h).
#include "simulation/WatcherModel.h"

#include <algorithm>

#include "access/Watch.h"
#include "access/WatchMessages.h"
#include "afs/Handle.h"
#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "tcl/Serializer.h"
#include "tcl/net/Rpc.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Moves weakly held requests between a pending and a sent list, and pairs each batch of serialized
// watches with its answer by number and position. The deferred command empties the pending list
// through watch, or answers it locally once the program has ended; a debugger answer enters
// through the callback and fills in results. A new stop or a design reload sends control back
// through clearResults, which forgets unanswered batches and makes the sent requests pending
// again. Readers' callbacks can add requests at nearly every step, so lists are swapped or moved
// out before they are walked.
_jyx_telva_object::ModelID<WatcherModel> WatcherModel::ID;

WatchRequest::~WatchRequest() {}

void WatchRequest::storeResult(const char* text) {
    // Compared with readyResult because result has usually been set to null by the time an answer
    // arrives; readyResult still holds the text from the last stop.
    if (text != nullptr && readyResult == text)
        result = readyResult;
    else
        result = String(text);
}

WatcherModel::WatcherModel(Document* document, systemc::IntrospectionHolder* holder)
    : FlipFlopObjectLink2(document),
      lastRequestId(-1),
      stopHandled(false),
      resultsCleared(false),
      sentPruneSize(64) {
    if (document != nullptr) {
        document->addOwnedObject(
            static_cast<_jyx_telva_utl::filedata::FileDataChangeListener*>(this));
        static_cast<_jyx_telva_document::Command*>(this)->execute(document);
        if (auto* gdb = dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID))) {
            _jyx_telva_gdb::GdbSessionListener* listener = this;
            gdb->addListener(listener);
        }
    }
    if (holder != nullptr) {
        _jyx_telva_utl::filedata::FileDataChangeListener* listener = this;
        holder->addListener(listener);
    }
}

WatcherModel::~WatcherModel() {}

void WatcherModel::scheduleCommand() { schedule(); }

access::watch::Watch* WatcherModel::watchOf(systemc::Introspection* introspection,
                                            const String& descriptor, char radix) {
    ConstObjRef<systemc::Handle> handle(introspection->getHandle(nullptr, TclObject(descriptor)));
    const systemc::Handle* watchable =
        handle != nullptr ? handle->getReallyWatchableHandle() : nullptr;
    // Keeps the watchable handle referenced while createWatch runs, since it need not be the same
    // object as the handle looked up above.
    ConstObjRef<systemc::Handle> heldWatchable(watchable);
    return watchable != nullptr ? watchable->createWatch(radix) : nullptr;
}

void WatcherModel::dropDeadSentRequests() {
    if (sentRequests.size() < sentPruneSize) return;
    Requests live;
    live.reserve(sentRequests.size());
    for (auto& pair : sentRequests)
        if (static_cast<WatchRequest*>(pair.first) != nullptr) live.push_back(std::move(pair));
    sentRequests.swap(live);
    // The next sweep waits until the list doubles, but never runs below 64 entries: 100 live
    // requests give a threshold of 200, while 20 live ones give 64.
    sentPruneSize = std::max<size_t>(64, 2 * sentRequests.size());
}

bool WatcherModel::addRequest(const char* descriptor, WatchRequest* request) {
    if (descriptor == nullptr || request == nullptr) return false;
    // An empty descriptor still schedules the command and returns true; it just adds no entry.
    if (descriptor[0] != '\0')
        pendingRequests.emplace_back(WeakObjRef<WatchRequest>(request), String(descriptor));
    scheduleCommand();
    return true;
}

void WatcherModel::run(SimulationSession* session) {
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr || !gdb->isAlive() || !gdb->isTargetAlive()) {
        // Must precede tellProgramEnded: this puts the sent requests back in the pending list, so
        // that both they and the newly added ones are told of the end.
        clearResults();
        if (session != nullptr && session->hasProgramEnded())
            tellProgramEnded(session->getIntrospection());
        return;
    }
    // The IPC-idle report runs the command again.
    if (gdb->isIpcBusy() || pendingRequests.empty()) return;
    watch(session->getIntrospection(), gdb);
}

void WatcherModel::watch(systemc::Introspection* introspection, GdbSession* gdb) {
    // Taken out first: a reader told valueMissing may add requests, which
    // wait for the next discharge.
    Requests pending;
    pending.swap(pendingRequests);
    if (introspection == nullptr || gdb == nullptr) return;
    dropDeadSentRequests();

    const _jyx_telva_tcl::net::OutStringsCache cache = gdb->getOutStringsCache();
    _jyx_telva_tcl::utl::Serializer out(cache);
    // The serializer tells objects apart by address: every watch of the
    // batch stays alive until the batch is written.
    std::vector<ObjRef<access::watch::Watch>> watches;
    std::vector<WeakObjRef<WatchRequest>> batch;
    for (const auto& pair : pending) {
        // The strong reference keeps the reader alive through its own callbacks below, as the list
        // holds it only weakly.
        ObjRef<WatchRequest> request(static_cast<WatchRequest*>(pair.first));
        if (request == nullptr) continue;
        if (!request->isWatchRequestRelevant()) {
            dropRequest(request);
            continue;
        }
        // Recorded as sent before the descriptor is resolved, so an object not found now is tried
        // again after the next clearResults.
        sentRequests.push_back(pair);
        ObjRef<access::watch::Watch> watch(watchOf(introspection, pair.second, request->radix));
        if (watch == nullptr) {
            request->result = String();
            request->valueMissing();
            continue;
        }
        out << *watch;
        watches.push_back(watch);
        // Grows in step with the serialized watches, because answers are matched by position. With
        // pending A, B, C and B unresolvable, the batch is A, C and the answer's text 1 belongs to
        // C.
        batch.push_back(pair.first);
    }
    // Returning here uses up no batch number and leaves resultsCleared set for the next message
    // that is really sent.
    if (batch.empty()) return;

    ++lastRequestId;
    // Registered before the send, so the batch can be found however soon its answer comes.
    requestsById.emplace_back(lastRequestId, std::move(batch));
    TclObject message = access::watch::watchRequest(resultsCleared, lastRequestId, out.getResult());
    // Each clearing is announced in one message only. Resetting before the send means that a
    // clearResults during the send still marks the following batch.
    resultsCleared = false;
    gdb->stop_and_eval_and_keep_state(message);
}

// The answer's shapes are access/WatchMessages.h's.
TclObject WatcherModel::watchResultsReceivedCallback(const TclObject& arguments) {
    SimulationSession* session = SimulationSession::getSimulationSession(getLinkDocument());
    if (session == nullptr) return TclObject();
    if (session->getIntrospection() == nullptr)
        _jyx_telva_utl::Exception::throwException(String("Introspection not found"));
    receiveRequestsResults(arguments);
    return TclObject();
}

void WatcherModel::receiveRequestsResults(const TclObject& arguments) {
    const access::watch::WatchAnswer answer = access::watch::readWatchAnswer(arguments);
    const int id = answer.batch;
    const TclObject& values = answer.texts;
    std::vector<WeakObjRef<WatchRequest>> batch;
    bool found = false;
    for (auto entry = requestsById.begin(); entry != requestsById.end(); ++entry) {
        if (entry->first != id) continue;
        batch = std::move(entry->second);
        // Erased before any reader is called, so a second answer with the same number finds
        // nothing and is ignored.
        requestsById.erase(entry);
        found = true;
        break;
    }
    if (!found) return;
    const int count = values.isNull() ? 0 : values.getElementCount();
    int position = 0;
    for (const auto& weak : batch) {
        // The position advances for skipped requests too. If B of A, B, C has died, C still takes
        // text 2.
        const int at = position++;
        ObjRef<WatchRequest> request(static_cast<WatchRequest*>(weak));
        // A request that already has a value keeps it, for instance when it was queued twice and
        // an earlier entry was answered.
        if (request == nullptr || !request->result.isNull()) continue;
        if (!request->isWatchRequestRelevant()) {
            // Without this the request would stay in the sent list, and clearResults would handle
            // it again at the next stop.
            forgetSent(request);
            dropRequest(request);
            continue;
        }
        if (at < count) {
            request->storeResult(values.getElement(at).getString());
            request->valueReady();
            // Updated only after valueReady returns, because isResultNew compares against the
            // previous value during that call: "5" followed by "5" is not new, "5" followed by "7"
            // is.
            request->readyResult = request->result;
        } else {
            request->valueMissing();
        }
    }
}

void WatcherModel::forgetSent(const WatchRequest* request) {
    // Removes every entry of this request, duplicates included; entries of dead requests compare
    // as null and stay for the pruning.
    sentRequests.erase(std::remove_if(sentRequests.begin(), sentRequests.end(),
                                      [request](const auto& pair) {
                                          return static_cast<WatchRequest*>(pair.first) == request;
                                      }),
                       sentRequests.end());
}

void WatcherModel::dropRequest(WatchRequest* request) {
    request->result = String();
    request->requestDropped();
}

void WatcherModel::clearResults() {
    Requests sent;
    // Emptied first, so the loop walks a private list whatever the readers do in their callbacks.
    sent.swap(sentRequests);
    requestsById.clear();
    resultsCleared = true;
    for (const auto& pair : sent) {
        ObjRef<WatchRequest> request(static_cast<WatchRequest*>(pair.first));
        if (request == nullptr) continue;
        if (!request->isWatchRequestRelevant()) {
            dropRequest(request);
            continue;
        }
        request->result = String();
        request->valueMissing();
        // Only queues the request; sending waits for a later run of the command.
        pendingRequests.push_back(pair);
    }
}

void WatcherModel::tellProgramEnded(systemc::Introspection* introspection) {
    // Taken out first: a reader told may add requests, which wait for the
    // next discharge.
    Requests pending;
    pending.swap(pendingRequests);
    for (const auto& pair : pending) {
        ObjRef<WatchRequest> request(static_cast<WatchRequest*>(pair.first));
        if (request == nullptr) continue;
        if (!request->isWatchRequestRelevant()) {
            dropRequest(request);
            continue;
        }
        // Kept as sent: the next start's first stop asks it again.
        sentRequests.push_back(pair);
        // An object with a value (one watch() would ask for) says why it
        // has none; one without (a module, a socket) still has none.
        ObjRef<access::watch::Watch> watch(introspection != nullptr
                                               ? watchOf(introspection, pair.second, request->radix)
                                               : nullptr);
        // The watch merely tests whether the object can have a value; it is released without being
        // sent.
        request->storeResult(watch != nullptr ? kProgramEnded : "");
        request->valueReady();
        request->readyResult = request->result;
    }
}

void WatcherModel::fire(const _jyx_telva_utl::filedata::FileDataChangeEvent&) { clearResults(); }

void WatcherModel::fire(const _jyx_telva_gdb::GdbStatusChangedEvent&) {
    SimulationSession* session = getObject(getLinkDocument());
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr) return;
    // For the reports busy, idle, idle, busy, idle, the first and last idle ones clear and
    // schedule, while the second is ignored because stopHandled is already set.
    if (gdb->isBusy()) {
        stopHandled = false;
    } else if (!stopHandled) {
        stopHandled = true;
        // Comes before the scheduling so that the requests of the previous stop are pending again
        // when the command runs.
        clearResults();
        scheduleCommand();
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
