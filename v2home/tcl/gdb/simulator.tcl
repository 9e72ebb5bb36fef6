# Package gdb:simulator: the HDL simulator front ends seen from the debugger.
# No HDL simulator runs here. The commands for an attached front end are
# refused with that reason; the restart and quit that the program's external
# controls ask for (src/companions/external/) are played as a front end
# would answer them, and each call is recorded.
#
# Public procedures:
#   ::v2::gdb::Simulator::do_on_current_simulator COMMAND...
#       runs COMMAND on the attached simulator front end; an error here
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
