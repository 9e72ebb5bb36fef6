# For the start-up scripts (V2_TCL_STARTUP_FILE) that drive the program
# from a timer, as a user would from the keyboard and mouse.
#
# `atTopLevel SCRIPT ?DELAY?` runs SCRIPT at the global level, DELAY
# milliseconds (100 unless given) after the call, from the program's own
# event loop: a timer that fires inside a nested wait of the program's
# (vwait, update or tkwait: a deferred command waiting for a companion's
# answer, during the start-up) tries again DELAY milliseconds later. Run
# there, a script that waits itself would hold the command that waits
# below it, and with it every deferred update of the program, until the
# script ended: its checks would see a program that stands still.

proc atTopLevel {script {delay 100}} {
    after $delay [list ::atTopLevelTry $script $delay]
}

# Whether a frame below the caller's is a nested wait of the event loop.
proc insideNestedWait {} {
    for {set level 1} {$level < [info frame] - 1} {incr level} {
        if {[regexp {^\s*(vwait|update|tkwait)\M} [dict get [info frame $level] cmd]]} {
            return 1
        }
    }
    return 0
}

proc atTopLevelTry {script delay} {
    if {[insideNestedWait]} {
        after $delay [list ::atTopLevelTry $script $delay]
        return
    }
    uplevel #0 $script
}

# Runs the event loop for `ms` milliseconds.
proc pause {ms} {
    set ::paused 0
    after $ms {set ::paused 1}
    vwait ::paused
}

# Waits for `condition` (an expression at the global level) to be true,
# looking every `every` milliseconds; answers whether it came true. The
# callers wait for something that must come: `seconds` is what it takes on
# an idle machine, and the wait lasts four times that, up to 600 s (never
# less than `seconds`), since on two cores that other work shares a step
# takes several times its idle time; a condition that never comes is then
# reported inside the test's own time limit.
proc waitFor {condition seconds {every 20}} {
    set limit [expr {max($seconds, min(4 * $seconds, 600))}]
    set end [expr {[clock milliseconds] + $limit * 1000}]
    while {[clock milliseconds] < $end} {
        if {[uplevel #0 [list expr $condition]]} {
            return 1
        }
        pause $every
    }
    return [uplevel #0 [list expr $condition]]
}

# The processes below `pid`, from /proc.
proc descendants {pid} {
    set children {}
    foreach stat [glob -nocomplain /proc/\[0-9\]*/stat] {
        if {[catch {
            set fd [open $stat r]
            set text [read $fd]
            close $fd
        }]} {
            continue
        }
        # pid (comm) state ppid ...: the name may hold blanks.
        if {[regexp {^([0-9]+) \(.*\) \S+ ([0-9]+)} $text -> child parent] && $parent == $pid} {
            lappend children $child {*}[descendants $child]
        }
    }
    return $children
}

# Those of the processes `pids` still alive.
proc alive {pids} {
    lmap pid $pids {
        if {![file exists /proc/$pid]} continue
        set pid
    }
}

# The processes of the live runs of this program: each gdb shell below it
# (gdb.shell.exe) and the shell's own (gdb, qemu).
proc runProcesses {} {
    set found {}
    foreach pid [descendants [pid]] {
        if {[catch {
            set fd [open /proc/$pid/cmdline r]
            set command [read $fd]
            close $fd
        }]} {
            continue
        }
        if {[string match *gdb.shell.exe* $command]} {
            lappend found $pid {*}[descendants $pid]
        }
    }
    return $found
}
