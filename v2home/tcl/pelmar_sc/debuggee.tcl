# Package pelmar_sc:debuggee: the simulated program's side of the script
# library, loaded into the debuggee's interpreter (the child interpreter of
# the debugger side's, package gdb:conversation). The program's scripts for
# the simulated program run there (::v2::Conversation::schedule_debuggee_script)
# and call the ::pelmar_sc:: procedures: tracing, time breakpoints and the
# other requests of the simulated program, which come with its run-time
# library. This file makes the namespace and says what runs there.
#
# Public procedures:
#   ::pelmar_sc::interpreter
#       "debuggee": the name of the interpreter scripts run in

namespace eval ::pelmar_sc {}

pelmar_package_require pelmar_sc:control
pelmar_package_require pelmar_sc:trace

proc ::pelmar_sc::interpreter {} {
    return debuggee
}
