# Package gdb:simulator: the simulator seen from the debugger. The run
# control words of the simulation window (continue_command, step_command,
# next_command, finish_command, run_for_command, step_to_next_delta_command,
# step_to_next_time_command, step_to_next_process_command, go_to_prompt)
# act on the SystemC program through gdb:control. No HDL simulator runs here. The other commands for an attached
# front end are refused with that reason; the restart and quit that the program's external
# controls ask for (src/companions/external/) are played as a front end
# would answer them, and each call is recorded.
#
# Public procedures:
#   ::v2::gdb::Simulator::do_on_current_simulator COMMAND...
#       a run-control word (above), else COMMAND on the attached simulator
#       front end; an error here
#   ::v2::gdb::HqoSimulator::resimulate ARGUMENTS
#       the HDL simulator shell restarts the co-simulation: calls back
#       ::v2::simulation::restart ARGUMENTS in the program (posted, after
#       the answer), whose new start writes "ok" into the run's
#       ResimulateTrigger. Answers nothing
#   ::v2::gdb::HqoSimulator::quit
#       the shell quits the co-simulation: answers, then the program (and
#       qemu) is killed and the debugger ends, which the program sees as
#       its debugger gone. Answers nothing
#   ::v2::gdb::start_external_resimulating
#       a front end (Vizeduded) is about to restart the run from outside.
#       Answers nothing
#   ::v2::gdb::HqoSimulator::recorded
#       the calls of the three above so far, each a list of the procedure's
#       name and its arguments, in order

namespace eval ::v2::gdb::Simulator {}

namespace eval ::v2::gdb::HqoSimulator {
    variable calls {}
}

proc ::v2::gdb::Simulator::do_on_current_simulator {args} {
    # What the window sent before this word (a breakpoint added, say) is
    # done before it, though it waits for the event loop.
    ::gdb::session::run_deferred
    # The words of the simulation window's run control act on the SystemC
    # program itself (gdb:control).
    if {[llength $args] == 1} {
        switch -exact -- [lindex $args 0] {
            continue_command {
                return [::gdb::control::resume]
            }
            run_for_command {
                return [::gdb::control::run_for]
            }
            step_command - next_command {
                # From a stop before a process's activation: into that
                # process's own code, and the step from there.
                set word [expr {[lindex $args 0] eq "step_command" ? "step" : "next"}]
                if {[::gdb::control::enter_process $word]} {
                    return ""
                }
                return [::gdb::commands::Resume $word]
            }
            finish_command {
                # From a stop before a process's activation: out of that
                # process's function, once it entered it.
                if {[::gdb::control::enter_process finish]} {
                    return ""
                }
                return [::gdb::commands::Resume finish]
            }
            step_to_next_delta_command {
                return [::gdb::control::step 1]
            }
            step_to_next_time_command {
                return [::gdb::control::step 2]
            }
            go_to_prompt {
                return [pelmar_gdb_stop]
            }
            step_to_next_process_command {
                return [::gdb::control::step_process]
            }
        }
    }
    return -code error "No HDL simulator front end is attached to this debugger."
}

proc ::v2::gdb::HqoSimulator::resimulate {arguments} {
    variable calls
    lappend calls [list resimulate $arguments]
    ::gdb::session::Notify ::v2::simulation::restart $arguments
    return
}

proc ::v2::gdb::HqoSimulator::quit {} {
    variable calls
    lappend calls [list quit]
    # The answer goes out before the debugger ends.
    after 100 {gdb_quit 0}
    return
}

proc ::v2::gdb::start_external_resimulating {} {
    lappend ::v2::gdb::HqoSimulator::calls [list start_external_resimulating]
    return
}

proc ::v2::gdb::HqoSimulator::recorded {} {
    variable calls
    return $calls
}
