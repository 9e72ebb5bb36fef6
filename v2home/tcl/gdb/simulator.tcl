# Package gdb:simulator: commands for the HDL simulator front end attached
# to the debugger. No front end attaches to this debugger side: every
# command is refused, with that reason.
#
# Public procedures:
#   ::v2::gdb::Simulator::do_on_current_simulator COMMAND...
#       runs COMMAND on the attached simulator front end; an error here

namespace eval ::v2::gdb::Simulator {}

proc ::v2::gdb::Simulator::do_on_current_simulator {args} {
    return -code error "No HDL simulator front end is attached to this debugger."
}
