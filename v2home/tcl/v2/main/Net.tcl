# Package v2:main:Net: the program's companions as the installation starts
# them.
#
#   ::v2::main::Net::V2GdbConnectionBuilder::getGdbExe
#       The debugger the gdb shell starts for a simulation: the
#       installation's bin/telva_gdb (gdb with the installation's Tcl).
#   ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs
#       Its arguments, one text: none (the program comes with the start
#       request).
#   ::v2::main::Net::start_gdb_shell DOCUMENT PROGRAM
#       Starts the installation's program bin/PROGRAM (a plain file name)
#       in the background, directly (no shell reads anything), standard
#       input from /dev/null and its output this process's; returns its
#       process id. DOCUMENT (the simulation document's number, or empty) is
#       not used. The caller puts the server's address and secret in the
#       environment for the start.
#   ::v2::main::Net::create_simulation OPTIONS ?TIMEOUT?
#       The creator of simulations: a new simulation document made by the
#       program's builder (::v2::simulation::builder::create) from the start
#       options of a new simulation (it stops after elaboration) changed by
#       OPTIONS, a command line as a list (-executable PATH,
#       -simulation-directory DIRECTORY,
#       -stop-after-elaboration 1, -runfor 10ns, ...; other words are the
#       program's arguments). Its debugger starts through the installation's
#       gdb shell, awaited TIMEOUT milliseconds (60000 when not given).
#       Returns the document's number; a bad option is an error and makes
#       nothing.
#
# The external simulator controls' procedures, in this installation only
# recorded (no HDL front end takes part): each appends {NAME CONNECTION} to
# the list ::v2::main::Net::externalCalls and returns nothing.
#
#   ::v2::main::Net::start_external_resimulating CONNECTION
#   ::v2::main::Net::start_external_quiting CONNECTION
#   ::v2::main::Net::break_external_resimulating CONNECTION

namespace eval ::v2::main::Net {
    variable externalCalls {}
}
namespace eval ::v2::main::Net::V2GdbConnectionBuilder {}

# The installation's directory.
proc ::v2::main::Net::Home {} {
    if {![info exists ::env(V2_HOME)] || $::env(V2_HOME) eq ""} {
        return -code error "V2_HOME does not name the installation."
    }
    return $::env(V2_HOME)
}

proc ::v2::main::Net::V2GdbConnectionBuilder::getGdbExe {} {
    return [file join [::v2::main::Net::Home] bin telva_gdb]
}

proc ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs {} {
    return ""
}

proc ::v2::main::Net::start_gdb_shell {document program} {
    if {$program eq "" || [file tail $program] ne $program || $program in {. ..}} {
        return -code error "\"$program\" names no program of the installation."
    }
    set path [file join [Home] bin $program]
    if {![file executable $path] || [file isdirectory $path]} {
        return -code error "The installation has no program $program ($path)."
    }
    return [exec $path </dev/null >@stdout 2>@stderr &]
}

proc ::v2::main::Net::create_simulation {options {timeout 60000}} {
    if {![string is digit -strict $timeout]} {
        return -code error "\"$timeout\" is no time-out in milliseconds."
    }
    return [::v2::simulation::builder::create $options $timeout]
}

proc ::v2::main::Net::start_external_resimulating {connection} {
    variable externalCalls
    lappend externalCalls [list start_external_resimulating $connection]
    return
}

proc ::v2::main::Net::start_external_quiting {connection} {
    variable externalCalls
    lappend externalCalls [list start_external_quiting $connection]
    return
}

proc ::v2::main::Net::break_external_resimulating {connection} {
    variable externalCalls
    lappend externalCalls [list break_external_resimulating $connection]
    return
}
