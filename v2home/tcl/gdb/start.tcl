# Package gdb:start: starting the simulated program.
#
# Public procedures:
#   pelmar_start_simulation PID EXECUTABLE ARGUMENTS ENVIRONMENT BREAKPOINTS ?VAROBJS?
#       the program's start request. Loads EXECUTABLE into gdb, makes the
#       program (an i386 one under qemu-i386 -L /, stopped at its first
#       instruction; an x86-64 one under gdb itself) with ARGUMENTS (one
#       text, split like a shell's words but never given to a shell) and
#       ENVIRONMENT (NAME VALUE ... added to gdb's own), sets the
#       BREAKPOINTS (records of the form of gdb:breakpoints, as an earlier
#       run reported them), creates the variable objects of VAROBJS (their
#       requests {NAME EXPRESSION FORMAT EXTRA}) and sets the program going.
#       V2_RUNNING_UNDER_GDB is 1 in the program's environment unless
#       ENVIRONMENT sets it (the run-time library's control, gdb:control);
#       V2SimulationDesignDescription is added as gdb:intro says.
#       An i386 program's libraries are loaded at its first stop after the
#       loader (sc_main, else main), without stopping it there.
#       Answers {TARGETID PENDING PORT}: qemu's or the program's process id,
#       the records that could not be set (procede_restoring_breakpoints
#       tries them again), and the port of this debugger's own server.
#       A PID other than 0 (attaching to a running program) is refused.
#   ::gdb::start::restart ARGUMENTS
#       kills the program and starts it again with ARGUMENTS (gdb's "run")

namespace eval ::gdb::start {
    # The environment of the last start, NAME VALUE ...
    variable environment {}
}

proc pelmar_start_simulation {pid executable arguments environment breakpoints {varobjs {}}} {
    if {$pid != 0} {
        gdb_program attach $pid
    }
    if {[llength $environment] % 2} {
        return -code error "The environment is not a list of names and values."
    }
    # The run-time library's control acts only under the debugger.
    if {![dict exists $environment V2_RUNNING_UNDER_GDB]} {
        lappend environment V2_RUNNING_UNDER_GDB 1
    }
    # The description the elaboration stop makes a design database of.
    set environment [::gdb::intro::program_environment $environment]
    set ::gdb::start::environment $environment
    set ::gdb::session::starting 1
    try {
        ::gdb::session::forget_stack
        gdb_program load $executable
        gdb_program launch $arguments $environment
        ::gdb::control::program_loaded
        set pending [::gdb::breakpoints::restore $breakpoints]
        foreach request $varobjs {
            ::v2::gdb::v2_entry::add_varobj_request $request
        }
    } finally {
        set ::gdb::session::starting 0
    }
    set id [gdb_program resume]
    return [list $id $pending [::Net::TcpIp::server getServerPort]]
}

proc ::gdb::start::restart {arguments} {
    variable environment
    set ::gdb::session::starting 1
    try {
        ::gdb::session::forget_stack
        gdb_program launch $arguments $environment
        ::gdb::control::program_loaded
    } finally {
        set ::gdb::session::starting 0
    }
    gdb_program resume
    return
}
