# Package v2:wave_db:converter: the converter's side of the converter
# protocol, as the installation's converter program (v2_converter, started
# through invoke.exe -exename v2.wave_db.converter.main) serves it. The
# program converts; it adds the commands convert and end_conversion to this
# namespace (tools/v2-converter/main.cc says what they do).
#
#   ::v2::wave_db::converter::add_tracks FLAG TRACKS   logged; answers nothing
#   ::v2::wave_db::converter::update VALUE             logged; answers nothing;
#       the wave database is made before the answer when the recording
#       exists; the recording is converted up to offset VALUE (0: nothing new) in
#       slices of at most sliceRecords records, each from the event loop,
#       so that a cancel is heard between two; when the last slice is done,
#       calls back ::v2::simulation::wave_db_updated {TIME DELTA} {} (posted:
#       the callback follows the answer). Updates that arrive while slices
#       are under way join them: one callback answers them all.
#   ::v2::wave_db::converter::cancel                   logged; answers
#       nothing; the conversion ends and no slice runs any more
#   ::v2::wave_db::converter::callback COMMAND ARG...  calls COMMAND ARG...
#       back in the program and answers {ok RESULT} or {error MESSAGE}
#   ::v2::wave_db::converter::main                     connects back as
#       "WaveDbConverter" and serves until the connection closes
#
# A FLAG that is no boolean, or a VALUE that is no unsigned 64-bit integer,
# is the request's error. With V2_CONVERTER_LOG naming a file, the log
# (made anew) has one Tcl list per line: first {environment NAME VALUE ...}
# with the CONVERTER_ variables set at the start, in the protocol's order,
# then {add_tracks FLAG TRACKS}, {update VALUE} and {cancel} as they arrive.

pelmar_package_require Application
pelmar_package_require Net:Ipc:CommonSlave

namespace eval ::v2::wave_db::converter {
    variable connection ""
    variable log ""
    # The offset to convert up to, whether a slice is scheduled, and whether
    # the conversion was cancelled.
    variable target 0
    variable scheduled 0
    variable cancelled 0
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

proc ::v2::wave_db::converter::add_tracks {flag tracks} {
    if {![string is boolean -strict $flag]} {
        return -code error "The flag of add_tracks is no boolean: $flag"
    }
    Log [list add_tracks $flag $tracks]
    return
}

proc ::v2::wave_db::converter::update {value} {
    variable connection
    if {![regexp {^[0-9]{1,20}$} $value] || $value > 18446744073709551615} {
        return -code error "The value of update is no unsigned 64-bit integer: $value"
    }
    Log [list update $value]
    variable target
    variable cancelled
    if {$value > $target} {
        set target $value
    }
    if {!$cancelled} {
        # The database is there once the update is answered (when the
        # recording is); the records follow slice by slice.
        convert $target 0
        Schedule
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

# One slice of the conversion; the callback once the target is reached.
proc ::v2::wave_db::converter::Slice {} {
    variable scheduled 0
    variable cancelled
    variable target
    variable connection
    variable sliceRecords
    if {$cancelled} {
        return
    }
    lassign [convert $target $sliceRecords] time delta more
    if {$more} {
        Schedule
        return
    }
    $connection callWhenPossible [list ::v2::simulation::wave_db_updated [list $time $delta] {}]
}

proc ::v2::wave_db::converter::cancel {} {
    variable cancelled
    Log [list cancel]
    set cancelled 1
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
