// The trace visitor, the trace manager's interface and the connector
// handle of the bound-method walks.
//
// A trace visitor receives the handles of one trace walk (Handle::trace):
// a traceable scalar through visitScalar, any other handle through
// preVisit, then its handle children through push (the collector's collect
// hands each to push), then postVisit. The defaults:
//
//   push (child)     the child's own walk with this visitor, when the child
//                    is traced with its parent (mustBeTracedWithParent) and,
//                    while the exclusion is on, is no code handle
//   preVisit (h)     turns the exclusion on when h is traced without its
//                    code-handle children (the TLM sockets)
//   postVisit        turns the exclusion off
//   visitScalar      nothing
//
// A code handle is one of program data reached through the types database:
// its kind key has one of the data kinds' bits (fields, base-class parts,
// elements, dereferences, methods and their calls, parameters, return
// values, variables, attributes, global variables, function calls,
// stand-alone handles).
//
// The walk's bounds live here, one set per visitor and so per walk: it
// descends at most kMaxTraceDepth (64) handles below its start and visits
// at most kMaxTraceVisits (10^6) handles; each cut writes one line to the debug
// stream, and the walk goes on elsewhere after a depth cut, not after the
// visit cut.
#ifndef AFS_TRACEVISITOR_H
#define AFS_TRACEVISITOR_H

#include <cstdint>

#include "object/Object.h"
#include "utl/Collector.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace systemc {

class Handle;
class Introspection;

class TraceVisitor : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    static const unsigned kMaxTraceDepth = 64;
    static const unsigned long kMaxTraceVisits = 1000000;

    // A visitor with the walk's bounds (tests give smaller ones).
    explicit TraceVisitor(unsigned maxDepth = kMaxTraceDepth,
                          unsigned long maxVisits = kMaxTraceVisits)
        : withoutCodeHandleChildren(false),
          maxDepth(maxDepth),
          maxVisits(maxVisits),
          depth(0),
          visits(0),
          cut(0) {}
    ~TraceVisitor() override;

    // The steps of the walk (see the top).
    void push(const Handle* child) override;
    virtual void preVisit(const Handle* handle);
    virtual void postVisit(const Handle* handle);
    virtual void visitScalar(const Handle* handle);

    // Whether `handle` is a handle of program data (see the top).
    static bool isCodeHandle(const Handle* handle);
    bool isWithoutCodeHandleChildren() const { return withoutCodeHandleChildren; }

    // The walk's bookkeeping, for Handle::trace: enter answers false (and
    // writes the cut once) when the handle lies too deep or the walk has
    // visited its maximum; leave undoes a successful enter.
    bool enter(const Handle* handle);
    void leave() { --depth; }
    // Whether a bound cut the walk.
    bool wasCut() const { return cut != 0; }

  protected:
    bool withoutCodeHandleChildren;

  private:
    unsigned maxDepth;
    unsigned long maxVisits;
    unsigned depth;
    unsigned long visits;
    unsigned cut;  // bit 0 depth, bit 1 visits
};

// What tracing a handle means: marking the design namespace and, in the
// simulation, recording. Every operation does nothing for null.
class TraceManager : public virtual _jyx_telva_object::DefaultObject {
  public:
    ~TraceManager() override;
    // Traces, untraces a handle and everything traced with it.
    virtual void trace(const Handle* handle) = 0;
    virtual void untrace(const Handle* handle) = 0;
    // Removes every traced mark of one design namespace.
    virtual void untraceAllHandles(const Introspection* introspection) = 0;
    // Traces, untraces the bound TLM methods of a handle with a binding
    // child.
    virtual void traceBindingsMethods(const Handle* handle) = 0;
    virtual void untraceBindingsMethods(const Handle* handle) = 0;
    // Removes every bound-method mark of one design namespace.
    virtual void untraceAllBindingsMethods(const Introspection* introspection) = 0;
};

class MethodHandle;

// The methods step of the walks over the methods bound to a port or socket
// (systemc/TraceVisitors.h, where the chain is described): receives the
// children of bindings and hands the children of each accepted method on
// to the next receiver.
//
// The connector handle names the handle whose bound methods are being
// walked (a port, an export or a TLM socket binding); it is bound for the
// extent of one walk (utl/LocalVariable.h) and null otherwise.
//
// The operations come with the method handles (systemc/TraceVisitors.cc);
// this layer keeps only the connector.
class TraceMethodsVisitor : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    // Hands on to `next` (not owned; it outlives the visitor).
    explicit TraceMethodsVisitor(_jyx_telva_utl::Collector<const Handle*>& next);
    ~TraceMethodsVisitor() override;

    // A method handle that acceptMethod and then visitMethod answer true
    // for: all its children (parameters, return value, call, start time)
    // go to the next receiver. Anything else, null included, is ignored.
    void push(const Handle* handle) override;
    // The subclasses' hook (marking the method): whether to go on. True.
    virtual bool visitMethod(const MethodHandle* method);
    // True unless the connector is a TLM socket binding (its key exactly
    // the socket binding's bit): then only the transport and direct-memory
    // methods, by their plain name ("b_transport", "nb_transport_fw",
    // "nb_transport_bw", "get_direct_mem_ptr", "invalidate_direct_mem_ptr").
    virtual bool acceptMethod(const MethodHandle* method);

    static _jyx_telva_utl::LocalVariable<const Handle*> connectorHandle;

  protected:
    _jyx_telva_utl::Collector<const Handle*>& next;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_TRACEVISITOR_H
