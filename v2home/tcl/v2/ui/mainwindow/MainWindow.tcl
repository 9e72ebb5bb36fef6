# Package v2:ui:mainwindow:MainWindow: the tool's main window (the program
# telva, src/programs/telva/MainWindow.h): menus, the projects and library
# trees on the left, the work windows as the tabs of a notebook on the right,
# a status line at the bottom.
#
# ::v2::ui::mainwindow::create_main_window DOCUMENT
#     Makes the view of the main-window document DOCUMENT (an identifier) as
#     the program asks through ::UI::create_view: a ::v2::ui::mainwindow::
#     MainWindow at the path in the document's "MainWindowWidgetName".
#     Answers the path.
#
# ::v2::ui::mainwindow::MainWindow PATH -document DOCUMENT
#     The window, an [incr Tk] toplevel titled by the document's "Title",
#     1200x760 or the screen it opens on when that is smaller
#     (::UI::fitToScreen). The projects tree opens with each project's runs
#     and descriptions showing (its "Simulation" and "Virtual Prototypes"
#     folders and their design rows opened; a description read aside, its
#     row saying "(evaluating…)", shows under its design when it comes);
#     while no work window is open
#     the notebook says how to open one. Methods:
#       run_component_command notebook ARGS...   the notebook's method ARGS
#                                                (Notebook.tcl)
#       get_document_ID                          DOCUMENT
#       tree_pane projects|libraries             the path where the program
#                                                makes that tree's view
#       place_tree projects|libraries VIEW TREEDOCUMENT
#                                                packs the view made there
#                                                and binds its double-click
#       run_tool DOCUMENT WORDS ?WHAT?           runs the program WORDS (one
#                                                argument vector, no shell),
#                                                its output lines sent to the
#                                                consoles through DOCUMENT's
#                                                "PrintToConsoleCommand"; its
#                                                end (WHAT, done or failed
#                                                with its status) on the
#                                                status line
#       show_status TEXT                         the status line
#       unmark_source FILE                       the source windows of FILE
#                                                mark no line (a run that
#                                                ended stands nowhere)
#     A work window the notebook makes is filled here when its document is a
#     source window's ("SourceFile": the file, read only, at "SourceLine";
#     a regular file of at most 4 MiB, else the window says why not);
#     the program fills the others (a live run's: SimulationWindow.tcl).
#     Run > Simulate lists the designs of the open projects; choosing one
#     runs the document's "SimulateDesignCommand" (a live run in a work
#     window of its own). The main document's show-file counter
#     ("FileToShowCounter") opens the file asked for in a source work window
#     (the one already showing it when there is one).
#
# Keys: Control-o open project, Control-d open simulation directory,
# Control-a the analysis viewer (these three not in a text field, whose own
# keys they are), Control-w close the current work window, Control-q quit. Closing the window ends the program.

package require Itk
pelmar_package_require v2:ui:mainwindow:Notebook
pelmar_package_require v2:ui:mainwindow:SimulationWindow
pelmar_package_require UI:Window

namespace eval ::v2::ui::mainwindow {
    # What the empty work-window area says.
    variable firstSteps [join {
        "Run \u25b8 Simulate runs a design of an open project here, under the debugger."
        "Double-click a run under \"Simulation\" to open it in the analysis viewer,"
        "or select it and choose Run \u25b8 Open Design Browser to browse its design here."
        "Double-click a source file to read it here."
        "File \u25b8 Open Simulation Directory... opens any run, File \u25b8 Open Project... a project."
    } \n]
}

proc ::v2::ui::mainwindow::create_main_window {document} {
    set path [set [::Document::getModelVariableName $document MainWindowWidgetName]]
    if {$path eq ""} {
        set path .telva
    }
    ::v2::ui::mainwindow::MainWindow $path -document $document
    return $path
}

# WORDS (a program and its arguments) as words of a pipeline that open and
# exec take literally. Those commands read an argument that begins with <, >,
# |, & or 2> as a redirection or a pipe; the arguments the window passes are
# options and file paths, so such a relative path goes as ./path (the same
# file) and an argument "&" alone as ./&.
proc ::v2::ui::mainwindow::pipelineWords {words} {
    set result [list [lindex $words 0]]
    foreach word [lrange $words 1 end] {
        if {[regexp {^(<|>|\||&|2>)} $word]} {
            set word ./$word
        }
        lappend result $word
    }
    return $result
}

::itcl::class ::v2::ui::mainwindow::MainWindow {
    inherit ::itk::Toplevel

    itk_option define -document document Document ""

    constructor {args} {}
    destructor {}

    public method run_component_command {component args}
    public method get_document_ID {}
    public method tree_pane {which}
    public method place_tree {which view treeDocument}
    public method run_tool {document words {what ""}}
    public method show_status {text}
    public method unmark_source {file}

    # Menu and event handlers.
    public method _openProject {}
    public method _openSimulationDirectory {}
    public method _analysisViewer {}
    public method _key {widget method}
    public method _designBrowser {}
    public method _generatePackage {}
    public method _closeWorkWindow {}
    public method _closeTab {workWindow}
    public method _selectTab {workWindow}
    public method _quit {}
    public method _about {}
    public method _fill {workWindow documentID text}
    public method _showFile {args}
    public method _treeDouble {treeDocument x y}
    public method _toolOutput {channel document tool what}
    public method _title {args}
    public method _showRuns {treeDocument}
    public method _boundTrees {}
    public method _descriptionsRebuilt {treeDocument args}
    public method _showDescriptions {treeDocument}

    private method MakeMenus {}
    private method Evaluating {view}
    private method SelectedRow {}
    private method ShowSourceLine {workWindow line}

    private variable document ""
    # While descriptions of the projects tree are read aside: the variable
    # traced (its TreeRebuildEvent), and the idle callback of their showing
    # when one is due (else 0).
    private variable descriptionsTraced ""
    private variable descriptionsDue 0
    private variable main ""
    # Tree documents by pane ("projects", "libraries").
    private variable trees
    private variable counterVariable ""
    private variable titleVariable ""
}

::itcl::body ::v2::ui::mainwindow::MainWindow::constructor {args} {
    set index [lsearch -exact $args -document]
    if {$index < 0 || $index + 1 >= [llength $args]} {
        error "A main window needs -document"
    }
    set document [lindex $args [expr {$index + 1}]]
    set main [::Document::getMainDocument]
    array set trees {}

    wm minsize $itk_component(hull) 600 400
    wm protocol $itk_component(hull) WM_DELETE_WINDOW [list $this _quit]
    MakeMenus
    ::UI::fitToScreen $itk_component(hull) 1200 760

    itk_component add status {
        label $itk_interior.status -anchor w -justify left -relief sunken -borderwidth 1 \
            -textvariable [::Document::getModelVariableName $document ErrorMessage]
    } {}
    # A long message wraps at the line's width: it shows whole.
    bind $itk_component(status) <Configure> {%W configure -wraplength [expr {max(1, %w - 6)}]}
    pack $itk_component(status) -side bottom -fill x

    itk_component add panes {
        panedwindow $itk_interior.panes -orient horizontal -showhandle 0 -sashwidth 5
    } {}
    pack $itk_component(panes) -side top -fill both -expand yes

    itk_component add trees {
        ttk::notebook $itk_component(panes).trees
    } {}
    foreach {which title} {projects Projects libraries Libraries} {
        set frame [frame $itk_component(trees).$which]
        $itk_component(trees) add $frame -text $title
    }
    itk_component add notebook {
        ::v2::ui::mainwindow::Notebook $itk_component(panes).work \
            -createcommand [list $this _fill] -closecommand [list $this _closeTab] \
            -selectcommand [list $this _selectTab] \
            -emptytext $::v2::ui::mainwindow::firstSteps
    } {}
    $itk_component(panes) add $itk_component(trees) -width 380 -stretch never
    $itk_component(panes) add $itk_component(notebook) -stretch always
    bind $itk_component(panes) <Configure> [list $this _boundTrees]

    # A file asked for by a row (ShowFileCommand) or by the program.
    set counterVariable [::Document::getModelVariableName $main FileToShowCounter]
    trace add variable $counterVariable write [list $this _showFile]

    # The keys a text field uses itself (line start, delete, open line)
    # stay the field's there.
    bind $itk_component(hull) <Control-o> [list $this _key %W _openProject]
    bind $itk_component(hull) <Control-d> [list $this _key %W _openSimulationDirectory]
    bind $itk_component(hull) <Control-a> [list $this _key %W _analysisViewer]
    bind $itk_component(hull) <Control-w> [list $this _closeWorkWindow]
    bind $itk_component(hull) <Control-q> [list $this _quit]
    eval itk_initialize $args
    # The title follows the document's "Title" (set after the toplevel's
    # own -title option, which itk_initialize applies).
    set titleVariable [::Document::getModelVariableName $document Title]
    trace add variable $titleVariable write [list $this _title]
    _title
}

# The trees' pane takes at most a third of a narrow window (its sash moved
# whenever the window's size changes), so that a work window keeps room
# for its own panes.
::itcl::body ::v2::ui::mainwindow::MainWindow::_boundTrees {} {
    set panes $itk_component(panes)
    set most [expr {[winfo width $panes] / 3}]
    lassign [$panes sash coord 0] x y
    if {$most > 1 && $x > $most} {
        $panes sash place 0 $most $y
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::destructor {} {
    if {$descriptionsTraced ne ""} {
        catch {trace remove variable $descriptionsTraced write \
            [list $this _descriptionsRebuilt $trees(projects)]}
    }
    if {$descriptionsDue ne "0"} {
        after cancel $descriptionsDue
    }
    catch {trace remove variable $counterVariable write [list $this _showFile]}
    catch {trace remove variable $titleVariable write [list $this _title]}
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_title {args} {
    wm title $itk_component(hull) [set $titleVariable]
}

::itcl::body ::v2::ui::mainwindow::MainWindow::MakeMenus {} {
    set bar [menu $itk_interior.menubar -tearoff 0]
    $itk_component(hull) configure -menu $bar
    set file [menu $bar.file -tearoff 0]
    $bar add cascade -label File -underline 0 -menu $file
    $file add command -label "Open Project..." -underline 0 -accelerator Ctrl+O \
        -command [list $this _openProject]
    $file add command -label "Open Simulation Directory..." -underline 5 -accelerator Ctrl+D \
        -command [list $this _openSimulationDirectory]
    $file add command -label "Analysis Viewer" -underline 0 -accelerator Ctrl+A \
        -command [list $this _analysisViewer]
    $file add separator
    $file add command -label "Close Work Window" -underline 0 -accelerator Ctrl+W \
        -command [list $this _closeWorkWindow]
    $file add command -label Quit -underline 0 -accelerator Ctrl+Q -command [list $this _quit]

    set run [menu $bar.run -tearoff 0]
    $bar add cascade -label Run -underline 0 -menu $run
    $run add command -label "Open in Analysis Viewer" -underline 8 \
        -command [list $this _analysisViewer]
    $run add command -label "Open Design Browser" -underline 5 \
        -command [list $this _designBrowser]
    # The open projects' designs, run live (SimulationWindow.tcl).
    $run add cascade -label Simulate -underline 0 -menu $run.simulate
    menu $run.simulate -tearoff 0 \
        -postcommand [list ::v2::ui::mainwindow::fill_simulate_menu $run.simulate $document]

    set description [menu $bar.description -tearoff 0]
    $bar add cascade -label Description -underline 0 -menu $description
    $description add command -label "Generate Package" -underline 0 \
        -command [list $this _generatePackage]

    set help [menu $bar.help -tearoff 0]
    $bar add cascade -label Help -underline 0 -menu $help
    $help add command -label "About Telva" -underline 0 -command [list $this _about]
}

::itcl::body ::v2::ui::mainwindow::MainWindow::run_component_command {component args} {
    if {$component ne "notebook"} {
        error "unknown component \"$component\": must be notebook"
    }
    return [$itk_component(notebook) {*}$args]
}

::itcl::body ::v2::ui::mainwindow::MainWindow::get_document_ID {} {
    return $document
}

::itcl::body ::v2::ui::mainwindow::MainWindow::tree_pane {which} {
    if {$which ni {projects libraries}} {
        error "unknown tree pane \"$which\": must be projects or libraries"
    }
    return $itk_component(trees).$which.view
}

::itcl::body ::v2::ui::mainwindow::MainWindow::place_tree {which view treeDocument} {
    set trees($which) $treeDocument
    pack $view -fill both -expand yes
    # Besides the view's own double-click (a file row shows its file), a run
    # opens in the analysis viewer.
    set widget [set [::Document::getModelVariableName $treeDocument TreeTableWidget]]
    if {$widget ne ""} {
        bind $widget <Double-ButtonPress-1> +[list $this _treeDouble $treeDocument %x %y]
    }
    if {$which eq "projects"} {
        _showRuns $treeDocument
    }
}

# The projects open with their runs and descriptions showing: each project
# row, its "Simulation" and "Virtual Prototypes" folders and their design
# rows are opened.
::itcl::body ::v2::ui::mainwindow::MainWindow::_showRuns {treeDocument} {
    set view [set [::Document::getModelVariableName $treeDocument TreeTableWidget]]
    set tree [::Document::getModelVariableName $treeDocument Tree]
    if {$view eq "" || ![winfo exists $view]} {
        return
    }
    foreach project [$tree children [$tree root]] {
        $view open $project
        foreach folder [$tree children $project] {
            if {[$view entry cget $folder -label] ni {Simulation "Virtual Prototypes"}} {
                continue
            }
            $view open $folder
            foreach row [$tree children $folder] {
                $view open $row
            }
        }
    }
    # Descriptions read aside come with a rebuild of the tree, each under a
    # design row that had no children when it was opened: until no row says
    # it is being evaluated, the design rows are opened again after each.
    if {$descriptionsTraced eq "" && [Evaluating $view]} {
        set descriptionsTraced [::Document::getModelVariableName $treeDocument TreeRebuildEvent]
        trace add variable $descriptionsTraced write [list $this _descriptionsRebuilt $treeDocument]
    }
}

# A rebuild of the projects tree while descriptions are read aside: their
# showing once the rebuild is over.
::itcl::body ::v2::ui::mainwindow::MainWindow::_descriptionsRebuilt {treeDocument args} {
    if {$descriptionsDue eq "0"} {
        set descriptionsDue [after idle [list $this _showDescriptions $treeDocument]]
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_showDescriptions {treeDocument} {
    set descriptionsDue 0
    set view [set [::Document::getModelVariableName $treeDocument TreeTableWidget]]
    set tree [::Document::getModelVariableName $treeDocument Tree]
    if {$view ne "" && [winfo exists $view]} {
        foreach project [$tree children [$tree root]] {
            foreach folder [$tree children $project] {
                if {[$view entry cget $folder -label] ne "Virtual Prototypes"
                        || ![$view entry isopen $folder]} {
                    continue
                }
                foreach row [$tree children $folder] {
                    $view open $row
                }
            }
        }
        if {[Evaluating $view]} {
            return
        }
    }
    trace remove variable $descriptionsTraced write [list $this _descriptionsRebuilt $treeDocument]
    set descriptionsTraced ""
}

# Whether a row of the tree view says its description is being read.
::itcl::body ::v2::ui::mainwindow::MainWindow::Evaluating {view} {
    foreach entry [$view find] {
        if {[string match "*(evaluating\u2026)" [$view entry cget $entry -label]]} {
            return 1
        }
    }
    return 0
}

::itcl::body ::v2::ui::mainwindow::MainWindow::show_status {text} {
    set [::Document::getModelVariableName $document ErrorMessage] $text
}

# The selected row of the projects tree: {TREEDOCUMENT ENTRY}, or {}.
::itcl::body ::v2::ui::mainwindow::MainWindow::SelectedRow {} {
    if {![info exists trees(projects)]} {
        return {}
    }
    set tree $trees(projects)
    set selection [set [::Document::getModelVariableName $tree CurrentSelection]]
    if {[llength $selection] == 0} {
        return {}
    }
    return [list $tree [lindex $selection 0]]
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_openProject {} {
    set file [tk_getOpenFile -parent $itk_component(hull) -title "Open Project" \
                  -filetypes {{Project *.v2p} {{All Files} *}}]
    if {$file ne ""} {
        ::Document::runCommand $document OpenProjectCommand ProjectFile $file
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_openSimulationDirectory {} {
    set directory [tk_chooseDirectory -parent $itk_component(hull) -mustexist 1 \
                       -title "Open Simulation Directory"]
    if {$directory ne ""} {
        ::Document::runCommand $document OpenSimulationDirectoryCommand \
            SimulationDirectory $directory
    }
}

# The live run of the work window shown, else the selected run in the
# analysis viewer; without one an empty analysis window.
# A key of the window pressed in `widget`: `method`, unless the widget is a
# text field (whose own binding of the key has run).
::itcl::body ::v2::ui::mainwindow::MainWindow::_key {widget method} {
    if {[winfo exists $widget] &&
        [winfo class $widget] in {Entry TEntry Text TCombobox Spinbox TSpinbox}} {
        return
    }
    $method
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_analysisViewer {} {
    # The live run shown in the notebook (SimulationWindow.tcl) first.
    set current [$itk_component(notebook) current]
    if {$current ne "" && [winfo exists [$current content].run]} {
        [$current content].run analysis
        return
    }
    set row [SelectedRow]
    if {[llength $row] == 2} {
        set before [::itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow]
        ::Document::runCommand $document OpenRunRowCommand TreeDocument [lindex $row 0] \
            NodeArgument [lindex $row 1] Action analysis
        if {[::itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] ne $before} {
            return
        }
    }
    ::Document::runCommand $main OpenNewAnalysisWindowCommand SimulationDirectory "" \
        SecondSimulationDirectory "" SavedSessionPath "" IsStandAloneArg 0
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_designBrowser {} {
    set row [SelectedRow]
    if {[llength $row] == 2} {
        ::Document::runCommand $document OpenRunRowCommand TreeDocument [lindex $row 0] \
            NodeArgument [lindex $row 1] Action design
    } else {
        show_status "Select a run in the projects tree first"
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_generatePackage {} {
    set row [SelectedRow]
    if {[llength $row] == 2} {
        ::Document::runCommand $document CreatePackageRowCommand TreeDocument [lindex $row 0] \
            NodeArgument [lindex $row 1]
    } else {
        show_status "Select a description in the projects tree first"
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_treeDouble {treeDocument x y} {
    set widget [set [::Document::getModelVariableName $treeDocument TreeTableWidget]]
    set entry [$widget nearest $x $y]
    if {$entry ne ""} {
        ::Document::runCommand $document OpenRunRowCommand TreeDocument $treeDocument \
            NodeArgument $entry Action analysis
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_closeWorkWindow {} {
    $itk_component(notebook) close ""
}

# A tab's close: its document's closing commands, then the tab goes.
::itcl::body ::v2::ui::mainwindow::MainWindow::_closeTab {workWindow} {
    ::Document::runCommand $document CloseWorkWindowCommand WorkWindow $workWindow
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_selectTab {workWindow} {
    ::Document::runCommand $document SelectWorkWindowCommand WorkWindow $workWindow
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_quit {} {
    catch {::Document::runCommand $document CloseAllWorkWindowsCommand}
    exit 0
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_about {} {
    tk_messageBox -parent $itk_component(hull) -title "About Telva" -type ok \
        -message "Telva: projects, simulation runs and their analysis for SystemC/TLM-2.0\
                  virtual prototypes."
}

# A work window the notebook made: a source window is filled here.
::itcl::body ::v2::ui::mainwindow::MainWindow::_fill {workWindow documentID text} {
    if {![::Document::isModelName $documentID SourceFile]} {
        return
    }
    set file [set [::Document::getModelVariableName $documentID SourceFile]]
    set line [set [::Document::getModelVariableName $documentID SourceLine]]
    set content [$workWindow content]
    set view [text $content.source -wrap none -width 100 -height 40 -font TkFixedFont \
                  -yscrollcommand [list $content.ys set] -xscrollcommand [list $content.xs set]]
    scrollbar $content.ys -orient vertical -command [list $view yview]
    scrollbar $content.xs -orient horizontal -command [list $view xview]
    pack $content.ys -side right -fill y
    pack $content.xs -side bottom -fill x
    pack $view -side left -fill both -expand yes
    $view tag configure current -background #ffef9f
    # A regular file of at most 4 MiB (a frame may name any file: a FIFO or
    # a device would never end, a huge file would fill the memory). Opened
    # without waiting, should it have become a FIFO since.
    set limit [expr {4 * 1024 * 1024}]
    if {[catch {
        if {![file exists $file]} {
            error "no such file"
        }
        if {![file isfile $file]} {
            error "not a regular file"
        }
        if {[file size $file] > $limit} {
            error "[file size $file] bytes, more than the 4 MiB a source window shows"
        }
        set channel [open $file {RDONLY NONBLOCK}]
        try {
            fconfigure $channel -blocking 1
            $view insert end [read $channel $limit]
        } finally {
            close $channel
        }
    } message]} {
        $view insert end "Cannot read $file: $message"
        show_status "Cannot read $file: $message"
    }
    $view configure -state disabled
    ShowSourceLine $workWindow $line
}

::itcl::body ::v2::ui::mainwindow::MainWindow::ShowSourceLine {workWindow line} {
    set view [$workWindow content].source
    if {![winfo exists $view]} {
        return
    }
    $view tag remove current 1.0 end
    set number [lindex $line 0]
    if {[string is integer -strict $number] && $number > 0} {
        $view tag add current $number.0 "$number.0 lineend + 1 char"
        $view see $number.0
    }
}

::itcl::body ::v2::ui::mainwindow::MainWindow::unmark_source {file} {
    foreach workWindow [run_component_command notebook get_tab_ids] {
        set id [[$workWindow get_document] get_ID]
        if {[::Document::isModelName $id SourceFile]
            && [set [::Document::getModelVariableName $id SourceFile]] eq $file} {
            ShowSourceLine $workWindow {}
        }
    }
}

# The main document asks for a file: the source window that shows it, else a
# new one.
::itcl::body ::v2::ui::mainwindow::MainWindow::_showFile {args} {
    set file [set [::Document::getModelVariableName $main FileToShow]]
    set line [set [::Document::getModelVariableName $main LineOrPositionToShow]]
    if {$file eq ""} {
        return
    }
    foreach workWindow [run_component_command notebook get_tab_ids] {
        set id [[$workWindow get_document] get_ID]
        if {[::Document::isModelName $id SourceFile]
            && [set [::Document::getModelVariableName $id SourceFile]] eq $file} {
            run_component_command notebook select $workWindow
            ShowSourceLine $workWindow $line
            return
        }
    }
    # After the request that changed the counter has finished.
    after idle [list ::Document::runCommand $document ShowSourceCommand]
}

::itcl::body ::v2::ui::mainwindow::MainWindow::run_tool {toolDocument words {what ""}} {
    set channel [open |[concat [::v2::ui::mainwindow::pipelineWords $words] [list 2>@1]] r]
    fconfigure $channel -blocking 0 -buffering line
    fileevent $channel readable \
        [list $this _toolOutput $channel $toolDocument [file tail [lindex $words 0]] $what]
    return $channel
}

::itcl::body ::v2::ui::mainwindow::MainWindow::_toolOutput {channel toolDocument tool what} {
    while {[gets $channel line] >= 0} {
        ::Document::runCommand $toolDocument PrintToConsoleCommand Text $line\n IsError 0
    }
    if {![eof $channel]} {
        return
    }
    fconfigure $channel -blocking 1
    if {![catch {close $channel} message options]} {
        if {$what ne ""} {
            show_status "$what: done"
        }
        return
    }
    # How the tool ended, in words (its own output is on the console).
    set code [dict get $options -errorcode]
    switch -- [lindex $code 0] {
        CHILDSTATUS {set why "$tool ended with status [lindex $code 2]"}
        CHILDKILLED {set why "$tool was killed by [lindex $code 2]"}
        default {set why "$tool: $message"}
    }
    if {$what ne ""} {
        set why "$what failed: $why"
    }
    ::Document::runCommand $toolDocument PrintToConsoleCommand Text "FAILED: $why\n" IsError 1
    show_status $why
}
