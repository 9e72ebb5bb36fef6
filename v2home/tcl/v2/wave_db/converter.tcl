# Package v2:wave_db:converter: the converter's side of the converter
# protocol, as the installation's converter program (v2_converter, started
# through invoke.exe -exename v2.wave_db.converter.main) serves it. The
# program converts; it adds the commands convert, end_conversion and
# analysis_tracks to this namespace (tools/v2-converter/main.cc says what
# they do).
#
#   ::v2::wave_db::converter::add_tracks FLAG TRACKS   logged; answers nothing;
#       with FLAG true, the tracks (lists whose first element is the
#       descriptor) also go into the analysis database from then on
#   ::v2::wave_db::converter::update VALUE ?REACHED?   logged; answers nothing;
#       the wave database is made before the answer when the recording
#       exists; the recording is converted up to offset VALUE (0: nothing
#       new) in slices of at most sliceRecords records, and REACHED, the
#       simulated time (ticks) the run had reached there, becomes the
#       analysis database's run time where no recorded event lies later
#       (the program's convert command); the first slice runs before
#       the answer when no update waits, the others each from the event
#       loop, so that a cancel is heard between two. Every update is answered
#       by its own callback ::v2::simulation::wave_db_updated {TIME DELTA}
#       PIPELINES once the conversion has reached its offset, in the order
#       the updates came (posted: the callback follows the answer);
#       PIPELINES lists the pipeline descriptors of the transaction depths
#       first reached on the way (tools/v2-converter/Conversion.h). It is
#       followed by
#       ::v2::simulation::analysis_db_updated {TIME DELTA} {} when the
#       analysis database grew on the way (new values or a later run time).
#   ::v2::wave_db::converter::cancel                   logged; answers
#       nothing; the conversion under way ends at once, its databases
#       flushed, and the updates not answered yet are dropped; the next
#       update starts a new conversion of the run's recording
#   ::v2::wave_db::converter::callback COMMAND ARG...  calls COMMAND ARG...
#       back in the program and answers {ok RESULT} or {error MESSAGE}
#   ::v2::wave_db::converter::main                     connects back as
#       "WaveDbConverter" and serves until the connection closes
#
# A FLAG that is no boolean, or a VALUE or REACHED that is no unsigned 64-bit
# integer, is the request's error. With V2_CONVERTER_LOG naming a file, the
# log (made anew) has one Tcl list per line: first {environment NAME VALUE
# ...} with the CONVERTER_ variables set at the start, in the protocol's
# order, then {add_tracks FLAG TRACKS}, {update VALUE ?REACHED?} and {cancel}
# as they arrive.

pelmar_package_require Application
pelmar_package_require Net:Ipc:CommonSlave

namespace eval ::v2::wave_db::converter {
    variable connection ""
    variable log ""
    # The updates not answered yet, in their order ({VALUE REACHED}, REACHED
    # "" when not given), and whether a slice is scheduled.
    variable pending {}
    variable scheduled 0
    variable sliceRecords 200000
    variable names {CONVERTER_SIMULATION_DIRECTORY CONVERTER_HAS_DELTAS CONVERTER_HAS_COUNTERS
        CONVERTER_HAS_EVENT_DEBUGGING CONVERTER_HAS_STACK_LOGGING CONVERTER_POST_SIMULATION_MODE
        CONVERTER_TIME_PARAMS}
}

proc ::v2::wave_db::converter::Log {words} {
    variable log
    if {$log ne ""} {
        puts $log $words
        flush $log
    }
}

proc ::v2::wave_db::converter::update {value args} {
    if {[llength $args] > 1} {
        return -code error "wrong # args: should be \"update VALUE ?REACHED?\""
    }
    set numbers [list value $value]
    if {[llength $args] == 1} {
        lappend numbers reached [lindex $args 0]
    }
    foreach {what number} $numbers {
        if {![regexp {^[0-9]{1,20}$} $number] || $number > 18446744073709551615} {
            return -code error "The $what of update is no unsigned 64-bit integer: $number"
        }
    }
    Log [list update $value {*}$args]
    variable pending
    set idle [expr {[llength $pending] == 0}]
    lappend pending [list $value {*}$args]
    if {$idle} {
        # The first slice at once: the databases are there once the update
        # is answered (when the recording is), and an update that one slice
        # answers posts its report with the answer, in one write.
        Slice
    } else {
        Schedule
    }
    return
}

proc ::v2::wave_db::converter::add_tracks {flag tracks} {
    if {![string is boolean -strict $flag]} {
        return -code error "The flag of add_tracks is no boolean: $flag"
    }
    Log [list add_tracks $flag $tracks]
    if {$flag} {
        analysis_tracks $tracks
    }
    return
}

proc ::v2::wave_db::converter::Schedule {} {
    variable scheduled
    if {!$scheduled} {
        set scheduled 1
        after 0 ::v2::wave_db::converter::Slice
    }
}

# One slice of the conversion: at most sliceRecords records; each update
# whose offset is reached on the way is answered, in order.
proc ::v2::wave_db::converter::Slice {} {
    variable scheduled 0
    variable pending
    variable connection
    variable sliceRecords
    set budget $sliceRecords
    while {[llength $pending] > 0} {
        if {$budget <= 0} {
            Schedule
            return
        }
        set reached [lassign [lindex $pending 0] value]
        lassign [convert $value $budget {*}$reached] time delta more records grew pipelines
        set budget [expr {$budget - $records}]
        if {$more} {
            Schedule
            return
        }
        set pending [lrange $pending 1 end]
        $connection callWhenPossible \
            [list ::v2::simulation::wave_db_updated [list $time $delta] $pipelines]
        if {$grew} {
            $connection callWhenPossible \
                [list ::v2::simulation::analysis_db_updated [list $time $delta] {}]
        }
    }
}

proc ::v2::wave_db::converter::cancel {} {
    variable pending
    Log [list cancel]
    set pending {}
    end_conversion
    return
}

proc ::v2::wave_db::converter::callback {command args} {
    variable connection
    if {[catch {$connection call [list $command {*}$args]} result]} {
        return [list error $result]
    }
    return [list ok $result]
}

proc ::v2::wave_db::converter::main {} {
    variable connection
    variable log
    variable names
    if {[info exists ::env(V2_CONVERTER_LOG)] && $::env(V2_CONVERTER_LOG) ne ""} {
        set log [open $::env(V2_CONVERTER_LOG) w]
        fconfigure $log -encoding utf-8
    }
    set environment [list environment]
    foreach name $names {
        if {[info exists ::env($name)]} {
            lappend environment $name $::env($name)
        }
    }
    Log $environment
    ::Application::initCurrentApplication WaveDbConverter
    set connection [::Net::Ipc::CommonSlave::create_slave_ipc]
    vwait forever
}
