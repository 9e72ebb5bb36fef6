// The breakpoint model of a simulation document: the debugger's breakpoint
// list sorted into the document's kind lists and elaboration flags, the
// simulated program told the differences, the handles' breakpoint marks,
// and the breakpoint callbacks of the debugger side's console.
//
// Ownership: the document owns the model (registered as BreakpointModel::ID
// by the document's maker); the model holds the session weakly, so every
// operation does nothing, or answers empty, once the session or its
// document is gone. Main thread only.
//
// Re-entry: telling the simulated program evaluates Tcl and may wait for
// the debugger in a nested event loop; the document commands the callbacks
// run may too.
#ifndef SIMULATION_BREAKPOINTMODEL_H
#define SIMULATION_BREAKPOINTMODEL_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class BreakpointModel : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<BreakpointModel> ID;

    // The model of the session's document; null for a null session, a dead
    // document or none.
    static BreakpointModel* of(const SimulationSession* session);

    explicit BreakpointModel(SimulationSession* session);
    ~BreakpointModel() override;

    // Sorts the debugger's whole breakpoint list:
    // StopBeforeElaboration and StopAfterElaboration follow the enabled
    // flags of the before- and after-elaboration records (false when the
    // record was in the previous list, BreakpointList, and is gone);
    // outside a resimulate transaction (InResimulateTransaction)
    // the time, process, event and primitive-channel lists are refreshed, in
    // that order, each sending the simulated program its differences
    // (::pelmar_sc::update_breakpoints_on_*: removed, added, changes, and for
    // processes the names of enabled ones not created yet) and setting the
    // breakpoint marks of the handles (0 none, 1 enabled, 2 disabled, kept
    // alive by the introspection's preserved sets while marked; a handle
    // marked already, as a row's request marks the one it sent
    // (HandleBreakpoints.h), has its record stored and nothing sent; an
    // enabled process record whose descriptor the design does not show
    // waits under its shown name, with the processes not made yet; names
    // that changed are sent even when the list equals the stored one, as
    // when such a waiting breakpoint is deleted); then
    // FunctionBreakpointList gets the records set on a function. A changed
    // mark redraws the tree rows registered under the handle's descriptor,
    // a changed function list every registered row
    // (dynamic_tree/UpdateTreeCommand.h). A list
    // equal to the stored one refreshes nothing of its kind; without an
    // introspection the process, event and channel lists are left as they
    // are. Addresses and times are sent as unsigned decimal numbers.
    void updateSpecialBreakpoints(const TclObject& breakpoints);
    // A new program was made (its elaboration stop): it holds none of what
    // the session told the one before (the debugger side's break sets
    // start empty with each program: ::gdb::control::program_loaded). The
    // time, process, event and primitive-channel lists are emptied and the
    // marks of the handles they and the introspection's preserved sets
    // hold cleared (the handles no longer preserved), so that the next
    // updateSpecialBreakpoints tells the new program every breakpoint of
    // the debugger's list, however it came: a row, the console, a file, a
    // record restored. Nothing without the session or its document; the
    // marks are left without an introspection.
    void forgetProgram();
    // The run-for time break after elaboration: BreakTime (a magnitude;
    // empty, negative or no number sends nothing) in BreakTimeUnit (an
    // unknown or empty name: the time parameters' default unit) as ticks,
    // {::pelmar_sc::add_breakpoint_on_time TICKS}.
    void restoreTimeBreakpoints();
    // The descriptors of hierarchical process paths, in order; empty without
    // a design. Paths that name no process throw "Cannot find hierarchical
    // path:" followed by one line per such path.
    TclObject defineProcessesHierachicalPathsDescriptors(const TclObject& paths);

    // Callbacks of the debugger side (each takes its words as one list and
    // answers empty):
    //   ::v2::simulation::update_pending_breakpoints LIST  RestBreakpointList := LIST
    //   ::v2::simulation::break_on_time MAGNITUDE UNIT RELATIVE
    //       AddBreakOnTimeCommand (a magnitude or RELATIVE that is no number
    //       counts 0); "Set breakpoint on time failed: " and the error
    //   ::v2::simulation::break_on_process PATH...
    //       AddProcessMethodEventBreakpointsCommand on the paths'
    //       descriptors; "Set breakpoint failed: " and the error
    //   ::v2::simulation::save_breakpoints FILE, load_breakpoints FILE
    //       SaveBreakpointsCommand, LoadBreakpointsCommand; "Save
    //       breakpoints failed: ", "Load breakpoints failed: " and the error
    // A command that is not enabled is skipped; without the session or its
    // document the callbacks do nothing.
    TclObject updatePendingBreakpoints(const TclObject& arguments);
    TclObject breakOnTimeCmd(const TclObject& arguments);
    TclObject breakOnProcessCmd(const TclObject& arguments);
    TclObject saveBreakpoints(const TclObject& arguments);
    TclObject loadBreakpoints(const TclObject& arguments);

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    // The names of processes not made yet that the last process message
    // carried (null before one).
    TclObject namesSent;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_BREAKPOINTMODEL_H
