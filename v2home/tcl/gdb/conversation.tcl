# Package gdb:conversation: scripts for the simulated program. They run in
# the debuggee's interpreter, a child of the debugger's that holds the
# simulated program's side of the script library (tcl/pelmar_sc/); the
# program hears that the debugger is busy with one for as long as it runs
# (the IPC-busy and IPC-idle callbacks), and sends no request meanwhile.
#
# Public procedures:
#   ::v2::Conversation::schedule_debuggee_script SCRIPT
#       evaluates SCRIPT in the debuggee's interpreter between the
#       IPC-busy and the IPC-idle callback; answers its result, or its
#       error as the error
#   ::gdb::conversation::interpreter
#       the debuggee's interpreter, made at the first call (package
#       pelmar_sc:debuggee loaded)

namespace eval ::gdb::conversation {
    variable interpreter ""
}

namespace eval ::v2::Conversation {}

proc ::gdb::conversation::interpreter {} {
    variable interpreter
    if {$interpreter eq ""} {
        set child [interp create]
        $child eval [list source [file join $::pelmar::home tcl Basics init.tcl]]
        $child eval [list pelmar_package_require pelmar_sc:debuggee]
        set interpreter $child
    }
    return $interpreter
}

proc ::v2::Conversation::schedule_debuggee_script {script} {
    set child [::gdb::conversation::interpreter]
    ::gdb::session::Notify ::gdb::ipc_busy_callback
    set code [catch {$child eval $script} result options]
    ::gdb::session::Notify ::gdb::ipc_idle_callback
    return -options $options $result
}
