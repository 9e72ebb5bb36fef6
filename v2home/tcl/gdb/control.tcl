# Package gdb:control: run control of a SystemC program built with the
# run-time library's control (runtime/control/Control.h), seen from the
# debugger.
#
# The program stops for the debugger in one function,
# telva_v2_control_stop, after filling telva_v2_control_state (reason,
# time, delta, process); the debugger asks through
# telva_v2_control_request, written with gdb's "set var" while the program
# is stopped. Here: the debugger's one internal breakpoint on that
# function, the time breakpoints the program's scripts place (run for a
# time, timed actions), the steps, the timing model and the logical current
# process.
#
# Public procedures:
#   ::gdb::control::available
#       1 when the loaded program has the control (its request block)
#   ::gdb::control::program_loaded
#       a program was made (gdb:start): the internal breakpoint, the
#       requests of this debugger written again
#   ::gdb::control::resume ?STEP?
#       writes the requests (STEP 1: the next delta cycle, 2: the next time
#       step) and continues the program
#   The enabled user-defined time breakpoints of gdb:breakpoints (procedure
#   ending in time_breakpoint, data the time in ticks) are break times too,
#   and a stop at one is reported.
#   ::gdb::control::add_time TICKS / remove_time TICKS
#       a time breakpoint of the program's scripts (counted: two adds need
#       two removes)
#   ::gdb::control::add_action ID TICKS SCRIPT / remove_action ID
#       a timed action: SCRIPT runs in the debuggee's interpreter when the
#       program reaches TICKS; the program then goes on unless another
#       breakpoint stops it there
#   ::gdb::control::set_timing_model 0|1
#       LT (0) or AT (1) from the program's next step on
#   ::gdb::control::handle_stop
#       gdb stopped the program: 1 when the stop was the control's own and
#       the program went on (timed actions only), else 0 (the stop is
#       reported). Its last stop: ::gdb::control::last_stop
#   ::gdb::control::last_stop
#       {REASON TIME DELTA PROCESS} of the control's last stop (empty
#       before one)
#   ::gdb::control::from_debuggee OPERATION WORD...
#       the requests of the simulated program's scripts (the debuggee's
#       interpreter reaches it as ::pelmar_sc::debugger)
#   ::v2::switch_to_lt_model, ::v2::switch_to_at_model
#   ::v2::gdb::switch_to_process PROCESS DATA
#       the logical current process: the process object at PROCESS (0: the
#       actual one again); DATA (its run-state record) is not read

pelmar_package_require gdb:intro

namespace eval ::gdb::control {
    # Time breakpoints: TICKS -> count.
    variable times [dict create]
    # Timed actions: ID -> {TICKS SCRIPT}.
    variable actions [dict create]
    # 0 LT, 1 AT.
    variable timingModel 0
    # {REASON TIME DELTA PROCESS} of the last stop at the hook.
    variable lastStop {}
    # The control's count of its stops when it last stopped.
    variable stopsSeen 0
    # The reasons of the state block, by number.
    variable reasons {none elaborated time delta timestep end software}
    # The most time breakpoints the request block holds.
    variable capacity 256
}

namespace eval ::v2 {}
namespace eval ::v2::gdb {}

proc ::gdb::control::available {} {
    return [expr {![catch {gdb_eval_silent &telva_v2_control_request}]}]
}

proc ::gdb::control::program_loaded {} {
    variable lastStop
    variable stopsSeen
    set lastStop {}
    set stopsSeen 0
    if {![available]} {
        return
    }
    # Internal: gdb lists it nowhere, the program's breakpoint list neither.
    gdb_execute "python gdb.Breakpoint('telva_v2_control_stop', internal=True)"
    return
}

# Writes `value` into the program's `field` of the request block.
proc ::gdb::control::Set {field value} {
    gdb_execute "set var telva_v2_control_request.$field = $value"
}

# Writes this debugger's requests into the stopped program: the time
# breakpoints (sorted, at most `capacity`: the earliest) and the timing
# model.
proc ::gdb::control::write_requests {} {
    variable times
    variable actions
    variable timingModel
    variable capacity
    if {![available]} {
        return
    }
    set all [concat [dict keys $times] [UserTimes]]
    dict for {id action} $actions {
        lappend all [lindex $action 0]
    }
    set all [lsort -integer -unique $all]
    if {[llength $all] > $capacity} {
        puts stderr "telva_gdb: [llength $all] time breakpoints, only the first $capacity kept"
        set all [lrange $all 0 [expr {$capacity - 1}]]
    }
    set i 0
    foreach time $all {
        Set "break_times\[$i\]" $time
        incr i
    }
    Set break_count $i
    Set timing_model $timingModel
    return
}

# The times (ticks, the data of the record) of the enabled user-defined
# time breakpoints of gdb:breakpoints.
proc ::gdb::control::UserTimes {} {
    set found {}
    if {![info exists ::gdb::breakpoints::userDefined]} {
        return $found
    }
    dict for {number breakpoint} $::gdb::breakpoints::userDefined {
        lassign $breakpoint specification enabled
        set fields [split $specification @]
        set data [lindex $fields 3]
        if {$enabled && [string match *time_breakpoint [lindex $fields 2]] &&
            [string is wideinteger -strict $data] && $data >= 0} {
            lappend found $data
        }
    }
    return $found
}

proc ::gdb::control::resume {{step 0}} {
    if {[available]} {
        write_requests
        Set step $step
    }
    return [::gdb::commands::Resume cont]
}

# A step asked for while the program runs: written at a quiet stop, the
# program goes on.
proc ::gdb::control::step {step} {
    if {[gdb_program running]} {
        ::v2::gdb::stop_and_eval_and_keep_state [list ::gdb::control::Set step $step]
        return
    }
    return [resume $step]
}

proc ::gdb::control::Ticks {ticks} {
    if {![string is wideinteger -strict $ticks] || $ticks < 0} {
        return -code error "A time is a number of ticks, not \"$ticks\"."
    }
    return [expr {wide($ticks)}]
}

# Writes the requests now when the program is stopped; a running program
# gets them at its next stop (resume writes them).
proc ::gdb::control::Changed {} {
    if {[gdb_program alive] && ![gdb_program running]} {
        write_requests
    }
}

proc ::gdb::control::add_time {ticks} {
    variable times
    set ticks [Ticks $ticks]
    dict incr times $ticks
    Changed
    return
}

proc ::gdb::control::remove_time {ticks} {
    variable times
    set ticks [Ticks $ticks]
    if {![dict exists $times $ticks]} {
        return
    }
    if {[dict get $times $ticks] > 1} {
        dict incr times $ticks -1
    } else {
        dict unset times $ticks
    }
    Changed
    return
}

proc ::gdb::control::add_action {id ticks script} {
    variable actions
    dict set actions $id [list [Ticks $ticks] $script]
    Changed
    return
}

proc ::gdb::control::remove_action {id} {
    variable actions
    dict unset actions $id
    Changed
    return
}

proc ::gdb::control::set_timing_model {model} {
    variable timingModel
    set timingModel [expr {$model ? 1 : 0}]
    if {![gdb_program alive]} {
        return
    }
    if {[gdb_program running]} {
        ::v2::gdb::stop_and_eval_and_keep_state \
            [list ::gdb::control::Set timing_model $timingModel]
    } elseif {[available]} {
        Set timing_model $timingModel
    }
    return
}

proc ::gdb::control::last_stop {} {
    variable lastStop
    return $lastStop
}

# Reads the state block after a stop; empty when the stop is not in the
# hook.
proc ::gdb::control::ReadStop {} {
    variable reasons
    variable stopsSeen
    # The control counts its stops: a count that moved is a stop of its own
    # (gdb's stop in the hook lies past its prologue, not at its address).
    if {![available] || [catch {gdb_eval_silent telva_v2_control_state.stops} stops] ||
        $stops == $stopsSeen} {
        return {}
    }
    set stopsSeen $stops
    set reason [lindex $reasons [gdb_eval_silent telva_v2_control_state.reason]]
    set time [gdb_eval_silent telva_v2_control_state.time]
    set delta [gdb_eval_silent telva_v2_control_state.delta]
    set process ""
    set address [gdb_eval_silent {(long)telva_v2_control_state.actual_process}]
    if {$address != 0} {
        catch {set process [ProcessName $address]}
    }
    return [list $reason $time $delta $process]
}

# The text gdb prints for a C string at `address` ("0x... \"top.p\""),
# without the address and quotes.
proc ::gdb::control::ProcessName {address} {
    set printed [gdb_eval_silent "(const char*)$address"]
    if {![regexp {"(.*)"} $printed -> name]} {
        return ""
    }
    return $name
}

proc ::gdb::control::handle_stop {} {
    variable lastStop
    variable actions
    variable times
    set stop [ReadStop]
    ::gdb::intro::stopped [lindex $stop 0]
    if {$stop eq ""} {
        return 0
    }
    set lastStop $stop
    lassign $stop reason time
    if {$reason ne "time"} {
        return 0
    }
    set due {}
    dict for {id action} $actions {
        if {[lindex $action 0] == $time} {
            lappend due $id [lindex $action 1]
        }
    }
    foreach {id script} $due {
        dict unset actions $id
        if {[catch {[::gdb::conversation::interpreter] eval $script} message]} {
            puts stderr "telva_gdb: the timed action $id failed: $message"
        }
    }
    if {$due ne {} && ![dict exists $times $time] && $time ni [UserTimes]} {
        # Only timed actions were due: the program goes on unseen.
        after 0 ::gdb::control::resume
        return 1
    }
    return 0
}

# A request of the simulated program's scripts (package pelmar_sc:control,
# in the debuggee's interpreter): OPERATION add_time, remove_time,
# add_action, remove_action or report, and its words.
proc ::gdb::control::from_debuggee {operation args} {
    switch -exact -- $operation {
        add_time - remove_time - add_action - remove_action {
            return [$operation {*}$args]
        }
        report {
            # The program's state told again (the update of the simulation).
            if {[gdb_program alive] && ![gdb_program running]} {
                ::gdb::session::report_status
            }
            return
        }
        default {
            return -code error "Unknown request of the simulated program: $operation"
        }
    }
}

proc ::v2::switch_to_lt_model {} {
    ::gdb::control::set_timing_model 0
}

proc ::v2::switch_to_at_model {} {
    ::gdb::control::set_timing_model 1
}

proc ::v2::gdb::switch_to_process {process data} {
    if {![string is wideinteger -strict $process] || $process == 0} {
        set ::gdb::session::logicalProcess ""
        return
    }
    set name ""
    catch {
        set name [::gdb::control::ProcessName [gdb_eval_silent \
            "(long)((sc_core::sc_object*)$process)->m_name._M_dataplus._M_p"]]
    }
    set ::gdb::session::logicalProcess $name
    return
}
