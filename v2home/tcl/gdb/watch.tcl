# Package gdb:watch, the watch evaluator on the debugger's side: loads the
# evaluator package V2watch (the access library's commands) into the
# debugger's Tcl interpreter.
#
# Public procedures:
#   ::gdb::watch::load_evaluator     loads V2watch once; returns its version
#   ::v2::simulation::watch_results_received_callback {BATCH TEXTS}
#                                    the evaluator's answer, posted to the
#                                    program over the "Gdb" connection as
#                                    the callback of the same name with the
#                                    two arguments BATCH TEXTS; nothing
#                                    without a connection
#
# The type keys of a batch are the program's numbers of type names on the
# "Gdb" connection (its strings cache): before each ::v2::watch the names
# the connection has received since the last batch are registered with
# ::v2::watch_type_names (an execution trace on ::v2::watch), so the
# program never sends them itself.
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
# the host's (the debugger's installation script, tcl_host.py, and its
# package telva_host, with package gdb:lambda) or a test's.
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

# Posts the answer to the program; see the top.
proc ::v2::simulation::watch_results_received_callback {answer} {
    if {[llength [info commands ::gdb::session::Notify]]} {
        ::gdb::session::Notify ::v2::simulation::watch_results_received_callback {*}$answer
    }
    return
}

namespace eval ::gdb::watch {
    # The connection whose type names are registered, and how many.
    variable namesConnection ""
    variable namesKnown 0
}

# Registers the type names the "Gdb" connection received since the last
# call (the numbers run 1, 2, ... in order of first use). Nothing without
# a connection.
proc ::gdb::watch::SyncTypeNames {args} {
    variable namesConnection
    variable namesKnown
    if {![info exists ::gdb::session::connection]} {
        return
    }
    set connection $::gdb::session::connection
    if {$connection eq "" || [catch {$connection isValid} valid] || !$valid} {
        return
    }
    if {$connection ne $namesConnection} {
        set namesConnection $connection
        set namesKnown 0
    }
    set definitions {}
    while {[set name [$connection getInString [expr {$namesKnown + 1}]]] ne ""} {
        incr namesKnown
        lappend definitions $namesKnown $name
    }
    if {[llength $definitions]} {
        ::v2::watch_type_names {*}$definitions
    }
    return
}

::gdb::watch::load_evaluator
if {[lsearch -exact [trace info execution ::v2::watch] {enter ::gdb::watch::SyncTypeNames}] < 0} {
    trace add execution ::v2::watch enter ::gdb::watch::SyncTypeNames
}
