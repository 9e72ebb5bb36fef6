#!/usr/bin/env tclsh
# The stand-in of a Vizeduded debugging environment, as far as the program's
# Vizeduded control (src/companions/external/VizedudedSimulationControl.h)
# talks to it: a peer that connects back to the program (MASTER_SERVER_HOST,
# MASTER_SERVER_PORT, MASTER_SERVER_SECRET) as a connection of type
# "Vizeduded" and answers the two procedures the control calls. No NC
# simulator runs here: a re-invocation does nothing but answer as told.
#
#   vizeduded.tcl ?-resimulate ok|failed|error? ?-delay MS?
#
#   ::v2::simvision::resimulate
#       re-invokes the simulation. After MS milliseconds (-delay, default 0;
#       the event loop runs meanwhile) it answers, as -resimulate says:
#       ok (default) an empty answer; failed: first posts
#       ::v2::simulation::resimulate_failed back to the program, then
#       answers; error: the error "Vizeduded could not re-invoke the
#       simulation."
#   ::v2::simvision::disconnect_and_exit
#       answers, then closes the connection and exits (status 0)
#   ::v2::simvision::configure ?-resimulate R? ?-delay MS?
#       changes the behaviour above
#
# With V2_VIZEDUDED_LOG naming a file, each call of the first two appends a
# line with the procedure's name to it. The peer ends when the program's
# connection closes.

set home [file dirname [file dirname [file normalize [info script]]]]
if {![info exists ::env(V2_HOME)] || $::env(V2_HOME) eq ""} {
    set ::env(V2_HOME) $home
}
source [file join $home tcl Basics init.tcl]
pelmar_package_require Application
pelmar_package_require Net:Ipc:CommonSlave

namespace eval ::v2::simvision {
    variable options {-resimulate ok -delay 0}
    variable connection ""
}

proc ::v2::simvision::configure {args} {
    variable options
    foreach {option value} $args {
        if {$option ni {-resimulate -delay}} {
            error "Unknown option $option"
        }
        dict set options $option $value
    }
    return $options
}

proc ::v2::simvision::resimulate {} {
    variable options
    variable connection
    Log resimulate
    set delay [dict get $options -delay]
    if {$delay > 0} {
        after $delay [list set ::v2::simvision::awake 1]
        vwait ::v2::simvision::awake
    }
    switch -- [dict get $options -resimulate] {
        failed {
            $connection callWhenPossible ::v2::simulation::resimulate_failed
        }
        error {
            error "Vizeduded could not re-invoke the simulation."
        }
    }
    return
}

proc ::v2::simvision::disconnect_and_exit {} {
    variable connection
    Log disconnect_and_exit
    # The answer goes out first.
    after 50 [list ::v2::simvision::Exit]
    return
}

proc ::v2::simvision::Exit {} {
    variable connection
    catch {$connection close}
    exit 0
}

proc ::v2::simvision::Log {call} {
    if {[info exists ::env(V2_VIZEDUDED_LOG)] && $::env(V2_VIZEDUDED_LOG) ne ""} {
        set channel [open $::env(V2_VIZEDUDED_LOG) a]
        puts $channel $call
        close $channel
    }
}

proc ::v2::simvision::main {arguments} {
    variable connection
    if {[catch {configure {*}$arguments} message]} {
        puts stderr "vizeduded: $message"
        exit 2
    }
    ::Application::initCurrentApplication Vizeduded
    if {[catch {::Net::Ipc::CommonSlave::create_slave_ipc} connection]} {
        puts stderr "vizeduded: $connection"
        exit 2
    }
    vwait forever
}

::v2::simvision::main $argv
