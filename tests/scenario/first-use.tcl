# The first-use path through the whole tool, run by the program telva itself
# as its start-up script (V2_TCL_STARTUP_FILE) on the sample workspace's
# project (scripts/demo-workspace.sh), under a virtual X display:
#   1. the project's run of one_initiator found under "Simulation" and
#      opened in an analysis window, its tracer's socket pair added: the
#      throughput line is drawn (400 bytes/us while a transaction runs);
#   2. File > Reports... of that window: the dialog on the run, the
#      instance browser opened and "cpu" chosen, a dump and a summary
#      written by the report tools, their first lines checked;
#   3. a source file of the project opened in a work window;
#   4. the example library and the model builder's built-in protocols
#      expanded in the library tree;
#   5. the description's package generated: "DONE" in the console;
#   6. a live run: Run > Simulate of one_initiator, its work window at the
#      elaboration stop, a run for 50 ns to the next stop, the design
#      tree's rows;
#   7. the design tree at the window's first size (1200x760): rows three
#      and more levels down (cpu's processes, ram0's rows) shown whole by
#      the name column, the other columns in view, no global variable of
#      the run-time library listed (the sample has none of its own; a
#      picture:
#      V2_SCREENSHOT_DIR/first-use-design-tree.png); a picture of the main
#      window with that work window at its stop
#      (V2_SCREENSHOT_DIR/first-use.png);
#   8. the work window's tab closed: every process of the run gone.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise (3 when the whole took more
# than V2_SCENARIO_LIMIT seconds, 300 unless set).
#
# Environment: V2_DEMO_WORKSPACE the workspace (the live run writes into
# its project: the suite gives a copy, tests/scenario/live-simulate.sh);
# V2_SCENARIO_OUTPUT a directory for the reports (made when missing).

source [file join [file dirname [info script]] .. support top-level.tcl]

source [file join [file dirname [info script]] steps.tcl]
endOnFailure 300

set project [file join $::env(V2_DEMO_WORKSPACE) router]
set run [file join $project runs one_initiator]
set output $::env(V2_SCENARIO_OUTPUT)
file mkdir $output

# The entry under `parent` of the tree view `view` labelled `label`;
# -1 when there is none.
proc child {view parent label} {
    set tv [$view component treeview]
    foreach entry [$tv entry children $parent] {
        if {[$tv entry cget $entry -label] eq $label} {
            return $entry
        }
    }
    return -1
}
# Opens the rows of `view` along the labels `labels` from the root; the
# last row's entry.
proc openPath {view labels} {
    set tree [$view cget -document]
    set entry 0
    foreach label $labels {
        ::Document::runCommand $tree OpenNodeCommand NodeArgument $entry
        update
        set next [child $view $entry $label]
        if {$next < 0} {
            error "no row \"$label\" under [join [lrange $labels 0 end-1] /]"
        }
        set entry $next
    }
    ::Document::runCommand $tree OpenNodeCommand NodeArgument $entry
    update
    return $entry
}
proc childLabels {view entry} {
    set tv [$view component treeview]
    lmap child [$tv entry children $entry] {$tv entry cget $child -label}
}
proc firstLine {file} {
    set fd [open $file r]
    set line [gets $fd]
    close $fd
    return $line
}

# The steps run at the global level: their variables are global.
proc scenario {} {
    update
    set ::projects [viewOf ::v2::ui::project::ProjectTreeView]
    set ::libraries [viewOf ::v2::ui::library::LibraryTreeView]
    # The design's row: its file's path in the project's folder.
    set ::top designs/one_initiator.cpp

    step "analysis window on the run" {
        set row [openPath $projects [list router Simulation $top one_initiator]]
        setv [$projects cget -document] CurrentSelection [list $row]
        set before [documentsOfType DocumentTypeNewAnalysisWindow]
        $window _analysisViewer
        if {![waitFor {[llength [documentsOfType DocumentTypeNewAnalysisWindow]] >
                       [llength $::before]} 30]} {
            error "no analysis window"
        }
        set ::analysis [lindex [documentsOfType DocumentTypeNewAnalysisWindow] end]
        # Objects are added once the window shows its run, as a user adds them.
        if {![waitFor {[v $::analysis TotalRuntimeStr] ne ""} 60]} {
            error "the analysis window shows no run"
        }
        set added [list [list {cpu_tracer=>}]]
        foreach {name value} [list AddedObjectsAccumulated $added DescriptorList $added \
                                  ShowThroughputData 1] {
            setv $::analysis $name $value
        }
        set ::graph [v [::Document::getSubdocument $::analysis \
                            DocumentTypeAnalysisThroughputData] BltplotWidget]
        proc drawnValues {} {
            set values {}
            foreach element [$::graph element names] {
                set vector [$::graph element cget $element -ydata]
                if {$vector ne "" && [$vector length] > 0} {
                    lappend values {*}[$vector range 0 end]
                }
            }
            return $values
        }
        if {![waitFor {[lsearch -regexp [drawnValues] {^400(\.0*)?$}] >= 0} 60]} {
            error "no throughput of 400 drawn on\
                [v $::analysis SimulationDirectoryWithLineStyleList]:\
                elements [$::graph element names], values [drawnValues]"
        }
    }

    step "reports dialog: cpu's dump and summary" {
        set file [v $::analysis WidgetName].menu.file
        check "File > Reports..." [$file entrycget "Reports..." -state] normal
        set before [documentsOfType DocumentTypeAnalysisReportsDialog]
        $file invoke "Reports..."
        update
        set dialog [lindex [documentsOfType DocumentTypeAnalysisReportsDialog] end]
        if {$dialog in $before || $dialog eq ""} {
            error "no reports dialog"
        }
        check "the dialog's directory" [v $dialog ReportsSimulationDirectory] $run
        set browsers [documentsOfType DocumentTypeInstanceBrowserView]
        ::Document::runCommand $dialog OpenDesignBrowserCommand SimulationDirectoryArg $run \
            WidgetNameArg ""
        update
        set browser [lindex [documentsOfType DocumentTypeInstanceBrowserView] end]
        if {$browser in $browsers || $browser eq ""} {
            error "no instance browser"
        }
        set tree [::Document::getSubdocument $browser DocumentTypeInstanceTreeView]
        set view [v $browser WidgetName].view
        set cpu [$view rowAt cpu]
        if {$cpu < 0} {
            error "the browser shows no cpu: [$view shown]"
        }
        setv $tree CurrentSelection [list $cpu]
        [v $browser WidgetName].buttons.ok invoke
        update
        check "the instance" [v $dialog InstancePath] cpu
        setv $dialog IsDumpInstance 1
        # Each report: its first line, and a line of the traced pair.
        foreach {type name first} [list \
            dump_events dump.txt \
                "# events of $run, times in ns, from 0 ns to the end of the run (160 ns)" \
            summary summary.txt "# summary of $run"] {
            set report [file join $output $name]
            file delete $report
            setv $dialog ReportType $type
            setv $dialog ReportFilePath $report
            [v $dialog WidgetName].buttons.apply invoke
            update
            if {![waitFor {[file exists $::report] && [file size $::report] > 0} 30]} {
                error "no $type report at $report"
            }
            # The tool writes in the background: its end is its last block.
            pause 1000
            set line [firstLine $report]
            puts "$type: $line"
            if {![string match $first $line]} {
                error "the first line of the $type report: $line"
            }
            set fd [open $report r]
            set text [read $fd]
            close $fd
            if {[string first "cpu_tracer=>" $text] < 0} {
                error "the $type report names no cpu_tracer=>: $text"
            }
        }
        catch {destroy [v $dialog WidgetName]}
    }

    step "a source file of the project in a work window" {
        set sources [openPath $projects {router Sources}]
        set file -1
        foreach label [childLabels $projects $sources] {
            if {[string match */memory.cpp $label]} {
                set file [child $projects $sources $label]
            }
        }
        if {$file < 0} {
            error "no memory.cpp among [childLabels $projects $sources]"
        }
        ::Document::runCommand [$projects cget -document] ShowFileCommand NodeArgument $file
        if {![waitFor {[llength [$::window run_component_command notebook get_tab_ids]] > 0} 10]} {
            error "no work window for [v [::Document::getMainDocument] FileToShow]"
        }
        set tab [lindex [$window run_component_command notebook get_tab_ids] end]
        check "the first line" [[$tab content].source get 1.0 {1.0 lineend}] \
            "// The memory target (see memory.h)."
    }

    step "the example library and the built-in protocols" {
        set tabs [winfo parent [winfo parent $libraries]]
        $tabs select [winfo parent $libraries]
        update
        foreach library {example protocols} {
            set entry [openPath $libraries [list $library]]
            if {![waitFor {[llength [childLabels $::libraries $::entry]] > 0} 20]} {
                error "$library shows nothing"
            }
            puts "$library: [childLabels $libraries $entry]"
        }
        $tabs select 0
        update
    }

    step "the description's package generated" {
        waitForDescriptions $projects
        set row [openPath $projects [list router "Virtual Prototypes" $top router.vp]]
        setv [$projects cget -document] CurrentSelection [list $row]
        file delete [file join $project router_vp.exe]
        $window _generatePackage
        proc consoleText {} {
            set text ""
            foreach tab [$::window run_component_command notebook get_tab_ids] {
                append text [[$tab console] get 1.0 end]
            }
            return $text
        }
        if {![waitFor {[string match "*DONE: generated virtual prototype file*" [consoleText]] ||
                       [string match "*FAILED*" [consoleText]]} 240]} {
            error "no end of the packaging: [consoleText]"
        }
        if {![string match "*DONE*" [consoleText]]} {
            error "the packaging failed: [consoleText]"
        }
        if {![file executable [file join $project router_vp.exe]]} {
            error "no package"
        }
    }

    step "a live run: one_initiator stopped in its work window" {
        set simulate [[$window component hull] cget -menu].run.simulate
        uplevel #0 [$simulate cget -postcommand]
        set tabs [$window run_component_command notebook get_tab_ids]
        set ::elaborationsBefore $::elaborationsSeen
        $simulate invoke {router: one_initiator}
        set ::liveTab [lindex [$window run_component_command notebook get_tab_ids] end]
        if {$liveTab in $tabs} {
            error "no work window"
        }
        set ::liveWork [$liveTab get_ID]
        set ::liveView [::v2::ui::mainwindow::simulation_view $liveTab]
        # The debugger's flags {alive busy target ipc}; "" before the run
        # has its simulation.
        proc liveFlags {} {
            if {[catch {::Document::getSubdocument $::liveWork DocumentTypeSimulation} sim]} {
                return ""
            }
            return [v $sim GdbStatusModel]
        }
        proc liveConsole {} {
            return [[$::liveTab console] get 1.0 end]
        }
        # The stop after the elaboration, the session having taken it in
        # (the stop at sc_main before it looks stopped too).
        if {![waitFor {$::elaborationsSeen > $::elaborationsBefore &&
                       [liveFlags] eq "1 0 1 0"} 300]} {
            error "no elaboration stop: [v $liveWork RunState], flags [liveFlags];\
                console: [liveConsole]"
        }
        check "the time" [v $liveWork RunTime] 0
        set tools [$liveView component tools]
        $tools.runfor delete 0 end
        $tools.runfor insert 0 50
        $tools.unit set ns
        choose $liveView RunForCommand
        if {![waitFor {[v $::liveWork RunTime] eq "50.000 ns" && [liveFlags] eq "1 0 1 0"} 120]} {
            error "no stop at 50 ns: [v $liveWork RunTime], flags [liveFlags];\
                console: [liveConsole]"
        }
        set tree [[lindex [itcl::find objects -class ::v2::ui::design::DesignTreeView] end] \
                      component treeview]
        set rows [lmap row [$tree entry children 0] {$tree entry cget $row -label}]
        if {[lsearch -glob $rows cpu*] < 0 || [lsearch -glob $rows ram0*] < 0} {
            error "the design tree shows $rows"
        }
        set ::livePids [runProcesses]
    }

    step "the design tree at the window's first size: whole labels deep down, no run-time globals" {
        check "the window's size" "[winfo width $window]x[winfo height $window]" 1200x760
        set view [treeView]
        set tv [$view component treeview]
        # Rows at the third level and below (the top row the first): a
        # module's folders and their processes.
        openRow {cpu* Processes* run*}
        openRow {ram0* *}
        # The sample has no global variable of its own: the design root
        # lists none of the run-time library's.
        set rootRows [lmap row [$tv entry children 0] {$tv entry cget $row -label}]
        if {[lsearch -glob $rootRows {Global Variables*}] >= 0} {
            error "the design root lists global variables: $rootRows"
        }
        update
        update idletasks
        after 200
        update
        set tree [::Document::getModelVariableName [$view cget -document] Tree]
        set name [lindex [$tv column names] 0]
        lassign [$tv column bbox $name -1] nameX - nameWidth
        set cut {}
        set deep 0
        # A label ends where its row's place, the open button and icon
        # before it (25 px as drawn) and its text take it.
        set font [$tv cget -font]
        foreach entry [$tv find -visible] {
            lassign [$tv bbox $entry] x - w
            set label [$tv entry cget $entry -label]
            set end [expr {max($x + $w, $x + 25 + [font measure $font $label])}]
            if {$end > $nameX + $nameWidth} {
                lappend cut "$label (ends at $end)"
            }
            # The top row drawn is the first level.
            if {[$tree depth $entry] >= 2} {
                incr deep
            }
        }
        if {$deep == 0} {
            error "no row at the third level"
        }
        if {$cut ne ""} {
            error "labels cut by the name column ($nameWidth px): [join $cut {, }]"
        }
        foreach column {Kind Type File Line} {
            lassign [$tv column bbox $column -1] x - w
            if {$x < 0 || $x + $w > [winfo width $tv]} {
                error "the column $column is at $x..[expr {$x + $w}] in a tree\
                    [winfo width $tv] px wide"
            }
        }
        puts "$deep rows at the third level or below"
        if {[info exists ::env(V2_SCREENSHOT_DIR)] && $::env(V2_SCREENSHOT_DIR) ne ""} {
            file mkdir $::env(V2_SCREENSHOT_DIR)
            $tv see [lindex [$tv entry children [openRow {cpu* Processes*}]] 0]
            raise $window
            pause 500
            exec import -window [winfo id $window] \
                [file join $::env(V2_SCREENSHOT_DIR) first-use-design-tree.png]
        }
    }

    if {[info exists ::env(V2_SCREENSHOT_DIR)] && $::env(V2_SCREENSHOT_DIR) ne ""} {
        step "picture" {
            file mkdir $::env(V2_SCREENSHOT_DIR)
            raise $window
            pause 500
            exec import -window [winfo id $window] \
                [file join $::env(V2_SCREENSHOT_DIR) first-use.png]
        }
    }

    step "the live run's tab closed: every process of the run gone" {
        if {[llength $::livePids] < 3} {
            error "the run has no shell, debugger and qemu: $::livePids"
        }
        $window run_component_command notebook close $liveTab
        if {![waitFor {[llength [alive $::livePids]] == 0} 30]} {
            error "left running: [alive $::livePids]"
        }
    }
    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
