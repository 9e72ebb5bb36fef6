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
#   (pause and waitFor come from tests/support/top-level.tcl)
#   step NAME BODY                    runs BODY at the global level: "ok
#                                     NAME", or "FAILED NAME: WHY" and one
#                                     more failure when it raises WHY
#   check WHAT GOT EXPECTED           an error unless GOT is EXPECTED
#   picture NAME                      the main window's picture into
#                                     V2_SCREENSHOT_DIR (nothing when it is
#                                     not set)
#   viewOf CLASS                      the first view object of the class
#   documentsOfType TYPE              the documents of that type, in order
#   waitForDescriptions VIEW          serves events until no row of the tree
#                                     view VIEW says its description or
#                                     model body is being evaluated (the
#                                     window reads them aside), then its
#                                     idle callbacks
#
# and, for the scenarios that simulate (with the globals sim, view and work
# set to the run's simulation document, work window view and document):
#   simulationOf WORK, flags, isStopped, dischargeWaiting,
#   runAndWait COMMAND ?SECONDS?, gdbNumber FIELD, treeView,
#   openRow PATTERNS, openAnalysis (see each below)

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
proc picture {name} {
    if {![info exists ::env(V2_SCREENSHOT_DIR)] || $::env(V2_SCREENSHOT_DIR) eq ""} {
        return
    }
    file mkdir $::env(V2_SCREENSHOT_DIR)
    update
    pause 500
    exec import -window [winfo id $::window] [file join $::env(V2_SCREENSHOT_DIR) $name]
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

# ---- A live run (the scenarios that simulate: they set sim, view and work)

# The simulation document the run's work window holds; "" before it has one.
proc simulationOf {work} {
    if {[catch {::Document::getSubdocument $work DocumentTypeSimulation} simulation]} {
        return ""
    }
    return $simulation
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
# Runs the view's menu entry (or tool) of `command` and waits for the next
# stop (or the program's end), and for the deferred links that follow it
# (the run's time and delta, the file and line) to have run.
proc runAndWait {command {seconds 120}} {
    $::view _menuEntry $command
    if {![waitFor {[isStopped] || [lindex [flags] 2] == 0} $seconds]} {
        error "no stop after $command: flags [flags]"
    }
    # The stop's time is reported before it and its stack with it; the
    # links that follow them are queued and run at the queue's discharge.
    if {![waitFor {![dischargeWaiting]} $seconds]} {
        error "the links that follow the stop after $command did not run"
    }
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
