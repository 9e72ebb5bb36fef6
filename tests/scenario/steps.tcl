# What the scenarios run by the program telva as its start-up script
# (first-use.tcl, copied-workspace.tcl, live-simulate.tcl, new-project.tcl,
# live-analysis.tcl) share: sourced by them after
# tests/support/top-level.tcl, under a virtual X display.
#
# Sets the globals main (the main document), window (the main window's
# widget), windowDocument (its document) and failures (0).
#
#   endOnFailure SECONDS              a background error ends the program
#                                     with status 7, and a scenario that
#                                     takes more than V2_SCENARIO_LIMIT
#                                     seconds (SECONDS unless set) with
#                                     status 3
#   v DOC NAME, setv DOC NAME VALUE   a document variable, and a write of it
#   picture NAME ?WINDOW?             a picture of WINDOW (an X window id,
#                                     or root: the whole screen; the main
#                                     window by default) as NAME in
#                                     V2_SCREENSHOT_DIR; nothing without it
#   (pause and waitFor come from tests/support/top-level.tcl)
#   step NAME BODY                    runs BODY at the global level: "ok
#                                     NAME", or "FAILED NAME: WHY" and one
#                                     more failure when it raises WHY
#   check WHAT GOT EXPECTED           an error unless GOT is EXPECTED
#   viewOf CLASS                      the first view object of the class
#   documentsOfType TYPE              the documents of that type, in order
#   waitForDescriptions VIEW          serves events until no row of the tree
#                                     view VIEW says its description or
#                                     model body is being evaluated (the
#                                     window reads them aside), then its
#                                     idle callbacks
#   rowOf VIEW LABELS                 the entry of the row of a tree view
#                                     reached through LABELS (patterns),
#                                     each row on the way opened
#   project                           the first project's document
#
# and, for the scenarios that simulate (with the globals sim, view and work
# set to the run's simulation document, work window view and document):
#   simulateDesign LABEL, awaitElaboration ?SECONDS?, closeRun,
#   continueToEnd ENDING TRACK, simulationOf WORK, flags, isStopped,
#   dischargeWaiting, runAndWait COMMAND ?SECONDS?, gdbNumber FIELD,
#   treeView, openRow PATTERNS, rowOfPath PATH ?FOLDERS?, watched PATH,
#   openFifoRow PATH, fifoLabels, openAnalysis, and over the design tree's
#   widget tv: rowText ENTRY, column ENTRY NAME, rowsBelow ENTRY, valueOf
#   LABEL (see each below); with the
#   global tab (the run's work window): console (its text) and gdbSays LINE
#   (gdb's answer to LINE through the run's console)

proc endOnFailure {seconds} {
    proc ::bgerror {message} {
        puts "FAILED background error: $message"
        exit 7
    }
    set limit [expr {[info exists ::env(V2_SCENARIO_LIMIT)] ? $::env(V2_SCENARIO_LIMIT) : $seconds}]
    after [expr {$limit * 1000}] {
        puts "FAILED timed out"
        exit 3
    }
}

set main [::Document::getMainDocument]
set window [set [::Document::getModelVariableName $main CurrentTopWindowWidgetName]]
set windowDocument [$window get_document_ID]
set failures 0

proc v {doc name} {
    return [set [::Document::getModelVariableName $doc $name]]
}
proc setv {doc name value} {
    set [::Document::getModelVariableName $doc $name] $value
}
proc step {name body} {
    if {[catch {uplevel #0 $body} message]} {
        puts "FAILED $name: $message"
        # What the run's console showed last, for the failure's reader.
        if {[info exists ::tab] && ![catch {[$::tab console] get "end - 3000 chars" end} tail]} {
            puts "the run's console ended:\n$tail"
        }
        incr ::failures
    } else {
        puts "ok $name"
    }
    flush stdout
}
proc check {what got expected} {
    if {$got ne $expected} {
        error "$what: got \"$got\", expected \"$expected\""
    }
}
proc picture {name {window ""}} {
    if {![info exists ::env(V2_SCREENSHOT_DIR)] || $::env(V2_SCREENSHOT_DIR) eq ""} {
        return
    }
    file mkdir $::env(V2_SCREENSHOT_DIR)
    update
    pause 500
    if {$window eq ""} {
        set window [winfo id $::window]
    }
    exec import -window $window [file join $::env(V2_SCREENSHOT_DIR) $name]
}
proc viewOf {class} {
    return [lindex [itcl::find objects -class $class] 0]
}
proc documentsOfType {type} {
    lsort -integer [lmap id [::Document::getDocumentIDs] {
        if {[::Document::getDocumentType $id] ne $type} continue
        set id
    }]
}

proc project {} {
    return [lindex [documentsOfType DocumentTypeProject] 0]
}

# Whether a row of the tree widget `tv` says it is being evaluated.
proc evaluatingRows {tv} {
    foreach entry [$tv find] {
        if {[string match "*(evaluating\u2026)" [$tv entry cget $entry -label]]} {
            return 1
        }
    }
    return 0
}
proc waitForDescriptions {view} {
    waitFor "!\[::evaluatingRows [list [$view component treeview]]\]" 120
    update idletasks
}


# The entry of the row reached through the labels from the root of `view`,
# each row on the way opened; an error when one is missing.
proc rowOf {view labels} {
    set tree [$view cget -document]
    set tv [$view component treeview]
    set entry [$view rowAt ""]
    foreach label $labels {
        ::Document::runCommand $tree OpenNodeCommand NodeArgument $entry
        update
        set next -1
        foreach child [$tv entry children $entry] {
            if {[string match $label [$tv entry cget $child -label]]} {
                set next $child
                break
            }
        }
        if {$next < 0} {
            error "no row \"$label\" under \"[$tv entry cget $entry -label]\": [$view shown]"
        }
        set entry $next
    }
    return $entry
}

# ---- A live run (the scenarios that simulate: they set sim, view and work)

# Run > Simulate (the menu ::runMenu, filled as it opens; set here to the
# main window's when no scenario set it) on the design LABEL ("PROJECT:
# DESIGN"), an error unless the menu lists it: the new tab, its work window
# and view (globals tab, work, view); sim is "" until the run has one.
# The elaborations the runs' sessions took in (the simulation Tcl
# interface's "elaboration_done", sent once a new program's design is read
# and its breakpoints told): the stop at sc_main before it looks stopped
# too.
set ::elaborationsSeen 0
set ::elaborationsBefore 0
proc ::stepsElaborationHeard {session args} {
    foreach notification $args {
        if {[lindex $notification 0] eq "elaboration_done"} {
            incr ::elaborationsSeen
        }
    }
}
jyx_telva_add_simulation_listener ::stepsElaborationHeard
proc simulateDesign {label} {
    set ::elaborationsBefore $::elaborationsSeen
    if {![info exists ::runMenu]} {
        set ::runMenu [[$::window component hull] cget -menu].run.simulate
    }
    set tabs [$::window run_component_command notebook get_tab_ids]
    uplevel #0 [$::runMenu cget -postcommand]
    set labels {}
    for {set i 0} {$i <= [$::runMenu index end]} {incr i} {
        lappend labels [$::runMenu entrycget $i -label]
    }
    if {$label ni $labels} {
        error "Run > Simulate lists $labels"
    }
    $::runMenu invoke $label
    set ::tab [lindex [$::window run_component_command notebook get_tab_ids] end]
    if {$::tab in $tabs} {
        error "no work window"
    }
    set ::work [$::tab get_ID]
    set ::view [::v2::ui::mainwindow::simulation_view $::tab]
    set ::sim ""
}
# Waits up to SECONDS for the simulation (sim) of the run just opened (or
# started again: the caller sets ::elaborationsBefore to ::elaborationsSeen
# first) and its elaboration stop, the session having taken the elaboration
# in; an error saying what did not come, with the run's console.
proc awaitElaboration {{seconds 300}} {
    set console {[[$::tab console] get 1.0 end]}
    if {![waitFor {[v $::work RunState] ni {building starting} &&
                   [set ::sim [simulationOf $::work]] ne ""} $seconds]} {
        error "no simulation: [v $::work RunState]; console: [subst $console]"
    }
    if {![waitFor {$::elaborationsSeen > $::elaborationsBefore && [isStopped] &&
                   [llength [v $::sim CurrentStack]] > 0} $seconds]} {
        error "no elaboration stop: [v $::work RunState], flags [flags];\
            console: [subst $console]"
    }
    set ::elaborationsBefore $::elaborationsSeen
}
# Closes the run's tab (::tab) and waits until every process of the run is
# gone; an error naming those left.
proc closeRun {} {
    set ::pids [runProcesses]
    $::window run_component_command notebook close $::tab
    if {![waitFor {[llength [alive $::pids]] == 0} 30]} {
        error "left running: [alive $::pids]"
    }
}
# The simulation document the run's work window holds; "" before it has one.
proc simulationOf {work} {
    if {[catch {::Document::getSubdocument $work DocumentTypeSimulation} simulation]} {
        return ""
    }
    return $simulation
}
proc console {} {
    return [[$::tab console] get 1.0 end]
}
proc gdbSays {line} {
    return [jyx_telva_eval_on_simulation [v $::work SimulationNumber] $line]
}
# The debugger's flags {alive busy target ipc} of the run.
proc flags {} {
    return [v $::sim GdbStatusModel]
}
proc isStopped {} {
    return [expr {[flags] eq "1 0 1 0"}]
}
# Whether the program's deferred command queue waits to run: its timer is
# armed (src/document/tcl/FlipFlop.h).
proc dischargeWaiting {} {
    foreach id [after info] {
        if {[lindex [after info $id] 0] eq "::Document::dischargeFlipFlop"} {
            return 1
        }
    }
    return 0
}
# Chooses the entry `command` of the run's view `view` once it is enabled: a
# run or breakpoint command is enabled once the debugger is free again
# (after a stop the window reads its rows' values), and a disabled entry
# does nothing, as a greyed button does; waited for, as a user waits for
# the button.
proc choose {view command {seconds 120}} {
    if {![waitFor "\[[list $view] enabled [list $command]\]" $seconds]} {
        error "$command stays disabled: [$view status]"
    }
    $view _menuEntry $command
}
# Runs the view's menu entry (or tool) of `command` and waits for the next
# stop (or the program's end), and for the deferred links that follow it
# (the run's time and delta, the file and line) to have run.
proc runAndWait {command {seconds 120}} {
    choose $::view $command $seconds
    if {![waitFor {[isStopped] || [lindex [flags] 2] == 0} $seconds]} {
        error "no stop after $command: flags [flags]"
    }
    # The stop's time is reported before it and its stack with it; the
    # links that follow them are queued and run at the queue's discharge.
    if {![waitFor {![dischargeWaiting]} $seconds]} {
        error "the links that follow the stop after $command did not run"
    }
}
# Continue to the program's end (its line `ending`, "END time 200 ns", on
# the run's console) and until the run's wave database has the track
# `track`; the database's path.
proc continueToEnd {ending track} {
    runAndWait ContinueCommand 300
    set console {[[$::tab console] get 1.0 end]}
    if {![waitFor "\[string first [list $ending] $console\] >= 0" 120]} {
        error "the program did not end: [subst $console]"
    }
    set file [file join [v $::sim SimulationDirectory] JYX_TELVA_SIM_history.data.wave_db]
    # The condition runs at the global level: the values go into it.
    if {![waitFor "\[file exists [list $file]\] &&
                   \[string first [list $track] \[exec v2_wave_db dump [list $file]\]\] >= 0" 120]} {
        error "no wave database with $track"
    }
    return $file
}
# A number of the program's simulation context as gdb reads it: its time
# in ticks (m_curr_time.m_value) or its delta count (m_delta_count).
proc gdbNumber {field} {
    set number [v $::work SimulationNumber]
    set answer [jyx_telva_eval_on_simulation $number \
                    "print sc_core::sc_curr_simcontext->$field"]
    if {![regexp {= ([0-9]+)} $answer -> value]} {
        error "gdb's $field: $answer"
    }
    return $value
}
# The design tree's view and widget.
proc treeView {} {
    return [lindex [itcl::find objects -class ::v2::ui::design::DesignTreeView] end]
}
# Opens the rows of the design tree along `patterns` (glob patterns of the
# labels of the rows shown) below the top row; the last row's entry.
proc openRow {patterns} {
    set view [treeView]
    set document [$view cget -document]
    set tv [$view component treeview]
    set entry [$tv index root]
    foreach pattern $patterns {
        ::Document::runCommand $document OpenNodeCommand NodeArgument $entry
        update
        set next -1
        # The rows shown (a folder not drawn keeps hidden rows beside them).
        foreach child [$tv entry children $entry] {
            if {![string is true -strict [$tv entry cget $child -hide]] &&
                [string match $pattern [$tv entry cget $child -label]]} {
                set next $child
                break
            }
        }
        if {$next < 0} {
            error "no row \"$pattern\" among\
                [lmap c [$tv entry children $entry] {$tv entry cget $c -label}]"
        }
        set entry $next
    }
    return $entry
}
# The row of the design object whose SystemC path is `path`, found below
# the top row by its names, through the folders that hold them (those
# labelled as in `folders`, each opened as it is searched).
proc rowOfPath {path {folders {Modules {Primitive Channels} Channels Fields Processes Events}}} {
    set view [treeView]
    set document [$view cget -document]
    set tv [$view component treeview]
    set entry [$tv index root]
    set prefix ""
    foreach name [split $path .] {
        set prefix [expr {$prefix eq "" ? $name : "$prefix.$name"}]
        set found -1
        set queue [list $entry]
        set seen {}
        while {$found < 0 && $queue ne {}} {
            set queue [lassign $queue at]
            ::Document::runCommand $document OpenNodeCommand NodeArgument $at
            update
            foreach child [$tv entry children $at] {
                set label [$tv entry cget $child -label]
                lappend seen $label
                # A row is labelled by its name or its path, then "=" and
                # its value when it has one (an event: a blank and its
                # state).
                if {[lindex [split [lindex [split $label =] 0] " "] 0] in [list $name $prefix]} {
                    set found $child
                    break
                }
                if {$label in $folders} {
                    lappend queue $child
                }
            }
        }
        if {$found < 0} {
            error "no row for $name of $path among $seen"
        }
        set entry $found
    }
    return $entry
}
# The Watches tab's value of `path`.
proc watched {path} {
    foreach line [$::view watches] {
        if {[string match "$path = *" $line]} {
            return [string range $line [string length "$path = "] end]
        }
    }
    return "(not in the tab: [$::view watches])"
}
# Opens the row of the FIFO at `path` and its folders; the row in ::fifoRow.
proc openFifoRow {path} {
    set ::fifoRow [rowOfPath $path]
    set document [[treeView] cget -document]
    ::Document::runCommand $document OpenNodeCommand NodeArgument $::fifoRow
    update
    foreach folder [[[treeView] component treeview] entry children $::fifoRow] {
        ::Document::runCommand $document OpenNodeCommand NodeArgument $folder
        update
    }
}
# The labels of the rows in the folders below the FIFO's row ::fifoRow.
proc fifoLabels {} {
    set tv [[treeView] component treeview]
    set labels {}
    foreach folder [$tv entry children $::fifoRow] {
        foreach child [$tv entry children $folder] {
            lappend labels [$tv entry cget $child -label]
        }
    }
    return $labels
}
# Opens the run's analysis window through the work window's Simulation >
# Analysis and waits for it; its document.
proc openAnalysis {} {
    set before [llength [documentsOfType DocumentTypeNewAnalysisWindow]]
    [$::view component menubar].simulation.menu invoke Analysis
    if {![waitFor "\[llength \[documentsOfType DocumentTypeNewAnalysisWindow\]\] > $before" 30]} {
        error "no analysis window"
    }
    return [lindex [documentsOfType DocumentTypeNewAnalysisWindow] end]
}
# The design tree's widget, a row's label (not "label": Tk's command) and
# its column NAME ("Kind", "Type", ...).
proc tv {} {
    return [[treeView] component treeview]
}
proc rowText {entry} {
    return [[tv] entry cget $entry -label]
}
proc column {entry name} {
    set tree [::Document::getModelVariableName [[treeView] cget -document] Tree]
    return [$tree get $entry $name ""]
}
# The rows shown below ENTRY, opened (a folder not drawn keeps its rows
# beside it).
proc rowsBelow {entry} {
    ::Document::runCommand [[treeView] cget -document] OpenNodeCommand NodeArgument $entry
    update
    return [lmap row [[tv] entry children $entry] {
        if {[string is true -strict [[tv] entry cget $row -hide]]} continue
        set row
    }]
}
# A row's value: its label after the first "=", empty when it has none;
# the text as it is ("0x2" and "00000001" stay so: never through expr).
proc valueOf {label} {
    set at [string first = $label]
    if {$at < 0} {
        return ""
    }
    return [string range $label [expr {$at + 1}] end]
}
