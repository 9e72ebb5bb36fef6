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
#   4. the spawner's run closed, the approximately-timed model (atm.cc,
#      the second project) simulated in a work window of its own, against
#      plain gdb's rows on its binary: no
#      start (Simulate, Reset) shows gdb's report of qemu's first
#      instruction or of its trap, nor gdb's prompt; Next over a FIFO's
#      read returning its struct, and over a call of the thread's own, each
#      waiting, with the thread's breakpoint armed; Step Delta Cycle with
#      no delta cycle pending saying so, the program's output untouched;
#      a channel breakpoint set at a stop inside a delta cycle stopping at
#      that delta cycle's update.
#   5. the model simulated anew:
#      the payload event queue's method (spawned by its class template)
#      broken on from its row stops at gdb's time with gdb's place on the
#      console and in the Stack tab, and its Step goes where gdb's goes;
#   6. at a time breakpoint, Make Current Process on threads and a method
#      from their rows: the Stack tab shows the chosen process's stack as
#      the typed bt does, a thread's frames with source lines as plain gdb
#      shows them where it waited last; after each switch Step Process
#      stops at the next process SystemC runs (plain gdb's activations), no
#      warning of gdb's on the console, then Continue to the program's end
#      as under plain gdb;
#   7. Restart, the time breakpoint again, Step Process twice, Continue to
#      the end: the same stops, and the window ends by itself (a row's
#      label emptied once made the tree widget abort at its end).
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT and V2_ATM_PROJECT the project files,
# V2_PLAIN_GDB_DIR a folder for plain gdb's files.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 900

set projectFile $::env(V2_OWN_PROJECT)
# The source tree (the run-time's sources).
set sourceTree [file normalize [file join [file dirname [info script]] .. ..]]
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
    # A socket of an earlier run would let gdb start before qemu listens.
    file delete [file join $dir gdbstub]
    set file [file join $dir plain.gdb]
    set out [open $file w]
    puts $out "set sysroot /\nset pagination off\nset confirm off\npython
def telva_test_mark(event):
    frame = gdb.newest_frame()
    context = gdb.parse_and_eval('sc_core::sc_curr_simcontext')
    gdb.write('@@stop %d %d %s %d\\n' % (int(context\['m_curr_time'\]\['m_value'\]),
              int(context\['m_delta_count'\]), frame.name(), frame.find_sal().line))
    process = context\['m_curr_proc_info'\]\['process_handle'\]
    if int(process):
        gdb.write('@@process %s\\n' %
                  process.dereference()\['m_name'\]\['_M_dataplus'\]\['_M_p'\].string())
    while frame is not None:
        where = frame.find_sal()
        if where.symtab is not None:
            gdb.write('@@frame %s %s:%d\\n' % (frame.name(), where.symtab.fullname(), where.line))
        frame = frame.older()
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

# Each stop of plain gdb in its output as {TIME DELTA PROCESS FRAMES}: the
# process SystemC runs ("-" for none) and the frames with source lines,
# innermost first, {FUNCTION FILE LINE} each (the stop handler's "@@stop"
# lines, each followed by its "@@process" and "@@frame" lines).
proc gdbStops {text} {
    set stops {}
    foreach line [split $text \n] {
        if {[regexp {^@@stop (\d+) (\d+) } $line -> time delta]} {
            lappend stops [list $time $delta - {}]
        } elseif {[regexp {^@@process (\S+)$} $line -> process] && $stops ne {}} {
            lset stops end 2 $process
        } elseif {[regexp {^@@frame (.+) (\S+):(\d+)$} $line -> function file at] &&
                  $stops ne {}} {
            set last [lindex $stops end]
            lset stops end 3 [concat [lindex $last 3] [list [list $function $file $at]]]
        }
    }
    return $stops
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
    choose $::view DeleteAllGdbBreakpointsCommand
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


# ---- The approximately-timed model (the second project)

# A time breakpoint at `ns` nanoseconds from the Breakpoints tab.
proc breakAtTime {ns} {
    set before [llength [v $::sim BreakpointList]]
    $::view configure -breakTime $ns -breakTimeUnit ns -breakRelative 0
    choose $::view AddBreakOnTimeCommand
    if {![waitFor "\[llength \[v \$::sim BreakpointList\]\] == $before + 1" 30]} {
        error "no time breakpoint at $ns ns: [$::view breakpoints]"
    }
}
# The Stack tab's frames as {FUNCTION LINE} ("#N  FUNCTION FILE:LINE", the
# file's name alone; no line: 0).
proc stackFrames {} {
    set frames {}
    foreach frame [$::view frames] {
        set frame [string trimright $frame]
        if {[regexp {^#[0-9]+ +(.+?) ([^ ]+):([0-9]+)$} $frame -> function file at]} {
            lappend frames [list $function $at]
        } elseif {[regexp {^#[0-9]+ +(.+)$} $frame -> function]} {
            lappend frames [list $function 0]
        }
    }
    return $frames
}
# The frames of gdb's typed bt as {FUNCTION LINE}.
proc typedFrames {} {
    set frames {}
    foreach frame [split [gdbSays bt] \n] {
        if {[regexp {^#[0-9]+ +(?:0x[0-9a-f]+ in )?(.+?) \(.*\)(?: at (\S+):([0-9]+))?$} $frame \
                 -> function file at]} {
            lappend frames [list $function [expr {$at eq "" ? 0 : $at}]]
        }
    }
    return $frames
}
# An expression true while SystemC runs the process named `name`.
proc whileRunning {name} {
    set process sc_core::sc_curr_simcontext->m_curr_proc_info.process_handle
    return "\$_streq($process->m_name._M_dataplus._M_p, \"$name\")"
}
# The run's time and delta cycle.
proc timeAndDelta {} {
    return [lrange [v $::sim CurrentTime] 0 1]
}
# Runs `command` and answers the process its stop named on the console
# ("Process NAME"); an error when the console shows none.
proc stopProcess {command} {
    # The console's text ends in the text widget's own line end: the next
    # text goes before it.
    set from [expr {[string length [console]] - 1}]
    runAndWait $command
    # The console's report follows the stop.
    if {![waitFor "\[string first \"\\nProcess \" \[console\] $from\] >= 0" 120]} {
        error "no process stop on the console after $command:\
            [string range [console] $from end]"
    }
    regexp -start $from {\nProcess ([^,\n]+)} [console] -> name
    return $name
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate
    set ::churn [lineOf churn]
    set ::call [lineOf "cpu call"]

    step "the design added: built with the run-time library, it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/spawner.cc}]
        simulateDesign {spawner: spawner}
        awaitElaboration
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
            # (Steps run at the global level: ::window is the main window.)
            set shown [lsearch -all -inline -glob [split [console] \n] "$what*"]
            set plain [lsearch -all -inline -glob [split $::gdbOutput \n] "$what*"]
            check "the program's \"$what\" line" $shown $plain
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
        closeRun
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
        set ::elaborationsBefore $::elaborationsSeen
        choose $::view view:reset
        awaitElaboration
        # The program's own line reaches the console through its output,
        # apart from the debugger's report of the stop.
        if {![waitFor "\[string first {Elaboration done} \[console\] $from\] >= 0" 120]} {
            error "the program did not elaborate again: [string range [console] $from end]"
        }
        expectNoRawLines "the reset" $from
    }

    step "the model simulated: the queue's spawned method stops and steps where plain gdb's does" {
        closeRun
        setv [projectNamed atm] Designs [list {$PRJDIR/atm.cc}]
        simulateDesign {atm: atm}
        awaitElaboration
        set ::atmGdb [gdbStops [plainGdb [v $::sim Executable] [join [list \
            "break tlm_utils::peq_with_cb_and_phase<AtMem, tlm::tlm_base_protocol_types>::fec" \
            continue step] \n]]]
        lassign [lindex $::atmGdb 0] time delta - frames
        lassign [lindex $frames 0] function file line
        set from [string length [console]]
        breakOn {top sys* sub* wrap* bank* mem* Processes fec_0*}
        runAndWait ContinueCommand
        check "the stop's time" [timeAndDelta] [list $time $delta]
        set head "Process top.sys.sub.wrap.bank.mem.fec_0, $function\() at $file:$line\n$line\t"
        if {![waitFor "\[string first [list $head] \[console\] $from\] >= 0" 30]} {
            error "the console: [string range [console] $from end], gdb: $head"
        }
        check "the Stack tab's first frame" [lindex [stackFrames] 0] [list $function $line]
        runAndWait StepCommand
        lassign [lindex $::atmGdb 1] time delta - frames
        lassign [lindex $frames 0] function file line
        check "the step's place" [v $::sim CurrentFileAndLine] [list $file $line]
        check "the step's time" [timeAndDelta] [list $time $delta]
        deleteBreakpoints
    }

    step "Make Current Process from rows: the Stack tab shows the process's stack, as bt does" {
        deleteBreakpoints
        breakAtTime 555
        runAndWait ContinueCommand
        check "the stop's time" [lindex [timeAndDelta] 0] 555000
        set script {}
        set ::waitsShown {}
        foreach {patterns process own} {
            {top sys* cpu* Processes run*} top.sys.cpu.run AtCpu::run
            {top pool* Processes boot*} top.pool.boot Pool::boot
            {top seq* Processes watch*} top.seq.watch {}
        } {
            $::view row_action [openRow $patterns] current
            if {$own eq ""} {
                set text "$process is a method process that is not running: it has no stack."
                if {![waitFor "\[string first [list $text] \[\$::view frames\]\] >= 0" 30]} {
                    error "$process: the Stack tab shows [$::view frames]"
                }
                continue
            }
            if {![waitFor "\[lsearch -index 0 \[stackFrames\] [list $own]\] >= 0" 30]} {
                error "$process: the Stack tab shows [$::view frames]"
            }
            check "$process: the Stack tab against the typed bt" [stackFrames] [typedFrames]
            # Where plain gdb shows the thread waiting last before the stop:
            # at the Stack tab's innermost frame with a source line.
            set innermost [lsearch -inline -regexp [$::view frames] {:[0-9]+$}]
            regexp {^#([0-9]+) } $innermost -> index
            lappend ::waitsShown $process [lrange [stackFrames] $index end]
            set frame [lindex [v $::sim CurrentStack] $index]
            append script "break [lindex $frame 3]:[lindex $frame 4] if\
                sc_core::sc_curr_simcontext->m_curr_time.m_value < 555000 &&\
                [whileRunning $process]\n"
        }
        # gdb goes on from stop to stop until the program ends.
        append script "python
try:
    while gdb.selected_inferior().threads():
        gdb.execute('continue')
except gdb.error:
    pass
end"
        set stops [gdbStops [plainGdb [v $::sim Executable] $script]]
        foreach {process shown} $::waitsShown {
            set last {}
            foreach stop $stops {
                if {[lindex $stop 2] eq $process} {
                    set last [lmap frame [lindex $stop 3] {
                        list [lindex $frame 0] [lindex $frame 2]
                    }]
                }
            }
            set withLines [lsearch -all -inline -not -index 1 $shown 0]
            check "$process: its frames with source lines against plain gdb's" $withLines $last
        }
    }

    step "Step Process after each switch stops at the next process SystemC runs, as plain gdb's" {
        set back 0
        set number 0
        set in [open [file join $::sourceTree target runtime control ProcessBreaks.cc]]
        while {[gets $in text] >= 0} {
            incr number
            if {[string first "if (runningUnderDebugger()) processStarts(thread);" $text] >= 0} {
                set back $number
            }
        }
        close $in
        set now sc_core::sc_curr_simcontext->m_curr_time.m_value
        set script "tbreak Pool::shortLived if $now == 550000
continue
break sc_core::sc_method_process::run_process
break ProcessBreaks.cc:$back
break Pool::shortLived"
        append script [string repeat "\ncontinue" 10] "\ndelete\ncontinue"
        set ::gdbEnd [plainGdb [v $::sim Executable] $script]
        set ::activations [lmap stop [gdbStops $::gdbEnd] {
            if {[lindex $stop 0] < 555000} continue
            set stop
        }]
        set from [string length [console]]
        foreach patterns {
            {top sys* cpu* Processes run*} {top pool* Processes boot*}
            {top seq* Processes watch*} {top sys* ctl* Processes step*}
            {top sys* cpu* Processes run*} {top pool* Processes boot*}
        } expected [lrange $::activations 0 5] {
            $::view row_action [openRow $patterns] current
            set process [stopProcess StepToNextProcessCommand]
            check "the step after [lindex $patterns end]" [list $process {*}[timeAndDelta]] \
                [list [lindex $expected 2] [lindex $expected 0] [lindex $expected 1]]
        }
        if {[string first "warning:" [console] $from] >= 0} {
            error "the console: [string range [console] $from end]"
        }
    }

    step "Continue to the end after a switch: the program's end as under plain gdb" {
        $::view row_action [openRow {top sys* cpu* Processes run*}] current
        deleteBreakpoints
        runAndWait ContinueCommand 300
        if {![waitFor {[string first "END time" [console]] >= 0} 120]} {
            error "the program did not end: [string range [console] end-2000 end]"
        }
        foreach what {"transactions " "spawned " "cycles " "END time "} {
            set shown [lsearch -all -inline -glob [split [console] \n] "$what*"]
            set plain [lsearch -all -inline -glob [split $::gdbEnd \n] "$what*"]
            check "the program's \"$what\" line" $shown $plain
        }
        if {[string first "Program received signal" [console]] >= 0} {
            error "the console: [console]"
        }
    }

    step "Restart, the time breakpoint, Step Process twice and the end: the same stops" {
        set ::elaborationsBefore $::elaborationsSeen
        choose $::view ResimulateCommand
        awaitElaboration
        breakAtTime 555
        runAndWait ContinueCommand
        check "the stop's time" [lindex [timeAndDelta] 0] 555000
        foreach expected [lrange $::activations 0 1] {
            set process [stopProcess StepToNextProcessCommand]
            check "the step" [list $process {*}[timeAndDelta]] \
                [list [lindex $expected 2] [lindex $expected 0] [lindex $expected 1]]
        }
        deleteBreakpoints
        runAndWait ContinueCommand 300
        if {![waitFor {[llength [regexp -all -inline {END time [^\n]*} [console]]] == 2} 120]} {
            error "the program did not end again: [string range [console] end-2000 end]"
        }
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
