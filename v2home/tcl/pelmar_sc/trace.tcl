# Package pelmar_sc:trace: the simulated program's trace requests, as the
# program's trace manager sends them (src/simulation/MasterTraceManager.h).
# Each goes to the debugger's design namespace of the run (gdb:intro,
# opened at the program's elaboration stop) through ::pelmar_sc::tracing,
# an alias the debugger makes in this interpreter: the descriptor is
# resolved and marked there, and the marks the program's run-time library
# records from (target/runtime/trace/TraceMarks.h) are written into the program.
#
# Public procedures:
#   ::pelmar_sc::do_trace_with_range DESCRIPTOR RANGE
#       traces the object DESCRIPTOR names (RANGE, an index range text such
#       as "0-9,20", may be empty) and all that is traced with it
#   ::pelmar_sc::do_untrace DESCRIPTOR
#   ::pelmar_sc::do_trace_bindings_methods DESCRIPTOR
#   ::pelmar_sc::do_untrace_bindings_methods DESCRIPTOR
#       the methods bound to a port, export or socket, traced or not
#   ::pelmar_sc::do_untrace_all_handles
#   ::pelmar_sc::do_untrace_all_bindings_methods
#       every trace, every bound-method trace removed
# A descriptor that names nothing is the error "Unknown descriptor: D", and
# nothing is marked; before the elaboration stop opened the design, every
# request is the error "No design is open for tracing".

namespace eval ::pelmar_sc {}

proc ::pelmar_sc::do_trace_with_range {descriptor range} {
    Tracing trace $descriptor $range
}

proc ::pelmar_sc::do_untrace {descriptor} {
    Tracing untrace $descriptor
}

proc ::pelmar_sc::do_trace_bindings_methods {descriptor} {
    Tracing trace_bindings $descriptor
}

proc ::pelmar_sc::do_untrace_bindings_methods {descriptor} {
    Tracing untrace_bindings $descriptor
}

proc ::pelmar_sc::do_untrace_all_handles {} {
    Tracing untrace_all
}

proc ::pelmar_sc::do_untrace_all_bindings_methods {} {
    Tracing untrace_all_bindings
}

# One request to the debugger's namespace; nothing is answered.
proc ::pelmar_sc::Tracing {request args} {
    if {![llength [info commands ::pelmar_sc::tracing]]} {
        return -code error "No design is open for tracing"
    }
    ::pelmar_sc::tracing $request {*}$args
    return
}
