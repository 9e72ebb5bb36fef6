# Package v2:ui:mainwindow:SimulationWindow: the work window of a live run
# of the main window (src/programs/telva/LiveRun.h): the run's menus and
# tool bar over the simulation document's commands, its design tree, its
# stack, breakpoints and watches, the time, the delta cycle and the
# debugger's state, the debugger's command line, and the run's output on the
# work window's console.
#
# ::v2::ui::mainwindow::simulation_view WORKWINDOW
#     The view of the run's work window WORKWINDOW (a
#     v2:ui:mainwindow:WorkWindow whose document the program made for a
#     run): made in the work window's content the first time, which starts
#     the build (below); answers the view's path.
#
# ::v2::ui::mainwindow::in_project_folder PROJECT FILE
#     1 when the file FILE lies in the folder of the project file PROJECT,
#     however either is spelled; else 0.
#
# ::v2::ui::mainwindow::SimulationView PATH -workwindow WORKWINDOW
#     The view. Its methods:
#       design_pane           the path where the program makes the design
#                             tree's view
#       attach SIM TREE       the view follows the simulation document SIM
#                             (its commands and variables) and the design
#                             tree document TREE (-1: none)
#       command CMD ARGS...   runs the simulation command CMD as its menu
#                             entry does (a refused or failing command is one
#                             message); answers 1 when it ran
#       enabled CMD           whether the entries of CMD are enabled now
#       row_action ENTRY ACTION   what the row menu's entry ACTION does on
#                             the design tree's row ENTRY (break, watch,
#                             unwatch, trace, untrace, tlm-trace,
#                             tlm-untrace, acquire, analysis, current,
#                             radix-X)
#       row_menu ENTRY        the row menu as it is posted on the design
#                             tree's row ENTRY (its entries' states and
#                             labels set for the row); answers the menu
#       status                the status line's text
#       frames, breakpoints, watches   the lines the Stack, Breakpoints and
#                             Watches tabs show
#       analysis              the analysis window on the run's directory
#                             (the one it opened before, raised, while that
#                             one is open)
#       follow_log            shows on the console what the run's log gets
#                             from now on (from its start: the program
#                             calls it once the run's start is answered)
#       console_command LINE  LINE to the debugger, as typed into the
#                             command line: the session's public
#                             interpreter takes it as one word (a command of
#                             its own, else a command line of gdb); the
#                             answer on the console. "set args TEXT" makes
#                             TEXT the program's arguments from its next
#                             start (gdb's own would not reach it)
#       restart_with_arguments TEXT   the run restarted (Restart) with the
#                             program's arguments TEXT (one line, split as
#                             a shell splits it, as gdb's set args takes
#                             it), which stay the run's: Restart and the
#                             design's next Simulate start with them (the
#                             run's CommandLineArgs, kept in its directory);
#                             Simulation > Restart with Arguments... asks
#                             for them, the last ones filled in. A TEXT
#                             that cannot be split (an unclosed quote) is
#                             one message, the run goes on and keeps its
#                             arguments; answers 0 then
#       arguments             the arguments the view shows with the run
#                             ("Arguments: TEXT", "Arguments: none")
#
# The build: the work window's RunBuildCommand (a shell line the project
# composed) runs as `sh -c LINE`, in the background, its output on the
# console; when it succeeds the work window's StartRunCommand starts the
# run, when it fails RunProblemCommand says so. Closing the view while the
# build runs ends the build.
#
# The menus and the tool bar follow the simulation document's enable
# variables ("Enable_" and the command's name): an entry of a command that
# may not run in the debugger's state is greyed out. Commands that are
# always enabled have no such variable. The row menu's Trace Transactions
# and Untrace Transactions depend on the row too: set as the menu is
# posted, enabled on a port, export or socket while their command is,
# else greyed out with the reason in the label ("(of ports and sockets)",
# or the command's disable reason).
#
# The output of the debugger and the program goes to the run's log
# (SimulationDirectory/gdb.log, named by the program, made anew by each
# start); the view reads what is new in it, from the start's answer on,
# and shows it on the console, in pieces of 64 KiB, each once the console
# showed the one before (the console's share of a turn is bounded: the
# window answers while a program prints megabytes).
#
# The status line: the run's state, the debugger's, the time and delta
# cycle (while the program runs, where its simulation stands: the run-time
# tells it every 200 ms or so), the time marker (an analysis window's Sync
# Time), the timing model and, until the next command, a save's
# confirmation. A long line wraps. Once the program has ended the source
# line it stood at is no longer marked.
#
# A stop whose frame lies in the project's own sources, and a frame chosen
# in the Stack tab, shows the source at that line in a source work window
# (the main document's FileToShow).
#
# Requests of the debugger side (BatchCommandCalled): 1 restarts the run,
# 2 adds BatchDescriptorsList to the watches, 4 shows the expression to
# inspect on the console, 5 quits the run.
#
# Every name, path and text is passed as a list element; nothing is
# evaluated.

package require Itk

namespace eval ::v2::ui::mainwindow {
    # The menus of a run: menu, then its entries, each {label command} with
    # the simulation command it runs ("-" a separator; a command of the view
    # itself begins with "view:").
    variable SimulationMenus {
        Simulation {
            {Restart ResimulateCommand}
            {{Restart with Arguments...} view:arguments}
            {Reset view:reset}
            {Save SaveSimulationCommand}
            {{Update Simulation} UpdateSimulationCommand}
            -
            {Analysis view:analysis}
            {{Open Wave} OpenNewWaveCommand}
            {{Refresh Waves} NotifyWaveEventCommand}
            -
            {Quit QuitCommand}
        }
        Run {
            {{Run For} RunForCommand}
            {Continue ContinueCommand}
            {Pause PauseCommand}
            {Interrupt SendSIGINTCommand}
            -
            {{Step Delta Cycle} StepToNextDeltaCycleCommand}
            {{Step Time} StepToNextTimeCommand}
            {{Step Process} StepToNextProcessCommand}
            -
            {Step StepCommand}
            {Next NextCommand}
            {Finish FinishCommand}
            {{Until Line} UntilCommand}
            {{Next Software Instruction} GoToNextSoftwareInstructionCommand}
            -
            {{Loosely Timed (LT)} SwitchToLTModeCommand}
            {{Approximately Timed (AT)} SwitchToATModeCommand}
        }
        Breakpoints {
            {{At Time} AddBreakOnTimeCommand}
            {{At Line or Function} AddGdbBreakpointCommand}
            -
            {{Enable Selected} EnableGdbBreakpointsCommand}
            {{Disable Selected} DisableGdbBreakpointsCommand}
            {{Delete Selected} DeleteGdbBreakpointsCommand}
            {{Enable All} EnableAllGdbBreakpointsCommand}
            {{Disable All} DisableAllGdbBreakpointsCommand}
            {{Delete All} DeleteAllGdbBreakpointsCommand}
            -
            {Load... LoadBreakpointsCommand}
            {Save... SaveBreakpointsCommand}
        }
        Trace {
            {{Untrace All} UntraceAllCommand}
            -
            {{Trace Names File...} TraceFileCommand}
            {{Untrace Names File...} UntraceFileCommand}
            {{Acquire Names File...} AcquireFileCommand}
        }
    }
    # The tool bar: label and command.
    variable SimulationTools {
        {{Run For} RunForCommand}
        {Continue ContinueCommand}
        {Pause PauseCommand}
        {Interrupt SendSIGINTCommand}
        {Delta StepToNextDeltaCycleCommand}
        {{Time Step} StepToNextTimeCommand}
        {Step StepCommand}
        {Next NextCommand}
        {Finish FinishCommand}
        {Restart ResimulateCommand}
        {Quit QuitCommand}
    }
    # The design tree's row menu: label, action, the simulation command
    # whose enable state it follows ("" always) and, for an entry that
    # depends on the row too, the row action that tells whether it takes
    # the row's object.
    variable SimulationRowMenu {
        {{Break on It} break AddProcessMethodEventBreakpointsCommand}
        {{Make Current Process} current SetCurrentProcessCommand}
        -
        {Watch watch {}}
        {Unwatch unwatch {}}
        -
        {Trace trace AddTraceCommand}
        {Untrace untrace DeleteTraceCommand}
        {{Trace Transactions} tlm-trace AddTlmTraceCommand tlm-rule}
        {{Untrace Transactions} tlm-untrace DeleteTlmTraceCommand tlm-rule}
        {{Acquire into Wave} acquire {}}
        {{Acquire to Analysis} analysis {}}
    }
    variable SimulationRadixes {d Decimal x Hexadecimal b Binary o Octal u Natural}
}

# Fills MENU (Run > Simulate of the main window whose document is WINDOW)
# with the designs of the open projects, one entry each, labelled by the
# project's name and the design's; choosing one runs WINDOW's
# SimulateDesignCommand.
proc ::v2::ui::mainwindow::fill_simulate_menu {menu window} {
    $menu delete 0 end
    set empty {}
    foreach id [lsort -integer [::Document::getDocumentIDs]] {
        if {[::Document::getDocumentType $id] ne "DocumentTypeProject"} {
            continue
        }
        set file [set [::Document::getModelVariableName $id DocumentFile]]
        set name [set [::Document::getModelVariableName $id ProjectName]]
        set designs [set [::Document::getModelVariableName $id Designs]]
        if {[llength $designs] == 0} {
            lappend empty $name $file
        }
        foreach design $designs {
            $menu add command -label "$name: [file rootname [file tail $design]]" \
                -command [list ::Document::runCommand $window SimulateDesignCommand \
                              ProjectFile $file Design $design]
        }
    }
    # An open project without designs says how to give it one.
    foreach {name file} $empty {
        $menu add command -state disabled -label "$name: [no_design_text $file]"
    }
    if {[$menu index end] eq "none"} {
        $menu add command -label "No design: open a project first" -state disabled
    }
}

# What Run > Simulate says of an open project (its file `file`) that has no
# design.
proc ::v2::ui::mainwindow::no_design_text {file} {
    return "no design: add the source file that holds sc_main to Designs in [file tail $file]"
}

# Whether FILE lies in the folder of the project file PROJECT (below it, at
# any depth). Both are compared as the file system names them (absolute,
# the folders' links resolved): the project's folder however its file was
# spelled (relative, with "..", "//" or a link), the file however the build
# or the debugger named it.
proc ::v2::ui::mainwindow::in_project_folder {project file} {
    if {$project eq "" || $file eq ""} {
        return 0
    }
    set folder [file dirname [file normalize $project]]
    return [expr {[string first $folder/ [file normalize $file]] == 0}]
}

proc ::v2::ui::mainwindow::simulation_view {workWindow} {
    set path [$workWindow content].run
    if {![winfo exists $path]} {
        ::v2::ui::mainwindow::SimulationView $path -workwindow $workWindow
        pack $path -fill both -expand yes
    }
    return $path
}

::itcl::class ::v2::ui::mainwindow::SimulationView {
    inherit ::itk::Widget

    itk_option define -workwindow workWindow WorkWindow ""

    constructor {args} {}
    destructor {}

    public method design_pane {}
    public method attach {simulation tree}
    public method command {name args}
    public method enabled {name}
    public method row_action {entry action}
    public method row_menu {entry}
    public method status {}
    public method frames {}
    public method breakpoints {}
    public method watches {}
    public method analysis {}
    public method console_command {line}
    public method follow_log {}
    public method restart_with_arguments {text}
    public method arguments {}

    # Event handlers (bound by the view).
    public method _menuEntry {name}
    public method _buildOutput {channel}
    public method _enableChanged {name args}
    public method _statusChanged {args}
    public method _stackChanged {args}
    public method _frameChosen {}
    public method _fileAndLineChanged {args}
    public method _breakpointsChanged {args}
    public method _watchesChanged {args}
    public method _batchRequest {args}
    public method _readLog {}
    public method _rowMenu {x y rootX rootY}
    public method _typed {}
    public method _unwatchSelected {}
    public method _keepShown {}
    public method _flow {bar}
    public method _placeSash {{force 0}}
    public method _argumentsChanged {args}
    public method _argumentsChosen {restart}

    private method MakeMenus {}
    private method MakeTools {}
    private method MakeTabs {}
    private method StartBuild {}
    private method Problem {text}
    private method WorkVar {name}
    private method SimVar {name}
    private method Follow {name kind widget {index ""}}
    private method ApplyEnable {name}
    private method Trace {variable handler}
    private method StopLog {}
    private method Utf8Tail {bytes}
    private method SelectedBreakpoints {}
    private method ShowSource {file line}
    private method ArgumentsDialog {}

    # The work window, its document; the simulation and design tree
    # documents ("" and -1 before attach).
    private variable workWindow ""
    private variable work ""
    private variable sim ""
    private variable tree -1
    # Widgets that follow a command's enable state: {kind widget index}.
    private variable followers
    # Variable traces to remove: {variable handler}.
    private variable traces {}
    # The build's channel; the run log's channel and read offset.
    private variable build ""
    private variable log ""
    private variable logTimer ""
    # The bytes of a character of UTF-8 that the last piece of the log cut.
    private variable logCarry ""
    # The frames of CurrentStack as shown.
    private variable shownFrames {}
    private variable shownBreakpoints {}
    # Whether the stack level is being set from the debugger's report.
    private variable following 0
    # The tool bar's run-for time, the breakpoint time and location typed.
    public variable runFor 50
    public variable runForUnit ns
    public variable breakTime 100
    public variable breakTimeUnit ns
    public variable breakRelative 0
    public variable breakLocation ""
    public variable typed ""
    # The arguments edited in the dialog of Restart with Arguments.
    public variable editedArguments ""
    # The row of the row menu.
    private variable menuRow -1
    # By bar (the menu bar, the tool bar): its groups of widgets, and their
    # rows as laid out.
    private variable flowGroups
    private variable flowRows
    # The analysis window the view opened on the run (its document; -1).
    private variable analysisWindow -1
    # The source file whose line the view last marked ("" for none).
    private variable shownSource ""
    # What the status line says after the run's state until the next
    # command (a save's confirmation).
    private variable note ""
}

::itcl::body ::v2::ui::mainwindow::SimulationView::constructor {args} {
    set index [lsearch -exact $args -workwindow]
    if {$index < 0 || $index + 1 >= [llength $args]} {
        error "A simulation view needs -workwindow"
    }
    set workWindow [lindex $args [expr {$index + 1}]]
    set work [$workWindow get_ID]
    array set followers {}
    array set flowGroups {}
    array set flowRows {}

    itk_component add menubar {
        ttk::frame $itk_interior.menubar
    } {}
    itk_component add tools {
        ttk::frame $itk_interior.tools
    } {}
    itk_component add status {
        ttk::label $itk_interior.status -anchor w -justify left -relief sunken -padding {4 1}
    } {}
    # A long text wraps at the line's width: it shows whole.
    bind $itk_component(status) <Configure> {%W configure -wraplength [expr {max(1, %w - 8)}]}
    itk_component add panes {
        ttk::panedwindow $itk_interior.panes -orient horizontal
    } {}
    itk_component add design {
        ttk::frame $itk_component(panes).design
    } {}
    itk_component add tabs {
        ttk::notebook $itk_component(panes).tabs -width 340
    } {}
    $itk_component(panes) add $itk_component(design) -weight 3
    $itk_component(panes) add $itk_component(tabs) -weight 1
    bind $itk_component(panes) <Configure> [list $this _placeSash]
    itk_component add command {
        ttk::frame $itk_interior.command
    } {}
    ttk::label $itk_component(command).label -text "Debugger command:"
    ttk::entry $itk_component(command).entry -textvariable [::itcl::scope typed]
    bind $itk_component(command).entry <Return> [list $this _typed]
    # The program's arguments, shown with the run.
    ttk::label $itk_component(command).arguments -text "Arguments: none"
    pack $itk_component(command).label -side left -padx 2
    pack $itk_component(command).arguments -side right -padx 4
    pack $itk_component(command).entry -side left -fill x -expand yes -padx 2 -pady 1

    pack $itk_component(menubar) -side top -fill x
    pack $itk_component(tools) -side top -fill x
    pack $itk_component(status) -side bottom -fill x
    pack $itk_component(command) -side bottom -fill x
    pack $itk_component(panes) -side top -fill both -expand yes

    MakeMenus
    MakeTools
    MakeTabs
    eval itk_initialize $args
    Trace [WorkVar RunState] _statusChanged
    Trace [WorkVar RunTime] _statusChanged
    Trace [WorkVar RunDelta] _statusChanged
    Trace [WorkVar RunMarker] _statusChanged
    Trace [WorkVar WatchValues] _watchesChanged
    _statusChanged
    StartBuild
}

::itcl::body ::v2::ui::mainwindow::SimulationView::destructor {} {
    foreach entry $traces {
        lassign $entry variable handler
        catch {trace remove variable $variable write $handler}
    }
    if {$logTimer ne ""} {
        after cancel $logTimer
    }
    if {$log ne ""} {
        catch {close $log}
    }
    if {$build ne ""} {
        # The build ends with the view.
        foreach pid [pid $build] {
            catch {exec kill -- $pid}
        }
        catch {close $build}
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::WorkVar {name} {
    return [::Document::getModelVariableName $work $name]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::SimVar {name} {
    return [::Document::getModelVariableName $sim $name]
}

# Follows writes of `variable` with the method `handler` (a method and
# its first words).
::itcl::body ::v2::ui::mainwindow::SimulationView::Trace {variable handler} {
    set command [list $this {*}$handler]
    trace add variable $variable write $command
    lappend traces [list $variable $command]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::MakeMenus {} {
    set bar $itk_component(menubar)
    foreach {title entries} $::v2::ui::mainwindow::SimulationMenus {
        set button [ttk::menubutton $bar.[string tolower $title] -text $title \
                        -menu $bar.[string tolower $title].menu]
        set menu [menu $button.menu -tearoff 0]
        lappend flowGroups($bar) [list $button]
        foreach entry $entries {
            if {$entry eq "-"} {
                $menu add separator
                continue
            }
            lassign $entry label name
            $menu add command -label $label -command [list $this _menuEntry $name]
            Follow $name menu $menu [$menu index end]
        }
        if {$title eq "Trace"} {
            $menu add separator
            $menu add checkbutton -label "Traces into the Analysis Database" \
                -variable [::Document::getModelVariableName [::Document::getMainDocument] \
                               AccelerateAnalysis]
        }
    }
    set flowRows($bar) {}
    bind $bar <Configure> [list $this _flow $bar]
    _flow $bar
    # The design tree's row menu.
    set menu [menu $bar.rowmenu -tearoff 0]
    foreach entry $::v2::ui::mainwindow::SimulationRowMenu {
        if {$entry eq "-"} {
            $menu add separator
            continue
        }
        lassign $entry label action name rule
        $menu add command -label $label -command [list $this row_action menu $action]
        # An entry that depends on the row is set as the menu is posted.
        if {$name ne "" && $rule eq ""} {
            Follow $name menu $menu [$menu index end]
        }
    }
    set radix [menu $menu.radix -tearoff 0]
    $menu add cascade -label Radix -menu $radix
    foreach {letter label} $::v2::ui::mainwindow::SimulationRadixes {
        $radix add command -label $label -command [list $this row_action menu radix-$letter]
    }
}

# The tool bar: its buttons in groups (the first with the run-for time),
# laid out in rows that wrap at the bar's width (_flow).
::itcl::body ::v2::ui::mainwindow::SimulationView::MakeTools {} {
    set bar $itk_component(tools)
    set flowGroups($bar) {}
    foreach entry $::v2::ui::mainwindow::SimulationTools {
        lassign $entry label name
        set button [ttk::button $bar.b[string tolower [string map {" " ""} $label]] \
                        -text $label -width 0 -command [list $this _menuEntry $name]]
        Follow $name button $button
        if {[llength $flowGroups($bar)] == 0} {
            ttk::entry $bar.runfor -width 6 -textvariable [::itcl::scope runFor]
            ttk::combobox $bar.unit -width 3 -state readonly -values {fs ps ns us ms s} \
                -textvariable [::itcl::scope runForUnit]
            ttk::separator $bar.sep -orient vertical
            lappend flowGroups($bar) [list $button $bar.runfor $bar.unit $bar.sep]
        } else {
            lappend flowGroups($bar) [list $button]
        }
    }
    set flowRows($bar) {}
    bind $bar <Configure> [list $this _flow $bar]
    _flow $bar
}

# Lays the groups of widgets of the bar `bar` (the menu bar or the tool
# bar) out in rows: as many groups in a row as its width holds (at least
# one), the next on a new row. Nothing changes while the rows stay the same
# (the rows' height changes the bar's, which calls this again).
::itcl::body ::v2::ui::mainwindow::SimulationView::_flow {bar} {
    set width [winfo width $bar]
    if {$width <= 1} {
        # Not drawn yet: one row (the next Configure lays it out).
        set width 100000
    }
    set rows {}
    set row {}
    set used 0
    foreach group $flowGroups($bar) {
        set need 0
        foreach widget $group {
            incr need [expr {[winfo reqwidth $widget] + ([string match *.sep $widget] ? 8 : 2)}]
        }
        if {[llength $row] > 0 && $used + $need > $width} {
            lappend rows $row
            set row {}
            set used 0
        }
        lappend row $group
        incr used $need
    }
    lappend rows $row
    if {$rows eq $flowRows($bar)} {
        return
    }
    set flowRows($bar) $rows
    foreach frame [winfo children $bar] {
        if {[regexp {^row[0-9]+$} [winfo name $frame]]} {
            foreach widget [pack slaves $frame] {
                pack forget $widget
            }
            destroy $frame
        }
    }
    set index 0
    foreach row $rows {
        set frame [ttk::frame $bar.row$index]
        pack $frame -side top -fill x
        foreach group $row {
            foreach widget $group {
                raise $widget $frame
                if {[string match *.sep $widget]} {
                    pack $widget -in $frame -side left -fill y -padx 4
                } else {
                    pack $widget -in $frame -side left -padx 1 -pady 1
                }
            }
        }
        incr index
    }
}

# The sash between the design tree and the tabs: the tabs get at most
# what they ask for, and at most 40 % of the width; the tree the rest.
# Placed so once the tree is there (force 1), and kept so whenever the
# panes change size (a window made smaller squeezes the tabs first); a
# sash the user moves stays where it is put until then.
::itcl::body ::v2::ui::mainwindow::SimulationView::_placeSash {{force 0}} {
    set panes $itk_component(panes)
    set width [winfo width $panes]
    if {$width <= 1 || [llength [$panes panes]] < 2} {
        return
    }
    set most [expr {min([winfo reqwidth $itk_component(tabs)], $width * 2 / 5)}]
    set tabs [expr {$width - [$panes sashpos 0]}]
    if {$force || $tabs > $most} {
        $panes sashpos 0 [expr {$width - $most}]
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::MakeTabs {} {
    set tabs $itk_component(tabs)
    # Stack: one line per frame; choosing one selects it in the debugger.
    set frame [ttk::frame $tabs.stack]
    listbox $frame.list -exportselection 0 -font TkFixedFont -yscrollcommand [list $frame.ys set] \
        -xscrollcommand [list $frame.xs set]
    ttk::scrollbar $frame.ys -orient vertical -command [list $frame.list yview]
    ttk::scrollbar $frame.xs -orient horizontal -command [list $frame.list xview]
    pack $frame.ys -side right -fill y
    pack $frame.xs -side bottom -fill x
    pack $frame.list -side left -fill both -expand yes
    bind $frame.list <<ListboxSelect>> [list $this _frameChosen]
    $tabs add $frame -text Stack
    # Breakpoints: the debugger's list; a time and a location to add.
    set frame [ttk::frame $tabs.breakpoints]
    listbox $frame.list -exportselection 0 -selectmode extended -font TkFixedFont -height 8
    pack $frame.list -side top -fill both -expand yes
    set row [ttk::frame $frame.time]
    ttk::entry $row.value -width 8 -textvariable [::itcl::scope breakTime]
    ttk::combobox $row.unit -width 3 -state readonly -values {fs ps ns us ms s} \
        -textvariable [::itcl::scope breakTimeUnit]
    ttk::checkbutton $row.relative -text relative -variable [::itcl::scope breakRelative]
    ttk::button $row.add -text "Break at Time" -command [list $this _menuEntry AddBreakOnTimeCommand]
    pack $row.value $row.unit $row.relative $row.add -side left -padx 1
    pack $row -side top -fill x
    Follow AddBreakOnTimeCommand button $row.add
    set row [ttk::frame $frame.location]
    ttk::entry $row.value -width 20 -textvariable [::itcl::scope breakLocation]
    ttk::button $row.add -text "Break at" -command [list $this _menuEntry AddGdbBreakpointCommand]
    pack $row.add -side left -padx 1
    pack $row.value -side left -fill x -expand yes -padx 1
    pack $row -side top -fill x
    Follow AddGdbBreakpointCommand button $row.add
    set row [ttk::frame $frame.selected]
    foreach {label name} {Enable EnableGdbBreakpointsCommand Disable DisableGdbBreakpointsCommand
        Delete DeleteGdbBreakpointsCommand} {
        set button [ttk::button $row.[string tolower $label] -text $label \
                        -command [list $this _menuEntry $name]]
        pack $button -side left -padx 1
        Follow $name button $button
    }
    pack $row -side top -fill x
    $tabs add $frame -text Breakpoints
    # Watches: the watched objects and their values, a line each; a long
    # value scrolls into view sideways.
    set frame [ttk::frame $tabs.watches]
    listbox $frame.list -exportselection 0 -font TkFixedFont -yscrollcommand [list $frame.ys set] \
        -xscrollcommand [list $frame.xs set]
    ttk::scrollbar $frame.ys -orient vertical -command [list $frame.list yview]
    ttk::scrollbar $frame.xs -orient horizontal -command [list $frame.list xview]
    ttk::button $frame.remove -text Unwatch -command [list $this _unwatchSelected]
    pack $frame.remove -side bottom -anchor w
    pack $frame.xs -side bottom -fill x
    pack $frame.ys -side right -fill y
    pack $frame.list -side top -fill both -expand yes
    $tabs add $frame -text Watches
}

# Registers a widget that follows the enable state of command `name`.
::itcl::body ::v2::ui::mainwindow::SimulationView::Follow {name kind widget {index ""}} {
    lappend followers($name) [list $kind $widget $index]
    ApplyEnable $name
}

::itcl::body ::v2::ui::mainwindow::SimulationView::enabled {name} {
    if {$name eq "view:analysis"} {
        return [expr {$sim ne ""}]
    }
    if {$sim eq ""} {
        # After a failed build or start, Restart builds and starts anew.
        return [expr {$name eq "ResimulateCommand" && [set [WorkVar RunState]] eq "failed"}]
    }
    if {$name eq "view:reset"} {
        # Also once the program ended: the debugger makes it again.
        set flags [set [SimVar GdbStatusModel]]
        return [expr {[lindex $flags 0] == 1 && [lindex $flags 3] != 1}]
    }
    if {$name eq "view:arguments"} {
        return 1
    }
    set variable [::Document::getEnableVariableName $sim $name]
    # Commands that are always enabled have no enable variable.
    if {![info exists $variable]} {
        return 1
    }
    return [string is true -strict [set $variable]]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::ApplyEnable {name} {
    if {![info exists followers($name)]} {
        return
    }
    set state [expr {[enabled $name] ? "normal" : "disabled"}]
    foreach follower $followers($name) {
        lassign $follower kind widget index
        if {![winfo exists $widget]} {
            continue
        }
        if {$kind eq "menu"} {
            $widget entryconfigure $index -state $state
        } else {
            $widget configure -state $state
        }
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_enableChanged {name args} {
    ApplyEnable $name
}

::itcl::body ::v2::ui::mainwindow::SimulationView::design_pane {} {
    return $itk_component(design).tree
}

::itcl::body ::v2::ui::mainwindow::SimulationView::attach {simulation treeDocument} {
    set sim $simulation
    set tree $treeDocument
    if {[winfo exists [design_pane]]} {
        # The tree asks for what the run's window can give it beside the
        # tabs; the sash gives it the rest.
        catch {[design_pane] component treeview configure -width 360 -height 300}
        pack [design_pane] -fill both -expand yes
        after idle [list catch [list $this _placeSash 1]]
    }
    foreach name [array names followers] {
        if {[string match view:* $name]} {
            continue
        }
        set variable [::Document::getEnableVariableName $sim $name]
        if {[info exists $variable]} {
            Trace $variable [list _enableChanged $name]
        }
    }
    Trace [SimVar GdbStatusModel] _statusChanged
    Trace [SimVar GdbStatusModel] [list _enableChanged view:reset]
    Trace [SimVar CurrentStack] _stackChanged
    Trace [SimVar CurrentStackLevel] _stackChanged
    Trace [SimVar CurrentFileAndLine] _fileAndLineChanged
    Trace [SimVar BreakpointList] _breakpointsChanged
    Trace [SimVar BatchCommandCalled] _batchRequest
    Trace [SimVar CommandLineArgs] _argumentsChanged
    foreach name [array names followers] {
        ApplyEnable $name
    }
    # The design tree's rows have the row menu.
    if {$tree >= 0} {
        set widget [set [::Document::getModelVariableName $tree TreeTableWidget]]
        if {$widget ne ""} {
            bind $widget <ButtonPress-3> [list $this _rowMenu %x %y %X %Y]
        }
    }
    _statusChanged
    _stackChanged
    _breakpointsChanged
    _argumentsChanged
}

# ---- The build ----------------------------------------------------------------------

::itcl::body ::v2::ui::mainwindow::SimulationView::StartBuild {} {
    set line [set [WorkVar RunBuildCommand]]
    $workWindow accept_console_output "Building: $line\n"
    $workWindow show_console
    if {[catch {open |[list sh -c $line 2>@1] r} channel]} {
        Problem "the build cannot start: $channel"
        set [WorkVar RunState] failed
        return
    }
    set build $channel
    fconfigure $channel -blocking 0 -buffering line
    fileevent $channel readable [list $this _buildOutput $channel]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_buildOutput {channel} {
    while {[gets $channel line] >= 0} {
        $workWindow accept_console_output $line\n
    }
    if {![eof $channel]} {
        return
    }
    set build ""
    fconfigure $channel -blocking 1
    if {[catch {close $channel} message options]} {
        set design [file rootname [file tail [set [WorkVar RunDesign]]]]
        set code [dict get $options -errorcode]
        switch -- [lindex $code 0] {
            CHILDSTATUS {
                set why "make ended with status [lindex $code 2] (its output is on the console)"
            }
            CHILDKILLED {
                set why "make was ended by [lindex $code 2]"
            }
            default {
                set why [lindex [split $message \n] end]
            }
        }
        Problem "the build of $design failed: $why"
        set [WorkVar RunState] failed
        return
    }
    $workWindow accept_console_output "The build is up to date.\n"
    # The start after this event: it waits for the debugger in the loop.
    after idle [list ::Document::runCommand $work StartRunCommand]
}

# ---- Commands ------------------------------------------------------------------------

::itcl::body ::v2::ui::mainwindow::SimulationView::Problem {text} {
    ::Document::runCommand $work RunProblemCommand Text $text
}

::itcl::body ::v2::ui::mainwindow::SimulationView::command {name args} {
    if {![enabled $name]} {
        return 0
    }
    if {$sim eq "" && $name eq "ResimulateCommand"} {
        # No run yet (its build or start failed): the build again.
        set [WorkVar RunState] building
        StartBuild
        return 1
    }
    # A start makes the run's log anew: it is read again once the start is
    # answered.
    if {$name eq "ResimulateCommand"} {
        StopLog
    }
    set failed [catch {::Document::runCommand $sim $name {*}$args} message]
    if {$name eq "ResimulateCommand"} {
        follow_log
    }
    set note ""
    if {$failed} {
        _statusChanged
        Problem $message
        return 0
    }
    if {$name eq "SaveSimulationCommand"} {
        # Said where the user looks: the status line and the console.
        set note "Saved the run in [set [WorkVar SimulationDirectory]]"
        $workWindow accept_console_output "$note\n"
    } elseif {$name eq "AddBreakOnTimeCommand"} {
        # What the breakpoint cannot do (a time the run has passed).
        set note [set [SimVar LastCommandResult]]
        if {$note ne ""} {
            $workWindow accept_console_output "$note\n"
        }
    }
    _statusChanged
    return 1
}

# A menu entry or button: the arguments the command takes from the view.
::itcl::body ::v2::ui::mainwindow::SimulationView::_menuEntry {name} {
    switch -- $name {
        view:reset {
            if {[enabled $name] && [catch {::Document::runCommand $work ResetRunCommand} message]} {
                Problem $message
            }
        }
        view:analysis {
            analysis
        }
        view:arguments {
            ArgumentsDialog
        }
        RunForCommand {
            command $name Magnitude $runFor TimeUnit $runForUnit
        }
        AddBreakOnTimeCommand {
            command $name Magnitude $breakTime TimeUnit $breakTimeUnit IsRelative $breakRelative
        }
        AddGdbBreakpointCommand - UntilCommand {
            # FILE:LINE, or a function's name.
            set location [string trim $breakLocation]
            if {[regexp {^(.*):([0-9]+)$} $location -> file line]} {
                command $name FileName $file LineNumber $line
            } elseif {$name eq "AddGdbBreakpointCommand" && $location ne ""} {
                command $name FunctionName $location FileName "" LineNumber 0
            } else {
                Problem "Type a location (FILE:LINE, or a function) in the Breakpoints tab first"
            }
        }
        EnableGdbBreakpointsCommand - DisableGdbBreakpointsCommand - DeleteGdbBreakpointsCommand {
            command $name SelectedBreakpointList [SelectedBreakpoints]
        }
        LoadBreakpointsCommand {
            set file [tk_getOpenFile -parent $itk_interior -title "Load Breakpoints"]
            if {$file ne ""} {
                command $name File $file
            }
        }
        SaveBreakpointsCommand {
            set file [tk_getSaveFile -parent $itk_interior -title "Save Breakpoints"]
            if {$file ne ""} {
                command $name File $file
            }
        }
        TraceFileCommand - UntraceFileCommand {
            set file [tk_getOpenFile -parent $itk_interior -title "Names File"]
            if {$file ne ""} {
                command $name NamesFilePath $file
            }
        }
        AcquireFileCommand {
            set waves [set [SimVar WaveInfoList]]
            if {[llength $waves] == 0} {
                Problem "Open a wave first (Simulation > Open Wave)"
                return
            }
            set file [tk_getOpenFile -parent $itk_interior -title "Names File"]
            if {$file ne ""} {
                command $name TargetWaveObj [lindex $waves end 0] NamesFilePath $file
            }
        }
        OpenNewWaveCommand {
            command $name NamesFilePath ""
        }
        default {
            command $name
        }
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::row_action {entry action} {
    if {$entry eq "menu"} {
        set entry $menuRow
    }
    if {$sim eq "" || $tree < 0 || $entry eq "" || $entry < 0} {
        return
    }
    if {[catch {::Document::runCommand $work SimulationRowCommand TreeDocument $tree \
                    NodeArgument $entry Action $action} message]} {
        Problem $message
        return
    }
    set report [set [WorkVar LastCommandResult]]
    if {$report ne ""} {
        $workWindow accept_console_output $report\n
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_rowMenu {x y rootX rootY} {
    set widget [set [::Document::getModelVariableName $tree TreeTableWidget]]
    set entry [$widget nearest $x $y]
    if {$entry eq ""} {
        return
    }
    $widget selection clearall
    $widget selection set $entry
    tk_popup [row_menu $entry] $rootX $rootY
}

::itcl::body ::v2::ui::mainwindow::SimulationView::row_menu {entry} {
    set menuRow $entry
    set menu $itk_component(menubar).rowmenu
    set index 0
    foreach row $::v2::ui::mainwindow::SimulationRowMenu {
        lassign $row label action name rule
        if {$row ne "-" && $rule ne ""} {
            set reason ""
            if {$sim eq "" || $tree < 0} {
                set reason "no run"
            } elseif {![enabled $name]} {
                set reason [set [::Document::getDisableReasonVariableName $sim $name]]
                if {$reason eq ""} {
                    set reason "not now"
                }
            } elseif {[catch {::Document::runCommand $work SimulationRowCommand \
                                  TreeDocument $tree NodeArgument $entry Action $rule}] ||
                      [set [WorkVar LastCommandResult]] ne "1"} {
                set reason "of ports and sockets"
            }
            if {$reason eq ""} {
                $menu entryconfigure $index -state normal -label $label
            } else {
                $menu entryconfigure $index -state disabled -label "$label ($reason)"
            }
        }
        incr index
    }
    return $menu
}

::itcl::body ::v2::ui::mainwindow::SimulationView::analysis {} {
    if {$sim eq ""} {
        return
    }
    # The run's window, when it is still open, comes to the front.
    if {$analysisWindow in [::Document::getDocumentIDs] &&
        [::Document::getDocumentType $analysisWindow] eq "DocumentTypeNewAnalysisWindow"} {
        set top [set [::Document::getModelVariableName $analysisWindow WidgetName]]
        if {$top ne "" && [winfo exists $top]} {
            wm deiconify $top
            raise $top
            return
        }
    }
    set before [::Document::getDocumentIDs]
    ::Document::runCommand [::Document::getMainDocument] OpenNewAnalysisWindowCommand \
        SimulationDirectory [set [WorkVar SimulationDirectory]] SecondSimulationDirectory "" \
        SavedSessionPath "" IsStandAloneArg 0
    foreach id [::Document::getDocumentIDs] {
        if {$id ni $before &&
            [::Document::getDocumentType $id] eq "DocumentTypeNewAnalysisWindow"} {
            set analysisWindow $id
        }
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::console_command {line} {
    if {$sim eq "" || [string trim $line] eq ""} {
        return
    }
    $workWindow accept_console_output "> $line\n"
    set number [set [WorkVar SimulationNumber]]
    if {[catch {jyx_telva_eval_on_simulation $number $line} answer]} {
        $workWindow accept_console_error_output $answer\n
    } elseif {$answer ne ""} {
        $workWindow accept_console_output $answer\n
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::restart_with_arguments {text} {
    if {$sim eq ""} {
        return 0
    }
    # One line: the debugger starts the program with one. A line it could
    # not split is refused before the running program is ended, and not
    # kept.
    set line [string trim [string map {\n " " \r " "} $text]]
    if {[catch {::Document::runCommand $work RunArgumentsCommand Text $line} message]} {
        Problem $message
        return 0
    }
    return [command ResimulateCommand]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::arguments {} {
    return [$itk_component(command).arguments cget -text]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_argumentsChanged {args} {
    set text [expr {$sim eq "" ? "" : [string trim [set [SimVar CommandLineArgs]]]}]
    $itk_component(command).arguments configure \
        -text [expr {$text eq "" ? "Arguments: none" : "Arguments: $text"}]
}

# Simulation > Restart with Arguments...: the program's arguments, the last
# ones filled in; Restart restarts the run with them.
::itcl::body ::v2::ui::mainwindow::SimulationView::ArgumentsDialog {} {
    set top $itk_interior.arguments
    if {[winfo exists $top]} {
        raise $top
        return
    }
    set editedArguments [expr {$sim eq "" ? "" : [set [SimVar CommandLineArgs]]}]
    toplevel $top
    wm title $top "Restart with Arguments"
    wm transient $top [winfo toplevel $itk_interior]
    ttk::label $top.label -text "The program's arguments, split as a shell splits them\
        (kept for the next Restart and Simulate):"
    ttk::entry $top.entry -width 60 -textvariable [::itcl::scope editedArguments]
    ttk::frame $top.buttons
    ttk::button $top.buttons.restart -text Restart -command [list $this _argumentsChosen 1]
    ttk::button $top.buttons.cancel -text Cancel -command [list $this _argumentsChosen 0]
    pack $top.buttons.cancel $top.buttons.restart -side right -padx 4 -pady 4
    pack $top.label -side top -anchor w -padx 6 -pady 4
    pack $top.entry -side top -fill x -padx 6
    pack $top.buttons -side bottom -fill x
    bind $top.entry <Return> [list $this _argumentsChosen 1]
    bind $top <Escape> [list $this _argumentsChosen 0]
    focus $top.entry
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_argumentsChosen {restart} {
    destroy $itk_interior.arguments
    if {$restart} {
        restart_with_arguments $editedArguments
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_typed {} {
    set line $typed
    set typed ""
    console_command $line
}

# ---- What the view shows --------------------------------------------------------------

::itcl::body ::v2::ui::mainwindow::SimulationView::status {} {
    return [$itk_component(status) cget -text]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_statusChanged {args} {
    set state [set [WorkVar RunState]]
    if {$sim eq ""} {
        ApplyEnable ResimulateCommand
    }
    if {$state in {building starting failed} || $sim eq ""} {
        set text "Run: $state"
    } else {
        lassign [set [SimVar GdbStatusModel]] alive busy target ipc
        if {$alive != 1} {
            set debugger "no debugger"
        } elseif {$ipc == 1} {
            set debugger "debugger busy"
        } elseif {$target != 1} {
            set debugger "program ended"
            # The program stands nowhere now: its last line is no longer
            # marked.
            if {$shownSource ne ""} {
                set window [set [::Document::getModelVariableName [::Document::getMainDocument] \
                                     CurrentTopWindowWidgetName]]
                if {$window ne "" && [winfo exists $window]} {
                    $window unmark_source $shownSource
                }
                set shownSource ""
            }
        } elseif {$busy == 1} {
            set debugger running
        } else {
            set debugger stopped
        }
        set text "Debugger: $debugger"
    }
    set time [set [WorkVar RunTime]]
    if {$time ne ""} {
        append text "    Time: $time    Delta: [set [WorkVar RunDelta]]"
    }
    set marker [set [WorkVar RunMarker]]
    if {$marker ne ""} {
        append text "    Marker: $marker"
    }
    if {$sim ne ""} {
        set model [set [SimVar ActualTimingModel]]
        if {$model ne "" && $model ne "UNKNOWN"} {
            append text "    Timing model: $model"
        }
    }
    if {$note ne ""} {
        append text "    $note"
    }
    $itk_component(status) configure -text $text
}

::itcl::body ::v2::ui::mainwindow::SimulationView::frames {} {
    return [$itk_component(tabs).stack.list get 0 end]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_stackChanged {args} {
    set list $itk_component(tabs).stack.list
    set stack [set [SimVar CurrentStack]]
    if {$stack ne $shownFrames} {
        set shownFrames $stack
        $list delete 0 end
        set index 0
        foreach frame $stack {
            # Frame: {_ ADDRESS FUNCTION FILE LINE ...}.
            set where [lindex $frame 3]
            if {$where ne ""} {
                set where "[file tail $where]:[lindex $frame 4]"
            }
            $list insert end [format "#%-2d %s %s" $index [lindex $frame 2] $where]
            incr index
        }
    }
    set following 1
    $list selection clear 0 end
    set level [set [SimVar CurrentStackLevel]]
    if {[string is integer -strict $level] && $level >= 0} {
        $list selection set $level
        $list see $level
    }
    set following 0
}

# A frame chosen by the user: the debugger selects it, and its source shows.
::itcl::body ::v2::ui::mainwindow::SimulationView::_frameChosen {} {
    if {$following || $sim eq ""} {
        return
    }
    set level [lindex [$itk_component(tabs).stack.list curselection] 0]
    if {$level eq ""} {
        return
    }
    command SetStackLevelCommand NewStackLevel $level
    set frame [lindex [set [SimVar CurrentStack]] $level]
    ShowSource [lindex $frame 3] [lindex $frame 4]
}

# A new stop or frame: its source when it lies in the project's own files.
::itcl::body ::v2::ui::mainwindow::SimulationView::_fileAndLineChanged {args} {
    set where [set [SimVar CurrentFileAndLine]]
    if {[llength $where] != 2} {
        return
    }
    lassign $where file line
    if {![::v2::ui::mainwindow::in_project_folder [set [WorkVar RunProject]] $file]} {
        return
    }
    ShowSource $file $line
    # The source's tab opens or follows beside the run's, which stays in
    # front with its tool bar (the source tab is made at the next idle).
    after idle [list after idle [list $this _keepShown]]
}

# The run's tab in front again (after a stop showed its source).
::itcl::body ::v2::ui::mainwindow::SimulationView::_keepShown {} {
    set notebook [winfo parent $workWindow]
    while {$notebook ne "" && [catch {$notebook get_tab_ids}]} {
        set notebook [winfo parent $notebook]
    }
    if {$notebook ne "" && $workWindow in [$notebook get_tab_ids]} {
        $notebook select $workWindow
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::ShowSource {file line} {
    if {$file eq "" || ![file isfile $file]} {
        return
    }
    set shownSource $file
    set main [::Document::getMainDocument]
    set [::Document::getModelVariableName $main FileToShow] $file
    set [::Document::getModelVariableName $main LineOrPositionToShow] [list $line]
    incr [::Document::getModelVariableName $main FileToShowCounter]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::breakpoints {} {
    return [$itk_component(tabs).breakpoints.list get 0 end]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_breakpointsChanged {args} {
    set list $itk_component(tabs).breakpoints.list
    set records [set [SimVar BreakpointList]]
    set shownBreakpoints $records
    $list delete 0 end
    foreach record $records {
        set state [expr {[string is true -strict [lindex $record 6]] ? "on " : "off"}]
        # What the user set: the program's own decoder of the records
        # (src/gdb/GdbBreakpoint.h).
        $list insert end [format "%-3s %s %s" [lindex $record 0] $state \
                              [jyx_telva_breakpoint_text $record]]
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::SelectedBreakpoints {} {
    set selected {}
    foreach index [$itk_component(tabs).breakpoints.list curselection] {
        lappend selected [lindex $shownBreakpoints $index]
    }
    return $selected
}

::itcl::body ::v2::ui::mainwindow::SimulationView::watches {} {
    return [$itk_component(tabs).watches.list get 0 end]
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_watchesChanged {args} {
    set list $itk_component(tabs).watches.list
    $list delete 0 end
    foreach watch [set [WorkVar WatchValues]] {
        lassign $watch name value
        $list insert end "$name = $value"
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::_unwatchSelected {} {
    set index [lindex [$itk_component(tabs).watches.list curselection] 0]
    if {$index eq "" || $sim eq ""} {
        return
    }
    set roots [set [SimVar WatchRoots]]
    set [SimVar WatchRoots] [lreplace $roots $index $index]
}

# A request of the debugger side.
::itcl::body ::v2::ui::mainwindow::SimulationView::_batchRequest {args} {
    set code [set [SimVar BatchCommandCalled]]
    switch -- $code {
        1 {
            after idle [list $this command ResimulateCommand]
        }
        2 {
            set roots [set [SimVar WatchRoots]]
            foreach descriptor [set [SimVar BatchDescriptorsList]] {
                if {$descriptor ni $roots} {
                    lappend roots $descriptor
                }
            }
            set [SimVar WatchRoots] $roots
        }
        4 {
            $workWindow accept_console_output \
                "inspect: [set [SimVar BatchInspectExpression]]\n"
        }
        5 {
            after idle [list $this command QuitCommand]
        }
    }
}

::itcl::body ::v2::ui::mainwindow::SimulationView::follow_log {} {
    StopLog
    _readLog
}

::itcl::body ::v2::ui::mainwindow::SimulationView::StopLog {} {
    if {$logTimer ne ""} {
        after cancel $logTimer
        set logTimer ""
    }
    if {$log ne ""} {
        # What the old log got last, then no more look (the read schedules
        # the next one).
        catch {_readLog}
        after cancel $logTimer
        set logTimer ""
        catch {close $log}
        set log ""
    }
}

# What the debugger and the program wrote to the run's log since the last
# look, on the console: a piece of 64 KiB a turn while the log holds more
# (read once the console showed the piece before), else a look every
# 250 ms, which while the program runs also asks where its simulation
# stands (the work window's RunProgressCommand: the time and delta the
# status line shows). A character of UTF-8 that a piece cuts waits for its
# rest; bytes that are no UTF-8 show as Tcl reads them, one character each.
::itcl::body ::v2::ui::mainwindow::SimulationView::_readLog {} {
    if {[$workWindow console_pending] > 0} {
        set logTimer [after 1 [list $this _readLog]]
        return
    }
    set logTimer [after 250 [list $this _readLog]]
    if {$sim ne "" && [lrange [set [SimVar GdbStatusModel]] 0 2] eq {1 1 1}} {
        catch {::Document::runCommand $work RunProgressCommand}
    }
    set file [file join [set [WorkVar SimulationDirectory]] gdb.log]
    if {$log ne "" && [file exists $file] && [file size $file] < [tell $log]} {
        # Made anew behind the view's back.
        close $log
        set log ""
    }
    if {$log eq ""} {
        if {![file isfile $file] || [catch {open $file r} log]} {
            set log ""
            return
        }
        fconfigure $log -translation binary
        set logCarry ""
    }
    set bytes [read $log 65536]
    if {[string length $bytes] == 65536} {
        after cancel $logTimer
        set logTimer [after 1 [list $this _readLog]]
    }
    if {$bytes eq ""} {
        # Nothing came since: a cut character stays cut.
        set bytes $logCarry
        set logCarry ""
    } else {
        set bytes $logCarry$bytes
        set logCarry [Utf8Tail $bytes]
        set bytes [string range $bytes 0 end-[string length $logCarry]]
    }
    if {$bytes ne ""} {
        $workWindow accept_console_output [encoding convertfrom utf-8 $bytes]
    }
}

# The bytes at the end of BYTES that begin a character of UTF-8 and lack
# some of its bytes; "" when it ends whole.
::itcl::body ::v2::ui::mainwindow::SimulationView::Utf8Tail {bytes} {
    set end [string length $bytes]
    for {set at [expr {$end - 1}]} {$at >= max(0, $end - 3)} {incr at -1} {
        binary scan [string index $bytes $at] cu byte
        if {$byte < 0x80} {
            return ""
        }
        if {$byte >= 0xC0} {
            set needs [expr {$byte >= 0xF0 ? 4 : $byte >= 0xE0 ? 3 : 2}]
            return [expr {$end - $at < $needs ? [string range $bytes $at end] : ""}]
        }
    }
    return ""
}
