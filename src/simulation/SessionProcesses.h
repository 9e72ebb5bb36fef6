// The processes of a running simulation (SessionProcesses.cc): the
// processes the simulated program spawned since its last stop taken into
// the design memory and the namespace, the names of the MB dynamic
// processes, the process list and its text, the switch of the current
// process, the steps a user's script asks for, the names of the design's
// events, and two small relays of the debugger side. The rows of the
// session's callback table name the callbacks' methods.
//
// The design memory and namespace are those of the document's Top; each
// operation does nothing (answers empty or null) without them. A
// dynamic-process record (one element of the report): see
// DynamicProcessRecord.h.
//
// Ownership: the document owns the model (registered as
// SessionProcesses::ID by the document's maker) and with it the names of
// the design's events; the model holds the session weakly, so every
// operation does nothing, or answers empty, once the session or its
// document is gone.
//
// Re-entry: switch_to_process and next run document commands, and next
// waits for the program to stop again in a nested event loop. Main thread
// only.
#ifndef SIMULATION_SESSIONPROCESSES_H
#define SIMULATION_SESSIONPROCESSES_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "simulation/Interfaces.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
}
namespace simulation {

class SimulationSession;

class SessionProcesses : public _jyx_telva_object::DefaultObject, public Interfaces {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_object::ModelID<SessionProcesses> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static SessionProcesses* of(const SimulationSession* session);

    explicit SessionProcesses(SimulationSession* session);
    ~SessionProcesses() override;

    // ::v2::simulation::update_dynamic_processes_callback RECORDS: each
    // record in order: the parent (the element at its path; the design top
    // for an MB record) must be valid, else the report ends there. A
    // process of that name under it is reset (its handle too, with the
    // trace manager); otherwise one is made, added under the parent and
    // given a handle under the parent's handle (an MB process under the MB
    // root, registered by name). A new handle, and a process made in
    // advance (address 0) that gets its address, send the process
    // breakpoints waiting for it (sendWaitingProcessBreakpoints). Empty; a
    // number beyond 32 bits throws the design memory's error.
    TclObject updateDynamicProcessesCallback(const TclObject& arguments);
    // ::v2::simulation::update_mb_dynamic_proc_names_callback PAIRS: with at
    // least one {ACTUAL HIERARCHICAL} pair, the process lists are
    // invalidated and the design top's MB name mapping replaced by the
    // pairs. Empty.
    TclObject updateMBDynamicProcNamesCallback(const TclObject& arguments);
    // ::v2::simulation::print_processes: createProcessListText of
    // collectProcessList.
    TclObject printProcesses(const TclObject& arguments);
    // ::v2::simulation::switch_to_process PATH: SetCurrentProcessCommand with
    // ProcessHierarchicalPath PATH; its error thrown as "Cannot switch to
    // process: " and the error's text. Empty.
    TclObject switchToProcess(const TclObject& arguments);
    // ::v2::simulation::refresh_current_frame: RefreshStateEvent + 1. Empty.
    TclObject refreshCurrentFrame(const TclObject& arguments);
    // ::v2::simulation::go_to_code_results_received_callback WORDS...: the
    // words into GoToCodeFileAndLine. Empty.
    TclObject goToCodeResultsReceivedCallback(const TclObject& arguments);
    // ::v2::simulation::public::next ?time|t|delta|d|process|proc|p?: the
    // step command (NextCommand without a word), run as a console runs it:
    // at once when its enable rule allows it, and the call returns once the
    // program stopped again (or ended, or the debugger is gone). Called
    // while a request or callback of the debugger runs (a user's script the
    // debugger waits for), the command is queued for the next discharge of
    // the deferred queue instead (its rule applies then): the debugger
    // cannot step the program before it has its answer.
    // Throws "wrong # args: should be \"next ?time | delta | process?\"" for
    // two words or more, "wrong option: should be \"next ?time | delta |
    // process?\"" for another word.
    TclObject public_command_next(const TclObject& arguments);

    // Appends the process list to `list`: the actual current process (the
    // current-process model's) when it is a process that is not a thread,
    // then every thread path of the design memory, in its order.
    void collectProcessList(TclObject& list) const;
    // "\n" ["Stopped in:\n" ACTUAL] "\nThreads:\n" and "  PATH\n" per element;
    // the null text for an empty list or without a design.
    String createProcessListText(const TclObject& list) const;

    // Records the name of every event of the design under its address in
    // the program: an event's own simple name, and a primitive channel's
    // name under its default, positive-edge and negative-edge events (those
    // that are not 0); a later entry replaces an earlier one.
    void extractScEvents();
    // The name kept for `address`; the empty text, then kept, for one
    // never recorded.
    String getScEventNameByActualPointer(const void* address);

    // A process breakpoint shown under `process`'s visible name that waited
    // for the process can be sent now that its address is known: the
    // breakpoints are sorted again (the BreakpointModel's
    // updateSpecialBreakpoints with the whole BreakpointList) when
    // BreakpointList holds one.
    void sendWaitingProcessBreakpoints(const systemc::Handle* process);

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    // The names of the design's events by their address in the program.
    _jyx_telva_utl::PointerHashMap<const void*, String> scEventNames;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONPROCESSES_H
