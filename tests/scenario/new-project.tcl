# A project made by `v2_project create` (tests/scenario/new-project.sh),
# driven by the program telva itself as its start-up script under a
# virtual X display:
#   1. with no design, Run > Simulate says so and how to add one;
#   2. its sc_main file added to Designs: built with the run-time library
#      a new project links, it stops after elaboration; a run for 50 ns
#      and a delta step show gdb's delta on the status line;
#   3. the program set looping at its time (its spinner, through the
#      debugger line): the window's Stop stops it there, and the status
#      line shows the time and delta gdb reads; Run For 5 ns, the loop
#      ended, runs 5 ns, also after `set input-radix 16` and `set language
#      pascal` typed in the debugger line (the user's print 10 reads 16); a
#      handle line that would take the run control's signals, also one
#      through Python, is refused on the console and changes nothing; a
#      user's procedures named break, info and user_defined_break take none
#      of the debugger line's lines;
#   4. "Break at" FILE:LINE stops at that line, its source shown in a tab
#      (the project was opened by a relative path with "..", "//" and a
#      link: its own sources are those of its folder all the same), Until
#      Line reaches another one without a word about functions; one whose
#      file name holds a quote and a command runs nothing, and the run goes
#      on;
#   5. source windows on a FIFO, /dev/zero and a file of 5 MiB say why
#      they show nothing; one on a SystemC header shows it;
#   6. a message of the run leaves the main window's status line with the
#      run's tab;
#   7. its LinkOptions emptied: the program is linked again, without the
#      run-time library, and refused as v2_simulate refuses it, on the
#      console and the status line, nothing of the run left;
#   8. a failed build says why (the design, make's status) and Restart
#      builds again; the source and the link options mended, Restart links
#      again and it stops after elaboration;
#      Simulation > Quit ends the debugger, which the gdb shell collects
#      while the tab stays (no zombie); a child the program started in the
#      background (as a run's converter) is collected once it ends;
#   9. a run once more, its program looping: the program telva is ended by
#      SIGKILL (the run's processes written to V2_RUN_PROCESSES first).
# The program ends by SIGKILL after "killed" when every step passed, with
# status 1 otherwise.
# A picture of the work window at a stop (V2_SCREENSHOT_DIR:
# new-project-run.png). Each step prints "ok STEP" or "FAILED STEP: WHY".
#
# Environment: V2_NEW_PROJECT the project file, V2_RUN_PROCESSES the file
# the last run's processes are written to.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 480

# As the file system names it: the window opened it by another path
# (new-project.sh), and names it so.
set projectFile [file normalize $::env(V2_NEW_PROJECT)]
set source [file join [file dirname $projectFile] top.cpp]

# The line of the source marked "// line:NAME".
proc markedLine {name} {
    set fd [open $::source r]
    set lines [split [read $fd] \n]
    close $fd
    return [expr {[lsearch -glob $lines "*// line:$name"] + 1}]
}
proc mainStatus {} {
    return [v $::windowDocument ErrorMessage]
}
proc menuLabels {} {
    uplevel #0 [$::runMenu cget -postcommand]
    set labels {}
    for {set i 0} {$i <= [$::runMenu index end]} {incr i} {
        lappend labels [$::runMenu entrycget $i -label]
    }
    return $labels
}
# Waits for the elaboration stop of the run just simulated.
proc elaborationStop {} {
    awaitElaboration
    check "the state" [v $::work RunState] running
    check "the time" [v $::work RunTime] 0
}
# Those of the processes `pids` that ended and wait to be collected.
proc zombies {pids} {
    lmap pid $pids {
        if {[catch {
            set fd [open /proc/$pid/stat r]
            set stat [read $fd]
            close $fd
        }]} {
            continue
        }
        if {[lindex [string range $stat [expr {[string last ")" $stat] + 1}] end] 0] ne "Z"} {
            continue
        }
        set pid
    }
}
proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate

    step "no design: Run > Simulate says how to add one" {
        check "the menu" [menuLabels] [list "fresh: no design: add the source file that\
            holds sc_main to Designs in fresh.v2p"]
        check "its state" [$runMenu entrycget 0 -state] disabled
    }

    step "a design added: linked with the run-time library, it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/top.cpp}]
        check "the menu" [menuLabels] {{fresh: top}}
        simulateDesign {fresh: top}
        elaborationStop
        if {![string match "*The build is up to date.*" [console]]} {
            error "the build did not end well: [console]"
        }
    }

    step "run for 50 ns and a delta step: the status line shows gdb's delta" {
        set tools [$view component tools]
        $tools.runfor delete 0 end
        $tools.runfor insert 0 50
        $tools.unit set ns
        runAndWait RunForCommand
        set delta [gdbNumber m_delta_count]
        if {$delta == 0} {
            error "gdb's delta is 0 after 50 ns"
        }
        if {![string match "*Time: 50.000 ns    Delta: $delta*" [$view status]]} {
            error "the status line after 50 ns (gdb: delta $delta): [$view status]"
        }
        runAndWait StepToNextDeltaCycleCommand
        set delta [gdbNumber m_delta_count]
        if {![string match "*Delta: $delta*" [$view status]]} {
            error "the status line after a delta step (gdb: delta $delta): [$view status]"
        }
    }

    step "Stop in a loop at one time: the status line shows gdb's time; Run For 5 ns runs 5 ns" {
        $view console_command {print spin = 1}
        choose $view ContinueCommand
        # Looping: its turns go on while the time stays.
        if {![waitFor {[lindex [flags] 1] == 1} 30]} {
            error "the program does not run: flags [flags]"
        }
        runAndWait SendSIGINTCommand
        set ticks [gdbNumber m_curr_time.m_value]
        set delta [gdbNumber m_delta_count]
        if {$ticks == 0 || $ticks % 10000 != 0} {
            error "gdb's time at the Stop: $ticks"
        }
        set shown [format %.3f [expr {$ticks / 1000.0}]]
        if {![string match "*Time: $shown ns    Delta: $delta*" [$view status]]} {
            error "the status line at the Stop (gdb: $ticks ticks, delta $delta): [$view status]"
        }
        # The run control's signals stay its own, however a line changes
        # them: set back, as the Run For below shows (it stops by the run
        # control's trap).
        $view console_command {handle SIGTRAP nostop}
        if {![string match "*SIGTRAP cannot be changed to nostop: the run control*" [console]]} {
            error "the handle line was not refused: [console]"
        }
        $view console_command {python gdb.execute("handle 10-1 nostop noprint")}
        if {![string match "*SIGINT and SIGTRAP cannot be changed to nostop noprint: the run\
                control*" [console]]} {
            error "the handle line through Python was not refused: [console]"
        }
        $view console_command {print spin = 0}
        # gdb's own settings typed in the debugger line are the user's: the
        # user's print reads 10 in radix 16 as gdb does, while the Run For
        # below, the run control's own request, still runs 5 ns.
        $view console_command {set input-radix 16}
        $view console_command {set language pascal}
        $view console_command {print 10}
        set printed [string range [console] [string last "> print 10" [console]] end]
        if {![regexp {\n\$[0-9]+ = 16\n} $printed]} {
            error "the user's print 10 in radix 16: $printed"
        }
        set tools [$view component tools]
        $tools.runfor delete 0 end
        $tools.runfor insert 0 5
        $tools.unit set ns
        runAndWait RunForCommand
        $view console_command {set language auto}
        $view console_command {set input-radix 10.}
        check "gdb's time after Run For 5 ns" [gdbNumber m_curr_time.m_value] \
            [expr {$ticks + 5000}]
        set shown [format %.3f [expr {($ticks + 5000) / 1000.0}]]
        if {![string match "*Time: $shown ns*" [$view status]]} {
            error "the status line after Run For 5 ns: [$view status]"
        }
    }

    step "a user's procedures named like the debugger's words take none of its lines" {
        # Made in the run's public interpreter from the debugger line (proc
        # is a word of Tcl's): break, info and user_defined_break stay gdb's.
        $view console_command {proc break {args} {return "taken by the user"}}
        $view console_command {proc info {args} {return "taken by the user"}}
        $view console_command {proc user_defined_break {args} {return "taken by the user"}}
        $view console_command {info frame}
        $view console_command "break top.cpp:[markedLine count]"
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint from the debugger line: [v $::sim BreakpointList]"
        }
        # gdb's answers come with its output, after the line's own answer.
        set ::answered "*Stack level *Breakpoint * at 0x*: file *top.cpp, line\
            [markedLine count].*"
        if {![waitFor {[string match $::answered [console]]} 30] ||
            [regexp {\ntaken by the user\n} [console]]} {
            error "the lines did not reach gdb: [string range [console] end-1500 end]"
        }
        set number [lindex [lindex [v $::sim BreakpointList] 0] 0]
        $view console_command "delete $number"
        if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
            error "the breakpoint is still there: [v $::sim BreakpointList]"
        }
    }

    step "Break at FILE:LINE stops at that line, its source shown; Until Line reaches another" {
        check "the project's file" [v [project] DocumentFile] $::projectFile
        set line [markedLine count]
        $view configure -breakLocation "top.cpp:$line"
        choose $view AddGdbBreakpointCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $sim BreakpointList]"
        }
        $view configure -breakTime 195 -breakTimeUnit ns -breakRelative 0
        choose $view AddBreakOnTimeCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 2} 30]} {
            error "no time breakpoint: [v $sim BreakpointList]"
        }
        # The Breakpoints tab shows what the user set.
        set shown [$view breakpoints]
        if {[lsearch -glob $shown "* on  top.cpp:$line"] < 0 ||
            [lsearch -glob $shown "* on  time 195*ns"] < 0} {
            error "the Breakpoints tab shows $shown"
        }
        runAndWait ContinueCommand
        check "the stop" [lindex [v $sim CurrentFileAndLine] 1] $line
        # Its source in a tab beside the run's, which stays in front.
        if {![waitFor {[lsearch -glob [lmap t [$::window run_component_command notebook \
                            get_tab_ids] {[winfo parent $t] tab $t -text}] top.cpp] >= 0} 30]} {
            error "no source tab"
        }
        if {![waitFor {[$::window run_component_command notebook current] eq $::tab} 10]} {
            error "the tab in front: [$window run_component_command notebook current]"
        }
        check "the stop's file" [file tail [lindex [v $sim CurrentFileAndLine] 0]] top.cpp
        set after [markedLine after]
        $view configure -breakLocation "top.cpp:$after"
        runAndWait UntilCommand
        check "the stop after Until Line" [lindex [v $sim CurrentFileAndLine] 1] $after
        if {[string match "*not defined*" [console]]} {
            error "the console: [console]"
        }
        picture new-project-run.png [winfo id $::window]
    }

    step "Break at a file named with a quote: nothing runs, and the run goes on" {
        set before [llength [v $::sim BreakpointList]]
        $view configure -breakLocation {a.cc"; shell touch PWN; ":3}
        choose $view AddGdbBreakpointCommand
        # The run answers the next word, sent after the breakpoint's.
        runAndWait StepToNextDeltaCycleCommand
        set ran [exec find [file dirname [file dirname $::projectFile]] -name PWN]
        if {$ran ne ""} {
            error "the file name ran as a command: $ran"
        }
        if {[llength [v $::sim BreakpointList]] > $before + 1} {
            error "the breakpoints: [v $sim BreakpointList]"
        }
    }

    step "source windows on a library header, a FIFO, a device and a file of 5 MiB" {
        set fifo [file join [file dirname $::projectFile] fifo.h]
        exec mkfifo $fifo
        set big [file join [file dirname $::projectFile] big.h]
        set channel [open $big w]
        puts -nonewline $channel [string repeat "// padding\n" 500000]
        close $channel
        # Debian's SystemC headers (libsystemc-dev).
        set header [lindex [glob -nocomplain /usr/include/sysc/kernel/sc_module.h] 0]
        set main [::Document::getMainDocument]
        foreach {file shown} [list \
                $fifo "Cannot read $fifo: not a regular file" \
                /dev/zero "Cannot read /dev/zero: not a regular file" \
                $big "Cannot read $big: 5500000 bytes, more than the 4 MiB a source window shows" \
                $header "*class sc_module*"] {
            if {$file eq ""} {
                continue
            }
            set sourceTabs [$::window run_component_command notebook get_tab_ids]
            setv $main FileToShow $file
            setv $main LineOrPositionToShow 1
            setv $main FileToShowCounter [expr {[v $main FileToShowCounter] + 1}]
            if {![waitFor {[llength [$::window run_component_command notebook get_tab_ids]] >
                           [llength $::sourceTabs]} 10]} {
                error "no work window for $file"
            }
            set sourceTab [lindex [$::window run_component_command notebook get_tab_ids] end]
            set text [string trimright [[$sourceTab content].source get 1.0 end] \n]
            $::window run_component_command notebook close $sourceTab
            if {![string match $shown $text]} {
                error "$file shows [string range $text 0 200]"
            }
        }
        file delete $fifo $big
    }

    step "the run's message leaves the status line with its tab" {
        $view configure -breakLocation ""
        choose $view AddGdbBreakpointCommand
        check "the main status line" [mainStatus] \
            "Type a location (FILE:LINE, or a function) in the Breakpoints tab first"
        closeRun
        check "the main status line" [mainStatus] ""
    }

    step "link options emptied: linked again, and refused without the run-time library" {
        setv [project] LinkOptions ""
        simulateDesign {fresh: top}
        if {![waitFor {[v $::work RunState] eq "failed"} 300]} {
            error "not refused: [v $work RunState]; console: [console]"
        }
        set executable [file join [file dirname $projectFile] fresh build top]
        set expected "$executable does not link the run-time library: without it the\
            program makes no elaboration stop and cannot be run for a time, stepped or\
            watched. Link it whole, before -lsystemc: -Wl,--whole-archive\
            $::env(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive (a project's link options:\
            -Wl,--whole-archive \$(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive)"
        if {[string first $expected [console]] < 0} {
            error "the console: [console]"
        }
        check "the main status line" [mainStatus] $expected
        check "the run's simulation" [simulationOf $work] ""
        check "the run's processes" [runProcesses] ""
        check "Restart" [$view enabled ResimulateCommand] 1
    }

    step "a failed build says why, and Restart builds again" {
        set fd [open $::source a]
        puts $fd "#error the source is broken"
        close $fd
        choose $view ResimulateCommand
        if {![waitFor {[v $::work RunState] eq "failed" &&
                       [string match "*the source is broken*" [console]]} 300]} {
            error "the build did not fail: [v $work RunState]; console: [console]"
        }
        check "the main status line" [mainStatus] \
            "the build of top failed: make ended with status 2 (its output is on the console)"
        check "Restart" [$view enabled ResimulateCommand] 1
    }

    step "source and link options mended: Restart links again, and it stops after elaboration" {
        set fd [open $::source r]
        set text [read $fd]
        close $fd
        set fd [open $::source w]
        puts -nonewline $fd [string map [list "#error the source is broken\n" ""] $text]
        close $fd
        setv [project] LinkOptions {-Wl,--whole-archive $(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive}
        choose $view ResimulateCommand
        elaborationStop
    }

    step "Simulation > Quit: the debugger ends and is collected while the tab stays" {
        [$view component menubar].simulation.menu invoke Quit
        if {![waitFor {[lindex [flags] 0] == 0} 30]} {
            error "the debugger did not end: flags [flags]"
        }
        if {![waitFor {[llength [zombies [runProcesses]]] == 0} 30]} {
            error "zombies: [zombies [runProcesses]]"
        }
        closeRun
    }

    step "a child started in the background is collected once it ends" {
        # As the converter of a run is started (exec ... &).
        set child [exec true &]
        if {![waitFor {[llength [zombies [list $::child]]] == 0} 30]} {
            error "the ended child $child stays a zombie"
        }
    }

    step "a run whose program runs at the end: its processes written down" {
        simulateDesign {fresh: top}
        elaborationStop
        $view console_command {print spin = 1}
        choose $view ContinueCommand
        if {![waitFor {[lindex [flags] 1] == 1} 60]} {
            error "the program does not run: flags [flags]"
        }
        set fd [open $::env(V2_RUN_PROCESSES) w]
        puts $fd [runProcesses]
        close $fd
    }

    puts "failures $::failures"
    flush stdout
    if {$::failures == 0} {
        # Ended as a SIGKILL ends it, the debugger held up by its running
        # program: new-project.sh waits for the run's processes to end and
        # then finds nothing in TMPDIR.
        puts "killed"
        flush stdout
        exec kill -KILL [pid]
    }
    exit 1
}

atTopLevel scenario 200
