# Package gdb:start: starting the simulated program, starting it again in the
# same debugger, and resetting it.
#
# The program's environment is exactly the one a request gives (NAME VALUE
# ...; an i386 program runs under qemu-i386, which hands its own environment
# to the program, so nothing of gdb's own environment reaches it) plus ours:
# V2_RUNNING_UNDER_GDB 1 unless the request sets it (the run-time library's
# control acts only then, gdb:control) and V2SimulationDesignDescription as
# gdb:intro says. V2_STOP_BEFORE_ELABORATION "1" (as every switch of the
# run: only "1" is true) stops the program as sc_main begins (a temporary breakpoint there: no module of
# the user's exists yet), reported as any stop;
# V2_STOP_AFTER_ELABORATION "1" is the run-time's own "elaborated" stop.
#
# Public procedures:
#   pelmar_start_simulation PID EXECUTABLE ARGUMENTS ENVIRONMENT BREAKPOINTS ?VAROBJS?
#       the program's start request. Loads EXECUTABLE into gdb, makes the
#       program (an i386 one under qemu-i386 -L /, stopped at its first
#       instruction; an x86-64 one under gdb itself) with ARGUMENTS (one
#       text, split like a shell's words but never given to a shell) and
#       ENVIRONMENT, sets the BREAKPOINTS (records of the form of
#       gdb:breakpoints, as an earlier run reported them), creates the
#       variable objects of VAROBJS (their requests {NAME EXPRESSION FORMAT
#       EXTRA}) and sets the program going.
#       An i386 program's libraries are loaded at its first stop after the
#       loader (sc_main, else main), without stopping it there.
#       Answers {TARGETID PENDING PORT}: qemu's or the program's process id,
#       the records that could not be set (procede_restoring_breakpoints
#       tries them again), and the port of this debugger's own server.
#       A PID other than 0 attaches to that running program instead of
#       making one (ARGUMENTS and ENVIRONMENT are then the program's own):
#       native (x86-64) programs only; a program under qemu-i386 is refused,
#       as qemu-user cannot be attached to.
#   ::v2::gdb::reuse_gdb_for_simulation ENVIRONMENT BREAKPOINTS
#       a new run of the loaded program in this debugger: the old program
#       (and its qemu) is killed, gdb's breakpoints are replaced by those of
#       BREAKPOINTS (the records of the whole previous run, as the program
#       sends them), and the program is made afresh with the last start's
#       arguments and ENVIRONMENT and set going. Answers {TARGETID PENDING};
#       a running program is interrupted first and all this follows its
#       stop (the answer is then empty)
#   ::v2::gdb::reset_simulation
#       resets the run: tells the program ::v2::simulation::reset_started,
#       makes the program afresh with the last start's arguments,
#       environment and breakpoints (SystemC cannot go back in time: a new
#       process, a new qemu), sets it going and tells the program
#       ::v2::simulation::reset_finished. Answers the new target id; a
#       running program is interrupted first and the reset follows its stop
#       (the answer is then empty)
#   ::gdb::start::restart ARGUMENTS
#       kills the program and starts it again with ARGUMENTS (gdb's "run")

namespace eval ::gdb::start {
    # The environment of the last start, NAME VALUE ... (ours included).
    variable environment {}
    # The arguments of the last start.
    variable arguments ""
}

namespace eval ::v2::gdb {}

proc pelmar_start_simulation {pid executable arguments environment breakpoints {varobjs {}}} {
    set environment [::gdb::start::ProgramEnvironment $environment]
    if {$pid != 0} {
        # Refused before the program this debugger runs is touched.
        gdb_program attachable $pid $executable
    }
    set ::gdb::start::environment $environment
    set ::gdb::start::arguments $arguments
    set ::gdb::session::starting 1
    try {
        ::gdb::session::forget_stack
        gdb_program load $executable
        if {$pid != 0} {
            gdb_program attach $pid
        } else {
            gdb_program launch $arguments $environment
        }
        ::gdb::control::program_loaded
        ::gdb::breakpoints::forget_pending
        set pending [::gdb::breakpoints::restore $breakpoints]
        foreach request $varobjs {
            ::v2::gdb::v2_entry::add_varobj_request $request
        }
        if {$pid == 0} {
            ::gdb::start::StopBeforeElaboration $environment
        }
    } finally {
        set ::gdb::session::starting 0
    }
    set id [gdb_program resume]
    return [list $id $pending [::Net::TcpIp::server getServerPort]]
}

proc ::v2::gdb::reuse_gdb_for_simulation {environment breakpoints} {
    if {[gdb_program kind] eq ""} {
        return -code error "No program was started in this debugger."
    }
    set environment [::gdb::start::ProgramEnvironment $environment]
    if {[::gdb::start::StopFirst [list ::gdb::start::Reuse $environment $breakpoints]]} {
        return
    }
    return [::gdb::start::Reuse $environment $breakpoints]
}

proc ::gdb::start::Reuse {environment breakpoints} {
    set ::gdb::start::environment $environment
    set ::gdb::session::starting 1
    try {
        gdb_program kill
        ::gdb::session::forget_stack
        # The records are the whole previous run's: gdb's own breakpoints
        # go, the records set them again.
        ::gdb::breakpoints::modify delete {}
        ::gdb::breakpoints::forget_pending
        gdb_program launch $::gdb::start::arguments $environment
        ::gdb::control::program_loaded
        set pending [::gdb::breakpoints::restore $breakpoints]
        ::gdb::start::StopBeforeElaboration $environment
    } finally {
        set ::gdb::session::starting 0
    }
    return [list [gdb_program resume] $pending]
}

proc ::v2::gdb::reset_simulation {} {
    if {[gdb_program kind] eq ""} {
        return -code error "No program was started in this debugger."
    }
    if {[::gdb::start::StopFirst ::gdb::start::Reset]} {
        return
    }
    return [::gdb::start::Reset]
}

proc ::gdb::start::Reset {} {
    # The program's document gets ready for the new run (its start command
    # in the mode "reset": times back to 0, the run's lists kept).
    ::gdb::session::Notify ::v2::simulation::reset_started
    set ::gdb::session::starting 1
    try {
        ::gdb::session::forget_stack
        # gdb's breakpoints stay: they are set in the new process too.
        gdb_program launch $::gdb::start::arguments $::gdb::start::environment
        ::gdb::control::program_loaded
        ::gdb::start::StopBeforeElaboration $::gdb::start::environment
    } finally {
        set ::gdb::session::starting 0
    }
    set id [gdb_program resume]
    ::gdb::session::Notify ::v2::simulation::reset_finished
    return $id
}

proc ::gdb::start::restart {arguments} {
    variable environment
    set ::gdb::start::arguments $arguments
    set ::gdb::session::starting 1
    try {
        ::gdb::session::forget_stack
        gdb_program launch $arguments $environment
        ::gdb::control::program_loaded
        StopBeforeElaboration $environment
    } finally {
        set ::gdb::session::starting 0
    }
    gdb_program resume
    return
}

# gdb makes no new program while the old one runs: a running program is
# interrupted and `script` runs once it stopped (that stop is reported as
# any other); 1 then, else 0 (the program is stopped: nothing done).
proc ::gdb::start::StopFirst {script} {
    if {![gdb_program alive] || ![gdb_program running]} {
        return 0
    }
    ::v2::gdb::do_when_not_busy $script 0
    gdb_program interrupt
    return 1
}

# The program's environment: the request's ENVIRONMENT (NAME VALUE ...) and
# ours.
proc ::gdb::start::ProgramEnvironment {environment} {
    if {[catch {llength $environment} length] || $length % 2} {
        return -code error "The environment is not a list of names and values."
    }
    # The run-time library's control acts only under the debugger.
    if {![dict exists $environment V2_RUNNING_UNDER_GDB]} {
        lappend environment V2_RUNNING_UNDER_GDB 1
    }
    # The description the elaboration stop makes a design database of.
    return [::gdb::intro::program_environment $environment]
}

# With V2_STOP_BEFORE_ELABORATION "1" in `environment`, the program stops
# as sc_main begins: an internal temporary breakpoint (the program's list
# shows none), whose stop is reported as any other.
proc ::gdb::start::StopBeforeElaboration {environment} {
    if {![dict exists $environment V2_STOP_BEFORE_ELABORATION] ||
        [dict get $environment V2_STOP_BEFORE_ELABORATION] ne "1"} {
        return
    }
    if {[catch {
        gdb_execute "python gdb.Breakpoint('sc_main', internal=True, temporary=True)"
    } message]} {
        puts stderr "telva_gdb: no stop before elaboration: $message"
    }
    return
}
