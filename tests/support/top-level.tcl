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
