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
#      program recorded it.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 600

set projectFile $::env(V2_OWN_PROJECT)

proc console {} {
    return [[$::tab console] get 1.0 end]
}
proc project {} {
    return [lindex [documentsOfType DocumentTypeProject] 0]
}
# gdb's answer to LINE through the run's console (the debugger's print).
proc gdbSays {line} {
    return [jyx_telva_eval_on_simulation [v $::work SimulationNumber] $line]
}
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

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate
    set ::watchedPaths {top.flag top.f2 top.stage.stats top.stage.history}

    step "Run > Simulate: it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/top.cpp}]
        simulateDesign {own: top}
        if {![waitFor {[v $::work RunState] ni {building starting} &&
                       [set ::sim [simulationOf $::work]] ne ""} 300]} {
            error "no simulation: [v $::work RunState]; console: [console]"
        }
        if {![waitFor {[isStopped] && [llength [v $::sim CurrentStack]] > 0} 300]} {
            error "no elaboration stop: [v $::work RunState], flags [flags]; console: [console]"
        }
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
        $view _menuEntry DeleteGdbBreakpointsCommand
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

    step "the run closed: nothing of it stays" {
        closeRun
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
