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
#      plain gdb, in as much memory;
#   4. the approximately-timed model (atm.cc, the second project) simulated
#      in a second work window, against plain gdb's rows on its binary: no
#      start (Simulate, Reset) shows gdb's report of qemu's first
#      instruction or of its trap, nor gdb's prompt; Next over a FIFO's
#      read returning its struct, and over a call of the thread's own, each
#      waiting, with the thread's breakpoint armed; Step Delta Cycle with
#      no delta cycle pending saying so, the program's output untouched;
#      a channel breakpoint set at a stop inside a delta cycle stopping at
#      that delta cycle's update.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT and V2_ATM_PROJECT the project files,
# V2_PLAIN_GDB_DIR a folder for plain gdb's files.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 900

set projectFile $::env(V2_OWN_PROJECT)
set source [file join [file dirname $projectFile] spawner.cc]


# The line of the program's source (`file`: the spawner's unless given)
# that holds "line-mark: MARK".
proc lineOf {mark {file ""}} {
    if {$file eq ""} {
        set file $::source
    }
    set number 0
    set in [open $file]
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
    error "no line-mark $mark in $file"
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
    breakOnRow [openRow $patterns] $patterns
}
# Break on It on the design tree's row `row` (`what` names it).
proc breakOnRow {row what} {
    set before [llength [v $::sim BreakpointList]]
    $::view row_action $row break
    if {![waitFor "\[llength \[v \$::sim BreakpointList\]\] == $before + 1" 30]} {
        error "no breakpoint on $what: [$::view breakpoints]"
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
# What the run's console shows of a start or a stop that is never the
# user's program's: gdb's report of where qemu holds a new program (its
# first instruction), of the run-time's trap, gdb's prompt; an error naming
# the first found in the console's text from `from` on.
proc expectNoRawLines {what from} {
    set text [string range [console] $from end]
    foreach never {" in ?? ()" "received signal SIGTRAP" "(gdb)"} {
        if {[string first $never $text] >= 0} {
            error "$what: the console shows \"$never\": $text"
        }
    }
}
# The project document named `name`.
proc projectNamed {name} {
    foreach project [documentsOfType DocumentTypeProject] {
        if {[v $project ProjectName] eq $name} {
            return $project
        }
    }
    error "no project $name"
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
            set inWindow [lsearch -all -inline -glob [split [console] \n] "$what*"]
            set underGdb [lsearch -all -inline -glob [split $::gdbOutput \n] "$what*"]
            check "the program's \"$what\" line" $inWindow $underGdb
        }
        if {[string first E518 [console]] >= 0} {
            error "the console: [console]"
        }
        # (The step runs at the global level, where ::window is the main
        # window.)
        regexp {peak memory (\d+) kB} [console] -> windowPeak
        regexp {peak memory (\d+) kB} $::gdbOutput -> plainPeak
        puts "peak memory through the window $windowPeak kB, under plain gdb $plainPeak kB"
        if {$windowPeak >= $plainPeak + 16 * 1024} {
            error "peak memory $windowPeak kB, under plain gdb $plainPeak kB"
        }
    }

    step "the approximately-timed model: its start shows no raw line of gdb's" {
        set ::atmSource [file join [file dirname $::env(V2_ATM_PROJECT)] atm.cc]
        setv [projectNamed atm] Designs [list {$PRJDIR/atm.cc}]
        simulateDesign {atm: atm}
        awaitElaboration
        expectNoRawLines "the start" 0
    }

    step "plain gdb's rows on the approximately-timed model" {
        set src $::atmSource
        set time sc_core::sc_curr_simcontext->m_curr_time.m_value
        set ::gdbOutput [plainGdb [v $::sim Executable] [join [list \
            "echo @@row 0\\n" "break AtCpu::run" continue \
            "echo @@row 1\\n" next \
            "echo @@row 2\\n" next next next \
            "echo @@row 3\\n" next next next \
            "echo @@row 4\\n" delete "break Sys::on_tick if $time > 90000" continue \
            "echo @@row 5\\n" delete "break $src:[lineOf "seq back" $src] if $time >= 100000" \
            continue \
            "echo @@row 6\\n" delete \
            "break sc_core::sc_buffer<int, (sc_core::sc_writer_policy)0>::update" continue \
            "echo @@row 7\\n" delete continue] \n]]
        set ::gdb [gdbRows $::gdbOutput]
        if {[llength $::gdb] != 8 || [lindex $::gdb 6] eq {}} {
            error "plain gdb: $::gdbOutput"
        }
    }

    step "Next over a FIFO's read, over a call of its own, each waiting, breakpoint armed" {
        breakOn {top sys cpu Processes run*}
        runAndWait ContinueCommand
        expectRow 0 time
        # Over the read from the thread's first run.
        runAndWait NextCommand
        expectRow 1
        # Two lines, then over transact(p).
        foreach i {1 2 3} {
            runAndWait NextCommand
        }
        expectRow 2
        # The loop's end, back to the read, then over it.
        foreach i {1 2 3} {
            runAndWait NextCommand
        }
        expectRow 3
    }

    step "Step Delta Cycle with no delta cycle pending says so and runs nothing" {
        deleteBreakpoints
        typeRunFor 30 ns
        runAndWait RunForCommand
        check "the run for 30 ns" [lindex [v $::sim CurrentTime] 0] 90000
        set none "No delta cycle is pending at 90 ns"
        # Each step runs one delta cycle while one is pending; the first
        # that finds none leaves the program where it stands.
        set steps 0
        while 1 {
            if {[incr steps] > 50} {
                error "the delta cycles at 90 ns never ended: [v $::sim CurrentTime]"
            }
            set before [lrange [v $::sim CurrentTime] 0 1]
            runAndWait StepToNextDeltaCycleCommand
            set stood [lrange [v $::sim CurrentTime] 0 1]
            if {$stood eq $before} {
                break
            }
            check "step $steps: the delta cycle" $stood [list 90000 [expr {[lindex $before 1] + 1}]]
        }
        if {$steps == 1} {
            error "no delta cycle was pending at the run's stop"
        }
        runAndWait StepToNextDeltaCycleCommand
        check "a second step with none pending" [lrange [v $::sim CurrentTime] 0 1] $stood
        # Each step that ran nothing said so (the console's text arrives
        # after the stop).
        if {![waitFor "\[llength \[regexp -all -inline [list $none] \[console\]\]\] == 2" 30]} {
            error "the steps said \"$none\"\
                [llength [regexp -all -inline $none [console]]] times, not twice"
        }
        # The delta count plain gdb reads at the program's next activation.
        check "where the steps left the program" [lindex $stood 1] [lindex $::gdb 4 1]
        if {[string first W571 [console]] >= 0} {
            error "the program's output: [string range [console] end-2000 end]"
        }
    }

    step "a channel breakpoint set at a stop inside a delta cycle stops at its update" {
        breakOn {top seq Processes run*}
        runAndWait ContinueCommand
        runAndWait NextCommand
        expectRow 5
        deleteBreakpoints
        breakOnRow [rowOfPath top.pulse] top.pulse
        set from [string length [console]]
        runAndWait ContinueCommand
        expectRow 6 time
        set said {Channel breakpoint top.pulse}
        if {![waitFor "\[string first [list $said] \[console\] $from\] >= 0" 30]} {
            error "the console: [string range [console] $from end]"
        }
    }

    step "Reset shows no raw line of gdb's" {
        deleteBreakpoints
        set from [string length [console]]
        $::view _menuEntry view:reset
        if {![waitFor "\[string first {Elaboration done} \[console\] $from\] >= 0 &&
                       \[isStopped\]" 300]} {
            error "no elaboration stop after Reset: [string range [console] $from end]"
        }
        expectNoRawLines "the reset" $from
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
