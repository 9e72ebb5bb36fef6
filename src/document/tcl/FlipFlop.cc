// The deferred command queue (see FlipFlop.h).
#include "document/tcl/FlipFlop.h"

#include <atomic>
#include <cassert>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/RecordReplay.h"
#include "tcl/TclObject.h"
#include "utl/Debugger.h"
#include "utl/Exception.h"
#include "utl/OneTime.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_document {
namespace tcl {
namespace impl {

using _jyx_telva_object::ObjRef;

// One pending pair. Releasing it drops the command first, then the document.
struct FlipFlopCommandEntry {
    FlipFlopCommandEntry(Document* document, Command* command)
        : document(document), command(command) {}
    FlipFlopCommandEntry(const FlipFlopCommandEntry& other)
        : document(other.document), command(other.command) {}
    ~FlipFlopCommandEntry() { command = nullptr; }
    FlipFlopCommandEntry& operator=(const FlipFlopCommandEntry&) = delete;

    bool operator==(const FlipFlopCommandEntry& other) const {
        return document.operator->() == other.document.operator->() &&
               command.operator->() == other.command.operator->();
    }

    ObjRef<Document> document;
    ObjRef<Command> command;
};

// The hash of a pair: the sum of the two objects' addresses.
struct EntryHasher {
    std::size_t operator()(const FlipFlopCommandEntry& entry) const {
        return reinterpret_cast<std::size_t>(entry.document.operator->()) +
               reinterpret_cast<std::size_t>(entry.command.operator->());
    }
};

// One set of pending pairs, unique by the identity of the pair.
class FlipFlopImpl {
  public:
    FlipFlopImpl() : entries(10), charged(false) {}

    std::unordered_set<FlipFlopCommandEntry, EntryHasher> entries;
    bool charged;  // its timer has been armed; never cleared
};

}  // namespace impl

FlipFlop* FlipFlop::singleton() {
    static std::atomic<uint32_t> state{0};
    static FlipFlop* queue = nullptr;
    return _jyx_telva_utl::impl::createOnce(state, queue, [] { return new FlipFlop; });
}

FlipFlop::FlipFlop()
    : impl(new impl::FlipFlopImpl),
      discharging(false),
      disableCount(0),
      rechargeNeeded(false),
      recordingHeld(false) {}

void FlipFlop::holdRecording() {
    recordingHeld = true;
    ++RecordReplay::disableRequestsCount;
    RecordReplay::updateRecordEnabledFlag();
}

void FlipFlop::releaseRecording() {
    recordingHeld = false;
    --RecordReplay::disableRequestsCount;
    RecordReplay::updateRecordEnabledFlag();
}

void FlipFlop::charge() {
    _jyx_telva_tcl::utl::TclObject command;
    command << "after" << 1 << "::Document::dischargeFlipFlop";
    timer = _jyx_telva_utl::String(command.eval().getString(""));
}

void FlipFlop::scheduleCommand(Document* document, Command* command) {
    if (document == nullptr || command == nullptr || document->isDestroying()) return;
    if (!impl->charged) {
        // During a discharge the hold of the running set still stands.
        if (!recordingHeld) holdRecording();
        impl->charged = true;
        charge();
    }
    impl->entries.emplace(document, command);
}

void FlipFlop::discharge() {
    if (disableCount != 0 || discharging) {
        rechargeNeeded = true;
        return;
    }
    discharging = true;
    rechargeNeeded = false;
    // What a round scheduled runs in the next one (file comment): its timer
    // would only wait a millisecond and let the event loop redraw a state
    // that is about to change again. The timer of the set a round takes is
    // cancelled (it has fired already when it started this discharge).
    for (int round = 0; round < kMostRounds && impl->charged && disableCount == 0; ++round) {
        if (!timer.isEmpty()) {
            _jyx_telva_tcl::utl::TclObject cancel;
            cancel << "after"
                   << "cancel" << timer;
            cancel.eval();
            timer = _jyx_telva_utl::String();
        }
        runRound();
    }
    discharging = false;
    if (rechargeNeeded) {
        rechargeNeeded = false;
        charge();
    }
    if (!impl->charged && recordingHeld) releaseRecording();
}

void FlipFlop::runRound() {
    impl::FlipFlopImpl* running = impl;
    impl = new impl::FlipFlopImpl;
    // The pairs are taken out of the set first: a command may schedule
    // others (into the fresh set) or remove pairs (from the fresh set).
    std::vector<impl::FlipFlopCommandEntry> pairs(running->entries.begin(), running->entries.end());
    delete running;
    for (impl::FlipFlopCommandEntry& pair : pairs) {
        try {
            pair.command->execute(pair.document);
        } catch (_jyx_telva_utl::Exception* e) {
            _jyx_telva_utl::StringBuffer text(80, true);
            e->print(text);
            text << "\n"
                 << "Command: " << typeid(*pair.command.operator->()).name() << "\n";
            V2_DEBUG(document) << "Deferred command failed:\n" << text;
            _jyx_telva_utl::Debugger::userBreakpoint(text.makeString());
        }
    }
    pairs.clear();
}

void FlipFlop::rechargeIfNeeded() {
    if (!rechargeNeeded) return;
    rechargeNeeded = false;
    charge();
}

bool FlipFlop::isCharged() const { return discharging || impl->charged; }

void FlipFlop::dischargeNow() {
    if (!discharging && disableCount == 0 && impl->charged) discharge();
}

void FlipFlop::removeCommandsForDocument(Document* document) {
    if (document == nullptr) return;
    auto& entries = impl->entries;
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (entry->document.operator->() == document) {
            entry = entries.erase(entry);
        } else {
            ++entry;
        }
    }
}

void FlipFlop::disableDischarging() { ++disableCount; }

void FlipFlop::enableDischarging() {
    --disableCount;
    if (disableCount == 0) rechargeIfNeeded();
}

std::size_t FlipFlop::getPendingCount() const { return impl->entries.size(); }

void FlipFlop::checkInvariants() const {
#ifndef NDEBUG
    assert(impl != nullptr && "the queue always has a current set");
    assert((impl->charged || impl->entries.empty()) && "an uncharged set is empty");
    if (!discharging) {
        assert(recordingHeld == impl->charged && "the recording hold follows the charged set");
    }
#endif
}

}  // namespace tcl
}  // namespace _jyx_telva_document
