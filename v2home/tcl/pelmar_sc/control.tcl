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
#   ::pelmar_sc::update_breakpoints_on_time REMOVED ADDED CHANGES
#   ::pelmar_sc::update_breakpoints_on_process REMOVED ADDED CHANGES NAMES
#   ::pelmar_sc::update_breakpoints_on_event REMOVED ADDED CHANGES
#   ::pelmar_sc::update_breakpoints_on_primitive_channel REMOVED ADDED CHANGES
#       the session's breakpoints of one kind, as differences: REMOVED and
#       ADDED lists of times in ticks or of the design's addresses of
#       processes, events and primitive channels (unsigned decimal numbers),
#       CHANGES a flat list of such a number and its enabled flag (1 or 0);
#       NAMES the SystemC names of enabled process breakpoints whose process
#       does not exist yet (the whole list: it replaces the one before)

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

proc ::pelmar_sc::update_breakpoints_on_time {removed added changes} {
    ::pelmar_sc::debugger break_set time $removed $added $changes
}

proc ::pelmar_sc::update_breakpoints_on_process {removed added changes names} {
    ::pelmar_sc::debugger break_set process $removed $added $changes $names
}

proc ::pelmar_sc::update_breakpoints_on_event {removed added changes} {
    ::pelmar_sc::debugger break_set event $removed $added $changes
}

proc ::pelmar_sc::update_breakpoints_on_primitive_channel {removed added changes} {
    ::pelmar_sc::debugger break_set channel $removed $added $changes
}
