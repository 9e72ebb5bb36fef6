# An interconnect of a user's own (tests/scenario/fabric.sh: the tests'
# fabric.cc with its sc_vectors and the run-time's tracers), driven by the
# program telva itself as its start-up script under a virtual X display of
# 1280x900, the window at its first size, each look compared with the
# program's own walk of its design and with what gdb reads at the same stop
# (through the run's console):
#   1. Run > Simulate: it stops after elaboration, the window 1200x760;
#   2. the design tree holds every object of the program's walk but the
#      parts of its sockets (docs/main-window.md's rule); each sc_vector is
#      one row that lists its elements, in the program's order; each tracer
#      is a TLM tracer that says what it stands between, its two sockets in
#      its "Sockets"; a channel's Type is gdb's type of it;
#   3. at a stop in the program's code, rows deep in the tree and the
#      Watches tab show whole values (the name column as wide as its
#      labels, a label out of view whole in its row's tooltip, the Watches
#      tab scrolling sideways; pictures fabric-tree.png and
#      fabric-watches.png);
#   4. Simulation > Save says where it saved; a long message shows whole
#      on the status line; while the program runs the status line follows
#      the simulation's time, which gdb's at the Pause is not before;
#   5. after the program's end the values say so ("<the program has
#      ended>") in the tree and the Watches tab, the source line is no
#      longer marked, and every run command is disabled;
#   6. the run closed: nothing of it stays.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_FABRIC_PROJECT the project file; V2_SCREENSHOT_DIR, when
# set, receives the pictures.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 900

set projectFile $::env(V2_FABRIC_PROJECT)
set source [file join [file dirname $projectFile] top.cpp]

# gdb's answer to LINE through the run's console.
proc gdbSays {line} {
    return [string trim [jyx_telva_eval_on_simulation [v $::work SimulationNumber] $line]]
}
# The line of the program's source that holds "line-mark: MARK".
proc markedLine {mark} {
    set channel [open $::source r]
    set number 0
    while {[gets $channel line] >= 0} {
        incr number
        if {[string match "*line-mark: $mark*" $line]} {
            close $channel
            return $number
        }
    }
    close $channel
    error "no line marked $mark"
}
proc tv {} {
    return [[treeView] component treeview]
}
proc treeOf {} {
    return [::Document::getModelVariableName [[treeView] cget -document] Tree]
}
proc openEntry {entry} {
    ::Document::runCommand [[treeView] cget -document] OpenNodeCommand NodeArgument $entry
    update
}
# The rows shown below `entry` (a folder not drawn keeps hidden rows).
proc shownChildren {entry} {
    lmap child [[tv] entry children $entry] {
        if {[string is true -strict [[tv] entry cget $child -hide]]} continue
        set child
    }
}
# Opens the design rows and the folders of design objects, from the top
# row down; the design rows found, as a dictionary SystemC path -> entry.
proc openDesign {} {
    set designFolders {Modules Ports Exports Sockets {Hierarchical Channels}
        {Primitive Channels} Channels Processes Events Other}
    set rows [dict create]
    set queue [list [[tv] index root]]
    while {$queue ne {}} {
        set queue [lassign $queue entry]
        openEntry $entry
        foreach child [shownChildren $entry] {
            set kind [[treeOf] get $child Kind ""]
            if {$kind eq "general_folder"} {
                if {[[tv] entry cget $child -label] in $designFolders} {
                    lappend queue $child
                }
                continue
            }
            if {$kind eq "" || $kind eq "sc_main"} {
                continue
            }
            # A design row is named by its SystemC path.
            dict set rows [[treeOf] label $child] $child
            if {$kind in {module tlm_tracer sc_vector hier_channel}} {
                lappend queue $child
            }
        }
    }
    return $rows
}
# The rows shown below the design row `entry`, through its folders, by
# their SystemC paths.
proc rowsBelow {entry} {
    set paths {}
    foreach child [shownChildren $entry] {
        if {[[treeOf] get $child Kind ""] eq "general_folder"} {
            openEntry $child
            lappend paths {*}[rowsBelow $child]
        } else {
            lappend paths [[treeOf] label $child]
        }
    }
    return $paths
}
proc rowLabel {entry} {
    return [[tv] entry cget $entry -label]
}
# The row of the design object at `path` below the rows opened.
proc designRow {path} {
    if {![dict exists $::rows $path]} {
        error "no row of $path"
    }
    return [dict get $::rows $path]
}
# The row of `name` in a "Fields" folder of the design row `entry`.
proc fieldRow {entry name} {
    openEntry $entry
    foreach folder [shownChildren $entry] {
        if {[rowLabel $folder] ne "Fields"} {
            continue
        }
        openEntry $folder
        foreach child [shownChildren $folder] {
            # NAME, or NAME[FIRST:LAST] for an array, then "=" and the value.
            if {[regsub {\[.*} [lindex [split [rowLabel $child] =] 0] ""] eq $name} {
                return $child
            }
        }
    }
    error "no field $name under [rowLabel $entry]"
}
# Ticks (picoseconds, the program's resolution) of a time the status line
# shows ("0", "1.250 us").
proc ticksOf {text} {
    if {$text eq "0"} {
        return 0
    }
    if {![regexp {^([0-9.]+) (fs|ps|ns|us|ms|s)$} $text -> number unit]} {
        error "no time: $text"
    }
    set scale [dict get {fs 0.001 ps 1 ns 1000 us 1000000 ms 1000000000 s 1000000000000} $unit]
    return [expr {wide(round($number * $scale))}]
}
# The time and delta the status line shows: {TICKS DELTA}.
proc statusTime {} {
    if {![regexp {Time: (\S+(?: \S+)?)    Delta: ([0-9]+)} [$::view status] -> time delta]} {
        return {}
    }
    return [list [ticksOf $time] $delta]
}
# The source tab of the program's file and its text; "" when none.
proc sourceText {} {
    foreach workWindow [$::window run_component_command notebook get_tab_ids] {
        set id [[$workWindow get_document] get_ID]
        if {[::Document::isModelName $id SourceFile] &&
            [file tail [v $id SourceFile]] eq "top.cpp"} {
            return [$workWindow content].source
        }
    }
    return ""
}
proc mainStatus {} {
    return [v $::windowDocument ErrorMessage]
}

# The parts of the program's sockets, which the tree leaves out (the rule of
# docs/main-window.md): a target socket's port, an initiator socket's
# export, a simple target socket's event queue; and the run-time's own
# module. Each a glob over the walk's "PATH KIND".
set partsOfSockets {
    {*.target_socket_port_0 sc_port} {*.socket_port_0 sc_port} {*.in_port_0 sc_port}
    {*_export_0 sc_export} {*.m_peq_0 sc_object}
    {telva_v2_design_writer *}
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate

    step "Run > Simulate: it stops after elaboration, the window at its first size" {
        check "the window's size" [list [winfo width $::window] [winfo height $::window]] \
            {1200 760}
        setv [project] Designs [list {$PRJDIR/top.cpp}]
        simulateDesign {fabric: top}
        awaitElaboration
    }

    step "the design tree holds every object of the program's own walk" {
        # The tree's first rows come after the stop.
        if {![waitFor {[llength [shownChildren [[tv] index root]]] > 1} 60]} {
            error "the tree shows [shownChildren [[tv] index root]]"
        }
        set ::rows [openDesign]
        set walk [regexp -all -inline -line {^object (\S+) (\S+)$} [console]]
        if {[llength $walk] < 60} {
            error "the program's walk is not on the console: [console]"
        }
        set missing {}
        set leftOut {}
        foreach {-> path kind} $walk {
            if {[dict exists $::rows $path]} {
                continue
            }
            set part 0
            foreach pattern $::partsOfSockets {
                if {[string match $pattern "$path $kind"]} {
                    set part 1
                }
            }
            if {$part} {
                lappend leftOut $path
            } else {
                lappend missing "$path ($kind)"
            }
        }
        if {$missing ne {}} {
            error "the tree has no row of [join $missing {, }]"
        }
        # What the rule leaves out: the 8 target sockets' ports, the 8
        # initiator sockets' exports, the 4 simple target sockets' queues
        # and the run-time's module.
        check "the objects left out" [llength $leftOut] 21
        if {"telva_v2_design_writer" ni $leftOut} {
            error "the run-time's module is not among those left out: $leftOut"
        }
        # The program's objects only: a row the walk does not hold is the
        # design's (the vectors' rows stand for objects of the walk too).
        set objects [lmap {-> path kind} $walk {set path}]
        foreach path [dict keys $::rows] {
            if {$path ni $objects} {
                error "a row of $path, which the program does not hold"
            }
        }
    }

    step "an sc_vector is one row listing its elements; a tracer says what it stands between" {
        set elements [dict create]
        foreach {-> vector index element} \
            [regexp -all -inline -line {^element (\S+) ([0-9]+) (\S+)$} [console]] {
            dict lappend elements $vector $element
        }
        check "the vectors" [lsort [dict keys $elements]] \
            {top.soc.fabric.hits top.soc.fabric.mem top.soc.fabric.mem_tracer\
                 top.soc.fabric.out top.soc.keeper.hits_out}
        dict for {vector list} $elements {
            set row [designRow $vector]
            check "$vector's label" [rowLabel $row] \
                "[lindex [split $vector .] end]\[0:[expr {[llength $list] - 1}]\]"
            check "$vector's rows" [lmap e [shownChildren $row] {[treeOf] label $e}] $list
            check "$vector's Kind" [::v2::ui::tree::kindText [[treeOf] get $row Kind]] sc_vector
        }
        set tracers {
            top.soc.cpu_tracer {top.soc.cpu.socket top.soc.fabric.in}
            top.soc.fabric.mem_tracer_0 {top.soc.fabric.out_0 top.soc.fabric.mem_0.socket}
            top.soc.fabric.mem_tracer_1 {top.soc.fabric.out_1 top.soc.fabric.mem_1.socket}
            top.soc.fabric.mem_tracer_2 {top.soc.fabric.out_2 top.soc.fabric.mem_2.socket}
        }
        foreach {tracer ends} $tracers {
            set row [designRow $tracer]
            check "$tracer's Kind" [::v2::ui::tree::kindText [[treeOf] get $row Kind]] "TLM tracer"
            lassign $ends from to
            if {![string match "TLM tracer between $from and $to*" [[treeView] tooltip $row]]} {
                error "$tracer's tooltip: [[treeView] tooltip $row]"
            }
            check "$tracer's sockets" [lsort [rowsBelow $row]] \
                [list $tracer.initiator_socket $tracer.target_socket]
        }
        # The Type column of channels: gdb's type of them.
        gdbSays "frame function sc_main"
        foreach path {top.soc.ready top.soc.slots top.soc.fabric.mtx} {
            regexp {type = (.*)} [gdbSays "whatis $path"] -> type
            check "$path's Type" [[treeOf] get [designRow $path] Type] $type
        }
    }

    step "values deep in the tree and in the Watches tab show whole at the first size" {
        # Memory 0's history grows with the writes to it.
        $::view configure -runFor 400 -runForUnit ns
        runAndWait RunForCommand
        $::view configure -breakLocation "top.cpp:[markedLine {keeper wrote}]"
        choose $::view AddGdbBreakpointCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $::sim BreakpointList]"
        }
        runAndWait ContinueCommand
        if {![waitFor {[sourceText] ne "" && [[sourceText] tag ranges current] ne ""} 30]} {
            error "the stop's line is not marked"
        }
        set memory [designRow top.soc.fabric.mem_0]
        set ::valueRows {}
        foreach field {history stats data} {
            set row [fieldRow $memory $field]
            lappend ::valueRows $row
            $::view row_action $row watch
        }
        set hits [designRow top.soc.fabric.hits_1]
        lappend ::valueRows $hits
        $::view row_action $hits watch

        set ::watchedPaths {top.soc.fabric.mem_0.history top.soc.fabric.mem_0.stats
            top.soc.fabric.mem_0.data top.soc.fabric.hits_1}
        if {![waitFor {[llength [lsearch -all -glob [$::view watches] "* = ?*"]] == 4} 60]} {
            error "the Watches tab: [$::view watches]"
        }
        # A row asks for its value in view.
        foreach row $::valueRows {
            [tv] see $row
            if {![waitFor "\[string first = \[rowLabel $row\]\] > 0" 30]} {
                error "no value on [rowLabel $row]"
            }
        }
        [tv] see [lindex $::valueRows 0]
        # gdb's reading, from the keeper's frame: a memory through the
        # vector's pointer to it, the signal as the keeper read it.
        set memory0 "((Memory*)this->fabric.mem.vec_._M_impl._M_start\[0\])"
        foreach {path expression} [list top.soc.fabric.mem_0.stats "$memory0->stats" \
                                       top.soc.fabric.hits_1 "this->held\[1\]"] {
            if {![regexp {\$[0-9]+ = (.*)} [gdbSays "print $expression"] -> value]} {
                error "gdb's $expression: [gdbSays "print $expression"]; the stop\
                    [v $::sim CurrentFileAndLine]; [gdbSays "bt 4"]; [gdbSays "frame"]"
            }
            check "the Watches tab's $path" [watched $path] $value
        }
        regexp {\$[0-9]+ = (.*)} [gdbSays "print $memory0->history._M_impl._M_finish -\
                                           $memory0->history._M_impl._M_start"] -> length
        if {![string match "std::vector of length $length, *" [watched top.soc.fabric.mem_0.history]]} {
            error "the history of $length values: [watched top.soc.fabric.mem_0.history]"
        }
        update idletasks
        pause 500
        # The name column holds every label shown whole, up to its bound;
        # a label it or the view does not show whole is in its row's
        # tooltip.
        set widget [tv]
        set name [lindex [$widget column names] 0]
        set font [$widget cget -font]
        set width [$widget column cget $name -max]
        set labels 0
        foreach entry [$widget find -visible] {
            if {[catch {$widget bbox $entry} box] || [llength $box] != 4 ||
                [catch {$widget bbox -screen $entry} screen] || [llength $screen] != 4} {
                continue
            }
            set label [rowLabel $entry]
            set text [font measure $font $label]
            set end [expr {[lindex $box 0] + $::v2::ui::design::LabelOffset + $text}]
            set shown [expr {[lindex $screen 0] + $::v2::ui::design::LabelOffset + $text}]
            if {$end > $width + 2 && $width < $::v2::ui::design::NameAtMost} {
                error "the name column ($width px) cuts \"$label\" (it ends at $end)"
            }
            if {($end > $width + 2 || $shown > [winfo width $widget]) &&
                [string first $label [[treeView] tooltip $entry]] < 0} {
                error "the tooltip of \"$label\", not shown whole: [[treeView] tooltip $entry]"
            }
            incr labels
        }
        if {$labels < 10} {
            error "$labels labels in view"
        }
        if {![string match "history=std::vector of length *" [rowLabel [lindex $::valueRows 0]]]} {
            error "the history row: [rowLabel [lindex $::valueRows 0]]"
        }
        picture fabric-tree.png
        # The Watches tab: a value longer than the tab scrolls sideways.
        [$::view component tabs] select [$::view component tabs].watches
        update idletasks
        set list [$::view component tabs].watches.list
        lassign [$list xview] first last
        if {$last >= 1.0} {
            error "the Watches tab shows its longest line whole in [winfo width $list] px:\
                [$::view watches]"
        }
        $list xview moveto 1.0
        update idletasks
        if {[lindex [$list xview] 1] != 1.0 || [lindex [$list xview] 0] <= 0} {
            error "the Watches tab does not scroll: [$list xview]"
        }
        if {![winfo ismapped [$::view component tabs].watches.xs]} {
            error "the Watches tab has no horizontal scroll bar"
        }
        $list xview moveto 0
        picture fabric-watches.png
        [$::view component tabs] select [$::view component tabs].stack
    }

    step "Save says where; a long message shows whole; the status line follows the run" {
        choose $::view SaveSimulationCommand
        set directory [v $::work SimulationDirectory]
        if {![string match "*Saved the run in $directory*" [$::view status]] ||
            ![string match "*Saved the run in $directory*" [console]]} {
            error "the save: [$::view status]"
        }
        # A long message: File > Open Simulation Directory of a folder
        # that holds no run.
        set folder [file join [file dirname $::projectFile] \
                        [string repeat "a folder that holds no run/" 8]]
        file mkdir $folder
        ::Document::runCommand $::windowDocument OpenSimulationDirectoryCommand \
            SimulationDirectory $folder
        if {![waitFor {[string first "a folder that holds no run" [mainStatus]] >= 0} 30]} {
            error "no message: [mainStatus]"
        }
        update idletasks
        set status [$::window component status]
        if {[winfo reqwidth $status] > [winfo width $status] ||
            [$status cget -text] ne [mainStatus] ||
            [winfo reqheight $status] <= [font metrics [$status cget -font] -linespace]} {
            error "the status line cuts its message ([winfo reqwidth $status] px in\
                [winfo width $status] px, [winfo reqheight $status] px high): [mainStatus]"
        }
        # While it runs, the simulation's time.
        [$::view component tabs].breakpoints.list selection set 0 end
        choose $::view DeleteGdbBreakpointsCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
            error "the breakpoints stay: [v $::sim BreakpointList]"
        }
        set stopped [statusTime]
        choose $::view ContinueCommand
        if {![waitFor {[lindex [flags] 1] == 1 && [string match "*running*" [$::view status]] &&
                       [lindex [statusTime] 0] > [lindex $stopped 0]} 120]} {
            error "the status line while running: [$::view status] (stopped at $stopped)"
        }
        set progress [statusTime]
        runAndWait PauseCommand
        set ticks [gdbSays "print sc_core::sc_curr_simcontext->m_curr_time.m_value"]
        regexp {= ([0-9]+)} $ticks -> ticks
        if {$ticks < [lindex $progress 0]} {
            error "the status line showed [lindex $progress 0] ticks while running,\
                gdb's time at the Pause is $ticks"
        }
    }

    step "after the end: values say why there are none, nothing is marked, run commands off" {
        $::view console_command {print g_finish = 1}
        runAndWait ContinueCommand
        # sc_stop's own stop, then the program's end.
        if {[lindex [flags] 2] == 1} {
            runAndWait ContinueCommand
        }
        if {![waitFor {[string match "*program ended*" [$::view status]]} 60]} {
            error "the status line: [$::view status]"
        }
        foreach path $::watchedPaths {
            if {![waitFor "\[watched $path\] eq {<the program has ended>}" 30]} {
                error "the Watches tab: [$::view watches]"
            }
        }
        foreach row $::valueRows {
            [tv] see $row
            if {![waitFor "\[string match {*=<the program has ended>} \[rowLabel $row\]\]" 30]} {
                error "the row [rowLabel $row]"
            }
        }
        if {[[sourceText] tag ranges current] ne ""} {
            error "the source still marks [[sourceText] tag ranges current]"
        }
        set menu [$::view component menubar].run.menu
        set on {}
        for {set i 0} {$i <= [$menu index end]} {incr i} {
            if {[$menu type $i] eq "command" && [$menu entrycget $i -state] ne "disabled"} {
                lappend on [$menu entrycget $i -label]
            }
        }
        check "the Run menu's entries enabled after the end" $on {}
    }

    step "the run closed: nothing of it stays" {
        closeRun
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
