# Package gdb:watch, the watch evaluator on the debugger's side: loads the
# evaluator package V2watch (the access library's commands) into the
# debugger's Tcl interpreter.
#
# Public procedures:
#   ::gdb::watch::load_evaluator     loads V2watch once; returns its version
#
# What V2watch defines (src/access/WatchEvaluator.h describes them):
#   ::v2::watch FLAG BATCH WATCHES     one text per serialised watch, also
#                                      sent to
#                                      ::v2::simulation::watch_results_received_callback
#                                      as [list BATCH TEXTS]
#   ::v2::watch_type_names CODE NAME ...   the type keys of the batches
#   ::v2::watch_layout NAME VALUE ...      the layout values of the SystemC
#                                          classes (no arguments: all of them)
# Its reads go through the debugger commands gdb_read_mem, gdb_eval_silent,
# ::v2::compute_dwarf_expr_lambda and ::v2::compute_local_variable_lambda:
# the host's (the debugger's installation script, tcl_host.py, with package
# gdb:lambda) or a test's.
#
# Where the library comes from: a copy linked into the running program
# (registered as a static package), else the shared library named by the
# environment variable V2_WATCH_LIBRARY (the build's lib/libv2_watch.so).

namespace eval ::gdb::watch {}
namespace eval ::v2::simulation {}

# Loads the evaluator once. Returns the package's version; an error naming
# V2_WATCH_LIBRARY when there is no copy to load.
proc ::gdb::watch::load_evaluator {} {
    if {[llength [info commands ::v2::watch]]} {
        return [package present V2watch]
    }
    if {[catch {load {} V2watch}]} {
        if {![info exists ::env(V2_WATCH_LIBRARY)]} {
            return -code error "The watch evaluator is not linked in and V2_WATCH_LIBRARY is not set"
        }
        load $::env(V2_WATCH_LIBRARY) V2watch
    }
    return [package present V2watch]
}

::gdb::watch::load_evaluator
