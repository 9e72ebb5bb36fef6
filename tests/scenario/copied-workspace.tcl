# A copy of the sample workspace (tests/scenario/copied-workspace.sh), opened
# by the program telva itself with this start-up script
# (V2_TCL_STARTUP_FILE), under a virtual X display:
#   1. the window is titled by the tool and the project, and its first look
#      shows the project's runs and description, the run rows labelled by
#      their folder's name, the description under its design;
#   2. a run's row opens the copy's own run (not the original's) in the
#      analysis viewer;
#   3. the run's design browser opens, and nothing of the run or the project
#      file is written (their files keep their bytes and times), on a run
#      whose disk cannot be written too (V2_READ_ONLY_RUNS=1);
#   4. a double-click on a module row of the design opens the copy's source
#      file in a work window at the row's line.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_COPIED_WORKSPACE the copy (holding router/).

source [file join [file dirname [info script]] .. support top-level.tcl]

source [file join [file dirname [info script]] steps.tcl]
endOnFailure 300

set project [file join $::env(V2_COPIED_WORKSPACE) router]

# Every file below `directory` (the project's build left out) with its size
# and modification time.
proc filesState {directory} {
    set state {}
    foreach path [lsort [glob -nocomplain -directory $directory *]] {
        if {[file tail $path] eq "build"} continue
        if {[file isdirectory $path]} {
            lappend state {*}[filesState $path]
        } else {
            lappend state [list $path [file size $path] [file mtime $path]]
        }
    }
    return $state
}
# The design browsers' views (none before the first is made).
proc designViews {} {
    if {[catch {itcl::find objects -class ::v2::ui::design::DesignTreeView} views]} {
        return {}
    }
    return $views
}
# The source work window shown, its file and the line marked.
proc shownSource {} {
    set tab [$::window run_component_command notebook current]
    if {$tab eq ""} {
        return {}
    }
    set document [[$tab get_document] get_ID]
    if {![::Document::isModelName $document SourceFile]} {
        return {}
    }
    set text [$tab content].source
    set marked [lindex [$text tag ranges current] 0]
    return [list [v $document SourceFile] [lindex [split $marked .] 0]]
}

proc scenario {} {
    update
    set ::projects [viewOf ::v2::ui::project::ProjectTreeView]
    # The design's row: its file's path in the project's folder.
    set ::top designs/one_initiator.cpp

    step "the title and the first look" {
        check "the title" [wm title $window] "Telva - router"
        waitForDescriptions $projects
        set shown [$projects shown]
        foreach label {Simulation one_initiator two_initiators {Virtual Prototypes} router.vp} {
            if {[lsearch -regexp $shown "^ *[string map {. \\.} $label]\$"] < 0} {
                error "the first look shows no \"$label\": $shown"
            }
        }
        # The description stands under the design it packages.
        set row [rowOf $projects [list router "Virtual Prototypes" $top router.vp]]
    }

    step "the run's row opens the copy's run" {
        set row [rowOf $projects [list router Simulation $top one_initiator]]
        set before [documentsOfType DocumentTypeNewAnalysisWindow]
        ::Document::runCommand $windowDocument OpenRunRowCommand \
            TreeDocument [$projects cget -document] NodeArgument $row Action analysis
        if {![waitFor {[llength [documentsOfType DocumentTypeNewAnalysisWindow]] >
                       [llength $::before]} 30]} {
            error "no analysis window"
        }
        set analysis [lindex [documentsOfType DocumentTypeNewAnalysisWindow] end]
        check "the analysis window's run" [v $analysis A_SimPath] \
            [file join $project runs one_initiator]
    }

    step "the design browser writes nothing" {
        set before [filesState $project]
        set row [rowOf $projects [list router Simulation $top one_initiator]]
        set views [llength [designViews]]
        ::Document::runCommand $windowDocument OpenRunRowCommand \
            TreeDocument [$projects cget -document] NodeArgument $row Action design
        if {![waitFor {[llength [designViews]] > $::views} 30]} {
            error "no design browser: [v $windowDocument ErrorMessage]"
        }
        set ::design [lindex [designViews] end]
        if {[$design rowAt cpu] < 0} {
            error "the design shows no cpu: [$design shown]"
        }
        # The deferred stores, if any, have had their time.
        pause 1500
        set after [filesState $project]
        if {$after ne $before} {
            set changed {}
            foreach a $after b $before {
                if {$a ne $b} {
                    lappend changed [lindex $a 0]
                }
            }
            error "written: $changed"
        }
        check "the status line" [v $windowDocument ErrorMessage] ""
    }

    step "a module row of the design opens the copy's source at its line" {
        set document [$design cget -document]
        set tree [::Document::getModelVariableName $document Tree]
        set cpu [$design rowAt cpu]
        set file [$tree get $cpu File ""]
        set line [$tree get $cpu Line 0]
        if {$file eq "" || $line <= 0} {
            error "the row of cpu shows no file and line: \"$file\" $line"
        }
        ::Document::runCommand $document ShowFileCommand NodeArgument $cpu
        if {![waitFor {[lindex [shownSource] 0] ne ""} 10]} {
            error "no source work window: [v $::windowDocument ErrorMessage]"
        }
        lassign [shownSource] shown marked
        check "the file" [file tail $shown] [file tail $file]
        check "the file's project" [string first $::project/ $shown] 0
        check "the line marked" $marked $line
    }

}

atTopLevel {
    scenario
    puts "$failures failed"
    exit [expr {$failures == 0 ? 0 : 1}]
}
