# Package v2:gdb:shell: the gdb shell, the companion through which the
# program starts a simulation's debugger (bin/gdb.shell.exe runs it).
#
# The shell connects back to the program that started it as "GdbShell"
# (the library's slave connection; it exits when that connection closes)
# and answers:
#
#   ::v2::gdb::shell::execute EXECUTABLE ARGUMENTS DIRECTORY ENVIRONMENT
#   ::v2::gdb::shell::execute_and_attach EXECUTABLE ARGUMENTS DIRECTORY ENVIRONMENT
#       Starts EXECUTABLE with the words of the list ARGUMENTS in the
#       background, in DIRECTORY (the shell's own when empty), with the
#       name/value pairs of ENVIRONMENT added to the shell's environment and
#       with the program's address and secret, so that the debugger
#       connects back as "Gdb". With V2_GDB_LOGFILE not empty the
#       debugger's output goes to that file (made anew; refused when what
#       stands at its name is no regular file: a link, a FIFO, a folder),
#       else to the shell's. Returns the debugger's process id. A word that Tcl's exec
#       would take for a redirection ("<...", ">...", "2>...", "|...", "&")
#       is refused, as are a directory that does not exist and an
#       environment that is no list of pairs. The attach form starts the
#       debugger the same way (the debugger side refuses to attach).
#
# A debugger that ends while the shell stays (the run's Quit) is collected
# within half a second, so that no zombie waits for the shell's end. When
# the shell ends, every debugger it started that still runs is ended
# (SIGTERM) and collected, so that none outlives the program's side of the
# run.

pelmar_package_require Application
pelmar_package_require Net:Ipc:CommonSlave

namespace eval ::v2::gdb::shell {
    # The program's address and secret as the shell was started with them.
    variable master {}
    # The process ids of the debuggers started.
    variable started {}
}

proc ::v2::gdb::shell::execute {executable arguments directory environment} {
    return [Start $executable $arguments $directory $environment]
}

proc ::v2::gdb::shell::execute_and_attach {executable arguments directory environment} {
    return [Start $executable $arguments $directory $environment]
}

# Whether exec would read `word` as something other than a plain word.
proc ::v2::gdb::shell::IsExecSyntax {word} {
    return [expr {$word eq "&" || [regexp {^(?:[<>|]|[0-9]?>|2>@)} $word]}]
}

proc ::v2::gdb::shell::Start {executable arguments directory environment} {
    variable master
    variable started
    if {![string is list $arguments]} {
        return -code error "The debugger's arguments are no list: $arguments"
    }
    if {![string is list $environment]} {
        return -code error "The environment is no list of pairs: $environment"
    }
    foreach pair $environment {
        if {![string is list $pair] || [llength $pair] != 2} {
            return -code error "The environment is no list of pairs: $environment"
        }
    }
    foreach word [list $executable {*}$arguments] {
        if {[IsExecSyntax $word]} {
            return -code error "The word \"$word\" cannot be passed to the debugger."
        }
    }
    if {$executable eq ""} {
        return -code error "No debugger to start."
    }
    if {$directory ne "" && ![file isdirectory $directory]} {
        return -code error "The working directory $directory does not exist."
    }
    set log ""
    set bound [dict merge $master [dict create {*}[concat {*}$environment]]]
    if {[dict exists $bound V2_GDB_LOGFILE]} {
        set log [dict get $bound V2_GDB_LOGFILE]
    }
    # The log is made anew: what stands at its name and is no regular file
    # is never opened (a FIFO would hold the start, a link would take the
    # debugger's output to where it points).
    if {$log ne "" && ![catch {file type $log} type] && $type ne "file"} {
        set kinds {link "a symbolic link" fifo "a FIFO" directory "a folder"
            characterSpecial "a device" blockSpecial "a device" socket "a socket"}
        set kind [expr {[dict exists $kinds $type] ? [dict get $kinds $type] : $type}]
        return -code error "The debugger's log $log is $kind, not a regular file."
    }
    set output [expr {$log eq "" ? [list >@stdout 2>@stderr] : [list > $log 2>@1]}]
    set saved {}
    dict for {name value} $bound {
        if {[info exists ::env($name)]} {
            dict set saved $name $::env($name)
        }
        set ::env($name) $value
    }
    set here [pwd]
    try {
        if {$directory ne ""} {
            cd $directory
        }
        set pid [exec $executable {*}$arguments </dev/null {*}$output &]
    } finally {
        cd $here
        dict for {name value} $bound {
            if {[dict exists $saved $name]} {
                set ::env($name) [dict get $saved $name]
            } else {
                unset -nocomplain ::env($name)
            }
        }
    }
    lappend started $pid
    ::v2::gdb::shell::Collect
    return $pid
}

# Collects the debuggers that ended (a zombie is still the shell's child),
# and looks again every half second while one runs.
proc ::v2::gdb::shell::Collect {} {
    variable started
    variable collecting
    if {[info exists collecting]} {
        after cancel $collecting
        unset collecting
    }
    if {[lsearch -exact [lmap pid $started {::v2::gdb::shell::State $pid}] Z] >= 0} {
        # Every exec collects the ended background processes.
        catch {exec true}
    }
    set started [lmap pid $started {
        if {![::v2::gdb::shell::IsOwnChild $pid]} continue
        set pid
    }]
    if {[llength $started] > 0} {
        set collecting [after 500 ::v2::gdb::shell::Collect]
    }
}

# The state letter of the shell's child `pid` ("Z": it ended, uncollected);
# empty when it is not the shell's child.
proc ::v2::gdb::shell::State {pid} {
    if {![::v2::gdb::shell::IsOwnChild $pid]} {
        return ""
    }
    if {[catch {
        set channel [open /proc/$pid/stat r]
        try {
            set stat [read $channel]
        } finally {
            close $channel
        }
    }]} {
        return ""
    }
    return [lindex [string range $stat [expr {[string last ")" $stat] + 1}] end] 0]
}

# Ends the debuggers still running and collects them (for at most a
# second), then the shell: a debugger that ended is not left for the system
# to collect, which may take its time, so that when the shell is gone its
# debuggers are too.
proc ::v2::gdb::shell::Exit {status} {
    variable started
    set ending {}
    foreach pid $started {
        if {[::v2::gdb::shell::IsOwnChild $pid]} {
            catch {exec kill -TERM $pid}
            lappend ending $pid
        }
    }
    set deadline [expr {[clock milliseconds] + 1000}]
    while {[llength $ending] > 0 && [clock milliseconds] < $deadline} {
        # Every exec collects the ended background processes.
        catch {exec true}
        set ending [lmap pid $ending {
            if {![::v2::gdb::shell::IsOwnChild $pid]} continue
            set pid
        }]
        if {[llength $ending] > 0} {
            after 5
        }
    }
    ::v2::gdb::shell::RealExit $status
}

# Whether process `pid` is still a child of the shell. A debugger that ended
# may have been reaped (every exec reaps the ended background processes):
# its process id then belongs to another process, which must not be killed.
proc ::v2::gdb::shell::IsOwnChild {pid} {
    if {[catch {
        set channel [open /proc/$pid/stat r]
        try {
            set stat [read $channel]
        } finally {
            close $channel
        }
    }]} {
        return 0
    }
    # "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses.
    set fields [string range $stat [expr {[string last ")" $stat] + 1}] end]
    return [expr {[lindex $fields 1] == [pid]}]
}

# Connects back and serves the program until the connection closes.
proc ::v2::gdb::shell::main {} {
    variable master
    foreach name {MASTER_SERVER_HOST MASTER_SERVER_PORT MASTER_SERVER_SECRET} {
        if {[info exists ::env($name)]} {
            dict set master $name $::env($name)
        }
    }
    rename ::exit ::v2::gdb::shell::RealExit
    proc ::exit {{status 0}} {::v2::gdb::shell::Exit $status}
    ::Application::initCurrentApplication GdbShell
    if {[catch {::Net::Ipc::CommonSlave::create_slave_ipc} problem]} {
        puts stderr "gdb.shell.exe: $problem"
        exit 2
    }
    vwait forever
}
