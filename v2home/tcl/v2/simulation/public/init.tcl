# Package v2:simulation:public:init: the start of the public interpreter of a
# simulation, the safe child interpreter in which users' scripts run (the
# simulation script, the transcript, the commands of the simulation's
# console and of jyx_telva_eval_on_simulation). The program sources it once
# per session, at the session's making (src/simulation/SimulationSession.h),
# and creates the aliases of the session's public commands beside it:
# ::v2::simulation::public::impl::show_file, ...::remote_puts and the
# others under ::v2::simulation::public::impl::, and the plain commands
# find, trace, untrace, trace_transactions, untrace_transactions, next,
# acquire_to_analysis and remove_timed_action.
#
# The interpreter is Tcl's safe interpreter with source, file, socket, open,
# pwd, glob, exec, encoding, load, fconfigure and puts given back: it is no
# sandbox, a user's script has the program's rights. A console's line comes
# here only when its first word is one of the session's (its public
# commands, Tcl's language but gdb's words: src/simulation/
# SessionCallbacks.cc); a command this interpreter does not know is Tcl's
# error, and goes to no debugger.
#
# Public procedures and variables:
#   ::v2::simulation::public::impl::dontWriteTranscript
#       1 while the program replays a script (a user script or the
#       transcript): traces made then are not written to the transcript
#       again; 0 otherwise
#   ::v2::simulation::public::impl::set_current_wave NAME
#       records NAME as the wave that wave commands without a wave name
#       mean; returns nothing
#   ::v2::simulation::public::impl::current_wave
#       the wave recorded last ("" before any)
#   schedule TIME ?UNIT? SCRIPT
#       SCRIPT runs in this interpreter when the simulation reaches TIME
#       (a typed time, "10ns", "1,000 ns", "5k", or a number and its unit
#       UNIT as the next word; extract_timespec reads it); the trace
#       requests it makes then apply from that time. Answers the timed
#       action's identifier, which remove_timed_action takes
#   extract_timespec TIME ?NEXT?
#       {NUMBER MULTIPLIER UNIT CONSUMED}: what TIME (and NEXT, when TIME
#       gave no unit) say; the error "Missing time specification." for no
#       time
#   show_file PATH
#       the file shown in the main window
#   remote_puts ARGUMENT...
#       puts with the arguments on the simulation's debugger side (its
#       console)
#   new_wave_name, wave_names
#       the first free default wave title, the titles of the simulation's
#       waves
#   wave_create ?NAME?, wave_open ?NAME?, wave_clear ?NAME?
#       a wave of the simulation made, opened in the waveform viewer,
#       cleared; NAME left out: the current wave (current_wave). Creating
#       or opening a wave makes it the current one
#   wave_add NAME ?-trace? ITEM...
#       the items acquired into the wave NAME (traced first with -trace)
#   Each of these is the session's command of the same name, reached
#   through its alias ::v2::simulation::public::impl::NAME; errors are the
#   session's.
#
# ::v2::simulation::public::impl::hidden_trace is left undefined: the
# session's own trace command runs unless a user's script defines it.

namespace eval ::v2::simulation::public::impl {
    variable dontWriteTranscript 0
    variable currentWave ""
}

proc ::v2::simulation::public::impl::set_current_wave {name} {
    variable currentWave
    set currentWave $name
    return
}

proc ::v2::simulation::public::impl::current_wave {} {
    variable currentWave
    return $currentWave
}

proc ::schedule {args} {
    if {[llength $args] < 2 || [llength $args] > 3} {
        return -code error "wrong # args: should be \"schedule time ?unit? script\""
    }
    set script [lindex $args end]
    set words [lrange $args 0 end-1]
    set spec [::v2::simulation::public::impl::extract_timespec {*}$words]
    if {[llength $words] == 2 && ![lindex $spec 3]} {
        return -code error "schedule: \"[lindex $words 1]\" is no time unit after\
            \"[lindex $words 0]\""
    }
    return [::v2::simulation::public::impl::schedule $spec $script]
}

proc ::extract_timespec {args} {
    return [::v2::simulation::public::impl::extract_timespec {*}$args]
}

proc ::show_file {args} {
    return [::v2::simulation::public::impl::show_file {*}$args]
}

proc ::remote_puts {args} {
    return [::v2::simulation::public::impl::remote_puts {*}$args]
}

proc ::new_wave_name {} {
    return [::v2::simulation::public::impl::new_wave_name]
}

proc ::wave_names {} {
    return [::v2::simulation::public::impl::wave_names]
}

proc ::wave_create {args} {
    set name [::v2::simulation::public::impl::WaveName $args wave_create]
    set result [::v2::simulation::public::impl::wave_create $name]
    ::v2::simulation::public::impl::set_current_wave $name
    return $result
}

proc ::wave_open {args} {
    set name [::v2::simulation::public::impl::WaveName $args wave_open]
    set result [::v2::simulation::public::impl::wave_open $name]
    ::v2::simulation::public::impl::set_current_wave $name
    return $result
}

proc ::wave_clear {args} {
    return [::v2::simulation::public::impl::wave_clear \
                [::v2::simulation::public::impl::WaveName $args wave_clear]]
}

proc ::wave_add {args} {
    return [::v2::simulation::public::impl::wave_add {*}$args]
}

# The wave a wave command means: its one word, or the current wave when it
# has none; an error for more.
proc ::v2::simulation::public::impl::WaveName {words command} {
    if {[llength $words] > 1} {
        return -code error "wrong # args: should be \"$command ?wavename?\""
    }
    if {[llength $words] == 1} {
        return [lindex $words 0]
    }
    return [current_wave]
}
