// The trace manager of a simulation session: where every request to trace or
// untrace a design handle (or the TLM methods bound to a port or socket)
// ends.
//
// For each request the manager
//   1. marks or unmarks the handle in the design namespace (its base,
//      systemc/MarkingTraceManager.h);
//   2. records the handle's descriptor in the document's trace lists;
//   3. appends one command line for the simulated program to the pending
//      batch, and schedules a flush;
//   4. marks the tree rows registered under the handle's descriptor for a
//      refresh (every registered row for the untrace-alls), at a cost in
//      proportion to those rows (dynamic_tree/UpdateTreeCommand.h).
//
// clang-format off
//   request                    line (words)                                  lists
//   trace                      ::pelmar_sc::do_trace_with_range D RANGE     TraceList +, HistoricTraceList +
//   untrace                    ::pelmar_sc::do_untrace D                    TraceList -
//   traceBindingsMethods       ::pelmar_sc::do_trace_bindings_methods D     TraceBindingsList +,
//                                                                           HistoricTraceBindingsList +
//   untraceBindingsMethods     ::pelmar_sc::do_untrace_bindings_methods D   TraceBindingsList -
//   untraceAllHandles          ::pelmar_sc::do_untrace_all_handles          TraceList cleared
//   untraceAllBindingsMethods  ::pelmar_sc::do_untrace_all_bindings_methods TraceBindingsList cleared
// clang-format on
//
// D is the handle's descriptor (one word), RANGE its range text (the empty
// word for none: a trace line always has three words). A trace line is
// queued even when the handle was traced already. The binding requests do
// nothing at all for a handle without a binding child. While
// dontUpdateTraceLists is bound true (the session's own automatic traces),
// TraceList and TraceBindingsList are left alone; the historic lists are
// still filled and the untrace-alls still clear.
//
// Delivery. The batch goes to the simulated program in one conversation
// (the debugger session's makeConversationWithDebuggee) as {eval X}, X its lines
// joined by newlines in request order: the manager's flush command runs on
// the session's document from the deferred queue (document/tcl/
// FlipFlop.h), once however many requests came in one turn. Its rule is
// EnabledWhenTargetAlive: while the target is not alive the lines stay
// pending, to go with a later flush. flushScript hands the batch back
// instead (in the same form, {eval} for an empty one), for the answer of a
// public evaluation the simulated program asked for.
//
// The two untrace-alls bypass the batch: their line goes at once, alone and
// not wrapped in eval. Pending lines they supersede (every handle line for
// untraceAllHandles, every binding line for untraceAllBindingsMethods)
// first leave the batch: sent after the untrace-all they would trace again
// what the marks and TraceList now show untraced. Other pending lines stay.
//
// States: the batch is empty from creation until a request, then pending
// until a flush or flushScript; at most one flush waits in the deferred
// queue per document. The batch dies unsent with the manager.
//
// Lifetimes: the session holds its manager strongly, the manager holds the
// session weakly; a request made once the session is gone does nothing. A
// pending flush keeps its command and the document alive until it runs;
// the command holds the manager weakly.
//
// Main thread only; nothing is locked. The flush sends through the debugger
// session, which may run a nested event loop.
#ifndef SIMULATION_MASTERTRACEMANAGER_H
#define SIMULATION_MASTERTRACEMANAGER_H

#include <initializer_list>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "systemc/MarkingTraceManager.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_document {
namespace tcl {
class StorableTclObjectSet;
}  // namespace tcl
}  // namespace _jyx_telva_document

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

class MasterTraceManager : public systemc::MarkingTraceManager {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // Bound true while the session traces on its own (see the top).
    static _jyx_telva_utl::LocalVariable<bool> dontUpdateTraceLists;

    // An empty batch; `session` is held weakly.
    explicit MasterTraceManager(SimulationSession* session);
    ~MasterTraceManager() override;

    // The requests of the table at the top; each does nothing for null or
    // once the session is gone.
    void trace(const systemc::Handle* handle) override;
    void untrace(const systemc::Handle* handle) override;
    void untraceAllHandles(const systemc::Introspection* introspection) override;
    void traceBindingsMethods(const systemc::Handle* handle) override;
    void untraceBindingsMethods(const systemc::Handle* handle) override;
    void untraceAllBindingsMethods(const systemc::Introspection* introspection) override;

    // The command the deferred queue runs to flush the batch (defined with
    // the manager's code).
    class Flush;

    // Queues the flush command on the session's document (nothing once it
    // is gone).
    void scheduleFlush();
    // Sends {eval X} to `session`'s debuggee and empties the batch.
    void flush(SimulationSession* session);
    Flush* getFlushCommand() const { return flushCommand; }
    // {eval X} of the pending lines, emptying the batch; nothing is sent.
    TclObject flushScript();

    // The pending lines (tests and diagnostics).
    int getPendingCount() const { return batch.getElementCount(); }

  private:
    // Appends one line and schedules the flush.
    void queue(const TclObject& line);
    // Drops the pending lines whose first word is one of `procedures`.
    void dropLines(std::initializer_list<const char*> procedures);
    // The list model of `id` on the session's document; null without one.
    _jyx_telva_document::tcl::StorableTclObjectSet* findList(
        const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) const;

    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    _jyx_telva_object::ObjRef<Flush> flushCommand;
    TclObject batch;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_MASTERTRACEMANAGER_H
