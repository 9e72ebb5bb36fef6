// The deferred command queue: runs (document, command) pairs later, each
// pair at most once per discharge, however often it was scheduled before.
//
// Deferred links and other models hand the queue a pair; it collects the
// pairs in a set, arms one Tcl timer ("after 1 ::Document::dischargeFlipFlop")
// for the set, and when the timer fires runs every collected command once
// against its document (Command::execute: a command disabled by then is
// skipped). While pairs wait or run, recording of user actions is held off
// (one request on RecordReplay::disableRequestsCount).
//
// State, numbered:
//   1. Idle: the current set is empty and uncharged; no recording hold.
//   2. Charged: the current set holds pairs and its timer is armed (its
//      `charged` flag); the queue holds one recording hold. More pairs join
//      the set; no further timer is armed.
//   3. Discharging: a discharge took the set (the current set is a fresh
//      one); pairs scheduled meanwhile go to the fresh set, which arms its own
//      timer; a nested discharge (from a nested event loop inside a command)
//      is refused and remembered (`rechargeNeeded`). When the taken set has
//      run and the fresh set holds pairs, the discharge takes that set too
//      (its timer cancelled) and runs it as a next round, up to kMostRounds
//      rounds: a chain of deferred links (a zoom: the view texts, then the
//      lines, then the graphs) runs in one discharge instead of one timer
//      hop per link, and the event loop's idle work (redrawing) runs once
//      after it. At the end: Charged when something is still scheduled (the
//      hold stays, its timer armed), else Idle (the hold is given back).
// A discharge asked while `disableCount` is above 0 runs nothing, keeps the
// set charged and is remembered; the timer is armed again when the count
// returns to 0.
//
// Invariants (checkInvariants):
//   a. `impl` is never null;
//   b. outside a discharge, `recordingHeld` is true exactly when the current
//      set is charged; the queue gives back only a hold it took, so a
//      discharge of an idle queue never lowers the count;
//   c. an uncharged set is empty.
//
// An exception of one command is written to the debug stream and handed to
// Debugger::userBreakpoint with a "Command: " line naming the command's
// class; the other pairs still run and the discharge ends normally.
//
// Main thread only: every entry point runs from a Tcl command, a variable
// trace or a timer of the one event loop. Commands run by a discharge may
// evaluate any Tcl, re-enter the queue and run nested event loops.
#ifndef DOCUMENT_TCL_FLIPFLOP_H
#define DOCUMENT_TCL_FLIPFLOP_H

#include <cstddef>
#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_document {

class Command;
class Document;

namespace tcl {

namespace impl {
class FlipFlopImpl;
}

class FlipFlop {
  public:
    // The rounds one discharge runs at most (file comment); what the last
    // round schedules waits for its timer, so that links that keep
    // scheduling each other never hold the event loop.
    static constexpr int kMostRounds = 16;

    // The process-wide queue, made at the first call and kept (pending pairs
    // are dropped unrun when the process ends).
    static FlipFlop* singleton();

    // Queues the pair to run once at the next discharge. Nothing for a null
    // document or command, or a document whose destruction has begun. A
    // pending pair keeps its document and command alive.
    void scheduleCommand(Document* document, Command* command);
    // Runs the pending pairs (see the file comment). Called through
    // ::Document::dischargeFlipFlop.
    void discharge();
    // When a discharge was refused or asked for during another one: arms the
    // timer again.
    void rechargeIfNeeded();
    // True while a discharge runs or the current set is charged.
    bool isCharged() const;
    // Discharges at once when pairs wait and no discharge runs or is held
    // off: for a command whose deferred links the user waits for (a zoom),
    // so that they run without a timer hop. Otherwise nothing (a running
    // discharge takes the pairs in its next round).
    void dischargeNow();
    // Drops every pending pair of `document` from the current set (pairs
    // taken by a running discharge stay). Null does nothing.
    void removeCommandsForDocument(Document* document);

    // Holds on discharging (::Document::disableFlipFlopDischarging and
    // DisableFlipFlop): discharging runs only while the count is 0. Ending
    // the last hold arms the timer again when a discharge was refused.
    void disableDischarging();
    void enableDischarging();
    int32_t getDisableCount() const { return disableCount; }

    // The number of pending pairs (diagnostics and tests).
    std::size_t getPendingCount() const;
    // Asserts the invariants at the top (debug builds).
    void checkInvariants() const;

  private:
    FlipFlop();
    // Arms the timer for the current set (its token kept in `timer`).
    void charge();
    // Runs the pairs of the current set once each, a fresh set taking its
    // place (a round of discharge()).
    void runRound();
    // Takes and gives back the recording hold.
    void holdRecording();
    void releaseRecording();

    impl::FlipFlopImpl* impl;  // the set that receives new pairs; owned
    bool discharging;
    int32_t disableCount;
    bool rechargeNeeded;
    bool recordingHeld;
    // The token of the timer armed last ("after#N"), for its cancelling
    // when a round takes its set.
    _jyx_telva_utl::String timer;
};

// Holds discharging off for the life of a scope.
class DisableFlipFlop {
  public:
    DisableFlipFlop() { FlipFlop::singleton()->disableDischarging(); }
    ~DisableFlipFlop() { FlipFlop::singleton()->enableDischarging(); }
    DisableFlipFlop(const DisableFlipFlop&) = delete;
    DisableFlipFlop& operator=(const DisableFlipFlop&) = delete;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_FLIPFLOP_H
