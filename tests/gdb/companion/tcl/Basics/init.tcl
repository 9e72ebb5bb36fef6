# The installation a companion of the session tests (tests/tcl/net/
# companion.tcl, started as "Gdb") loads: the real script library, and a
# stand-in of the debugger side's request wrapper that answers every request
# with ::v2::gdb::answer (a test sets it through the connection) and
# evaluates nothing, so that the companion's log holds the requests exactly
# as the session sent them.
source [file join [file dirname [file normalize [info script]]] .. .. .. .. .. v2home tcl Basics init.tcl]

namespace eval ::v2::gdb {
    # The answer of every request: a start reply {TARGETID PENDING PORT},
    # or V2_GDB_TEST_ANSWER's text when it is set.
    variable answer {4321 {} 7777}
    if {[info exists ::env(V2_GDB_TEST_ANSWER)]} {
        set answer $::env(V2_GDB_TEST_ANSWER)
    }
}

proc ::v2::gdb::gui_tcl_call {expression wait} {
    variable answer
    return $answer
}

# The gdb shell's two requests, answered with nothing (the runner's tests
# start this companion as "GdbShell" and read what it was sent).
namespace eval ::v2::gdb::shell {}
proc ::v2::gdb::shell::execute {executable arguments directory environment} {
    return
}
proc ::v2::gdb::shell::execute_and_attach {executable arguments directory environment} {
    return
}
