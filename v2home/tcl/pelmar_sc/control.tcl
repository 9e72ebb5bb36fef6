# Package pelmar_sc:control: the simulated program's run control, as the
# program's scripts ask for it (src/simulation/RunControlCommands.h,
# SimulatedTime.h). Each request goes to the debugger's gdb:control through
# ::pelmar_sc::debugger (an alias the debugger makes in this interpreter).
#
# Public procedures:
#   ::pelmar_sc::add_breakpoint_on_time TICKS
#   ::pelmar_sc::remove_breakpoint_on_time TICKS
#       a time breakpoint (counted: two adds of a time need two removes)
#   ::pelmar_sc::add_timed_tcl_action ID TICKS SCRIPT
#       SCRIPT runs in this interpreter when the program reaches TICKS
#   ::pelmar_sc::remove_timed_tcl_action ID
#       an unknown ID is no error
#   ::pelmar_sc::update_simulation
#       the program's state told to the program again

namespace eval ::pelmar_sc {}

proc ::pelmar_sc::add_breakpoint_on_time {ticks} {
    ::pelmar_sc::debugger add_time $ticks
}

proc ::pelmar_sc::remove_breakpoint_on_time {ticks} {
    ::pelmar_sc::debugger remove_time $ticks
}

proc ::pelmar_sc::add_timed_tcl_action {id ticks script} {
    ::pelmar_sc::debugger add_action $id $ticks $script
}

proc ::pelmar_sc::remove_timed_tcl_action {id} {
    ::pelmar_sc::debugger remove_action $id
}

proc ::pelmar_sc::update_simulation {} {
    ::pelmar_sc::debugger report
}
