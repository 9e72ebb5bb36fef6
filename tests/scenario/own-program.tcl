# A program of a user's own (tests/scenario/own-program.sh: the tests'
# pipeline program as the design of a project made by `v2_project create`),
# driven by the program telva itself as its start-up script under a
# virtual X display, each value compared with what gdb reads of the same
# program at the same stop (through the run's console) and with the
# program's own record of its changes:
#   1. Run > Simulate: it stops after elaboration;
#   2. a breakpoint on top.flag from its row and the watches of the flag,
#      top.f2, top.stage.stats and top.stage.history from theirs: at each
#      of the flag's stops, the flag's row and the Watches tab show the
#      value its update wrote (gdb's m_new_val, which gdb's watchpoint
#      shows once the update is done), the FIFO the values it holds (gdb's
#      m_buf from m_ri on, m_num_readable - m_num_read of them), the
#      structure and the vector as gdb prints them, and the FIFO's open
#      "Fields" folder lists num_available and exactly the elements it
#      holds, element[0] to element[N-1] with gdb's values, whatever the
#      fill of each stop (the stops see at least two fills);
#   3. the breakpoint deleted, Continue to the program's end: the status
#      line shows the time and delta at which the simulation ended (the
#      program's own "END time 200 ns delta N");
#   4. top.f2, acquired to analysis from its row after elaboration (Acquire
#      to Analysis): Simulation > Analysis shows the run's 200 ns and the
#      FIFO's fill (its minimum, time-weighted average and maximum) as the
#      program recorded it;
#   5. after the end, Simulation > Reset starts the program again;
#   6. one breakpoint of each kind (a process, an event, a primitive
#      channel, a time) set from rows and the Breakpoints tab stops where
#      the same set in every other way stops: restored after Reset, enabled
#      again after Disable, typed at the console, loaded from a file
#      (Breakpoints > Load..., saved by Save...), restored after a Restart
#      once the program ended and after a new Simulate of the design;
#   7. the program's arguments: Simulation > Restart with Arguments...
#      starts it with them, they are shown with the run and kept for the
#      next Restart and Simulate, and gdb's "set args" typed at the console
#      sets them for the next restart (the program prints what it got).
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 840

set projectFile $::env(V2_OWN_PROJECT)

# gdb's value of EXPRESSION in sc_main's frame (where `top` lives; the
# update phase and the methods run on its stack).
proc gdbValue {expression} {
    gdbSays "frame function sc_main"
    set answer [gdbSays "print $expression"]
    if {![regexp {\$[0-9]+ = (.*)} [string trim $answer] -> value]} {
        error "gdb's $expression: $answer"
    }
    return $value
}
proc rowLabel {entry} {
    return [[[treeView] component treeview] entry cget $entry -label]
}
# Waits for the Watches tab to show `expected` for `path` (the values come
# from the debugger after the stop); an error saying what it shows when it
# does not.
proc checkWatched {what path expected} {
    if {![waitFor "\[watched [list $path]\] eq [list $expected]" 30]} {
        error "$what: the Watches tab shows [list [watched $path]] for $path,\
            gdb reads [list $expected]"
    }
}
# "" when the FIFO's rows show num_available = the number of `values` and
# exactly element[0] .. element[N-1] with `values` (in the rows' radix,
# hexadecimal unless the view options say otherwise), else what differs.
proc fifoRowsDiffer {values} {
    set labels [fifoLabels]
    set held [llength $values]
    if {"num_available=$held" ni $labels && "num_available=[format 0x%x $held]" ni $labels} {
        return "no num_available=$held among $labels"
    }
    set shown {}
    foreach label $labels {
        if {[regexp {^element\[([0-9]+)\]} $label -> index]} {
            lappend shown $index
        }
    }
    if {[lsort -integer $shown] ne [lsearch -all [lrepeat $held x] x]} {
        return "elements [lsort -integer $shown] shown where the FIFO holds $held: $labels"
    }
    set i 0
    foreach value $values {
        if {"element\[$i\]=$value" ni $labels &&
            "element\[$i\]=[format 0x%x $value]" ni $labels} {
            return "element\[$i\] ($value) is not among $labels"
        }
        incr i
    }
    return ""
}
# The run's stop: {TICKS DELTA} of its current time.
proc stopNow {} {
    return [lrange [v $::sim CurrentTime] 0 1]
}
# The stops of the next `count` Continues.
proc stopsOf {count} {
    set stops {}
    for {set i 0} {$i < $count} {incr i} {
        runAndWait ContinueCommand
        lappend stops [stopNow]
    }
    return $stops
}
# The elaborations the runs' sessions took in (the simulation Tcl
# interface's "elaboration_done", once the session told the new program
# its breakpoints): the stop is shown a moment before.
set ::elaborationsDone 0
proc ::elaborationHeard {session args} {
    foreach notification $args {
        if {[lindex $notification 0] eq "elaboration_done"} {
            incr ::elaborationsDone
        }
    }
}
jyx_telva_add_simulation_listener ::elaborationHeard
# Waits for the stop after the elaboration of a program made after the
# elaborations `before` were taken in.
proc elaborationStop {what before} {
    if {![waitFor "\$::elaborationsDone > $before && \[isStopped\]" 300]} {
        error "$what: no elaboration stop: flags [flags], [$::view status]"
    }
    waitFor {![dischargeWaiting]} 60
}
# Runs the view's entry `entry` (Reset, Restart) and waits for the new
# program's stop after its elaboration.
proc startAgain {entry} {
    set before $::elaborationsDone
    choose $::view $entry
    elaborationStop $entry $before
}
# The Breakpoints tab's rows `indices` selected, and its entry `command`.
proc onBreakpoints {indices command} {
    set list [$::view component tabs].breakpoints.list
    $list selection clear 0 end
    foreach index $indices {
        $list selection set $index
    }
    choose $::view $command
}
proc breakpointCount {count} {
    if {![waitFor "\[llength \[v \$::sim BreakpointList\]\] == $count" 30]} {
        error "[llength [v $::sim BreakpointList]] breakpoints, not $count:\
            [$::view breakpoints]; the console's last lines:\
            [join [lrange [split [string trimright [console]] \n] end-15 end] \n]"
    }
}
# The lines "args N ARG..." the program printed, in order.
proc argumentLines {} {
    return [regexp -all -inline -line {^args [^\n]*$} [console]]
}

proc scenario {} {
    update
    set ::watchedPaths {top.flag top.f2 top.stage.stats top.stage.history}

    step "Run > Simulate: it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/top.cpp}]
        simulateDesign {own: top}
        awaitElaboration
    }

    step "at top.flag's stops the row and the Watches tab show what gdb reads" {
        $view row_action [rowOfPath top.flag] break
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $sim BreakpointList]"
        }
        foreach path $::watchedPaths {
            $view row_action [rowOfPath $path] watch
        }
        # The FIFO's fill into the run's analysis database (the row's Acquire
        # to Analysis), for the analysis window after the end.
        $view row_action [rowOfPath top.f2] analysis
        if {![waitFor {[string first "Acquired to analysis 1 data elements." [console]] >= 0}\
                  30]} {
            error "Acquire to Analysis on top.f2: the console says [console]"
        }
        # A module is no value of its own: its rows are its parts.
        foreach path {top top.stage top.mon} {
            if {[string first = [rowLabel [rowOfPath $path]]] >= 0} {
                error "the row of $path shows [rowLabel [rowOfPath $path]]"
            }
        }
        # The FIFO's row and its folders open.
        openFifoRow top.f2
        set ::flagSeen {}
        set fills {}
        for {set stop 0} {$stop < 3} {incr stop} {
            runAndWait ContinueCommand
            # The update writes m_new_val; gdb's watchpoint shows it once
            # the update is done.
            set new [expr {[gdbValue top.flag.m_new_val] eq "true" ? 1 : 0}]
            checkWatched "stop $stop" top.flag $new
            lappend ::flagSeen [watched top.flag]
            if {![waitFor "\[rowLabel \[rowOfPath top.flag\]\] in {flag=$new flag=0x$new}" 30]} {
                error "stop $stop: the flag's row shows [rowLabel [rowOfPath top.flag]]"
            }
            # The FIFO: the values it holds, oldest first.
            set held [gdbValue "top.f2.m_num_readable - top.f2.m_num_read"]
            set values {}
            for {set i 0} {$i < $held} {incr i} {
                lappend values [gdbValue "top.f2.m_buf\[(top.f2.m_ri + $i) % top.f2.m_size\]"]
            }
            checkWatched "stop $stop" top.f2 $values
            lappend fills $held
            if {![waitFor "\[fifoRowsDiffer [list $values]\] eq {}" 30]} {
                error "stop $stop: the FIFO's rows: [fifoRowsDiffer $values]"
            }
            checkWatched "stop $stop" top.stage.stats [gdbValue top.stage.stats]
            set length [gdbValue "top.stage.history._M_impl._M_finish -\
                                  top.stage.history._M_impl._M_start"]
            waitFor "\[string match [list "std::vector of length $length, *"]\
                         \[watched top.stage.history\]\]" 30
            set history [watched top.stage.history]
            if {![string match "std::vector of length $length, capacity * = *" $history]} {
                error "stop $stop: the Watches tab's vector of $length: $history"
            }
            if {$length > 0} {
                set elements [gdbValue "*top.stage.history._M_impl._M_start@$length"]
                if {![string match "* = $elements" $history]} {
                    error "stop $stop: the vector $history, gdb's elements $elements"
                }
            }
        }
        if {[llength [lsort -unique $fills]] < 2} {
            error "the FIFO held $fills values at the stops: its rows never changed"
        }
    }

    step "at the program's end the status line shows where the simulation ended" {
        [$view component tabs].breakpoints.list selection set 0
        choose $view DeleteGdbBreakpointsCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
            error "the breakpoint stays: [v $sim BreakpointList]"
        }
        runAndWait ContinueCommand 300
        if {![waitFor {[regexp {END time 200 ns delta ([0-9]+)} [console] -> ::endDelta]} 60]} {
            error "the program's end is not on the console: [console]"
        }
        # The program's own record of its flag, against the values shown.
        set recorded {}
        foreach {-> value} [regexp -all -inline -line {^flag [0-9]+ ([01])$} [console]] {
            lappend recorded $value
        }
        check "the flag's values at its stops" $::flagSeen [lrange $recorded 0 2]
        if {![waitFor {[string match "*program ended*Time: 200.000 ns    Delta: $::endDelta*" \
                           [$::view status]]} 60]} {
            error "the status line: [$view status] (the program: END time 200 ns delta\
                $::endDelta)"
        }
    }

    step "the FIFO acquired to analysis: its fill over the whole run as the program recorded it" {
        set analysis [openAnalysis]
        # The run's time is where its simulation ended, not its last change.
        if {![waitFor {[v $::analysis TotalRuntimeStr] eq "200 ns"} 60]} {
            error "the window's run time: [v $analysis TotalRuntimeStr] ([v $analysis A_SimMessage])"
        }
        check "the window's message" [v $analysis A_SimMessage] ""
        # The program's record of the fill, from 0 at time 0.
        set fill [dict create 0 0]
        foreach {-> time value} [regexp -all -inline -line {^f2 ([0-9]+) ([0-9]+)$} [console]] {
            dict set fill $time $value
        }
        set times [lsort -integer [dict keys $fill]]
        set integral 0.0
        foreach time $times next [concat [lrange $times 1 end] 200000] {
            set integral [expr {$integral + [dict get $fill $time] * ($next - $time)}]
        }
        set values [dict values $fill]
        set expected [list [lindex [lsort -integer $values] 0] \
                          [format %.4g [expr {$integral / 200000}]] [lindex [lsort -integer $values] end]]
        set table [::Document::getSubdocument $analysis DocumentTypeAttrSummary]
        set tree [::Document::getModelVariableName $table Tree]
        if {![waitFor {[llength [$tree children 0]] > 0} 30]} {
            error "the window's attributes table is empty"
        }
        set shown none
        foreach node [$tree children 0] {
            if {[$tree label $node] eq "top.f2"} {
                set shown [lmap key {attr_min attr_avg attr_max} {$tree get $node $key -}]
            }
        }
        check "top.f2's fill {minimum average maximum}" $shown $expected
    }

    step "after the program's end Reset starts it again" {
        check "Reset's state after the end" [$::view enabled view:reset] 1
        startAgain view:reset
        check "the new program's stop" [stopNow] {0 0}
        check "the program's arguments" [argumentLines] {{args 0} {args 0}}
    }

    # The first stops of one breakpoint of each kind: top.ctrl.ping's
    # notification at 0 ns, top.flag's update and top.mon.react's run at
    # 12 ns, the time 20 ns.
    set ::rowStops {{0 0} {12000 23} {12000 24} {20000 38}}
    set ::breakpointFile [file join [file dirname $::projectFile] four.bp]
    step "breakpoints set from rows stop at each kind" {
        foreach path {top.mon.react top.ctrl.ping top.flag} {
            $::view row_action [rowOfPath $path] break
        }
        $::view configure -breakTime 20 -breakTimeUnit ns -breakRelative 0
        choose $::view AddBreakOnTimeCommand
        breakpointCount 4
        # As Save... does once its dialog named the file.
        $::view command SaveBreakpointsCommand File $::breakpointFile
        check "the rows' stops" [stopsOf 4] $::rowStops
    }

    step "restored after Reset they stop where the rows' did" {
        startAgain view:reset
        check "the stops" [stopsOf 4] $::rowStops
    }

    step "disabled they stop nowhere, enabled again where the rows' did" {
        startAgain view:reset
        onBreakpoints {0 1 2 3} DisableGdbBreakpointsCommand
        waitFor {[llength [lsearch -all [$::view breakpoints] "* off *"]] == 4} 30
        $::view configure -breakTime 13
        choose $::view AddBreakOnTimeCommand
        breakpointCount 5
        check "the stop while disabled" [stopsOf 1] {{13000 26}}
        onBreakpoints 4 DeleteGdbBreakpointsCommand
        breakpointCount 4
        onBreakpoints {0 1 2 3} EnableGdbBreakpointsCommand
        waitFor {[llength [lsearch -all [$::view breakpoints] "* on *"]] == 4} 30
        check "the stop once enabled" [stopsOf 1] [lrange $::rowStops 3 3]
    }

    step "typed at the console they stop where the rows' did" {
        choose $::view DeleteAllGdbBreakpointsCommand
        breakpointCount 0
        startAgain view:reset
        foreach {name kind} {
            top.mon.react process top.ctrl.ping event top.flag primitive_channel
        } {
            $::view console_command \
                "user_defined_break @$name@::v2::gdb::user_defined::${kind}_breakpoint@"
        }
        $::view console_command \
            "user_defined_break @20 ns@::v2::gdb::user_defined::time_breakpoint@20000"
        breakpointCount 4
        check "the stops" [stopsOf 4] $::rowStops
    }

    step "loaded from a file they stop where the rows' did" {
        choose $::view DeleteAllGdbBreakpointsCommand
        breakpointCount 0
        startAgain view:reset
        # As Load... does once its dialog named the file.
        $::view command LoadBreakpointsCommand File $::breakpointFile
        breakpointCount 4
        check "the stops" [stopsOf 4] $::rowStops
    }

    step "after the program's end Restart starts it again, the breakpoints restored" {
        choose $::view DisableAllGdbBreakpointsCommand
        waitFor {[llength [lsearch -all [$::view breakpoints] "* off *"]] == 4} 30
        runAndWait ContinueCommand 300
        check "the program's state" [lindex [flags] 2] 0
        choose $::view EnableAllGdbBreakpointsCommand
        waitFor {[llength [lsearch -all [$::view breakpoints] "* on *"]] == 4} 30
        startAgain ResimulateCommand
        check "the stops" [stopsOf 4] $::rowStops
    }

    step "Restart with Arguments starts the program with them, and they are kept" {
        check "the arguments shown" [$::view arguments] "Arguments: none"
        choose $::view view:arguments
        set dialog $::view.arguments
        if {![winfo exists $dialog]} {
            error "no dialog of Restart with Arguments"
        }
        $dialog.entry delete 0 end
        $dialog.entry insert end {7 'two words'}
        set before $::elaborationsDone
        $dialog.buttons.restart invoke
        elaborationStop "Restart with Arguments" $before
        check "the arguments shown" [$::view arguments] "Arguments: 7 'two words'"
        check "what the program got" [lindex [argumentLines] end] "args 2 7 two words"
        # Kept for Restart.
        startAgain ResimulateCommand
        check "what the program got again" [lrange [argumentLines] end-1 end] \
            {{args 2 7 two words} {args 2 7 two words}}
        # gdb's set args at the console: for the next restart.
        $::view console_command "set args 9"
        if {![string match "*The program's arguments from its next restart: 9*" [console]]} {
            error "the console's answer to set args: [console]"
        }
        check "the arguments shown" [$::view arguments] "Arguments: 9"
        startAgain ResimulateCommand
        check "what the program got then" [lindex [argumentLines] end] "args 1 9"
    }

    step "the run closed: nothing of it stays" {
        closeRun
    }

    step "the design's next Simulate keeps the arguments and restores the breakpoints" {
        set before $::elaborationsDone
        simulateDesign {own: top}
        if {![waitFor {[v $::work RunState] ni {building starting} &&
                       [set ::sim [simulationOf $::work]] ne ""} 300]} {
            error "no simulation: [v $::work RunState]; console: [console]"
        }
        elaborationStop "the next Simulate" $before
        check "the arguments shown" [$::view arguments] "Arguments: 9"
        check "what the program got" [argumentLines] {{args 1 9}}
        breakpointCount 4
        check "the stops" [stopsOf 4] $::rowStops
        closeRun
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
