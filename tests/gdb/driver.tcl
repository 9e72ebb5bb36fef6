# A program that drives the real debugger and is then killed: it starts
# v2home/bin/telva_gdb as the session would (the environment of its server
# and secret), has it start PROGRAM counting for ever, prints "TARGET GDB"
# (the target's and gdb's process ids) and waits for ever.
#
#   tclsh driver.tcl SOURCE_DIR PROGRAM LOG MS
#
# MS bounds the wait for the debugger's connection, in milliseconds.
#
# The test kills it (SIGKILL) and expects gdb, qemu and the program to go.
lassign $argv sourceDir program log wait
source [file join $sourceDir v2home tcl Basics init.tcl]
pelmar_package_require Application
pelmar_package_require Net:Ipc
::Application::initCurrentApplication Driver
dict for {name value} [::Net::TcpIp::server getCompanionEnvironment] {
    set ::env($name) $value
}
set ::env(V2_HOME) [file join $sourceDir v2home]
set gdb [exec sh -c {exec "$0" > "$1" 2>&1} [file join $sourceDir v2home bin telva_gdb] $log &]
set connection [::Application::wait_for_connection Gdb $wait]
set reply [$connection call \
    [list ::v2::gdb::gui_tcl_call [list pelmar_start_simulation 0 $program 0 {} {} {}] 1]]
puts "[lindex $reply 0] $gdb"
flush stdout
vwait forever
