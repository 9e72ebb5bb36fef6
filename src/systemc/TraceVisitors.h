// The visitors of the walks that trace or untrace the methods reached
// through the bindings of a port, an export or a TLM socket.
//
// One walk over the bindings of a handle B is a chain of three receivers of
// handles, fed with the children of B, with TraceMethodsVisitor::
// connectorHandle bound to B for the walk (afs/TraceVisitor.h):
//
//   TraceBindingsMethodsVisitor   a binding (PlaceholderHandle): its
//                                 children, the methods of the bound
//                                 object's class, go on; anything else is
//                                 dropped
//   TraceMethodsVisitor           an accepted method (all of them, unless B
//                                 is a TLM socket binding: then only the
//                                 transport and direct-memory methods),
//                                 after visitMethod (the subclasses mark it
//                                 there): its parameters, return value,
//                                 call and start time go on
//   a value receiver              TSVTraceVisitor::traceHandleWithAdditional
//                                 on each: traced when it is traced with
//                                 its parent, with the object behind a
//                                 pointer parameter other than "this" or
//                                 behind a returned pointer
//
// The trace managers use TraceBindingsMethodsVisitor as it is, subclass
// TraceMethodsVisitor and call traceHandleWithAdditional from receivers of
// their own; TSVTraceVisitor is the plain receiver.
//
// All on the main thread; the connector is one process-wide variable.
#ifndef SYSTEMC_TRACEVISITORS_H
#define SYSTEMC_TRACEVISITORS_H

#include "afs/Handle.h"
#include "afs/TraceVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

class TraceBindingsMethodsVisitor : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    // Hands on to `next` (not owned; it outlives the visitor).
    explicit TraceBindingsMethodsVisitor(_jyx_telva_utl::Collector<const Handle*>& next)
        : next(next) {}
    ~TraceBindingsMethodsVisitor() override;

    // A binding placeholder: all its children (made when needed) go to the
    // next receiver. Any other handle, and null, is ignored.
    void push(const Handle* handle) override;

  private:
    _jyx_telva_utl::Collector<const Handle*>& next;
};

class TSVTraceVisitor : public TraceVisitor {
  public:
    ~TSVTraceVisitor() override;

    // traceHandleWithAdditional of `handle` with this visitor.
    void push(const Handle* handle) override;

    // Traces `handle` with `visitor` (Handle::trace), then the handle that
    // getAdditionalHandleToTrace gives for it, if any. Nothing for null,
    // for a handle not traced with its parent, and for a handle inside a
    // container (its root traces it).
    static void traceHandleWithAdditional(const Handle* handle, TraceVisitor& visitor);
    // The object behind a pointer (access type 19) that a traced call
    // records with `handle`: the dereference child of a parameter other
    // than "this" or of a return value; null for "this", for any other
    // handle, for other values and for null.
    static const Handle* getAdditionalHandleToTrace(const Handle* handle);
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_TRACEVISITORS_H
