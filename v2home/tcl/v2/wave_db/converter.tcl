# Package v2:wave_db:converter: the converter's side of the converter
# protocol, as the installation's converter program (v2_converter, started
# through invoke.exe -exename v2.wave_db.converter.main) serves it. It
# converts nothing yet: each request is logged and answered.
#
#   ::v2::wave_db::converter::add_tracks FLAG TRACKS   logged; answers nothing
#   ::v2::wave_db::converter::update VALUE             logged; answers nothing,
#       then calls back ::v2::simulation::wave_db_updated {VALUE 0} {}
#       (posted: the callback follows the answer)
#   ::v2::wave_db::converter::cancel                   logged; answers nothing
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
    $connection callWhenPossible [list ::v2::simulation::wave_db_updated [list $value 0] {}]
    return
}

proc ::v2::wave_db::converter::cancel {} {
    Log [list cancel]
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
