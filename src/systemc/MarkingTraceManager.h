// The trace manager that marks what is traced in the design namespace.
//
// Every mark lives in the handle's design namespace (systemc/Introspection.h:
// traced handles, handles whose bound methods are traced, traced methods);
// the manager holds no state, so two managers over one design see one
// record. Each operation walks the handle tree with a visitor made for that
// walk alone (afs/TraceVisitor.h):
//
//   MarkTraced, MarkUntraced       mark, unmark each traceable scalar as it
//                                  is met and every other handle after its
//                                  children
//   TSVMarkTraced, TSVMarkUntraced the same for the values of a bound
//                                  method: each value and the object a
//                                  pointer value designates
//   MarkMethodsTraced, ...Untraced mark, unmark each bound method accepted
//                                  for the connector
//
// The marking visitors never turn the exclusion of code-handle children
// off again: once a walk meets a TLM socket (traced without its code-handle
// children), it marks no code-handle data for the rest of that walk, also
// beside and after the socket. That is the strict reading of "traced
// without code-handle children"; the base visitor loosens it after any
// child.
//
// A traced handle that can have a range (array or pointer) is walked again
// on every trace, so elements shown since are marked too; any other traced
// handle is not walked again.
//
// The bound-method walks bind TraceMethodsVisitor::connectorHandle to the
// connector for the length of the walk, and to each TLM socket binding
// met while its methods are walked: tracing the transactions of a socket
// marks the transport and direct-memory methods of the peer's interface,
// not the helpers of the object behind it. The earlier binding comes back
// on every exit, an exception's included. Nested calls restore it; concurrent
// calls are not supported (one process-wide variable).
//
// Every operation does nothing for a null handle, a null namespace or a
// handle without a design namespace. Re-entry: none; the walks make
// children on demand, which reads the debuggee's memory, never Tcl.
#ifndef SYSTEMC_MARKINGTRACEMANAGER_H
#define SYSTEMC_MARKINGTRACEMANAGER_H

#include "afs/TraceVisitor.h"
#include "systemc/TraceVisitors.h"

namespace _jyx_telva_v2 {
namespace systemc {

class MarkingTraceManager : public TraceManager {
  public:
    MarkingTraceManager();
    ~MarkingTraceManager() override;

    // Marks `handle` traced and, through its really traceable handle, all
    // that is traced with it: when that handle is another one, `handle`
    // itself is marked; the really traceable handle is then walked unless it
    // is traced already and cannot have a range.
    void trace(const Handle* handle) override;
    // Removes the marks trace sets: `handle`'s own when its really
    // traceable handle is another one, then, when that handle is traced,
    // the marks of its walk.
    void untrace(const Handle* handle) override;
    // Every traced handle of the namespace becomes untraced.
    void untraceAllHandles(const Introspection* introspection) override;
    // Marks the bound methods of `handle` (a handle with a binding child)
    // traced, then runs doTraceBindingsMethods; nothing when there is no
    // binding child or the mark is there already.
    void traceBindingsMethods(const Handle* handle) override;
    // Removes the mark, then runs doUntraceBindingsMethods; nothing when
    // the bound methods of `handle` are not marked.
    void untraceBindingsMethods(const Handle* handle) override;
    // When some handle has its bound methods marked: runs
    // doUntraceAllBindingsMethods, then removes every such mark.
    void untraceAllBindingsMethods(const Introspection* introspection) override;

    // The walks behind the three operations above, for subclasses to
    // extend: each hands the children of the connector (of every marked
    // connector) to the chain
    //   bindings -> methods accepted for the connector (marked, unmarked)
    //            -> their values and what pointer values designate (marked,
    //               unmarked)
    // with the connector bound for the walk.
    virtual void doTraceBindingsMethods(const Handle* handle);
    virtual void doUntraceBindingsMethods(const Handle* handle);
    virtual void doUntraceAllBindingsMethods(const Introspection* introspection);

    // The visitors (see the top).
    class MarkTraced;
    class MarkUntraced;
    class TSVMarkTraced;
    class TSVMarkUntraced;
    class MarkMethodsTraced;
    class MarkMethodsUntraced;
};

// Marks each traceable scalar and, after its children, each other handle
// of the walk traced; keeps the exclusion of code-handle children once on.
class MarkingTraceManager::MarkTraced : public TraceVisitor {
  public:
    using TraceVisitor::TraceVisitor;
    void postVisit(const Handle* handle) override;
    void visitScalar(const Handle* handle) override;
};

// The same, removing the marks.
class MarkingTraceManager::MarkUntraced : public TraceVisitor {
  public:
    using TraceVisitor::TraceVisitor;
    void postVisit(const Handle* handle) override;
    void visitScalar(const Handle* handle) override;
};

// The values of a bound method: each handle pushed is walked with its
// additional handle (TSVTraceVisitor::traceHandleWithAdditional), marking.
class MarkingTraceManager::TSVMarkTraced : public MarkTraced {
  public:
    void push(const Handle* handle) override;
};

class MarkingTraceManager::TSVMarkUntraced : public MarkUntraced {
  public:
    void push(const Handle* handle) override;
};

// Marks each accepted bound method traced and hands its values on; a
// method outside the design namespace is neither marked nor walked.
class MarkingTraceManager::MarkMethodsTraced : public TraceMethodsVisitor {
  public:
    using TraceMethodsVisitor::TraceMethodsVisitor;
    bool visitMethod(const MethodHandle* method) override;
};

class MarkingTraceManager::MarkMethodsUntraced : public TraceMethodsVisitor {
  public:
    using TraceMethodsVisitor::TraceMethodsVisitor;
    bool visitMethod(const MethodHandle* method) override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_MARKINGTRACEMANAGER_H
