# The run control through the main window's menus on a program of a
# user's own (tests/scenario/run-control.sh: the tests' spawner program),
# run by the program telva itself as its start-up script under a virtual X
# display, each stop compared with plain gdb's on the same binary under
# qemu-i386 (run once, its rows beside the window's):
#   1. Run > Simulate: it stops after elaboration;
#   2. a table of the window's run commands, each row the window's
#      commands from where the row before left the program and plain gdb's
#      (its breakpoint on a process's function for the process breakpoint
#      of a row): Step, Next and Finish from a thread's first run (the
#      Finish stops at the thread's next activation), Run For and Until
#      stopping at the next breakpoint they meet, a spawned thread's and a
#      spawned method's first stop at their own code, Step, Next and
#      Finish from there, a Next over a blocking transport whose target
#      waits, with the process's breakpoint armed, a method's first Step;
#      the time, delta cycle and line of each stop as gdb's, the console's
#      place of a first run at gdb's function and line;
#   3. the breakpoints deleted, Continue to the end: 50 000 threads and
#      50 000 methods spawned and ended, the program's output as under
#      plain gdb, in as much memory.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file, V2_PLAIN_GDB_DIR a folder
# for plain gdb's files.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 900

set projectFile $::env(V2_OWN_PROJECT)
set source [file join [file dirname $projectFile] spawner.cc]


# The line of the program's source that holds "line-mark: MARK".
proc lineOf {mark} {
    set number 0
    set in [open $::source]
    try {
        while {[gets $in text] >= 0} {
            incr number
            if {[string first "line-mark: $mark" $text] >= 0} {
                return $number
            }
        }
    } finally {
        close $in
    }
    error "no line-mark $mark in $::source"
}

# Plain gdb on `program` under qemu-i386, running `script` (its rows, each
# after "echo @@row N"), and what it printed: each stop prints "@@stop TIME
# DELTA FUNCTION LINE". The paths are words of the command, never code.
proc plainGdb {program script} {
    set dir $::env(V2_PLAIN_GDB_DIR)
    set file [file join $dir plain.gdb]
    set out [open $file w]
    puts $out "set sysroot /\nset pagination off\nset confirm off\npython
def telva_test_mark(event):
    frame = gdb.newest_frame()
    context = gdb.parse_and_eval('sc_core::sc_curr_simcontext')
    gdb.write('@@stop %d %d %s %d\\n' % (int(context\['m_curr_time'\]\['m_value'\]),
              int(context\['m_delta_count'\]), frame.name(), frame.find_sal().line))
gdb.events.stop.connect(telva_test_mark)
end
target remote [file join $dir gdbstub]
$script
kill
quit"
    close $out
    return [exec sh -c {SC_COPYRIGHT_MESSAGE=DISABLE qemu-i386 -L / -g "$1/gdbstub" "$2" &
        while [ ! -S "$1/gdbstub" ]; do sleep 0.01; done
        gdb -batch -nx -iex 'set debuginfod enabled off' "$2" -x "$3"; wait} \
        plain-gdb $dir $program $file 2>@1]
}

# gdb's landing of each row: {TIME DELTA FUNCTION LINE}, the last stop
# before the next row's mark.
proc gdbRows {text} {
    set rows {}
    set last {}
    set started 0
    foreach line [split $text \n] {
        if {[string match "@@row *" $line]} {
            if {$started} {
                lappend rows $last
            }
            set started 1
        } elseif {[regexp {^@@stop (\d+) (\d+) (.*) (\d+)$} $line -> time delta function at]} {
            set last [list $time $delta $function $at]
        }
    }
    lappend rows $last
    return $rows
}

# Break on It on the process row along `patterns` (openRow's).
proc breakOn {patterns} {
    set before [llength [v $::sim BreakpointList]]
    $::view row_action [openRow $patterns] break
    if {![waitFor "\[llength \[v \$::sim BreakpointList\]\] == $before + 1" 30]} {
        error "no breakpoint on $patterns: [$::view breakpoints]"
    }
}
proc deleteBreakpoints {} {
    $::view _menuEntry DeleteAllGdbBreakpointsCommand
    if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
        error "the breakpoints left: [v $::sim BreakpointList]"
    }
}
# The window's run to line `line` of the program's source (Until).
proc untilLine {line} {
    $::view configure -breakLocation "spawner.cc:$line"
    runAndWait UntilCommand
}
# Where the window's last stop left the program, against gdb's landing of
# row `row`: its time and delta cycle, and unless `what` is "time", its
# line.
proc expectRow {row {what place}} {
    lassign [lindex $::gdb $row] time delta function line
    check "row $row: the time" [lrange [v $::sim CurrentTime] 0 1] [list $time $delta]
    if {$what ne "time"} {
        check "row $row: the line" [lindex [v $::sim CurrentFileAndLine] 1] $line
    }
}
# The console shows the stop of `process` after its first `from`
# characters at gdb's function and line of row `row` ("Process P,
# FUNCTION (ARGS) at FILE:LINE"); the console's text arrives after the
# stop.
proc expectShown {row process from} {
    lassign [lindex $::gdb $row] time delta function line
    set head "Process $process, "
    if {![waitFor "\[string first [list $head] \[console\] $from\] >= 0" 30]} {
        error "row $row: the console shows no stop of $process: [string range [console] $from end]"
    }
    set at [string first $head [console] $from]
    set text [string range [console] $at [expr {$at + 400}]]
    if {![regexp {^Process [^,]+, ([^ (]+) ?\([^\n]* at [^\n]*:(\d+)\n} $text -> shown \
              shownLine] || $shown ne $function || $shownLine != $line} {
        error "row $row: the console shows [list $text], gdb $function:$line"
    }
}
# Types the run-for time into the tool bar.
proc typeRunFor {magnitude unit} {
    set tools [$::view component tools]
    $tools.runfor delete 0 end
    $tools.runfor insert 0 $magnitude
    $tools.unit set $unit
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate
    set ::churn [lineOf churn]
    set ::call [lineOf "cpu call"]

    step "the design added: built with the run-time library, it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/spawner.cc}]
        simulateDesign {spawner: spawner}
        if {![waitFor {[v $::work RunState] ni {building starting} &&
                       [set ::sim [simulationOf $::work]] ne ""} 300]} {
            error "no simulation: [v $::work RunState]; console: [console]"
        }
        if {![waitFor {[isStopped] && [llength [v $::sim CurrentStack]] > 0} 300]} {
            error "no elaboration stop: [v $::work RunState], flags [flags]; console: [console]"
        }
        if {![waitFor {[llength [[[treeView] component treeview] entry children 0]] > 0} 30]} {
            error "the design tree is empty"
        }
    }

    step "plain gdb's rows on the same binary" {
        set ::gdbOutput [plainGdb [v $::sim Executable] [join [list \
            "echo @@row 0\\n" "break Stage::run" continue \
            "echo @@row 1\\n" step "echo @@row 2\\n" next "echo @@row 3\\n" finish \
            "echo @@row 4\\n" continue \
            "echo @@row 5\\n" delete "break Spawner::late" "break Spawner::kicked" \
            "advance spawner.cc:$::churn" \
            "echo @@row 6\\n" step "echo @@row 7\\n" continue "echo @@row 8\\n" next \
            "echo @@row 9\\n" finish \
            "echo @@row 10\\n" delete "break spawner.cc:$::call" continue \
            "echo @@row 11\\n" next \
            "echo @@row 12\\n" delete "break Monitor::tick" continue \
            "echo @@row 13\\n" step \
            "echo @@row 14\\n" delete continue] \n]]
        set ::gdb [gdbRows $::gdbOutput]
        if {[llength $::gdb] != 15 || [lindex $::gdb 13] eq {}} {
            error "plain gdb: $::gdbOutput"
        }
    }

    step "Step, Next and Finish from a thread's first run: the Finish stops at its next activation" {
        breakOn {top stage Processes run*}
        runAndWait ContinueCommand
        expectRow 0 time
        runAndWait StepCommand
        expectRow 1
        runAndWait NextCommand
        expectRow 2
        runAndWait FinishCommand
        expectRow 3 time
    }

    step "Run For and Until stop at the next breakpoint they meet, a spawned thread's first run" {
        typeRunFor 20 ns
        runAndWait RunForCommand
        expectRow 4 time
        # The spawned processes exist now (spawned at 5 ns): their rows.
        deleteBreakpoints
        breakOn {top spawner Processes run* Processes late*}
        breakOn {top spawner Processes run* Processes kicker*}
        set from [string length [console]]
        untilLine $::churn
        expectRow 5 time
        expectShown 5 top.spawner.run.late $from
    }

    step "a spawned thread's first Step, a spawned method's stop, its first Next and its Finish" {
        runAndWait StepCommand
        expectRow 6
        set from [string length [console]]
        runAndWait ContinueCommand
        expectRow 7 time
        expectShown 7 top.spawner.run.kicker $from
        runAndWait NextCommand
        expectRow 8
        runAndWait FinishCommand
        expectRow 9
    }

    step "a Next over a blocking transport whose target waits, the thread's breakpoint armed" {
        deleteBreakpoints
        breakOn {top cpu Processes run*}
        runAndWait ContinueCommand
        untilLine $::call
        expectRow 10
        runAndWait NextCommand
        expectRow 11
    }

    step "a method's first Step" {
        deleteBreakpoints
        breakOn {top mon Processes tick*}
        runAndWait ContinueCommand
        expectRow 12 time
        runAndWait StepCommand
        expectRow 13
    }

    step "100 000 processes spawned and ended: the program's end as under plain gdb" {
        deleteBreakpoints
        runAndWait ContinueCommand 600
        if {![waitFor {[string first "END time" [console]] >= 0} 120]} {
            error "the program did not end: [string range [console] end-2000 end]"
        }
        foreach what {"spawned " "ran " "END time "} {
            set window [lsearch -all -inline -glob [split [console] \n] "$what*"]
            set plain [lsearch -all -inline -glob [split $::gdbOutput \n] "$what*"]
            check "the program's \"$what\" line" $window $plain
        }
        if {[string first E518 [console]] >= 0} {
            error "the console: [console]"
        }
        regexp {peak memory (\d+) kB} [console] -> window
        regexp {peak memory (\d+) kB} $::gdbOutput -> plain
        puts "peak memory through the window $window kB, under plain gdb $plain kB"
        if {$window >= $plain + 16 * 1024} {
            error "peak memory $window kB, under plain gdb $plain kB"
        }
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
