# Package v2:ui:analysis:window:AnalysisWindow: the view of an analysis
# window, the [incr Tcl] class ::v2::ui::analysis::window::AnalysisWindow.
#
# The program makes one object per window document it builds:
#   ::UI::create_view ::v2::ui::analysis::window::AnalysisWindow DOCID
# The object makes a toplevel window (its path goes into the document's
# "WidgetName") and binds it to the document's variables; every action runs
# one of the document's commands with ::Document::runCommand. The view
# keeps no state of its own beyond what it needs to edit a text before it
# is committed.
#
# The window, top to bottom:
#   menu bar      File (sides A and B, close), View (which graphs, maximum
#                 and minimum overlays), Zoom (zoom, scroll, interval,
#                 synchronise), Help
#   runs          side A and B: switch ("A_SimOn", "B_SimOn"), directory
#                 ("A_SimPath", "B_SimPath", committed with Return or when
#                 the entry loses the focus), a directory chooser and what
#                 is wrong with the run ("A_SimMessage", "B_SimMessage")
#   view          "ViewStartTimeStr", "ViewEndTimeStr", "ViewIntervalTimeStr"
#                 (committed the same way), the scroll, zoom and interval
#                 buttons (the interval buttons follow their enable
#                 variables)
#   design tree   at the left, the four summary tables (package
#                 v2:ui:analysis:tables), shown while "ShowDesignTree" is 1
#   graphs        one blt::graph per graph unit of the window, stacked in a
#                 scrolled area in the units' order; a unit's graph is shown
#                 while its Show variable is 1
#   reports       the report tables (package v2:ui:analysis:window:Reports),
#                 shown while "ShowReportView" is 1
#   status line   "StatusText", the cursor's time and value, "TotalRuntimeStr"
#   sessions      opening and saving sessions, duplicating the window,
#                 printing the report, copy and paste (package
#                 v2:ui:analysis:window:Sessions)
#
# Each graph: its path is the unit's "BltplotWidget", its width goes into
# the unit's "PlotWidth" on <Configure>, its y range follows the unit's
# "YAxisBounds", its time labels come from "FormatTimeValueCommand" and its
# value labels from "DefaultFormatGraphValue" (rates from
# "FormatBytesPerUSValue" and "FormatTransactionsPerUSValue").
#
# Mouse and keys (the keys act unless an entry has the focus):
#   drag with button 1 over a graph   zoom to the dragged time range
#   wheel over a graph's plot         zoom time in (up) and out (down)
#   Shift + wheel                     scroll left and right
#   Ctrl + wheel, or the wheel over a graph's value axis
#                                     zoom that graph's values in and out
#                                     (the unit's "ZoomInY", "ZoomOutY")
#   double click on the value axis    the graph's automatic range again
#                                     (the unit's "AutoZoomY")
#   + or =, -                         zoom in, zoom out
#   Ctrl+0                            whole run;  BackSpace: previous view
#   Left, Right                       scroll by one interval
#   Shift+Left, Shift+Right           scroll by a view less one interval
#   Home, End                         to the start, to the end of the run
#   Ctrl+W, the window manager's close    close the window ("DestroyAnalysisWindow")
#
# Closing: the window's close runs "DestroyAnalysisWindow"; the program
# destroys the toplevel, whose <Destroy> deletes the object (the program
# then counts the objects of this class to end a stand-alone viewer).

package require Itcl 3.4
pelmar_package_require v2:ui:analysis:tables
pelmar_package_require v2:ui:analysis:window:Reports
pelmar_package_require v2:ui:analysis:window:Sessions

namespace eval ::v2::ui::analysis::window {
    # The application's look: the flat theme where there is one.
    if {"clam" in [ttk::style theme names]} {
        ttk::style theme use clam
    }
    # The compact buttons of the view bar.
    ttk::style configure Bar.TButton -padding {3 1}
    # The BLT area pattern of unused monitors in the detailed graphs.
    variable unused_pattern ::v2::ui::analysis::window::unused_pattern
    if {[llength [info commands ::blt::bitmap]] &&
            ![::blt::bitmap exists $unused_pattern]} {
        ::blt::bitmap define $unused_pattern {{8 8} {0x11 0x22 0x44 0x88 0x11 0x22 0x44 0x88}}
    }

    # The graph units in the window's order: the unit's interface name, its
    # Show variable, its title, the unit of its values and how its value
    # labels are formatted.
    variable units {
        {DocumentTypeAnalysisThroughputData ShowThroughputData
            "Data throughput" "bytes/\u00b5s" bytes}
        {DocumentTypeAnalysisThroughputDataDetailed1 ShowThroughputDataDetailed1
            "Data throughput, detail A" "bytes/\u00b5s" bytes}
        {DocumentTypeAnalysisThroughputDataDetailed2 ShowThroughputDataDetailed2
            "Data throughput, detail B" "bytes/\u00b5s" bytes}
        {DocumentTypeAnalysisThroughputTransactions ShowThroughputTransactions
            "Transaction throughput" "trans/\u00b5s" transactions}
        {DocumentTypeAnalysisThroughputTransactionsDetailed1 ShowThroughputTransactionsDetailed1
            "Transaction throughput, detail A" "trans/\u00b5s" transactions}
        {DocumentTypeAnalysisThroughputTransactionsDetailed2 ShowThroughputTransactionsDetailed2
            "Transaction throughput, detail B" "trans/\u00b5s" transactions}
        {DocumentTypeAnalysisLatency ShowLatency "Latency" "ns" plain}
        {DocumentTypeAnalysisUtilization ShowUtilization "Utilization" "%" plain}
        {DocumentTypeAnalysisArbitration ShowArbitration "Arbitration" "ns" plain}
        {DocumentTypeAnalysisPower ShowPower "Power" "mW" plain}
        {DocumentTypeAnalysisPowerDetailed1 ShowPowerDetailed1 "Power, detail A" "mW" plain}
        {DocumentTypeAnalysisPowerDetailed2 ShowPowerDetailed2 "Power, detail B" "mW" plain}
        {DocumentTypeAnalysisAttribute ShowAttribute "Attributes" "" plain}
        {DocumentTypeAnalysisContention ShowContention "Contention" "" plain}
        {DocumentTypeAnalysisRatio ShowHitMissRatio "Cache hit/miss ratio" "%" plain}
    }
    # The height of one graph in pixels.
    variable graphHeight 190
}

# Closes the window of document DOCID (the window manager's close, Ctrl+W
# and File > Close). A procedure, not a method: the object is deleted while
# this runs.
proc ::v2::ui::analysis::window::close {docID} {
    catch {::Document::runCommand $docID DestroyAnalysisWindow}
    return
}

# Deletes the view object OBJECT once its toplevel TOP is destroyed. The
# toplevel's bindings see the <Destroy> of every window inside it too
# (WINDOW): those are not the end of the view.
proc ::v2::ui::analysis::window::forget {object window top} {
    if {$window eq $top && [llength [info commands $object]]} {
        catch {::itcl::delete object $object}
    }
    return
}

itcl::class ::v2::ui::analysis::window::AnalysisWindow {
    # The document and the toplevel.
    public variable docID
    public variable top ""
    # Model variable names by interface name (fully qualified).
    protected variable var
    # Per graph unit (by interface name): its document, its graph's path.
    protected variable unitDoc
    protected variable unitGraph
    # The texts being edited in the entries, by variable name.
    protected variable edit
    # The traces this object put on document variables: {name script} pairs.
    protected variable traces {}
    # The drag of a zoom: the graph and the time where it started.
    protected variable dragGraph ""
    protected variable dragStart ""
    protected variable dragX 0
    # The cursor read-out.
    protected variable cursorText ""

    constructor {id} {
        set docID $id
        foreach name {Title WidgetName StatusText TotalRuntimeStr A_SimOn A_SimPath B_SimOn
                B_SimPath ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr ShowMaxValues
                ShowMinValues} {
            set var($name) [::Document::getModelVariableName $docID $name]
        }
        foreach unit $::v2::ui::analysis::window::units {
            set show [lindex $unit 1]
            set var($show) [::Document::getModelVariableName $docID $show]
        }
        # The program ignores a failure of the view: say it here.
        if {[catch {
            makeWindow
            makeMenus
            makeRuns
            makeViewBar
            makeGraphs
            makeStatusLine
            ::v2::ui::analysis::tables::makeSummaryPane $top $docID
            ::v2::ui::analysis::window::reports::makeReportPane $top $docID
            ::v2::ui::analysis::window::sessions::install $top $docID $this
            bindKeys
        } message options]} {
            puts stderr "The analysis window cannot be shown: $message\n[dict get $options -errorinfo]"
            return -options $options $message
        }
        set $var(WidgetName) $top
        watch $var(Title) [list $this titleChanged]
        titleChanged
        foreach name {A_SimPath B_SimPath ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr} {
            watch $var($name) [list $this textChanged $name]
            textChanged $name
        }
    }

    destructor {
        foreach trace $traces {
            lassign $trace name script
            catch {trace remove variable $name write $script}
        }
        if {$top ne "" && [winfo exists $top]} {
            bind $top <Destroy> {}
            destroy $top
        }
    }

    # ---- Building the window -----------------------------------------------------------------

    # The toplevel, sized for a laptop screen and placed where the main
    # document's placement variables say, when they say it.
    protected method makeWindow {} {
        set n 0
        while {[winfo exists .analysis$n]} {
            incr n
        }
        set top .analysis$n
        toplevel $top -class AnalysisWindow
        wm withdraw $top
        wm minsize $top 640 420
        set main [::Document::getMainDocument]
        set geometry 1180x780
        if {![catch {
            set w [set [::Document::getModelVariableName $main WindowWidthAnalysis]]
            set h [set [::Document::getModelVariableName $main WindowHeightAnalysis]]
            set x [set [::Document::getModelVariableName $main XCoordAnalysis]]
            set y [set [::Document::getModelVariableName $main YCoordAnalysis]]
        }] && $w > 0 && $h > 0} {
            set geometry ${w}x${h}+${x}+${y}
        }
        wm geometry $top $geometry
        wm protocol $top WM_DELETE_WINDOW [list ::v2::ui::analysis::window::close $docID]
        bind $top <Destroy> [list ::v2::ui::analysis::window::forget $this %W $top]
        wm deiconify $top
        return
    }

    protected method makeMenus {} {
        set bar [menu $top.menu -tearoff 0]
        $top configure -menu $bar
        set file [menu $bar.file -tearoff 0]
        $bar add cascade -label File -underline 0 -menu $file
        $file add command -label "Choose run A..." -underline 11 \
            -command [list $this chooseDirectory A_SimPath]
        $file add command -label "Choose run B..." -underline 11 \
            -command [list $this chooseDirectory B_SimPath]
        $file add separator
        $file add command -label Close -underline 0 -accelerator Ctrl+W \
            -command [list ::v2::ui::analysis::window::close $docID]

        set view [menu $bar.view -tearoff 0]
        $bar add cascade -label View -underline 0 -menu $view
        foreach unit $::v2::ui::analysis::window::units {
            lassign $unit name show title
            $view add checkbutton -label $title -variable $var($show)
            if {$name in {DocumentTypeAnalysisThroughputDataDetailed2
                    DocumentTypeAnalysisThroughputTransactionsDetailed2
                    DocumentTypeAnalysisArbitration DocumentTypeAnalysisPowerDetailed2}} {
                $view add separator
            }
        }
        $view add separator
        $view add checkbutton -label "Maximum values" -variable $var(ShowMaxValues)
        $view add checkbutton -label "Minimum values" -variable $var(ShowMinValues)

        set zoom [menu $bar.zoom -tearoff 0]
        $bar add cascade -label Zoom -underline 0 -menu $zoom
        $zoom add command -label "Zoom in" -accelerator + -command [list $this run ZoomInCommand]
        $zoom add command -label "Zoom out" -accelerator - -command [list $this run ZoomOutCommand]
        $zoom add command -label "Whole run" -accelerator Ctrl+0 \
            -command [list $this run FullZoomCommand]
        $zoom add command -label "Previous view" -accelerator BackSpace \
            -command [list $this run PrevZoomCommand]
        $zoom add separator
        foreach {label direction accelerator} {
            "Scroll left" left Left "Scroll right" right Right
            "Page left" left_fast Shift+Left "Page right" right_fast Shift+Right
            "To the start" left_end Home "To the end" right_end End
        } {
            $zoom add command -label $label -accelerator $accelerator \
                -command [list $this scroll $direction]
        }
        $zoom add separator
        $zoom add command -label "Interval \u00d710" -command [list $this run IncreaseIntervalCommand]
        $zoom add command -label "Interval \u00f710" -command [list $this run ReduceIntervalCommand]
        $zoom add separator
        $zoom add command -label "Show this view in every window" \
            -command [list $this run SyncTimeCommand]

        set help [menu $bar.help -tearoff 0]
        $bar add cascade -label Help -underline 0 -menu $help
        $help add command -label "Analysis window" -command [list $this run HelpCommand]
        $help add command -label "Help topics" -command [list $this run HelpTopicsCommand]
        $help add command -label About -command [list $this run AboutCommand]
        return
    }

    # Sides A and B: switch, directory, chooser.
    protected method makeRuns {} {
        set f [ttk::frame $top.runs -padding {6 4 6 2}]
        foreach {side on path} {A A_SimOn A_SimPath B B_SimOn B_SimPath} {
            set row [expr {$side eq "A" ? 0 : 1}]
            set var($on) [::Document::getModelVariableName $docID $on]
            ttk::checkbutton $f.on$side -text "Run $side" -variable $var($on)
            ttk::entry $f.path$side -textvariable [itcl::scope edit($path)]
            ttk::button $f.choose$side -text "\u2026" -width 3 \
                -command [list $this chooseDirectory $path]
            grid $f.on$side -row $row -column 0 -sticky w -padx {0 6} -pady 1
            grid $f.path$side -row $row -column 1 -sticky ew -pady 1
            grid $f.choose$side -row $row -column 2 -padx {4 0} -pady 1
            commitOn $f.path$side $path
            # What is wrong with the side's run, beside its directory.
            set var(${side}_SimMessage) [::Document::getModelVariableName $docID ${side}_SimMessage]
            ttk::label $f.message$side -textvariable $var(${side}_SimMessage) -foreground #b00000
            grid $f.message$side -row $row -column 3 -sticky w -padx {6 0} -pady 1
            # A long message is cut at the right, never the directory.
            grid columnconfigure $f 1 -minsize 200
        }
        grid columnconfigure $f 1 -weight 1
        pack $f -side top -fill x
        return
    }

    # The view range with the interval's buttons, then the navigation and
    # zoom buttons.
    protected method makeViewBar {} {
        set f [ttk::frame $top.view -padding {6 2 6 4}]
        set column -1
        foreach {label name width} {Start ViewStartTimeStr 10 End ViewEndTimeStr 10
                Interval ViewIntervalTimeStr 8} {
            ttk::label $f.l$name -text $label
            ttk::entry $f.e$name -width $width -textvariable [itcl::scope edit($name)] \
                -justify right
            grid $f.l$name -row 0 -column [incr column] -padx {8 3}
            grid $f.e$name -row 0 -column [incr column] -sticky w
            commitOn $f.e$name $name
        }
        foreach {name text tip command} {
            down "\u00f710" "A ten times shorter interval" ReduceIntervalCommand
            up "\u00d710" "A ten times longer interval" IncreaseIntervalCommand
        } {
            ttk::button $f.$name -text $text -width 4 -style Bar.TButton \
                -command [list $this run $command]
            tooltip $f.$name $tip
            grid $f.$name -row 0 -column [incr column] -padx {2 0}
            set enable [::Document::getEnableVariableName $docID $command]
            watch $enable [list $this followEnable $f.$name $enable]
            followEnable $f.$name $enable
        }
        grid columnconfigure $f [incr column] -weight 1
        foreach {name text tip direction} {
            toStart "|\u25c0" "To the start (Home)" left_end
            pageLeft "\u25c0\u25c0" "Page left (Shift+Left)" left_fast
            left "\u25c0" "Scroll left (Left)" left
            right "\u25b6" "Scroll right (Right)" right
            pageRight "\u25b6\u25b6" "Page right (Shift+Right)" right_fast
            toEnd "\u25b6|" "To the end (End)" right_end
        } {
            ttk::button $f.$name -text $text -width 3 -style Bar.TButton \
                -command [list $this scroll $direction]
            tooltip $f.$name $tip
            grid $f.$name -row 0 -column [incr column]
        }
        ttk::separator $f.s1 -orient vertical
        grid $f.s1 -row 0 -column [incr column] -sticky ns -padx 6
        foreach {name text tip command} {
            zoomIn "+" "Zoom in (+, wheel up)" ZoomInCommand
            zoomOut "\u2212" "Zoom out (-, wheel down)" ZoomOutCommand
            full "Whole run" "The whole run (Ctrl+0)" FullZoomCommand
            previous "Back" "The previous view (BackSpace)" PrevZoomCommand
        } {
            set width [expr {[string length $text] == 1 ? 3 : {}}]
            ttk::button $f.$name -text $text -width $width -style Bar.TButton \
                -command [list $this run $command]
            tooltip $f.$name $tip
            grid $f.$name -row 0 -column [incr column]
        }
        pack $f -side top -fill x
        return
    }

    # The scrolled stack of graphs, one per graph unit.
    protected method makeGraphs {} {
        set area [ttk::frame $top.graphs]
        set canvas [canvas $area.canvas -highlightthickness 0 -borderwidth 0 \
                        -yscrollcommand [list $area.scroll set] -background #f4f4f4]
        ttk::scrollbar $area.scroll -orient vertical -command [list $canvas yview]
        set stack [frame $canvas.stack -background #f4f4f4]
        $canvas create window 0 0 -anchor nw -window $stack -tags stack
        bind $canvas <Configure> [list $this stackResized %w]
        bind $stack <Configure> [list $this stackResized {}]
        label $stack.hint -background #f4f4f4 -foreground #606060 -pady 40 \
            -text "No graph is shown.\nChoose graphs in the View menu."
        grid $canvas -row 0 -column 0 -sticky nsew
        grid $area.scroll -row 0 -column 1 -sticky ns
        grid rowconfigure $area 0 -weight 1
        grid columnconfigure $area 0 -weight 1
        pack $area -side top -fill both -expand 1
        set n 0
        foreach unit $::v2::ui::analysis::window::units {
            makeGraph $stack [incr n] {*}$unit
        }
        layoutGraphs
        return
    }

    protected method makeGraph {stack n name show title unit format} {
        set doc [::Document::getSubdocument $docID $name]
        set unitDoc($name) $doc
        set box [frame $stack.unit$n -background #f4f4f4]
        set header [frame $box.header -background #f4f4f4]
        set heading $title
        if {$unit ne ""} {
            append heading "  ($unit)"
        }
        label $header.title -text $heading -font TkHeadingFont -background #f4f4f4 -anchor w
        label $header.source -textvariable [::Document::getModelVariableName $doc SourceTitle] \
            -background #f4f4f4 -foreground #404080 -anchor w
        ttk::button $header.hide -text "\u2715" -width 2 -style Toolbutton \
            -command [list set $var($show) 0]
        tooltip $header.hide "Hide this graph"
        pack $header.title -side left -padx {4 8}
        pack $header.source -side left
        pack $header.hide -side right
        pack $header -side top -fill x
        set g [::blt::graph $box.graph -height $::v2::ui::analysis::window::graphHeight \
                   -plotbackground white -background #f4f4f4 -borderwidth 0 \
                   -plotrelief solid -plotborderwidth 1 -leftmargin 70 -rightmargin 12 \
                   -topmargin 6 -title ""]
        $g legend configure -hide yes
        $g grid configure -hide no -color #e0e0e0 -dashes {2 2}
        $g axis configure x -command [list $this timeLabel] -title ""
        $g axis configure y -command [list $this valueLabel $format] -title ""
        $g crosshairs configure -color #a0a0a0 -dashes {3 3}
        pack $g -side top -fill both -expand 1 -padx 4 -pady {0 6}
        set unitGraph($name) $g
        set [::Document::getModelVariableName $doc BltplotWidget] $g
        bind $g <Configure> [list $this graphResized $doc %w]
        bind $g <ButtonPress-1> [list $this dragBegin $g %x]
        bind $g <B1-Motion> [list $this dragMove $g %x]
        bind $g <ButtonRelease-1> [list $this dragEnd $g %x]
        bind $g <Motion> [list $this cursorMoved $g %x %y]
        bind $g <Enter> [list $g crosshairs on]
        bind $g <Leave> [list $this cursorLeft $g]
        # The wheel: X11 sends buttons 4 and 5, other systems <MouseWheel>.
        foreach {sequence direction} {Button-4 1 Button-5 -1 MouseWheel %D} {
            bind $g <$sequence> [list $this wheel $g $doc $direction %x time]
            bind $g <Shift-$sequence> [list $this wheel $g $doc $direction %x scroll]
            bind $g <Control-$sequence> [list $this wheel $g $doc $direction %x values]
        }
        bind $g <Double-Button-1> [list $this fitValues $g $doc %x]
        set bounds [::Document::getModelVariableName $doc YAxisBounds]
        watch $bounds [list $this boundsChanged $g $bounds]
        boundsChanged $g $bounds
        watch $var($show) [list $this layoutGraphs]
        return
    }

    protected method makeStatusLine {} {
        set f [ttk::frame $top.status -padding {6 2}]
        ttk::label $f.text -textvariable $var(StatusText) -anchor w
        ttk::label $f.cursor -textvariable [itcl::scope cursorText] -anchor e -foreground #404040
        ttk::label $f.runtime -textvariable $var(TotalRuntimeStr) -anchor e -width 14
        ttk::label $f.runtimeLabel -text "Run time:"
        pack $f.text -side left -fill x -expand 1
        pack $f.runtime -side right
        pack $f.runtimeLabel -side right
        pack $f.cursor -side right -padx 12
        pack $f -side bottom -fill x -before $top.graphs
        return
    }

    protected method bindKeys {} {
        foreach {sequence script} [list \
                <Key-plus> [list $this key run ZoomInCommand] \
                <Key-equal> [list $this key run ZoomInCommand] \
                <Key-KP_Add> [list $this key run ZoomInCommand] \
                <Key-minus> [list $this key run ZoomOutCommand] \
                <Key-KP_Subtract> [list $this key run ZoomOutCommand] \
                <Control-Key-0> [list $this run FullZoomCommand] \
                <Key-BackSpace> [list $this key run PrevZoomCommand] \
                <Key-Left> [list $this key scroll left] \
                <Key-Right> [list $this key scroll right] \
                <Shift-Key-Left> [list $this key scroll left_fast] \
                <Shift-Key-Right> [list $this key scroll right_fast] \
                <Key-Home> [list $this key scroll left_end] \
                <Key-End> [list $this key scroll right_end] \
                <Control-Key-w> [list ::v2::ui::analysis::window::close $docID]] {
            bind $top $sequence $script
        }
        return
    }

    # ---- Actions ------------------------------------------------------------------------------

    # Runs the window's command NAME with its arguments; an error is shown.
    public method run {name args} {
        runOn $docID $name {*}$args
    }

    # Runs the command NAME of the document DOC; an error is shown.
    protected method runOn {doc name args} {
        if {[catch {::Document::runCommand $doc $name {*}$args} message]} {
            catch {::UI::Message::errorMessage $message}
        }
        return
    }

    public method scroll {direction} {
        run ScrollCommand ScrollDirection $direction
    }

    # A shortcut: ignored while an entry has the focus (it edits there).
    public method key {action args} {
        set focus [focus]
        if {$focus ne "" && [winfo class $focus] in {Entry TEntry}} {
            return
        }
        $action {*}$args
        return -code break
    }

    # A turn of the wheel over GRAPH (of the unit document DOC) at X: DELTA
    # above 0 is up (in), below 0 down (out). WHAT: "time" zooms the view
    # (the graph's values when the pointer is over its value axis),
    # "scroll" scrolls it, "values" zooms the graph's values.
    public method wheel {graph doc delta x what} {
        if {$delta == 0} {
            return
        }
        if {$what eq "time" && [overValueAxis $graph $x]} {
            set what values
        }
        set in [expr {$delta > 0}]
        switch -- $what {
            scroll {scroll [expr {$in ? "left" : "right"}]}
            values {runOn $doc [expr {$in ? "ZoomInY" : "ZoomOutY"}]}
            default {run [expr {$in ? "ZoomInCommand" : "ZoomOutCommand"}]}
        }
        return
    }

    # A double click on GRAPH's value axis: the values fit the lines again.
    public method fitValues {graph doc x} {
        if {[overValueAxis $graph $x]} {
            runOn $doc AutoZoomY
        }
        return
    }

    # Whether X (in GRAPH) lies left of the plot, over the value axis.
    protected method overValueAxis {graph x} {
        return [expr {$x < [$graph extents leftmargin]}]
    }

    public method chooseDirectory {name} {
        set initial [file dirname [set $var($name)]]
        if {![file isdirectory $initial]} {
            set initial [pwd]
        }
        set chosen [tk_chooseDirectory -parent $top -initialdir $initial -mustexist 1 \
                        -title "Simulation directory"]
        if {$chosen ne ""} {
            set edit($name) $chosen
            commit $name
            set side [string index $name 0]
            set $var(${side}_SimOn) 1
        }
        return
    }

    # ---- Texts being edited -------------------------------------------------------------------

    # The entry commits its text to the variable NAME with Return and when it
    # loses the focus; Escape gives the variable's text back.
    protected method commitOn {entry name} {
        bind $entry <Return> [list $this commit $name]
        bind $entry <KP_Enter> [list $this commit $name]
        bind $entry <FocusOut> [list $this commit $name]
        bind $entry <Escape> [list $this textChanged $name]
        return
    }

    public method commit {name} {
        if {$edit($name) ne [set $var($name)]} {
            # A value the document refuses is put back by its trace.
            if {[catch {set $var($name) $edit($name)} message]} {
                catch {::UI::Message::errorMessage $message}
                textChanged $name
            }
        }
        return
    }

    public method textChanged {name args} {
        set edit($name) [set $var($name)]
        return
    }

    # ---- Following the document ---------------------------------------------------------------

    # Calls SCRIPT (with the trace's arguments) whenever VARIABLE is written.
    protected method watch {variable script} {
        set trace [list ::v2::ui::analysis::window::Notify $script]
        trace add variable $variable write $trace
        lappend traces [list $variable $trace]
        return
    }

    public method titleChanged {args} {
        wm title $top [set $var(Title)]
        return
    }

    public method followEnable {button variable args} {
        set enabled 1
        catch {set enabled [set $variable]}
        $button state [expr {$enabled ? "!disabled" : "disabled"}]
        return
    }

    # Packs the graphs whose Show variable is 1, in the units' order; the
    # hint when there is none.
    public method layoutGraphs {args} {
        set stack $top.graphs.canvas.stack
        set shown 0
        set n 0
        foreach unit $::v2::ui::analysis::window::units {
            set box $stack.unit[incr n]
            pack forget $box
            if {[set $var([lindex $unit 1])]} {
                pack $box -side top -fill x
                incr shown
            }
        }
        if {$shown} {
            pack forget $stack.hint
        } else {
            pack $stack.hint -side top -fill x
        }
        return
    }

    public method stackResized {width} {
        set canvas $top.graphs.canvas
        if {$width ne ""} {
            $canvas itemconfigure stack -width $width
        }
        $canvas configure -scrollregion [$canvas bbox all]
        return
    }

    public method graphResized {doc width} {
        set variable [::Document::getModelVariableName $doc PlotWidth]
        if {[set $variable] != $width} {
            set $variable $width
        }
        return
    }

    # The unit's "YAxisBounds": {0} follows the data, {low high} fixes the
    # range.
    public method boundsChanged {graph variable args} {
        set bounds [set $variable]
        if {[llength $bounds] >= 2} {
            $graph axis configure y -min [lindex $bounds 0] -max [lindex $bounds 1]
        } else {
            $graph axis configure y -max ""
        }
        return
    }

    # ---- Labels -------------------------------------------------------------------------------

    public method timeLabel {graph value} {
        return [::Document::runCommandWithResult $docID FormatTimeValueCommand TimeArg $value]
    }

    public method valueLabel {format graph value} {
        switch -- $format {
            bytes {set command FormatBytesPerUSValue}
            transactions {set command FormatTransactionsPerUSValue}
            default {set command DefaultFormatGraphValue}
        }
        return [::Document::runCommandWithResult $docID $command ValueArg $value]
    }

    # ---- Cursor and drag-to-zoom --------------------------------------------------------------

    public method cursorMoved {graph x y} {
        $graph crosshairs configure -position @$x,$y
        if {$dragGraph eq $graph} {
            dragMove $graph $x
        }
        if {![$graph inside $x $y]} {
            set cursorText ""
            return
        }
        set time [expr {round([$graph axis invtransform x $x])}]
        set value [$graph axis invtransform y $y]
        set cursorText "[timeLabel $graph $time]   [format %.4g $value]"
        return
    }

    public method cursorLeft {graph} {
        $graph crosshairs off
        set cursorText ""
        return
    }

    public method dragBegin {graph x} {
        focus $top
        set dragGraph $graph
        set dragX $x
        set dragStart [$graph axis invtransform x $x]
        return
    }

    public method dragMove {graph x} {
        if {$dragGraph ne $graph} {
            return
        }
        set now [$graph axis invtransform x $x]
        set coordinates [list $dragStart -Inf $now -Inf $now Inf $dragStart Inf]
        if {[$graph marker exists zoomBox]} {
            $graph marker configure zoomBox -coords $coordinates
        } else {
            $graph marker create polygon -name zoomBox -coords $coordinates \
                -fill #cfe0ff -outline #3060c0 -under yes
        }
        return
    }

    public method dragEnd {graph x} {
        if {$dragGraph ne $graph} {
            return
        }
        set dragGraph ""
        catch {$graph marker delete zoomBox}
        if {abs($x - $dragX) < 5} {
            return
        }
        set end [$graph axis invtransform x $x]
        set from [expr {max(0, round(min($dragStart, $end)))}]
        set to [expr {max(0, round(max($dragStart, $end)))}]
        run SetZoomCommand StartTimeArg $from EndTimeArg $to
        return
    }

    # ---- Small helpers ------------------------------------------------------------------------

    # A tooltip: TEXT shown under WIDGET while the pointer rests on it.
    protected method tooltip {widget text} {
        bind $widget <Enter> [list ::v2::ui::analysis::window::ShowTip $widget $text]
        bind $widget <Leave> [list ::v2::ui::analysis::window::HideTip]
        bind $widget <ButtonPress> [list ::v2::ui::analysis::window::HideTip]
        return
    }
}

# Runs SCRIPT for a variable trace, dropping the trace's own arguments.
proc ::v2::ui::analysis::window::Notify {script args} {
    uplevel #0 $script
}

proc ::v2::ui::analysis::window::ShowTip {widget text} {
    HideTip
    variable tipAfter [after 600 [list ::v2::ui::analysis::window::PlaceTip $widget $text]]
    return
}

proc ::v2::ui::analysis::window::PlaceTip {widget text} {
    if {![winfo exists $widget]} {
        return
    }
    set tip .analysisTooltip
    toplevel $tip -background #ffffe0 -borderwidth 1 -relief solid
    wm overrideredirect $tip 1
    label $tip.text -text $text -background #ffffe0 -padx 4 -pady 2
    pack $tip.text
    wm geometry $tip +[winfo rootx $widget]+[expr {[winfo rooty $widget] + [winfo height $widget] + 2}]
    return
}

proc ::v2::ui::analysis::window::HideTip {} {
    variable tipAfter
    if {[info exists tipAfter]} {
        after cancel $tipAfter
        unset tipAfter
    }
    catch {destroy .analysisTooltip}
    return
}
