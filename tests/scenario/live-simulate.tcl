# A live run of the sample through the main window, run by the program
# telva itself as its start-up script (V2_TCL_STARTUP_FILE) on a copy of the
# sample workspace's project (tests/scenario/live-simulate.sh), under a
# virtual X display:
#   1. Run > Simulate lists the project's designs; the menus of a run that
#      has not started are greyed out;
#   2. one_initiator simulated: built (up to date), started under the
#      debugger, stopped after elaboration; the time 0, the design tree;
#   3. cpu.socket traced from its row; a run for 50 ns and a delta step;
#   4. a process breakpoint on cpu.run from its row; continue stops in
#      cpu.run at the time gdb gives; Step from there goes on from the line
#      of cpu.run's wait to the line after it; Make Current Process on
#      cpu.follow (a method: no stack), cpu.run.check (a waiting thread)
#      and cpu.run shows each one's stack in the Stack tab and a typed bt;
#      a stop at cpu.follow's activation shows its line, and Step from
#      there returns, as gdb's, into SystemC's run_process; each stop on
#      the console as gdb reports it ("LINE\tSOURCE"), with no "Temporary
#      breakpoint" of the debugger side's;
#   5. ram0.count watched from its row: 8 after 105 ns; the design tree's
#      Kind, Type, File and Line columns in view at the window's first
#      size, Kind and Type at 800x600, the tree scrolled sideways to its
#      end, with the name column at its least width or more; the window at
#      800x600: the run's menu and tool bars wrapped with every entry in
#      view, its panes at least 60 % of the window beside the project
#      trees, the design tree at least half of them (a picture,
#      live-run-800x600.png); ram0.count acquired into a wave, whose window
#      opens in the middle of the screen, not over the main window's menus;
#   6. the analysis window on the run's directory, refreshed as the run
#      goes on to its end: 16 transactions of the socket pair; the
#      program's end ("end time 160 ns") on the console; its Sync Time
#      moves the run's time marker;
#   7. a restart interrupted while it runs, then reset; the run's
#      transcript keeps the first run's trace lines (the traces restored
#      add none) and appends an untrace made after;
#   8. the tab closed: every process of the run gone (timed), the run
#      listed under its design through the project's folder (in the
#      project file too, so that a copy of the folder names no path of
#      the original) and told apart from the recorded run of its name;
# with the enable state of the menus checked against the debugger's state
# before the run, at each stop, while a restart runs and once the program
# ended (a table of command and state), and pictures of
# the work window at a stop and of the analysis window beside it
# (V2_SCREENSHOT_DIR: live-run.png, live-run-analysis.png).
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise (3 when the whole took more
# than V2_SCENARIO_LIMIT seconds, 480 unless set).
#
# Environment: V2_LIVE_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]

source [file join [file dirname [info script]] steps.tcl]
endOnFailure 480

set projectFile $::env(V2_LIVE_PROJECT)

# ---- The run -----------------------------------------------------------------------

proc gdbTime {} {
    return [gdbNumber m_curr_time.m_value]
}
proc gdbDelta {} {
    return [gdbNumber m_delta_count]
}
proc ticks {} {
    return [lindex [v $::sim CurrentTime] 0]
}

# The enable rules: the commands checked, and what each state enables.
# States: stopped (alive, target alive, idle), restarting (alive, busy,
# target alive, in the restart: no time breakpoint and no breakpoint file
# until the restart's stop), ended (alive only), none (no run yet).
set enableTable {
    command                          stopped restarting ended none
    ContinueCommand                  1       0       0     0
    RunForCommand                    1       0       0     0
    StepCommand                      1       0       0     0
    NextCommand                      1       0       0     0
    FinishCommand                    1       0       0     0
    PauseCommand                     0       1       0     0
    SendSIGINTCommand                1       1       0     0
    StepToNextDeltaCycleCommand      1       1       0     0
    StepToNextTimeCommand            1       1       0     0
    StepToNextProcessCommand         1       1       0     0
    UntilCommand                     1       0       0     0
    AddGdbBreakpointCommand          1       1       1     0
    AddBreakOnTimeCommand            1       0       0     0
    AddProcessMethodEventBreakpointsCommand 1 1     0     0
    DeleteAllGdbBreakpointsCommand   1       1       1     0
    LoadBreakpointsCommand           1       0       1     0
    SwitchToLTModeCommand            1       1       0     0
    UpdateSimulationCommand          1       1       0     0
    QuitCommand                      1       1       1     0
    SaveSimulationCommand            1       1       1     0
    ResimulateCommand                1       1       1     0
    view:arguments                   1       1       1     0
    view:reset                       1       1       1     0
}
# The debugger's flags of each state of the table.
array set stateFlags {stopped {1 0 1 0} restarting {1 1 1 0} ended {1 0 0 0} none {}}
# Checks the enable state of every command of the table, in the view (its
# rule) and in its widgets (menu entries and buttons), against the column
# `state`, once the debugger's flags are the state's; the enable links run
# at the next discharge, so a few looks while the flags stay.
proc checkEnables {state} {
    set header [lrange $::enableTable 0 4]
    set column [lsearch -exact $header $state]
    if {$state ne "none" && ![waitFor "\[flags\] eq {$::stateFlags($state)}" 30]} {
        error "not $state: flags [flags]"
    }
    for {set look 0} {$look < 20} {incr look} {
        set wrong {}
        foreach {command a b c d} [lrange $::enableTable 5 end] {
            set expected [lindex [list $command $a $b $c $d] $column]
            if {[$::view enabled $command] != $expected} {
                lappend wrong "$command is [expr {$expected ? "disabled" : "enabled"}]"
                continue
            }
            foreach widget [widgetStates $command] {
                if {$widget ne [expr {$expected ? "normal" : "disabled"}]} {
                    lappend wrong "$command has a widget $widget"
                }
            }
        }
        if {[llength $wrong] == 0} {
            return
        }
        if {$state ne "none" && [flags] ne $::stateFlags($state)} {
            error "the state $state ended while checked: flags [flags]"
        }
        pause 50
    }
    error "in state $state (flags [flags]): [join $wrong {; }]"
}
# The states of the menu entries and buttons of `command`.
proc widgetStates {command} {
    set states {}
    foreach menubutton [winfo children [$::view component menubar]] {
        if {[winfo class $menubutton] ne "TMenubutton"} {
            continue
        }
        set menu [$menubutton cget -menu]
        for {set i 0} {$i <= [$menu index end]} {incr i} {
            if {[$menu type $i] eq "command" &&
                [lindex [$menu entrycget $i -command] end] eq $command} {
                lappend states [$menu entrycget $i -state]
            }
        }
    }
    foreach button [winfo children [$::view component tools]] {
        if {[winfo class $button] eq "TButton" &&
            [lindex [$button cget -command] end] eq $command} {
            lappend states [expr {[$button instate disabled] ? "disabled" : "normal"}]
        }
    }
    return $states
}

# ---- The design tree ---------------------------------------------------------------

# Types the run-for time into the tool bar.
proc typeRunFor {magnitude unit} {
    set tools [$::view component tools]
    $tools.runfor delete 0 end
    $tools.runfor insert 0 $magnitude
    $tools.unit set $unit
}

# The labels of the rows below the projects tree's row reached along
# `patterns` (glob patterns of labels from the top), each row opened.
proc projectRowLabels {patterns} {
    set view [lindex [itcl::find objects -class ::v2::ui::project::ProjectTreeView] 0]
    set document [$view cget -document]
    set tv [$view component treeview]
    set entry [$tv index root]
    foreach pattern $patterns {
        set next -1
        foreach child [$tv entry children $entry] {
            if {[string match $pattern [$tv entry cget $child -label]]} {
                set next $child
                break
            }
        }
        if {$next < 0} {
            return "no row \"$pattern\""
        }
        set entry $next
        ::Document::runCommand $document OpenNodeCommand NodeArgument $entry
        update
    }
    lmap child [$tv entry children $entry] {$tv entry cget $child -label}
}
proc readFile {file} {
    set channel [open $file r]
    set text [read $channel]
    close $channel
    return $text
}
proc rowLabel {entry} {
    return [[[treeView] component treeview] entry cget $entry -label]
}
# The console's text from index `start` on.
proc consoleSince {start} {
    return [[$::tab console] get $start end]
}
# Checks the console's report of a step's stop written after index `start`,
# as gdb reports a step's end: the line, "LINE\tSOURCE", after the stop's
# place ("FUNCTION (ARGS) at .../FILE:LINE") when the step ended in another
# function; and no "Temporary breakpoint" line (the debugger side's own
# breakpoint that leads the step into the process's code is silent).
proc checkStepReport {start line} {
    set condition [format {[string match %s "\n[consoleSince %s]"]} [list "*\n$line\t*"] \
                       [list $start]]
    if {![waitFor $condition 30]} {
        error "the console reports no stop at line $line: [consoleSince $start]"
    }
    if {[string match "*Temporary breakpoint*" [consoleSince $start]]} {
        error "the console reports the debugger side's own breakpoint: [consoleSince $start]"
    }
}
# The design tree's columns as drawn: a list of the column's title, its
# left and right edges in the tree's window (column bbox of its title),
# then the window's width.
proc treeColumns {} {
    set tv [[treeView] component treeview]
    update idletasks
    set columns {}
    foreach column [$tv column names] {
        lassign [$tv column bbox $column -1] x y width height
        lappend columns [$tv column cget $column -title] $x [expr {$x + $width}]
    }
    return [list $columns [winfo width $tv]]
}
# An error unless the design tree shows the columns titled `titles` whole
# once scrolled sideways to its end (the name column is as wide as its
# labels, values with them, up to its bound: a long one pushes the others
# past a narrow view), and its name column is at least the view's least
# for it.
proc checkColumnsInView {where titles} {
    set tv [[treeView] component treeview]
    $tv xview moveto 1.0
    lassign [treeColumns] columns width
    $tv xview moveto 0
    puts "the design tree's columns $where, scrolled to its end: $columns in $width px"
    foreach {title left right} $columns {
        if {$title in $titles && ($left < 0 || $right > $width)} {
            error "$where, the column $title is at $left..$right in a tree $width px wide"
        }
    }
    lassign $columns title left right
    if {$right - $left < $::v2::ui::design::NameAtLeast} {
        error "$where, the name column is [expr {$right - $left}] px wide"
    }
}

# ---- Processes ------------------------------------------------------------------

# {WIDTH HEIGHT X Y} of the top-level window of any program on the display
# whose title matches PATTERN (the first one); "" when there is none.
proc windowGeometry {pattern} {
    foreach line [split [exec xwininfo -root -tree] \n] {
        if {[regexp {"([^"]*)":.*\s([0-9]+)x([0-9]+)[-+][-0-9]+[-+][-0-9]+\s+\+(-?[0-9]+)\+(-?[0-9]+)} \
                 $line -> title width height x y] && [string match $pattern $title]} {
            return [list $width $height $x $y]
        }
    }
    return ""
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate

    step "Run > Simulate lists the designs" {
        uplevel #0 [$runMenu cget -postcommand]
        set labels {}
        for {set i 0} {$i <= [$runMenu index end]} {incr i} {
            lappend labels [$runMenu entrycget $i -label]
        }
        check "the designs" $labels {{router: one_initiator} {router: two_initiators}}
    }

    step "one_initiator simulated: stopped after elaboration" {
        set tabs [$window run_component_command notebook get_tab_ids]
        set started [clock milliseconds]
        set ::elaborationsBefore $::elaborationsSeen
        $runMenu invoke {router: one_initiator}
        set ::tab [lindex [$window run_component_command notebook get_tab_ids] end]
        if {$tab in $tabs} {
            error "no work window"
        }
        set ::work [$tab get_ID]
        set ::view [::v2::ui::mainwindow::simulation_view $tab]
        check "the title" [[winfo parent $tab] tab $tab -text] "Run one_initiator"
        # Before the simulation exists (the build runs in the background).
        checkEnables none
        if {![waitFor {[set ::sim [simulationOf $::work]] ne ""} 300]} {
            error "no simulation: [v $work RunState]; console:\
                [[$tab console] get 1.0 end]"
        }
        if {![waitFor {[v $::work RunState] ne "starting"} 300] ||
            ![waitFor {$::elaborationsSeen > $::elaborationsBefore && [isStopped] &&
                       [llength [v $::sim CurrentStack]] > 0} 300]} {
            error "no elaboration stop: [v $work RunState], flags [flags];\
                console: [[$tab console] get 1.0 end]"
        }
        puts "from Simulate to the elaboration stop: [expr {[clock milliseconds] - $started}] ms"
        check "the state" [v $work RunState] running
        check "the time" [v $work RunTime] 0
        set console [[$tab console] get 1.0 end]
        if {![string match "*Building: gmake -f *The build is up to date.*" $console]} {
            error "the build's output is not on the console: $console"
        }
        if {![waitFor {[llength [[[treeView] component treeview] entry children 0]] > 0} 30]} {
            error "the design tree is empty"
        }
        checkEnables stopped
    }

    step "cpu.socket traced from its row" {
        set row [openRow {cpu Sockets socket}]
        # Its transactions reach the analysis database (checked below).
        $view row_action $row trace
        # The run's transcript: the trace, and the traces it brings along,
        # one line each.
        set ::transcript [file join [v $work SimulationDirectory] JYX_TELVA_SIM_transcript.tcl]
        if {![waitFor {[file exists $::transcript] &&
                       [string match "trace *cpu.*socket*" [readFile $::transcript]]} 30]} {
            error "the transcript holds no trace of cpu.socket:\
                [expr {[file exists $transcript] ? [readFile $transcript] : "no file"}]"
        }
        puts "the transcript after the trace:\n[readFile $transcript]"
    }

    step "run for 50 ns, then a delta cycle" {
        typeRunFor 50 ns
        runAndWait RunForCommand
        check "the time" [v $work RunTime] "50.000 ns"
        set delta [v $work RunDelta]
        check "the delta" $delta [gdbDelta]
        runAndWait StepToNextDeltaCycleCommand
        check "the time" [v $work RunTime] "50.000 ns"
        check "the delta" [v $work RunDelta] [expr {$delta + 1}]
        check "gdb's delta" [gdbDelta] [expr {$delta + 1}]
        checkEnables stopped
    }

    step "a process breakpoint on cpu.run from its row; continue stops there" {
        set row [openRow {cpu Processes run*}]
        $view row_action $row break
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $sim BreakpointList]"
        }
        if {[lsearch -glob [$view breakpoints] "* on  process cpu.run"] < 0} {
            error "the Breakpoints tab shows [$view breakpoints]"
        }
        runAndWait ContinueCommand
        check "the stop's time" [ticks] [gdbTime]
        puts "stopped in cpu.run at [v $work RunTime] (gdb: [gdbTime] ticks)"
        picture live-run.png [winfo id $::window]
    }

    step "Step from the process's stop enters its code; each process's stack" {
        # The stop lies in the run-time, before cpu.run goes on after its
        # wait, the console showing the line of the wait: Step goes on from
        # there, as gdb's step from that line, to the line after it, at the
        # same time.
        set before [ticks]
        set start [[$tab console] index end-1c]
        runAndWait StepCommand
        lassign [v $sim CurrentFileAndLine] file line
        checkStepReport $start $line
        check "the step's file" [file tail $file] initiator.cpp
        set waitLine [expr {[lsearch [split [readFile $file] \n] "*wait(delay);*"] + 1}]
        check "the step's line, after the wait's" $line [expr {$waitLine + 1}]
        if {![string match "Initiator::transport*" [lindex [v $sim CurrentStack] 0 2]]} {
            error "the step stopped in [lindex [v $sim CurrentStack] 0]"
        }
        check "the time" [ticks] $before
        # Make Current Process: the Stack tab and a typed bt show the stack
        # of the process chosen; a method that does not run has none.
        set number [v $work SimulationNumber]
        foreach {patterns expected} {
            {cpu Processes follow*} {cpu.follow is a method process that is not running: it has no stack.}
            {cpu Processes run* Processes check*} {*Initiator::check*}
            {cpu Processes run*} {*Initiator::transport*}
        } {
            $view row_action [openRow $patterns] current
            if {![waitFor {[string match "*$::expected*" [$::view frames]]} 30]} {
                error "[lindex $patterns end]: the Stack tab shows [$view frames]"
            }
            set said [jyx_telva_eval_on_simulation $number bt]
            if {![string match "*$expected*" $said]} {
                error "[lindex $patterns end]: bt says $said"
            }
            puts "bt on [lindex $patterns end]: [lindex [split [string trim $said] \n] 0]"
        }
        # Back on cpu.run, which runs: the program's own stack.
        set frames [$view frames]
        if {[string match "*Initiator::check*" $frames] ||
            ![string match "#0 *Initiator::transport*" [lindex $frames 0]]} {
            error "back on cpu.run, the Stack tab shows $frames"
        }
        # A method's activation: the console shows its function's line, and
        # Step goes on from there as gdb's step from that line does: the
        # one-line method returns, and the step ends in its caller,
        # SystemC's run_process (gdb ends a step in code without lines).
        $view row_action [openRow {cpu Processes follow*}] break
        if {![waitFor {[lsearch -glob [$::view breakpoints] "* process cpu.follow"] >= 0} 30]} {
            error "no breakpoint on cpu.follow: [$view breakpoints]"
        }
        set start [[$tab console] index end-1c]
        runAndWait ContinueCommand
        set followLine [expr {[lsearch [split [readFile $file] \n] "void Initiator::follow()*"] + 1}]
        checkStepReport $start $followLine
        runAndWait StepCommand
        set frame [lindex [v $sim CurrentStack] 0]
        if {![string match "sc_core::sc_method_process::run_process*" [lindex $frame 2]]} {
            error "the step from cpu.follow's stop stopped in $frame"
        }
        set listed [$view component tabs].breakpoints.list
        $listed selection clear 0 end
        $listed selection set [lsearch -glob [$view breakpoints] "* process cpu.follow"]
        choose $view DeleteGdbBreakpointsCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "the breakpoint on cpu.follow stays: [v $sim BreakpointList]"
        }
    }

    step "ram0.count watched from its row: 8 after 105 ns" {
        set row [openRow {ram0 Fields count*}]
        # Only rows in the tree's view ask for their values: the row is
        # brought into view, as a user looks at it.
        [[treeView] component treeview] see $row
        update idletasks
        $view row_action $row watch
        # The breakpoint goes, from the Breakpoints tab.
        [$view component tabs].breakpoints.list selection set 0
        choose $view DeleteGdbBreakpointsCommand
        if {![waitFor {[llength [v $::sim BreakpointList]] == 0} 30]} {
            error "the breakpoint stays: [v $sim BreakpointList]"
        }
        set to [expr {105 - [ticks] / 1000}]
        typeRunFor $to ns
        runAndWait RunForCommand
        check "the time" [v $work RunTime] "105.000 ns"
        if {![waitFor {[$::view watches] eq {{ram0.count = 8}}} 30]} {
            error "the watches show [$view watches]"
        }
        # Its radix from the row's menu: the row and the watch follow at once.
        foreach {letter value} {x 0x8 b 1000 d 8} {
            $view row_action $row radix-$letter
            if {![waitFor "\[\$::view watches\] eq {{ram0.count = $value}}" 30]} {
                error "radix $letter: the watches show [$view watches]"
            }
            if {![waitFor "\[string match {*$value*} \[rowLabel $row\]\]" 30]} {
                set tv [[treeView] component treeview]
                error "radix $letter: the row shows [rowLabel $row] (rows\
                    [$tv index view.top] to [$tv index view.bottom] in view, the row $row)"
            }
        }
    }

    step "at 800x600: the bars wrap, the design tree keeps its width" {
        # At the window's first size the tree's columns in view, scrolled
        # sideways past the labels: each file by its name.
        checkColumnsInView "at [winfo width $window]x[winfo height $window]" \
            {Kind Type File Line}
        set geometry [wm geometry $window]
        wm geometry $window 800x600+0+0
        if {![waitFor {[winfo width $::window] == 800} 10]} {
            error "the window is [winfo width $window] wide"
        }
        pause 300
        picture live-run-800x600.png [winfo id $::window]
        # Every menu and tool in its bar's view.
        foreach bar [list [$view component menubar] [$view component tools]] {
            set right [expr {[winfo rootx $bar] + [winfo width $bar]}]
            set bottom [expr {[winfo rooty $bar] + [winfo height $bar]}]
            foreach button [winfo children $bar] {
                if {[winfo class $button] ni {TButton TMenubutton}} {
                    continue
                }
                if {![winfo ismapped $button] ||
                    [winfo rootx $button] + [winfo width $button] > $right ||
                    [winfo rooty $button] + [winfo height $button] > $bottom} {
                    error "[$button cget -text] is out of view"
                }
            }
        }
        set tools [$view component tools]
        set rows [llength [lsearch -all -glob [winfo children $tools] *.row*]]
        if {$rows < 2} {
            error "the tool bar keeps $rows row at [winfo width $tools] px"
        }
        set design [winfo width [$view component design]]
        set panes [winfo width [$view component panes]]
        if {$design < $panes / 2} {
            error "the design tree is $design px of $panes"
        }
        # The project trees beside the work area take at most a third.
        if {$panes < 800 * 3 / 5} {
            error "the run's panes are $panes px of 800"
        }
        puts "at 800x600: $rows rows of tools, the design tree $design px of $panes"
        # Narrower, the name column keeps its least; Kind and Type are
        # reached sideways.
        checkColumnsInView "at 800x600" {Kind Type}
        wm geometry $window $geometry
        update
    }

    step "Acquire into Wave: the wave's window in the middle of the screen" {
        $view row_action [openRow {ram0 Fields count*}] acquire
        if {![waitFor {[windowGeometry {wave[0-9]*}] ne ""} 60]} {
            error "no wave window: [exec xwininfo -root -tree]"
        }
        lassign [windowGeometry {wave[0-9]*}] width height x y
        puts "the wave's window: ${width}x$height+$x+$y"
        set screenWidth [winfo screenwidth $window]
        set screenHeight [winfo screenheight $window]
        if {$width < 400 || $height < 250 || $x <= 0 || $y <= 0 ||
            $x + $width > $screenWidth || $y + $height > $screenHeight} {
            error "the wave's window is ${width}x$height+$x+$y on a screen of\
                ${screenWidth}x$screenHeight"
        }
        # Below the main window's menus and tool bars.
        set below [expr {[winfo rooty [$view component panes]] - [winfo rooty $window]}]
        if {$y < $below} {
            error "the wave's window at $y covers the menus (down to $below)"
        }
    }

    step "the analysis window on the live run, refreshed to its end" {
        set before [documentsOfType DocumentTypeNewAnalysisWindow]
        set ::analysis [openAnalysis]
        # Chosen again: the same window comes to the front.
        [$view component menubar].simulation.menu invoke Analysis
        update
        check "the analysis windows" [documentsOfType DocumentTypeNewAnalysisWindow] \
            [concat $before $analysis]
        runAndWait ContinueCommand
        check "the program ended" [lindex [flags] 2] 0
        checkEnables ended
        if {![waitFor {[string match "*end time 160 ns*" [[$::tab console] get 1.0 end]]} 30]} {
            error "the program's end is not on the console"
        }
        if {![waitFor {[v $::analysis TotalRuntimeStr] eq "160 ns"} 60]} {
            error "the analysis window shows [v $analysis TotalRuntimeStr]"
        }
        set tracks [exec v2_analog_db query tracks [v $work SimulationDirectory]]
        if {![regexp {cpu_tracer=> BOTH @\tsocket\t16 items} $tracks]} {
            error "the run's analysis database: $tracks"
        }
        # Its Sync Time moves the run's time marker (the view's start).
        ::Document::runCommand $analysis SyncTimeCommand
        if {![waitFor {[v $::work RunMarker] ne ""} 10]} {
            error "Sync Time moved no marker"
        }
        if {![string match "*Marker: [v $work RunMarker]*" [$view status]]} {
            error "the status line shows no marker: [$view status]"
        }
        wm geometry [v $analysis WidgetName] 700x560+880+0
        wm geometry $window 880x1000+0+0
        picture live-run-analysis.png root
    }

    step "a restart interrupted while it runs, then reset" {
        # The transcript as the first run leaves it (the trace above, and
        # what the steps since recorded).
        set ::traced [readFile $transcript]
        choose $view ResimulateCommand
        if {![waitFor {[flags] eq "1 1 1 0"} 120]} {
            error "the restart does not run: flags [flags]"
        }
        checkEnables restarting
        runAndWait SendSIGINTCommand
        check "the program" [lindex [flags] 2] 1
        set ::elaborationsBefore $::elaborationsSeen
        choose $view view:reset
        awaitElaboration
    }

    step "the transcript across runs: the traces restored add nothing, a new command is appended" {
        # The restart and the reset ran the program again in the same
        # directory, cpu.socket traced again from the last run's list: the
        # transcript is the directory's, its lines kept, none added.
        check "the transcript after the restart" [readFile $transcript] $traced
        $view row_action [openRow {cpu Sockets socket}] untrace
        if {![waitFor {[string length [readFile $::transcript]] > [string length $::traced]} 30]} {
            error "the untrace is not in the transcript: [readFile $transcript]"
        }
        set added [string range [readFile $transcript] [string length $traced] end]
        if {[string first $traced [readFile $transcript]] != 0 ||
            ![string match "untrace *cpu.*socket*" [string trim $added]] ||
            [llength [split [string trim $added] \n]] != 1} {
            error "the transcript does not keep the first run's lines and add one:\
                [readFile $transcript]"
        }
        puts "the transcript's new line: [string trim $added]"
    }

    step "the tab closed: every process of the run gone" {
        set pids [runProcesses]
        if {[llength $pids] < 3} {
            error "the run has no shell, debugger and qemu: [exec ps -o pid,args -p [join $pids ,]]"
        }
        set directory [v $work SimulationDirectory]
        set closing [clock milliseconds]
        $window run_component_command notebook close $tab
        if {![waitFor {[llength [alive $::pids]] == 0} 20]} {
            error "left running: [alive $pids]"
        }
        puts "from the tab's close to every process gone:\
            [expr {[clock milliseconds] - $closing}] ms"
        # Listed through the project's folder, in the project file too, so
        # that a copy of the workspace lists its own run.
        set listed [v [lindex [documentsOfType DocumentTypeProject] 0] Simulations]
        if {[lsearch -exact $listed {$PRJDIR/sim/one_initiator}] < 0} {
            error "the run is not listed through the project's folder: $listed"
        }
        if {![waitFor {[string first "\$PRJDIR/sim/one_initiator" [readFile $::projectFile]] >= 0} 20]} {
            error "the project file does not list the run: [readFile $::projectFile]"
        }
        # Under its design beside the recorded run of the same name, each
        # by its folder.
        if {![waitFor {[projectRowLabels {router Simulation *one_initiator*}] eq
                {runs/one_initiator sim/one_initiator}} 20]} {
            error "the runs read [projectRowLabels {router Simulation *one_initiator*}]"
        }
        # A copy of the project's folder lists the copy's run: its list
        # names no path of the original.
        set copy [file join [file dirname [file dirname $::projectFile]] moved]
        file delete -force $copy
        file copy [file dirname $::projectFile] $copy
        set copied [readFile [file join $copy [file tail $::projectFile]]]
        if {[string first [file dirname $::projectFile] $copied] >= 0} {
            error "the copy names the original's folder: $copied"
        }
        file delete -force $copy
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
