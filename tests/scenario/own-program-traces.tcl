# A program of a user's own (tests/scenario/own-program-traces.sh) through the
# main window, run by the program telva itself as its start-up script
# under a virtual X display:
#   1. its design added to the project: built with the run-time library,
#      it stops after elaboration;
#   2. Break on It on a module and on an event queue, and Trace on a
#      module's plain member, are refused on the console (nothing listed,
#      nothing traced); Break on It on the FIFO top.f2 lists "channel
#      top.f2" and Continue stops at its first update (a write: one value
#      in it), then, the breakpoints deleted, at the signal top.flag's
#      second change (at 26 ns);
#   3. at that stop, in one turn of the event loop (as a start-up script
#      does): Trace on the rows of top.flag and top.mon.level, then
#      Continue to the program's end (the breakpoints deleted in the same
#      turn): the wave database has both tracks,
#      each the program's own record of its changes from the stop on (the
#      change the stop came in included);
#   4. after the program's end, Simulation > Analysis and the run's row in
#      the projects tree open the analysis window on the run, which says
#      that the run put nothing into its analysis database (signals only),
#      with the way on (a picture: own-run-no-analysis-data.png);
#   5. the tab closed, a new Simulate of the design traces both signals
#      again from its elaboration on: each track is the program's whole
#      record; Trace on the FIFO's row says "traced top.f2" on the console,
#      a time breakpoint set at 50 ns at a stop at 100 ns and a breakpoint
#      on the spawned helper, which has ended, are set and said not to stop,
#      and do not; the FIFO's fill is the run's analysis data, over its
#      200 ns;
#   6. the next Simulate says which breakpoints it restored, as the
#      Breakpoints tab listed them; Untrace on three traced rows and one
#      untraced row says what it did; the breakpoints are deleted;
#   7. the next Simulate, whose last run ended with nothing traced, records
#      nothing: the analysis window says so, and nothing of the earlier
#      runs' recordings is left in the directory.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 480

set projectFile $::env(V2_OWN_PROJECT)

proc ticks {} {
    return [lindex [v $::sim CurrentTime] 0]
}
# The program's own record of `what` ("flag", "level", "f2") on the
# console: {TIME VALUE} pairs in its order.
proc recordOf {what} {
    set record {}
    foreach line [split [console] \n] {
        if {[regexp "^$what (\[0-9\]+) (-?\[0-9\]+)\$" $line -> time value]} {
            lappend record $time $value
        }
    }
    return $record
}
# `record` ({TIME VALUE}...) as the value after the last change of each
# time, from `from` on (the value at `from` first), a time that keeps the
# value before it left out: "TIME:VALUE ...".
proc waveFrom {record from} {
    set values [dict create]
    foreach {time value} $record {
        dict set values [expr {$time < $from ? $from : $time}] $value
    }
    set wave {}
    set last ""
    foreach time [lsort -integer [dict keys $values]] {
        set value [dict get $values $time]
        if {$value ne $last} {
            lappend wave $time:$value
        }
        set last $value
    }
    return $wave
}
# The track `name` of the run's wave database as v2_wave_db prints it
# ({TIME VALUE} pairs, the values read as signed 32-bit numbers; the
# database's value before any time left out).
proc trackOf {name} {
    set file [file join [v $::sim SimulationDirectory] JYX_TELVA_SIM_history.data.wave_db]
    set dump [exec v2_wave_db dump $file --track $name --events]
    set record {}
    foreach line [split $dump \n] {
        if {[regexp {^    ([0-9]+) ([0-9a-f]+)$} $line -> time hex]} {
            scan $hex %llx value
            if {[string length $hex] == 8 && $value >= 0x80000000} {
                set value [expr {$value - 0x100000000}]
            }
            lappend record $time $value
        }
    }
    return $record
}

proc scenario {} {
    update

    step "its design added: built with the run-time library, it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/pipeline.cc}]
        simulateDesign {own: pipeline}
        awaitElaboration
        if {![waitFor {[llength [[[treeView] component treeview] entry children 0]] > 0} 30]} {
            error "the design tree is empty"
        }
    }

    step "what cannot stop or be recorded is refused; a FIFO's breakpoint stops" {
        set before [llength [v $::sim BreakpointList]]
        foreach {patterns action message} {
            {top ctrl}                          break "top.ctrl is no process (a module)"
            {top ctrl {Hierarchical Channels} evq} break "top.ctrl.evq is no process (a hierchannel)"
            {top stage Fields count*}           trace "top.stage.count cannot be recorded"
        } {
            $::view row_action [openRow $patterns] $action
            if {![waitFor {[string first $message [console]] >= 0} 30]} {
                error "$action on [join $patterns .]: the console says [console]"
            }
        }
        update
        check "the breakpoints" [llength [v $::sim BreakpointList]] $before
        $::view row_action [openRow {top {Primitive Channels} f2*}] break
        if {![waitFor {[llength [v $::sim BreakpointList]] == $before + 1} 30]} {
            error "no breakpoint: [v $::sim BreakpointList]"
        }
        if {[lsearch -glob [$::view breakpoints] "* on  channel top.f2"] < 0} {
            error "the Breakpoints tab shows [$::view breakpoints]"
        }
        runAndWait ContinueCommand
        set ::fifoStop [ticks]
    }

    step "the breakpoints deleted, the flag's breakpoint stops at its second change" {
        choose $::view DeleteAllGdbBreakpointsCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
            error "the breakpoints left: [v $::sim BreakpointList]"
        }
        $::view row_action [openRow {top {Primitive Channels} flag*}] break
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $::sim BreakpointList]"
        }
        runAndWait ContinueCommand
        runAndWait ContinueCommand
        check "the stop's time" [ticks] 26000
    }

    step "two rows traced and Continue in one turn: both recorded from the stop on" {
        set ::stopped [ticks]
        # The rows opened first: opening them runs the event loop.
        set flag [openRow {top {Primitive Channels} flag*}]
        set level [openRow {top mon {Primitive Channels} level*}]
        choose $::view DeleteAllGdbBreakpointsCommand
        $::view row_action $flag trace
        $::view row_action $level trace
        continueToEnd "END time 200 ns" top.mon.level
        foreach {what track} {flag top.flag level top.mon.level} {
            set expected [waveFrom [recordOf $what] $::stopped]
            if {[llength $expected] < 3} {
                error "the program's record of $what: [recordOf $what]"
            }
            check "the track $track" [waveFrom [trackOf $track] $::stopped] $expected
        }
        # The FIFO's breakpoint stopped at the program's first change of
        # its fill.
        check "the FIFO's stop" $::fifoStop [lindex [recordOf f2] 0]
    }

    step "after its end the analysis window says the run put nothing there, as a fact" {
        # Only signals were traced (their values go to the wave database
        # alone): Simulation > Analysis and the run's row, as the stand-alone
        # viewer, say so with the way on, not as data still to come.
        set nothing "This run recorded no transactions or analysable values: trace a TLM\
            socket bound through a tracer, or Acquire to Analysis"
        set ::analysis [openAnalysis]
        if {![waitFor {[v $::analysis A_SimMessage] ne ""} 30]} {
            error "the analysis window says nothing"
        }
        check "Simulation > Analysis" [v $::analysis A_SimMessage] $nothing
        set top [v $::analysis WidgetName]
        wm geometry $top 1000x640
        update
        if {[info exists ::env(V2_SCREENSHOT_DIR)] && $::env(V2_SCREENSHOT_DIR) ne ""} {
            file mkdir $::env(V2_SCREENSHOT_DIR)
            pause 500
            exec import -window [winfo id $top] \
                [file join $::env(V2_SCREENSHOT_DIR) own-run-no-analysis-data.png]
        }
        set projects [viewOf ::v2::ui::project::ProjectTreeView]
        set row [rowOf $projects [list own Simulation pipeline.cc pipeline]]
        set before [documentsOfType DocumentTypeNewAnalysisWindow]
        ::Document::runCommand $::windowDocument OpenRunRowCommand \
            TreeDocument [$projects cget -document] NodeArgument $row Action analysis
        if {![waitFor {[llength [documentsOfType DocumentTypeNewAnalysisWindow]] >
                       [llength $::before]} 30]} {
            error "no analysis window from the run's row"
        }
        set fromRow [lindex [documentsOfType DocumentTypeNewAnalysisWindow] end]
        check "the run's row: its directory" [file normalize [v $fromRow A_SimPath]] \
            [file normalize [v $::sim SimulationDirectory]]
        check "the run's row" [v $fromRow A_SimMessage] $nothing
    }

    step "a new Simulate traces the last run's traces again; what a row and a breakpoint do is said" {
        closeRun
        simulateDesign {own: pipeline}
        awaitElaboration
        # The last run ended without breakpoints: none restored.
        if {[string first "Restored from the last run" [console]] >= 0} {
            error "the console: [console]"
        }
        # The FIFO traced from its row: its fill goes to the analysis
        # database too.
        $::view row_action [rowOfPath top.f2] trace
        if {![waitFor {[string first "traced top.f2\n" [console]] >= 0} 30]} {
            error "the trace is not said: [console]"
        }
        # A stop while the spawned helper runs (it ends at 30 ns), then one
        # at 100 ns.
        foreach time {15 100} {
            $::view configure -breakTime $time -breakTimeUnit ns -breakRelative 0
            choose $::view AddBreakOnTimeCommand
        }
        if {![waitFor {[llength [v $::sim BreakpointList]] == 2} 30]} {
            error "the breakpoints: [v $::sim BreakpointList]"
        }
        runAndWait ContinueCommand
        check "the first stop" [ticks] 15000
        set helper [rowOfPath top.ctrl.run.helper]
        runAndWait ContinueCommand
        check "the second stop" [ticks] 100000
        # A time the run has passed and a process that has ended: set, and
        # said; neither stops the run.
        $::view configure -breakTime 50 -breakTimeUnit ns -breakRelative 0
        choose $::view AddBreakOnTimeCommand
        $::view row_action [rowOfPath top.ctrl.run.helper] break
        foreach said {
            "The breakpoint at 50.000 ns is not later than the run's time (100.000 ns): it cannot stop in this run"
            "top.ctrl.run.helper has ended: its breakpoint cannot stop in this run"
        } {
            if {![waitFor {[string first $said [console]] >= 0} 30]} {
                error "not said: $said; the console: [console]"
            }
        }
        if {![waitFor {[llength [v $::sim BreakpointList]] == 4} 30]} {
            error "the breakpoints: [v $::sim BreakpointList]"
        }
        # What the Breakpoints tab lists ("NUMBER on  WHAT").
        set ::kept [lmap line [$::view breakpoints] {
            regsub {^\S+ (?:on |off) } $line ""
        }]
        continueToEnd "END time 200 ns" top.mon.level
        # Traced again from the start: each track is the program's whole
        # record, after the signals' first value (SystemC's 0, which the
        # program records no change to).
        foreach {what track} {flag top.flag level top.mon.level} {
            set expected [waveFrom [concat {0 0} [recordOf $what]] 0]
            if {[llength $expected] < 3} {
                error "the program's record of $what: [recordOf $what]"
            }
            check "the track $track" [waveFrom [trackOf $track] 0] $expected
        }
        # The FIFO's fill is this run's analysis data, over its 200 ns.
        set analysis [openAnalysis]
        if {![waitFor {[string match "200*ns" [v $analysis TotalRuntimeStr]]} 30]} {
            error "the analysis window's run time: [v $analysis TotalRuntimeStr];\
                it says [v $analysis A_SimMessage]"
        }
        check "the analysis window's message" [v $analysis A_SimMessage] ""
    }

    step "the next Simulate says what it restored; Untrace from a row says what it did" {
        closeRun
        simulateDesign {own: pipeline}
        awaitElaboration
        set restored "Restored from the last run: 4 breakpoints ([join $::kept {; }])"
        if {![waitFor {[string first $restored [console]] >= 0} 30]} {
            error "not said: $restored; the console: [console]"
        }
        foreach {path said} {
            top.flag        "untraced top.flag"
            top.mon.level   "untraced top.mon.level"
            top.f2          "untraced top.f2"
            top.f1          "top.f1 was not traced"
        } {
            $::view row_action [rowOfPath $path] untrace
            if {![waitFor {[string first "$said\n" [console]] >= 0} 30]} {
                error "not said: $said; the console: [console]"
            }
        }
        choose $::view DeleteAllGdbBreakpointsCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
            error "the breakpoints left: [v $::sim BreakpointList]"
        }
    }

    step "a run that records nothing shows none of an earlier run's recording" {
        # The last run ended with nothing traced: this one traces nothing.
        closeRun
        simulateDesign {own: pipeline}
        awaitElaboration
        runAndWait ContinueCommand 300
        if {![waitFor {[string first "END time 200 ns" [console]] >= 0} 120]} {
            error "the program did not end: [console]"
        }
        set nothing "This run recorded no transactions or analysable values: trace a TLM\
            socket bound through a tracer, or Acquire to Analysis"
        set analysis [openAnalysis]
        if {![waitFor {[v $analysis A_SimMessage] ne ""} 30]} {
            error "the analysis window says nothing"
        }
        check "Simulation > Analysis" [v $analysis A_SimMessage] $nothing
        set directory [v $::sim SimulationDirectory]
        foreach file {JYX_TELVA_SIM_history.data JYX_TELVA_SIM_history.data.wave_db
                      JYX_TELVA_SIM_history.data.analysis.analog JYX_TELVA_SIM_summary.tcl} {
            check "the earlier run's $file" [file exists [file join $directory $file]] 0
        }
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
