# A companion process for the tests of the connection library and of the
# program's connections: it connects back to the process that started it and
# evaluates what that process sends.
#
#   tclsh companion.tcl NAME ?-lifetime MS? ?-log FILE?
#
# It connects at once to the server named by MASTER_SERVER_HOST and
# MASTER_SERVER_PORT as a connection of type NAME (through the library's
# slave connection, so it exits when that connection closes). It exits on
# its own after -lifetime milliseconds (default 60000), so that no
# companion outlives a test that failed to end it. With -log it
# writes every request it receives (calls and posts alike) to FILE, one line
# each, in the order they arrive, before evaluating it: the request's text
# with each backslash doubled and each line end written "\n" (a carriage
# return "\r"), so that every request stays one line. The file is made
# anew; each line reaches it before the request is evaluated.
#
# Besides any Tcl command, the starting process may call:
#   companion::callback COMMAND ARG...  calls COMMAND ARG... back in the
#                                       starting process; returns its result
#                                       or raises its error
#   companion::postBack COMMAND ARG...  the same through callWhenPossible;
#                                       returns nothing
#   companion::sleep MS                 answers after MS milliseconds (the
#                                       event loop runs meanwhile)
#   companion::waitForFile FILE         answers once FILE exists (the
#                                       event loop runs meanwhile)
#   companion::exitNow                  exits without answering
#   companion::log                      the requests received through
#                                       callWhenPossible, in order
#   companion::lastConnection           what the library reports as the
#                                       connection of the running call

set home [expr {[info exists ::env(V2_HOME)] && $::env(V2_HOME) ne ""
                ? $::env(V2_HOME)
                : [file join [file dirname [file normalize [info script]]] .. .. .. v2home]}]
source [file join $home tcl Basics init.tcl]
pelmar_package_require Application
pelmar_package_require Net:Ipc:CommonSlave

namespace eval companion {
    variable connection ""
    variable log {}
    # The channel of -log's file; empty without it.
    variable logChannel ""
}

proc companion::callback {command args} {
    variable connection
    return [$connection call [list $command {*}$args]]
}

proc companion::postBack {command args} {
    variable connection
    $connection callWhenPossible [list $command {*}$args]
    return
}

proc companion::sleep {milliseconds} {
    after $milliseconds [list set ::companion::awake 1]
    vwait ::companion::awake
    return slept
}

proc companion::waitForFile {file} {
    while {![file exists $file]} {
        after 10 [list set ::companion::looked 1]
        vwait ::companion::looked
    }
    return
}

proc companion::exitNow {} {
    exit 0
}

proc companion::record {args} {
    variable log
    lappend log $args
    return
}

proc companion::log {} {
    variable log
    return $log
}

proc companion::lastConnection {} {
    return [::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall]
}

# Writes one request to the log file as one line.
proc companion::LogRequest {request} {
    variable logChannel
    puts $logChannel [string map [list \\ \\\\ \n \\n \r \\r] $request]
    flush $logChannel
}

# Logs every request the library evaluates for a peer, then evaluates it.
proc companion::StartLog {file} {
    variable logChannel
    set logChannel [open $file w]
    fconfigure $logChannel -encoding utf-8
    rename ::Net::Ipc::EvaluateClientCall ::companion::EvaluateClientCall
    proc ::Net::Ipc::EvaluateClientCall {connection request} {
        ::companion::LogRequest $request
        return [::companion::EvaluateClientCall $connection $request]
    }
}

proc companion::main {arguments} {
    variable connection
    set name [lindex $arguments 0]
    set options [dict merge {-lifetime 60000 -log {}} [lrange $arguments 1 end]]
    after [dict get $options -lifetime] {exit 3}
    if {[dict get $options -log] ne ""} {
        StartLog [dict get $options -log]
    }
    ::Application::initCurrentApplication $name
    if {[catch {::Net::Ipc::CommonSlave::create_slave_ipc} connection]} {
        puts stderr $connection
        exit 2
    }
    vwait forever
}

companion::main $argv
