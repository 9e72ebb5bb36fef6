// The status notifier of one simulation: tells the Tcl listeners of the
// simulation interface (SimulationMap.h, jyx_telva_add_simulation_listener)
// what changed in the simulation document, a moment later and coalesced.
//
// The notifier watches twelve pieces of the document, in slot order; each is
// a model found by its identifier that must have the kind given, else the
// slot is never reported:
//
// clang-format off
//   slot  model (identifier)             kind              notification(s): value sent
//   1     GdbStatusModel                 list variable     gdb_status: {-alive A -busy B -target-alive T
//                                                          -ipc-busy I}, the session's getGdbStatus read
//                                                          when sending (0 or 1 each)
//   2     CurrentStack                   list variable     stack: the value
//   3     CurrentStackLevel              integer variable  stacklevel: the value (0 when unreadable)
//   4     CurrentTime                    list variable     current_time: {VALUE TEXT}, TEXT the value
//                                                          printed in the session's time parameters
//   5     CurrentProcess                 current-process   process_list: the session's
//                                        model             processes' collectProcessList; then current_process:
//                                                          {LOGICAL ACTUAL} hierarchical paths
//   6     BreakpointList                 list variable     current_breakpoints: the value
//   7     RestBreakpointList             list variable     scheduled_breakpoints: the value
//   8     CurrentFileAndLine             list variable     current_file_and_line: the value
//   9     WaveInfoList                   list variable     wave_list: the value
//   10    AcquireMode                    string variable   acquire_mode: the value
//   11    ShowSmallHelp                  boolean variable  show_small_help: the value
//   12    AccelerateAnalysis             boolean variable  accelerate_analysis: the value
// clang-format on
//
// The last three are settings of the main document that the simulation
// document sees through inheritance. Each notification is the pair {NAME
// VALUE}.
//
// A change of a watched piece sets its slot's changed flag and schedules the
// notifier on the deferred command queue (document/tcl/FlipFlop.h), which
// runs it once at the next discharge however many changes came before. The
// run reads every flagged slot at that moment (so three time changes give
// one current_time with the last value), clears the flags and delivers the
// notifications in slot order as one call of notify_simulation_listeners
// for the session's number. The delivery happens on every run, also when
// no flag is set (the listeners then get the number alone). A document
// without a live session gets a notifier that watches and sends nothing;
// after the session died a run sends nothing.
//
// Ownership: the document owns the notifier (it makes itself an owned object
// of its document); the notifier holds its twelve listeners strongly, the
// models hold them weakly, so they leave the models with the notifier. The
// notifier holds the document and the session weakly.
//
// Main thread only. Listener scripts run inside the delivery and may
// re-enter anything; their errors are dropped by the delivery.
#ifndef SIMULATION_TCLAPINOTIFIER_H
#define SIMULATION_TCLAPINOTIFIER_H

#include <cstddef>

#include "document/Command.h"
#include "document/tcl/VariableModels.h"
#include "object/Object.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/Interfaces.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class TclAPINotifier : public _jyx_telva_document::Command, public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // The number of watched pieces.
    static constexpr std::size_t kSlots = 12;

    // One watched piece: marks its slot and schedules the notifier.
    class InternalListener : public _jyx_telva_document::tcl::VariableListener,
                             public CurrentProcessListener {
      public:
        InternalListener(Document* document, TclAPINotifier* notifier);
        ~InternalListener() override;
        // Both ignore the event: set the flag, schedule the notifier.
        void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;
        void fire(const CurrentProcessChangedEvent& event) override;

        bool isChanged() const { return changed; }
        void clearChanged() { changed = false; }

      private:
        void changedNow();

        _jyx_telva_object::WeakObjRef<Document> document;
        _jyx_telva_object::WeakObjRef<TclAPINotifier> notifier;
        bool changed = false;
    };

    // Watches `document` (see the top).
    explicit TclAPINotifier(Document* document);
    ~TclAPINotifier() override;

    // Sends the pending notifications (see the top). Nothing for a null
    // document or once the session died.
    void run(Document* document) override;

    // The notifications of the flagged slots, in slot order, read now; the
    // flags are cleared. (What run delivers.)
    TclObject collectNotifications();

  private:
    void appendSlot(std::size_t slot, TclObject& notifications);

    _jyx_telva_object::WeakObjRef<Document> document;
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    _jyx_telva_object::ObjRef<InternalListener> listeners[kSlots];
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_TCLAPINOTIFIER_H
