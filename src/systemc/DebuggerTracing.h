// The design namespace of a run inside the debugger: what the simulated
// program's scripts trace, resolved and marked there, and the marks the
// program's run-time library reads (target/runtime/trace/TraceMarks.h).
//
// The debugger side (v2home/tcl/gdb/intro.tcl) opens the namespace at the
// program's elaboration stop over the design database written then and the
// program's types database, and runs the program's trace requests
// (::pelmar_sc::do_trace_with_range and the other five) through it: each
// request resolves its descriptor in the namespace, marks or unmarks through
// a MarkingTraceManager (systemc/MarkingTraceManager.h), and answers the
// table of marks the program must hold after it, which the debugger side
// writes into the stopped program.
//
// The table: one entry {ADDRESS SIZE CODE FLAGS} (unsigned decimal) per
// traced handle of the namespace, and per handle whose bound methods are
// traced, that has an address in the program: ADDRESS its object's address
// (computed through the debugger, "gdb_read_mem" and the other commands of
// lambda/Lambda.h), SIZE its type's size, CODE its access-type code
// (access/Accessible.h), FLAGS 1 traced, 2 bound methods traced (or'ed when
// both), and 4 when the entry is a signal's current value, whose size is
// its type's (the run-time finds a signal of any element type by it).
// Sorted by address, then code, then size; one entry per triple.
//
// Package V2intro (the loadable module lib/libv2_watch.so holds it beside
// V2watch: `load lib/libv2_watch.so V2intro`), commands:
//   ::v2::intro::open DESIGN TYPES
//       reads the design database DESIGN with the types database TYPES and
//       makes it the open namespace in place of the one before, whose
//       marks are traced again in it (a restarted run keeps its traces;
//       what no longer resolves is dropped). A file that cannot be read is
//       the error (naming it) and the namespace before stays open.
//   ::v2::intro::close         drops the open namespace and its marks
//   ::v2::intro::is_open       1 when a namespace is open
//   ::v2::intro::trace DESCRIPTOR RANGE
//       sets the range text RANGE (when not empty) on the handle, then
//       traces it; answers the table
//   ::v2::intro::untrace DESCRIPTOR
//   ::v2::intro::trace_bindings DESCRIPTOR
//   ::v2::intro::untrace_bindings DESCRIPTOR
//   ::v2::intro::untrace_all
//   ::v2::intro::untrace_all_bindings
//       the same for the other requests; each answers the table
//   ::v2::intro::marks         the table
//   ::v2::intro::layout        the layout values of the SystemC classes as
//       the open namespace's types database gives them
//       (debuggee/SystemCLayout.h): {NAME VALUE ...}, the arguments of
//       ::v2::watch_layout, which the debugger side sets at the
//       elaboration stop
// A descriptor that names nothing is the error "Unknown descriptor: D"
// and marks nothing; every request without an open namespace is the
// error "No design is open for tracing".
//
// Memory: the namespace holds what it marked; the objects a request made
// and nobody holds are finalized before the command returns.
//
// Main thread only; the commands evaluate the debugger's Tcl commands.
#ifndef SYSTEMC_DEBUGGERTRACING_H
#define SYSTEMC_DEBUGGERTRACING_H

#include <tcl.h>

#include <cstdint>
#include <vector>

#include "object/Object.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {

class DebuggerTracing {
  public:
    struct Mark {
        uint32_t address;
        uint32_t size;
        uint32_t code;
        uint32_t flags;
    };
    enum { kTraced = 1, kBoundMethodsTraced = 2, kSignalValue = 4 };

    // The open namespace of the process (one run per debugger).
    static DebuggerTracing& process();

    // Reads both files and opens their namespace (see the top); throws.
    void open(const char* design, const char* types);
    void close();
    bool isOpen() const { return introspection != nullptr; }
    const Introspection* getIntrospection() const { return introspection; }

    // The requests (see the top); each throws on an unknown descriptor or
    // without a namespace.
    void trace(const TclObject& descriptor, const String& range);
    void untrace(const TclObject& descriptor);
    void traceBindings(const TclObject& descriptor);
    void untraceBindings(const TclObject& descriptor);
    void untraceAll();
    void untraceAllBindings();

    // The layout values {NAME VALUE ...} of the open namespace's types
    // database; throws without a namespace.
    TclObject layout() const;

    // The table (see the top).
    std::vector<Mark> marks() const;
    static TclObject toList(const std::vector<Mark>& marks);

  private:
    const Handle* resolve(const TclObject& descriptor) const;
    void needOpen() const;

    _jyx_telva_object::ObjRef<Introspection> introspection;
    _jyx_telva_object::ObjRef<MarkingTraceManager> manager;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

// The package's entry: defines the commands above in `interp` (making it
// the current interpreter when none is), installs the debugger read hooks
// and provides the package "V2intro" 1.0.
extern "C" int V2intro_Init(Tcl_Interp* interp);

#endif  // SYSTEMC_DEBUGGERTRACING_H
