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
#   menu bar      File (sides A and B, close, quit), View (which graphs, maximum
#                 and minimum overlays, Refresh), Zoom (zoom, scroll,
#                 interval, synchronise), Help
#   runs          side A and B: switch ("A_SimOn", "B_SimOn"), directory
#                 ("A_SimPath", "B_SimPath", committed when the entry loses
#                 the focus; Return also switches the side on, which opens
#                 it), a directory chooser and what is wrong with the run
#                 ("A_SimMessage", "B_SimMessage")
#   view          "ViewStartTimeStr", "ViewEndTimeStr", "ViewIntervalTimeStr"
#                 (committed with Return or when the entry loses the focus;
#                 a time of 0 is shown with a unit too, "us" as "\u00b5s";
#                 a text that is no time is refused, the line under the
#                 fields saying why), the scroll, zoom
#                 and interval buttons (the interval buttons follow their
#                 enable variables); the three groups (fields, interval
#                 and scroll buttons, zoom buttons) flow into as many rows
#                 as the window's width needs
#   panes         $top.panes, a paned window: at the left the design tree,
#                 the four summary tables (package v2:ui:analysis:tables),
#                 shown while "ShowDesignTree" is 1; at the right $top.right,
#                 a paned window of the graphs over the reports; the sashes
#                 between them can be dragged
#   graphs        one blt::graph per graph unit of the window, stacked in a
#                 scrolled area in the units' order; a unit's graph is shown
#                 while its Show variable is 1 and made at its first show,
#                 or when asked for (graphOf, a read of the unit's
#                 "BltplotWidget"), the unit document then giving it what it
#                 holds ("::v2::ui::analysis::window::graphMade"); the shown
#                 graphs share the area's height (none lower than
#                 minGraphHeight). Only the
#                 graphs in the visible part of the area are drawn: a graph
#                 scrolled out of it is unmapped and kept one pixel large
#                 (a blank of its size takes its place in its box), so BLT
#                 neither lays it out nor draws it at each view change; its
#                 lines and vectors are kept up to date all the same, and it
#                 is drawn as it is once scrolled in
#   legend        above each graph, one entry per line: the side's mark
#                 (square A, triangle B) and a piece of the line in its
#                 colour and dashes (side B's lines are dashed), its label
#                 (the object and the run letter) and, while the pointer is
#                 over the graph, the line's value in the segment under it
#                 (the read-out, below)
#   reports       the report tables (package v2:ui:analysis:window:Reports),
#                 shown while "ShowReportView" is 1
#   status line   "StatusText", a note (why a command did nothing), the
#                 time at the pointer, "TotalRuntimeStr"
#   sessions      opening and saving sessions, duplicating the window,
#                 printing the report, copy and paste (package
#                 v2:ui:analysis:window:Sessions)
#
# Each graph: its path is the unit's "BltplotWidget", its width goes into
# the unit's "PlotWidth" on <Configure>, its y range follows the unit's
# "YAxisBounds", its time labels come from "FormatTimeValueCommand" and its
# value labels from "DefaultFormatGraphValue" (rates from
# "FormatBytesPerUSValue" and "FormatTransactionsPerUSValue"), less those
# that would stand closer than a line of text to the one below (ValueLabel).
# A legend shows at most legendRows rows, and fewer when more would leave
# the plot lower than minGraphHeight in a box as high as the graph area.
#
# Read-out: with the pointer over a graph's plot, the graph's header and the
# status line show the time at the pointer ("FormatTimeValueCommand") and
# each legend entry the value of its line in the segment under the pointer,
# formatted as the value axis is, with the unit (a dash where the line has
# no value there). Units show the micro sign ("LETTER_MU").
#
# Mouse and keys (the keys act unless an entry has the focus, also after a
# click in a table; help text: package v2:ui:analysis:window:Help):
#   drag with button 1 over a graph   zoom to the dragged time range
#   wheel over a graph's plot         zoom time in (up) and out (down)
#                                     around the time under the pointer,
#                                     which stays under it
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
#   F5                                Refresh ("RefreshCommand": each run's
#                                     database read again, a live run asked
#                                     to bring its data up to date), also
#                                     while an entry has the focus
#   Ctrl+W, the window manager's close    close the window ("DestroyAnalysisWindow")
#   Ctrl+Q                            File > Quit: every analysis window
#                                     closed, the viewer ended
#
# Closing: the window's close runs "DestroyAnalysisWindow"; the program
# destroys the toplevel, whose <Destroy> deletes the object (the program
# then counts the objects of this class to end a stand-alone viewer).

package require Itcl 3.4
pelmar_package_require v2:ui:analysis:tables
pelmar_package_require v2:ui:analysis:window:Reports
pelmar_package_require v2:ui:analysis:window:Sessions
pelmar_package_require v2:ui:analysis:window:Help
pelmar_package_require UI:Window

namespace eval ::v2::ui::analysis::window {
    # The compact buttons of the view bar.
    ttk::style configure Bar.TButton -padding {3 1}
    # The BLT area pattern of unused monitors in the detailed graphs.
    variable unused_pattern ::v2::ui::analysis::window::unused_pattern
    if {[llength [info commands ::blt::bitmap]] &&
            ![::blt::bitmap exists $unused_pattern]} {
        ::blt::bitmap define $unused_pattern {{8 8} {0x11 0x22 0x44 0x88 0x11 0x22 0x44 0x88}}
    }

    # The time fields of the view bar: variable and the field's label.
    variable timeFields
    array set timeFields {ViewStartTimeStr Start ViewEndTimeStr End ViewIntervalTimeStr Interval}
    # The graph units in the window's order: the unit's interface name, its
    # Show variable, its title, the unit of its values and how its value
    # labels are formatted. The program's table of units gives them (the
    # window's constant "GraphUnitList"); each view sets them as it is made.
    variable units {}
    # The lowest a graph's plot is made when the graphs share the area.
    variable minGraphHeight 80
    # How a graph's plot (or the blank standing for it) is packed in its box.
    variable plotPacking {-side top -fill both -expand 1 -padx 4 -pady {0 6}}
    # The legend: at most this many rows are shown (the wheel scrolls the
    # rest); the room kept for an entry's value.
    variable legendRows 4
    variable legendValueWidth 96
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
    # Per graph unit (by interface name): its document, its box's path and,
    # once made, its graph's path; until then the read trace that makes it
    # ({variable script}).
    protected variable unitDoc
    protected variable unitBox
    protected variable unitGraph
    protected variable graphAsked
    # The texts being edited in the entries, by variable name.
    protected variable edit
    # The traces this object put on document variables: {name script} pairs.
    protected variable traces {}
    # The drag of a zoom: the graph and the time where it started.
    protected variable dragGraph ""
    protected variable dragStart ""
    protected variable dragX 0
    # The time at the pointer (status line).
    protected variable cursorText ""
    # Per graph: its box, whether its lines are stacked (a detailed unit),
    # the format and unit of its values, its legend entries (each a list of
    # the element, its y vector and the canvas item of its value) and the
    # time label of its header.
    protected variable graphBox
    protected variable graphStacked
    protected variable graphFormat
    protected variable graphUnit
    protected variable legendEntries
    # The row of each group of the view bar.
    protected variable viewBarRows {}
    # Per graph: what its legend was made from (its lines, the styles, its
    # width), and its rows with their height.
    protected variable legendSignature
    protected variable legendShape
    # Per graph: the height its value labels were last asked for at.
    protected variable labelHeight
    # The run time as the status line shows it (with the micro sign).
    protected variable runtimeText ""
    # The pending clearing of the line under the view fields.
    protected variable viewNoteAfter ""
    # Pending idle work: the graphs' heights, the legends to rebuild, the
    # graphs to map or unmap as they come into or go out of sight.
    protected variable fitPending 0
    protected variable legendPending
    protected variable seenPending 0

    # Builds the view of the window document ID: toplevel, menus, panes, graphs,
    # reports and keys, and follows the document's variables; a failure is printed
    # to stderr and raised.
    constructor {id} {
        set docID $id
        set ::v2::ui::analysis::window::units \
            [set [::Document::getModelVariableName $docID GraphUnitList]]
        foreach name {Title WidgetName StatusText TotalRuntimeStr A_SimOn A_SimPath B_SimOn
                B_SimPath ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr ShowMaxValues
                ShowMinValues LongViewStartTime LongViewEndTime TotalRuntimeInViewResolution
                DefaultTimeUnit DescriptorDatabaseStyleAndColorList ZoomNote} {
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
            placeWindow
            makeRuns
            makeViewBar
            makePanes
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
        watch $var(TotalRuntimeStr) [list $this runtimeChanged]
        runtimeChanged
        foreach name {A_SimPath B_SimPath ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr} {
            watch $var($name) [list $this textChanged $name]
            textChanged $name
        }
        # A zoom the program refused says why in the status line.
        watch $var(ZoomNote) [list $this zoomRefused]
    }

    # Removes the view's traces and pending idle work and destroys its toplevel
    # (without deleting the object a second time).
    destructor {
        foreach trace $traces {
            lassign $trace name script
            catch {trace remove variable $name write $script}
        }
        foreach name [array names graphAsked] {
            lassign $graphAsked($name) variable script
            catch {trace remove variable $variable read $script}
        }
        foreach name [array names legendPending] {
            after cancel $legendPending($name)
        }
        if {$fitPending ne "0"} {
            after cancel $fitPending
        }
        if {$seenPending ne "0"} {
            after cancel $seenPending
        }
        if {$viewNoteAfter ne ""} {
            after cancel $viewNoteAfter
        }
        if {$top ne "" && [winfo exists $top]} {
            bind $top <Destroy> {}
            destroy $top
        }
    }

    # ---- Building the window -----------------------------------------------------------------

    # The toplevel, withdrawn until placeWindow.
    protected method makeWindow {} {
        set n 0
        while {[winfo exists .analysis$n]} {
            incr n
        }
        set top .analysis$n
        toplevel $top -class AnalysisWindow
        wm withdraw $top
        wm minsize $top 640 420
        wm protocol $top WM_DELETE_WINDOW [list ::v2::ui::analysis::window::close $docID]
        bind $top <Destroy> [list ::v2::ui::analysis::window::forget $this %W $top]
        return
    }

    # Shows the toplevel (with its menu bar), sized for a laptop screen and
    # placed where the main document's placement variables say, when they
    # say it; never larger than the screen it opens on.
    protected method placeWindow {} {
        set main [::Document::getMainDocument]
        set size {1180 780}
        set place {}
        if {![catch {
            set w [set [::Document::getModelVariableName $main WindowWidthAnalysis]]
            set h [set [::Document::getModelVariableName $main WindowHeightAnalysis]]
            set x [set [::Document::getModelVariableName $main XCoordAnalysis]]
            set y [set [::Document::getModelVariableName $main YCoordAnalysis]]
        }] && $w > 0 && $h > 0} {
            set size [list $w $h]
            set place [list $x $y]
        }
        ::UI::fitToScreen $top {*}$size {*}$place
        wm deiconify $top
        return
    }

    # The menu bar: File (runs, close, quit), View (the graphs, maximum and
    # minimum, Refresh), Zoom and Help; each entry runs the window's command.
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
        $file add command -label Quit -underline 0 -accelerator Ctrl+Q \
            -command ::v2::ui::analysis::window::quit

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
        $view add separator
        $view add command -label Refresh -underline 0 -accelerator F5 \
            -command [list $this run RefreshCommand]

        set zoom [menu $bar.zoom -tearoff 0]
        $bar add cascade -label Zoom -underline 0 -menu $zoom
        $zoom add command -label "Zoom in" -accelerator + -command [list $this zoomIn]
        # Greyed at the narrowest view, as the tool bar's +.
        set enable [::Document::getEnableVariableName $docID ZoomInCommand]
        watch $enable [list $this followEnableEntry $zoom "Zoom in" $enable]
        followEnableEntry $zoom "Zoom in" $enable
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
        $help add command -label "Analysis window" \
            -command [list ::v2::ui::analysis::window::help::show $top]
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
            # Return: the side on, which opens it.
            foreach key {<Return> <KP_Enter>} {
                bind $f.path$side $key [list $this openSide $side]
            }
            # What is wrong with the side's run, beside its directory.
            set var(${side}_SimMessage) [::Document::getModelVariableName $docID ${side}_SimMessage]
            ttk::label $f.message$side -textvariable $var(${side}_SimMessage) -foreground #b00000
            grid $f.message$side -row $row -column 3 -sticky w -padx {6 0} -pady 1
            # The directory keeps at least its minimum width; a long message
            # goes on in lines of its own (runsResized), never cut.
            grid columnconfigure $f 1 -minsize 200
        }
        grid columnconfigure $f 1 -weight 1
        bind $f <Configure> [list $this runsResized %w]
        pack $f -side top -fill x
        return
    }

    # The runs' rows WIDTH pixels wide: what is wrong with a run wraps within
    # the half of it beside the directory.
    public method runsResized {width} {
        # (BLT replaces the math function max with its vectors' own.)
        set wrap [expr {$width / 2 - 40}]
        if {$wrap < 200} {
            set wrap 200
        }
        foreach side {A B} {
            $top.runs.message$side configure -wraplength $wrap
        }
        return
    }

    # The view bar: the view range, then the interval's and the navigation
    # buttons, then the zoom buttons; the groups flow into as many rows as
    # the window's width needs.
    protected method makeViewBar {} {
        set f [ttk::frame $top.view -padding {6 2 6 4}]
        # The rows the groups flow into (made first: they hold the groups).
        foreach row {0 1 2} {
            ttk::frame $f.row$row
        }
        set fields [ttk::frame $f.fields]
        set moves [ttk::frame $f.moves]
        set zooms [ttk::frame $f.zooms]
        set column -1
        # Wide enough for "17.018529 us".
        foreach {label name width} {Start ViewStartTimeStr 14 End ViewEndTimeStr 14
                Interval ViewIntervalTimeStr 12} {
            ttk::label $fields.l$name -text $label
            ttk::entry $fields.e$name -width $width -textvariable [itcl::scope edit($name)] \
                -justify right
            grid $fields.l$name -row 0 -column [incr column] -padx {8 3}
            grid $fields.e$name -row 0 -column [incr column] -sticky w
            commitOn $fields.e$name $name
        }
        set column -1
        foreach {name text tip command} {
            down "\u00f710" "A ten times shorter interval" ReduceIntervalCommand
            up "\u00d710" "A ten times longer interval" IncreaseIntervalCommand
        } {
            ttk::button $moves.$name -text $text -width 4 -style Bar.TButton \
                -command [list $this run $command]
            tooltip $moves.$name $tip
            grid $moves.$name -row 0 -column [incr column] -padx {2 0}
            set enable [::Document::getEnableVariableName $docID $command]
            watch $enable [list $this followEnable $moves.$name $enable]
            followEnable $moves.$name $enable
        }
        ttk::separator $moves.s0 -orient vertical
        grid $moves.s0 -row 0 -column [incr column] -sticky ns -padx 6
        foreach {name text tip direction} {
            toStart "|\u25c0" "To the start (Home)" left_end
            pageLeft "\u25c0\u25c0" "Page left (Shift+Left)" left_fast
            left "\u25c0" "Scroll left (Left)" left
            right "\u25b6" "Scroll right (Right)" right
            pageRight "\u25b6\u25b6" "Page right (Shift+Right)" right_fast
            toEnd "\u25b6|" "To the end (End)" right_end
        } {
            ttk::button $moves.$name -text $text -width 3 -style Bar.TButton \
                -command [list $this scroll $direction]
            tooltip $moves.$name $tip
            grid $moves.$name -row 0 -column [incr column]
        }
        set column -1
        foreach {name text tip command} {
            zoomIn "+" "Zoom in (+, wheel up)" ZoomInCommand
            zoomOut "\u2212" "Zoom out (-, wheel down)" ZoomOutCommand
            full "Whole run" "The whole run (Ctrl+0)" FullZoomCommand
            previous "Back" "The previous view (BackSpace)" PrevZoomCommand
            refresh "Refresh" "The runs read again, a live run brought up to date (F5)"
                RefreshCommand
        } {
            set width [expr {[string length $text] == 1 ? 3 : {}}]
            ttk::button $zooms.$name -text $text -width $width -style Bar.TButton \
                -command [list $this run $command]
            tooltip $zooms.$name $tip
            grid $zooms.$name -row 0 -column [incr column]
        }
        # + is greyed at the narrowest view.
        set enable [::Document::getEnableVariableName $docID ZoomInCommand]
        watch $enable [list $this followEnable $zooms.zoomIn $enable]
        followEnable $zooms.zoomIn $enable
        # Why a typed time was refused (packed under the rows while it
        # says something).
        ttk::label $f.message -foreground #b00000 -anchor w
        viewBarResized 100000
        bind $f <Configure> [list $this viewBarResized %w]
        pack $f -side top -fill x
        return
    }

    # The view bar WIDTH pixels wide: its groups side by side, a group that
    # does not fit any more in the next row.
    public method viewBarResized {width} {
        set f $top.view
        set rows {}
        set row 0
        set used 0
        foreach group {fields moves zooms} {
            set need [expr {[winfo reqwidth $f.$group] + 8}]
            if {$used > 0 && $used + $need > $width - 12} {
                incr row
                set used 0
            }
            lappend rows $row
            incr used $need
        }
        if {$rows eq $viewBarRows} {
            return
        }
        set viewBarRows $rows
        foreach row {0 1 2} {
            pack forget $f.row$row
        }
        foreach group {fields moves zooms} row $rows {
            pack $f.$group -in $f.row$row -side left -padx {0 8}
            pack $f.row$row -side top -fill x
        }
        # The refusal of a typed time stays under the rows.
        if {[winfo exists $f.message] && [winfo manager $f.message] eq "pack"} {
            pack forget $f.message
            pack $f.message -side top -anchor w -padx 8
        }
        return
    }

    # The paned windows: the design tree (added by its package) beside
    # $top.right, which holds the graphs over the reports.
    protected method makePanes {} {
        ttk::panedwindow $top.panes -orient horizontal
        ttk::panedwindow $top.right -orient vertical
        $top.panes add $top.right -weight 1
        pack $top.panes -side top -fill both -expand 1
        return
    }

    # The scrolled stack of graphs, one per graph unit. A unit's box and
    # graph are made when it is first shown, or when anything asks for its
    # graph (graphOf, or a read of its "BltplotWidget", which names the
    # graph's path from the start); until then its plot document keeps its
    # lines without a widget.
    protected method makeGraphs {} {
        set area [ttk::frame $top.graphs]
        set canvas [canvas $area.canvas -highlightthickness 0 -borderwidth 0 \
                        -yscrollcommand [list $this graphsScrolled $area.scroll] \
                        -background #f4f4f4 \
                        -width 400 -height 200]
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
        $top.right add $area -weight 1
        set n 0
        foreach unit $::v2::ui::analysis::window::units {
            lassign $unit name show
            set doc [::Document::getSubdocument $docID $name]
            set unitDoc($name) $doc
            set unitBox($name) $stack.unit[incr n]
            set widget [::Document::getModelVariableName $doc BltplotWidget]
            set $widget $unitBox($name).graph
            set trace [list ::v2::ui::analysis::window::GraphAsked $this $name]
            trace add variable $widget read $trace
            set graphAsked($name) [list $widget $trace]
            watch $var($show) [list $this layoutGraphs]
        }
        layoutGraphs
        return
    }

    # The graph of the unit NAME (its interface name), made when it is not
    # made yet.
    public method graphOf {name} {
        if {![info exists unitGraph($name)]} {
            foreach unit $::v2::ui::analysis::window::units {
                if {[lindex $unit 0] eq $name} {
                    makeGraph $unitBox($name) {*}$unit
                }
            }
        }
        return $unitGraph($name)
    }

    # The box BOX of the graph of unit NAME (header, legend, plot), not packed:
    # registers the plot with the unit document, which draws its lines in it,
    # and binds mouse and wheel.
    protected method makeGraph {box name show title unit format} {
        lassign $graphAsked($name) widget trace
        trace remove variable $widget read $trace
        unset graphAsked($name)
        set doc $unitDoc($name)
        frame $box -background #f4f4f4
        set header [frame $box.header -background #f4f4f4]
        set heading $title
        if {$unit ne ""} {
            append heading "  ([micro $unit])"
        }
        label $header.title -text $heading -font TkHeadingFont -background #f4f4f4 -anchor w
        label $header.source -textvariable [::Document::getModelVariableName $doc SourceTitle] \
            -background #f4f4f4 -foreground #404080 -anchor w
        label $header.at -text "" -background #f4f4f4 -foreground #404040 -anchor e
        ttk::button $header.hide -text "\u2715" -width 2 -style Toolbutton \
            -command [list set $var($show) 0]
        tooltip $header.hide "Hide this graph"
        pack $header.title -side left -padx {4 8}
        pack $header.source -side left
        pack $header.hide -side right
        pack $header.at -side right -padx 8
        pack $header -side top -fill x
        set legend [canvas $box.legend -height 1 -highlightthickness 0 -borderwidth 0 \
                        -background #f4f4f4]
        pack $legend -side top -fill x -padx {8 4}
        set g [::blt::graph $box.graph -height $::v2::ui::analysis::window::minGraphHeight \
                   -plotbackground white -background #f4f4f4 -borderwidth 0 \
                   -plotrelief solid -plotborderwidth 1 -leftmargin 70 -rightmargin 12 \
                   -topmargin 6 -title ""]
        $g legend configure -hide yes
        $g grid configure -hide no -color #e0e0e0 -dashes {2 2}
        $g axis configure x -command [list ::v2::ui::analysis::window::TimeLabel $docID] -title ""
        $g axis configure y -command [list ::v2::ui::analysis::window::ValueLabel $docID $format] \
            -title ""
        ::v2::ui::analysis::window::LabelsOf $g
        $g crosshairs configure -color #a0a0a0 -dashes {3 3}
        pack $g {*}$::v2::ui::analysis::window::plotPacking
        set unitGraph($name) $g
        set graphBox($g) $box
        set graphFormat($g) $format
        set graphUnit($g) $unit
        set graphStacked($g) [set [::Document::getModelVariableName $doc HasSourceInformation]]
        set legendEntries($g) {}
        set [::Document::getModelVariableName $doc BltplotWidget] $g
        bind $g <Configure> [list $this plotResized $g $doc %w %h]
        # The blank standing for the graph while it is out of sight (packed
        # as the graph is, so the box keeps its size); its width is the
        # graph's.
        frame $box.blank -background #f4f4f4 -borderwidth 0 -highlightthickness 0
        # Where the graph is kept while out of sight: a frame never shown,
        # in which the graph is placed one pixel large and stays unmapped.
        # BLT lays out no graph of that size, so a view change costs it
        # nothing for the graph until it comes back into sight.
        frame $box.park -width 1 -height 1
        bind $box.blank <Configure> [list $this graphResized $doc %w]
        bind $box <Configure> [list $this seeLater]
        bind $g <ButtonPress-1> [list $this dragBegin $g %x]
        bind $g <B1-Motion> [list $this dragMove $g %x]
        bind $g <ButtonRelease-1> [list $this dragEnd $g %x]
        bind $g <Motion> [list $this cursorMoved $g %x %y]
        bind $g <Enter> [list $g crosshairs on]
        bind $g <Leave> [list $this cursorLeft $g]
        # The graph's lines changed (the plot document says so).
        bind $g <<LinesShown>> [list $this legendChanged $g]
        bind $legend <Configure> [list $this legendChanged $g]
        # The wheel: X11 sends buttons 4 and 5, other systems <MouseWheel>.
        foreach {sequence direction} {Button-4 1 Button-5 -1 MouseWheel %D} {
            bind $g <$sequence> [list $this wheel $g $doc $direction %x time]
            bind $g <Shift-$sequence> [list $this wheel $g $doc $direction %x scroll]
            bind $g <Control-$sequence> [list $this wheel $g $doc $direction %x values]
        }
        foreach {sequence direction} {Button-4 -1 Button-5 1} {
            bind $legend <$sequence> [list $legend yview scroll $direction units]
        }
        bind $g <Double-Button-1> [list $this fitValues $g $doc %x]
        set bounds [::Document::getModelVariableName $doc YAxisBounds]
        watch $bounds [list $this boundsChanged $g $bounds]
        boundsChanged $g $bounds
        # The plot document draws what it holds (Tcl re-enters the program).
        ::v2::ui::analysis::window::graphMade $doc
        return
    }

    # The status line under the panes: the program's status text, the note, the
    # cursor's time and the run time.
    protected method makeStatusLine {} {
        set f [ttk::frame $top.status -padding {6 2}]
        ttk::label $f.text -textvariable $var(StatusText) -anchor w
        ttk::label $f.note -text "" -anchor w -foreground #a03000
        ttk::label $f.cursor -textvariable [itcl::scope cursorText] -anchor e -foreground #404040
        ttk::label $f.runtime -textvariable [itcl::scope runtimeText] -anchor e -width 14
        ttk::label $f.runtimeLabel -text "Run time:"
        pack $f.text -side left
        pack $f.note -side left -fill x -expand 1 -padx 12
        pack $f.runtime -side right
        pack $f.runtimeLabel -side right
        pack $f.cursor -side right -padx 12
        pack $f -side bottom -fill x -before $top.panes
        return
    }

    # Binds the zoom, scroll, close and quit keys on the toplevel (the zoom and
    # scroll ones skip entries).
    protected method bindKeys {} {
        foreach {sequence script} [list \
                <Key-plus> [list $this key zoomIn] \
                <Key-equal> [list $this key zoomIn] \
                <Key-KP_Add> [list $this key zoomIn] \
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
                <Key-F5> [list $this run RefreshCommand] \
                <Control-Key-w> [list ::v2::ui::analysis::window::close $docID] \
                <Control-Key-q> ::v2::ui::analysis::window::quit] {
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

    # Zooms in ("ZoomInCommand"); at the narrowest view, where the command is
    # disabled, the status line says why instead.
    public method zoomIn {} {
        set enable [::Document::getEnableVariableName $docID ZoomInCommand]
        set enabled 1
        catch {set enabled [set $enable]}
        if {$enabled} {
            run ZoomInCommand
            return
        }
        set width [expr {[set $var(LongViewEndTime)] - [set $var(LongViewStartTime)]}]
        if {$width >= 4} {
            ::v2::ui::analysis::window::Note $top \
                [::v2::ui::analysis::window::zoomRefusal $docID [expr {$width / 2}]]
        }
        return
    }

    # The program refused a zoom: the status line says why (a trace
    # callback on "ZoomNote").
    public method zoomRefused {args} {
        set text [set $var(ZoomNote)]
        if {$text ne ""} {
            ::v2::ui::analysis::window::Note $top $text
        }
        return
    }

    # Scrolls the view in DIRECTION through "ScrollCommand" (Tcl re-enters the
    # program); an error is shown.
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
            default {zoomAround $graph $x $in}
        }
        return
    }

    # Zooms time in (IN 1: half the width) or out (twice) so that the time
    # under X in GRAPH stays where it is, inside the run.
    public method zoomAround {graph x in} {
        set start [set $var(LongViewStartTime)]
        set end [set $var(LongViewEndTime)]
        set total [set $var(TotalRuntimeInViewResolution)]
        set width [expr {double($end - $start)}]
        if {$width < 4 && $in} {
            return
        }
        set time [$graph axis invtransform x $x]
        set time [expr {min(max($time, $start), $end)}]
        set newWidth [expr {$in ? $width / 2 : $width * 2}]
        set from [expr {$time - ($time - $start) * $newWidth / $width}]
        set to [expr {$from + $newWidth}]
        if {$total > 0} {
            if {$to > $total} {
                set from [expr {$from - ($to - $total)}]
                set to $total
            }
            if {$from < 0} {
                set to [expr {min($to - $from, $total)}]
                set from 0
            }
        }
        run SetZoomCommand StartTimeArg [expr {round(max($from, 0))}] \
            EndTimeArg [expr {round($to)}]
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

    # Return in side SIDE's directory: the text committed and the side on.
    public method openSide {side} {
        commit ${side}_SimPath
        if {[string trim [set $var(${side}_SimPath)]] ne "" && ![set $var(${side}_SimOn)]} {
            set $var(${side}_SimOn) 1
        }
        return -code break
    }

    # Lets the user pick the directory of run variable NAME (A_SimPath or
    # B_SimPath), commits it and switches the side on; cancelling changes nothing.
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

    # Writes the edited text of NAME to the document (Tcl re-enters the program
    # through its links); a refused value is shown and the entry reset. A
    # time field's text that is no time is refused here: the field keeps
    # its old text, and the line under the view fields says why ("Start:
    # not a time: abc").
    public method commit {name} {
        # The micro sign (shown, or of a copied label) reads as "u".
        set text [string map [list "\u00b5s" us] $edit($name)]
        if {$text eq [string map [list "\u00b5s" us] [shown $name]]} {
            return
        }
        if {[info exists ::v2::ui::analysis::window::timeFields($name)]} {
            set field $::v2::ui::analysis::window::timeFields($name)
            if {[string trim $text] eq ""} {
                tellView "$field: no time given"
                textChanged $name
                return
            }
            if {[catch {::v2::ui::analysis::window::timeValue $docID $text} ticks]} {
                tellView "$field: not a time: [string trim $text]"
                textChanged $name
                return
            }
            # A typed view is no narrower than a zoom may make it.
            set start [set $var(LongViewStartTime)]
            set end [set $var(LongViewEndTime)]
            switch -- $name {
                ViewStartTimeStr {set start $ticks}
                ViewEndTimeStr {set end $ticks}
            }
            if {$name ne "ViewIntervalTimeStr" && $end > $start} {
                set refusal [::v2::ui::analysis::window::zoomRefusal $docID \
                                 [expr {$end - $start}]]
                if {$refusal ne ""} {
                    tellView "$field: [string tolower [string index $refusal 0]][string range $refusal 1 end]"
                    textChanged $name
                    return
                }
            }
        }
        tellView ""
        # A value the document refuses is put back by its trace.
        if {[catch {set $var($name) $text} message]} {
            catch {::UI::Message::errorMessage $message}
            textChanged $name
        }
        return
    }

    # The line under the view fields := TEXT ("" hides it), cleared after
    # ten seconds.
    public method tellView {text} {
        set line $top.view.message
        if {![winfo exists $line]} {
            return
        }
        if {$viewNoteAfter ne ""} {
            after cancel $viewNoteAfter
            set viewNoteAfter ""
        }
        $line configure -text $text
        if {$text eq ""} {
            pack forget $line
        } else {
            # Under the rows of the groups.
            pack forget $line
            pack $line -side top -anchor w -padx 8
            set viewNoteAfter [after 10000 [list $this tellView ""]]
        }
        return
    }

    # The entry of NAME shows the variable's text again (a trace callback).
    public method textChanged {name args} {
        set edit($name) [shown $name]
        return
    }

    # The text of the variable NAME as its entry shows it: a time with the
    # micro sign, and a time of "0" with the unit of the view's end (else
    # the run's), so that a time field always shows its unit.
    protected method shown {name} {
        set text [set $var($name)]
        if {$name ni {ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr}} {
            return $text
        }
        if {$text eq "0"} {
            set unit [lindex [set $var(ViewEndTimeStr)] 1]
            if {$unit eq ""} {
                set unit [set $var(DefaultTimeUnit)]
            }
            if {$unit ne ""} {
                set text "0 $unit"
            }
        }
        return [micro $text]
    }

    # ---- Following the document ---------------------------------------------------------------

    # Calls SCRIPT (with the trace's arguments) whenever VARIABLE is written.
    protected method watch {variable script} {
        set trace [list ::v2::ui::analysis::window::Notify $script]
        trace add variable $variable write $trace
        lappend traces [list $variable $trace]
        return
    }

    # The toplevel's title follows the window's "Title" (a trace callback).
    public method titleChanged {args} {
        wm title $top [set $var(Title)]
        return
    }

    # The status line's run time follows "TotalRuntimeStr", with the micro
    # sign as every time the window shows (a trace callback).
    public method runtimeChanged {args} {
        set runtimeText [micro [set $var(TotalRuntimeStr)]]
        return
    }

    # Enables the entry LABEL of MENU while VARIABLE is true (an unset one
    # counts as true).
    public method followEnableEntry {menu label variable args} {
        set enabled 1
        catch {set enabled [set $variable]}
        $menu entryconfigure $label -state [expr {$enabled ? "normal" : "disabled"}]
        return
    }

    # Enables BUTTON while VARIABLE is true (an unset one counts as true).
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
        foreach unit $::v2::ui::analysis::window::units {
            set name [lindex $unit 0]
            set box $unitBox($name)
            if {[set $var([lindex $unit 1])]} {
                graphOf $name
                pack forget $box
                pack $box -side top -fill x
                incr shown
            } elseif {[winfo exists $box]} {
                pack forget $box
            }
        }
        if {$shown} {
            pack forget $stack.hint
        } else {
            pack $stack.hint -side top -fill x
        }
        fitLater
        seeLater
        return
    }

    # The graph stack follows the canvas's WIDTH ("" when the stack itself
    # changed size: the width stays), the scroll region the stack's size; the
    # heights are fitted later.
    public method stackResized {width} {
        set canvas $top.graphs.canvas
        if {$width ne ""} {
            $canvas itemconfigure stack -width $width
            fitLater
        }
        $canvas configure -scrollregion [$canvas bbox all]
        seeLater
        return
    }

    # The graph area's view moved (or its scroll region changed): the
    # scrollbar SCROLLBAR follows (FIRST and LAST are the visible fractions),
    # the graphs in sight are mapped when idle.
    public method graphsScrolled {scrollbar first last} {
        $scrollbar set $first $last
        seeLater
        return
    }

    # The graphs mapped or unmapped when idle (once for many changes).
    public method seeLater {} {
        whenIdle seenPending drawSeen
    }

    # Maps the graph of each shown box that is at least partly in the
    # visible part of the graph area, and unmaps the others (the box's blank
    # takes their place, as large as the graph). A box not laid out yet
    # counts as visible. The axes of a graph out of sight (or not shown)
    # are hidden, so that BLT, which lays out an unmapped graph all the
    # same, makes no tick labels for it; they are shown again before it is
    # drawn.
    public method drawSeen {} {
        set seenPending 0
        set canvas $top.graphs.canvas
        set from [$canvas canvasy 0]
        set to [expr {$from + [winfo height $canvas]}]
        foreach box [winfo children $canvas.stack] {
            if {![winfo exists $box.graph]} {
                continue
            }
            set seen 0
            if {[winfo manager $box] eq "pack"} {
                set y [winfo y $box]
                set height [winfo height $box]
                set seen [expr {$height <= 1 || ($y < $to && $y + $height > $from)}]
                set packed [expr {[winfo manager $box.graph] eq "pack"}]
                if {$seen != $packed} {
                    lassign [expr {$seen ? "blank graph" : "graph blank"}] away here
                    $box.blank configure -width [winfo reqwidth $box.graph] \
                        -height [$box.graph cget -height]
                    pack forget $box.$away
                    if {$seen} {
                        place forget $box.graph
                    } else {
                        place $box.graph -in $box.park -x 0 -y 0 -width 1 -height 1
                    }
                    pack $box.$here {*}$::v2::ui::analysis::window::plotPacking
                }
            }
            foreach axis {x y} {
                if {[string is true [$box.graph axis cget $axis -hide]] == $seen} {
                    $box.graph axis configure $axis -hide [expr {!$seen}]
                }
            }
        }
        return
    }

    # The graphs' heights fitted when idle (once for many changes).
    protected method fitLater {} {
        whenIdle fitPending fitGraphs
    }

    # Runs METHOD when idle, once for many calls: the variable PENDING holds
    # the pending call (0 when there is none; METHOD sets it back to 0).
    protected method whenIdle {pending method} {
        if {[set $pending] eq "0"} {
            set $pending [after idle [list $this $method]]
        }
        return
    }

    # The shown graphs share the height of the graph area: each box (its
    # header, legend and plot) an equal part, no plot lower than
    # minGraphHeight (the area scrolls then).
    public method fitGraphs {} {
        set fitPending 0
        set canvas $top.graphs.canvas
        set height [winfo height $canvas]
        set boxes {}
        foreach box [pack slaves $canvas.stack] {
            if {[winfo exists $box.graph]} {
                lappend boxes $box
            }
        }
        if {[llength $boxes] == 0 || $height <= 1} {
            return
        }
        set each [expr {$height / [llength $boxes]}]
        foreach box $boxes {
            # The legend as high as the area leaves room for.
            set graph $box.graph
            if {[info exists legendShape($graph)]} {
                set legendHeight [expr {max(1, [legendRowsShown $graph] *
                                                [lindex $legendShape($graph) 1])}]
                if {[$box.legend cget -height] != $legendHeight} {
                    $box.legend configure -height $legendHeight
                }
            }
            set other [expr {[winfo reqheight $box.header] + [winfo reqheight $box.legend] + 8}]
            set plot [expr {max($::v2::ui::analysis::window::minGraphHeight, $each - $other)}]
            if {[$box.graph cget -height] != $plot} {
                $box.graph configure -height $plot
                $box.blank configure -height $plot
            }
        }
        return
    }

    # Writes the plot's WIDTH to the unit document DOC's "PlotWidth" when it
    # changed (Tcl re-enters the program, which may redraw the graph).
    public method graphResized {doc width} {
        set variable [::Document::getModelVariableName $doc PlotWidth]
        if {[set $variable] != $width} {
            set $variable $width
        }
        return
    }

    # The plot GRAPH of the unit document DOC is WIDTH pixels wide and
    # HEIGHT high: its width is the unit's while it is in its box (kept out
    # of sight, the blank standing for it gives the width). Its value labels
    # are asked for again at another height (BLT keeps them while the
    # axis's range stays; ValueLabel leaves out those too close together).
    public method plotResized {graph doc width height} {
        if {[winfo manager $graph] eq "pack"} {
            graphResized $doc $width
        }
        if {![info exists labelHeight($graph)] || $labelHeight($graph) != $height} {
            set labelHeight($graph) $height
            $graph axis configure y -command [$graph axis cget y -command]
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
        return [::v2::ui::analysis::window::TimeLabel $docID $graph $value]
    }

    # The value axis label of VALUE in FORMAT (bytes, transactions, plain), as
    # the program's format command gives it (Tcl re-enters the program).
    public method valueLabel {format graph value} {
        return [::v2::ui::analysis::window::axisLabel $docID $format $graph $value]
    }

    # TEXT with "us" as a unit written with the micro sign ("10 \u00b5s",
    # "bytes/\u00b5s").
    protected method micro {text} {
        return [::v2::ui::analysis::window::Micro $text]
    }

    # ---- Cursor and drag-to-zoom --------------------------------------------------------------

    # The crosshairs and the read-out follow the pointer at X, Y in GRAPH, and a
    # drag in progress its box.
    public method cursorMoved {graph x y} {
        $graph crosshairs configure -position @$x,$y
        if {$dragGraph eq $graph} {
            dragMove $graph $x
        }
        if {![$graph inside $x $y]} {
            clearReadOut $graph
            return
        }
        readOut $graph [$graph axis invtransform x $x]
        return
    }

    # The pointer left GRAPH: crosshairs off, read-out cleared.
    public method cursorLeft {graph} {
        $graph crosshairs off
        clearReadOut $graph
        return
    }

    # The read-out of GRAPH at the time TIME (in view ticks): the time in
    # the header and the status line, each legend entry's value in the
    # segment that holds TIME.
    public method readOut {graph time} {
        set at "at [timeLabel $graph [expr {round($time)}]]"
        set cursorText $at
        $graphBox($graph).header.at configure -text $at
        set entries $legendEntries($graph)
        if {[llength $entries] == 0} {
            return
        }
        set legend $graphBox($graph).legend
        # The segments' boundaries: two per segment (start, end), of one
        # width but the last (which may be cut).
        set x [$graph element cget [lindex $entries 0 0] -xdata]
        set segment -1
        if {![catch {
            set count [expr {[$x length] / 2}]
            set first [$x index 0]
            set width [expr {[$x index 1] - $first}]
        }] && $count > 0 && $width > 0} {
            set segment [expr {int(($time - $first) / $width)}]
            set segment [expr {min(max($segment, 0), $count - 1)}]
            if {$time < [$x index [expr {2 * $segment}]] ||
                    $time > [$x index [expr {2 * $segment + 1}]]} {
                set segment -1
            }
        }
        set values {}
        foreach entry $entries {
            lappend values [valueAt [lindex $entry 1] $segment]
        }
        # A stacked line draws its value on top of the lines after it.
        if {$graphStacked($graph)} {
            set own {}
            foreach value $values next [lrange $values 1 end] {
                if {$value ne "" && $next ne ""} {
                    set value [expr {$value - $next}]
                }
                lappend own $value
            }
            set values $own
        }
        foreach entry $entries value $values {
            $legend itemconfigure [lindex $entry 2] -text [formatValue $graph $value]
        }
        return
    }

    # Clears the read-out of GRAPH: the header's and status line's time and the
    # legend's values.
    protected method clearReadOut {graph} {
        set cursorText ""
        $graphBox($graph).header.at configure -text ""
        foreach entry $legendEntries($graph) {
            $graphBox($graph).legend itemconfigure [lindex $entry 2] -text ""
        }
        return
    }

    # The value of the vector VECTOR in SEGMENT (two values per segment);
    # "" for no segment or no value there.
    protected method valueAt {vector segment} {
        if {$segment < 0 || [catch {$vector index [expr {2 * $segment}]} value] ||
                [catch {expr {double($value)}} value]} {
            return ""
        }
        return $value
    }

    # VALUE as GRAPH's value axis formats it, with the unit; "\u2014" for no
    # value.
    protected method formatValue {graph value} {
        if {$value eq ""} {
            return "\u2014"
        }
        set text [valueLabel $graphFormat($graph) $graph $value]
        if {$text eq ""} {
            return "\u2014"
        }
        # The rates carry their unit, except a "0".
        switch -- $graphFormat($graph) {
            bytes {set unit "b/${::LETTER_MU}s"}
            transactions {set unit "t/${::LETTER_MU}s"}
            default {set unit $graphUnit($graph)}
        }
        if {$unit ne "" && ![string match "* *" $text]} {
            append text " " $unit
        }
        return $text
    }

    # ---- Legends ------------------------------------------------------------------------------

    # GRAPH's lines or its legend's width changed: the legend is made again
    # when idle.
    public method legendChanged {graph} {
        if {![info exists legendPending($graph)]} {
            set legendPending($graph) [after idle [list $this makeLegend $graph]]
        }
        return
    }

    # The legend of GRAPH: one entry per shown line, in the graph's order,
    # in columns as wide as the widest entry, at most legendRows rows high.
    public method makeLegend {graph} {
        unset -nocomplain legendPending($graph)
        if {![winfo exists $graph]} {
            return
        }
        set legend $graphBox($graph).legend
        # Nothing to do when the lines, their styles and the width are the
        # ones drawn (a zoom changes only the values).
        set styles [set $var(DescriptorDatabaseStyleAndColorList)]
        set signature [list [$graph element show] $styles [winfo width $legend]]
        if {[info exists legendSignature($graph)] && $legendSignature($graph) eq $signature} {
            return
        }
        set legendSignature($graph) $signature
        $legend delete all
        # The side's mark of each {descriptor run} pair.
        set marks [dict create]
        foreach entry $styles {
            dict set marks [list [lindex $entry 0] [lindex $entry 1]] [lindex $entry 2]
        }
        set lines {}
        set widest 0
        set font TkDefaultFont
        foreach element [$graph element show] {
            set label [$graph element cget $element -label]
            if {$label eq "" || $label eq $element} {
                set label [join [lindex $element 1] .]
            }
            set mark ""
            catch {set mark [dict get $marks [list [lindex $element 1] [lindex $element 0]]]}
            lappend lines [list $element $label [$graph element cget $element -color]                                [$graph element cget $element -dashes] $mark                                [$graph element cget $element -ydata]]
            set widest [expr {max($widest, [font measure $font $label])}]
        }
        set entries {}
        if {[llength $lines] == 0} {
            $legend configure -height 1
            set legendEntries($graph) {}
            set legendShape($graph) {0 1}
            fitLater
            return
        }
        set rowHeight [expr {[font metrics $font -linespace] + 2}]
        set column [expr {30 + $widest + $::v2::ui::analysis::window::legendValueWidth}]
        set width [winfo width $legend]
        if {$width <= 1} {
            set width [winfo reqwidth $graph]
        }
        set columns [expr {max(1, $width / $column)}]
        set n 0
        foreach line $lines {
            lassign $line element label color dashes mark vector
            set x [expr {($n % $columns) * $column}]
            set y [expr {($n / $columns) * $rowHeight + $rowHeight / 2}]
            $legend create line $x $y [expr {$x + 20}] $y -fill $color -width 2                 -dash $dashes -tags [list sample entry$n]
            set m [expr {$x + 10}]
            switch -- $mark {
                square {
                    $legend create rectangle [expr {$m - 3}] [expr {$y - 3}] [expr {$m + 3}]                         [expr {$y + 3}] -fill $color -outline $color -tags [list mark entry$n]
                }
                triangle {
                    $legend create polygon [expr {$m - 4}] [expr {$y + 3}] [expr {$m + 4}]                         [expr {$y + 3}] $m [expr {$y - 4}] -fill $color -outline $color                         -tags [list mark entry$n]
                }
            }
            $legend create text [expr {$x + 26}] $y -anchor w -text $label -font $font                 -fill #202020 -tags [list label entry$n]
            set value [$legend create text [expr {$x + 30 + $widest}] $y -anchor w -text ""                            -font $font -fill $color -tags [list value entry$n]]
            lappend entries [list $element $vector $value]
            incr n
        }
        set rows [expr {($n + $columns - 1) / $columns}]
        set legendShape($graph) [list $rows $rowHeight]
        $legend configure -height [expr {[legendRowsShown $graph] * $rowHeight}] \
            -scrollregion [list 0 0 $width [expr {$rows * $rowHeight}]] -yscrollincrement $rowHeight
        set legendEntries($graph) $entries
        fitLater
        return
    }

    # The rows of GRAPH's legend shown: every row up to legendRows, and no
    # more than leave its plot minGraphHeight high in a box as high as the
    # graph area (so that a graph scrolled into view shows its legend, the
    # read-out, and its plot together); at least one. The others scroll
    # with the wheel.
    protected method legendRowsShown {graph} {
        lassign $legendShape($graph) rows rowHeight
        set box $graphBox($graph)
        set area [winfo height $top.graphs.canvas]
        if {$area <= 1} {
            return [expr {min($rows, $::v2::ui::analysis::window::legendRows)}]
        }
        set room [expr {$area - [winfo reqheight $box.header] - 8 -
                        $::v2::ui::analysis::window::minGraphHeight}]
        set fit [expr {max(1, $room / $rowHeight)}]
        return [expr {min(min($rows, $::v2::ui::analysis::window::legendRows), $fit)}]
    }

    # The legend of GRAPH as text, for tests and tools: one element per
    # entry, {label colour dashes mark value}.
    public method legendOf {graph} {
        set legend $graphBox($graph).legend
        set result {}
        for {set n 0} {[llength [$legend find withtag entry$n]]} {incr n} {
            set mark ""
            foreach item [$legend find withtag entry$n] {
                set tags [$legend gettags $item]
                switch -- [lindex $tags 0] {
                    sample {
                        set color [$legend itemcget $item -fill]
                        set dashes [$legend itemcget $item -dash]
                    }
                    mark {set mark [$legend type $item]}
                    label {set label [$legend itemcget $item -text]}
                    value {set value [$legend itemcget $item -text]}
                }
            }
            lappend result [list $label $color $dashes \
                                [dict get {"" "" rectangle square polygon triangle} $mark] $value]
        }
        return $result
    }

    # Starts a drag-to-zoom in GRAPH at X (and takes the focus to the window).
    public method dragBegin {graph x} {
        focus $top
        set dragGraph $graph
        set dragX $x
        set dragStart [$graph axis invtransform x $x]
        return
    }

    # Draws the dragged time range of GRAPH up to X as a box.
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

    # Ends the drag in GRAPH at X: a range wider than a few pixels becomes the
    # view through "SetZoomCommand" (Tcl re-enters the program); an error is shown.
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

# File > Quit: closes every analysis window, then ends the viewer.
proc ::v2::ui::analysis::window::quit {} {
    foreach object [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] {
        catch {close [$object cget -docID]}
    }
    exit 0
}

# The note of window TOP's status line := TEXT, cleared after ten seconds.
proc ::v2::ui::analysis::window::Note {top text} {
    variable noteAfter
    set label $top.status.note
    if {![winfo exists $label]} {
        return
    }
    $label configure -text $text
    if {[info exists noteAfter($top)]} {
        after cancel $noteAfter($top)
    }
    set noteAfter($top) [after 10000 [list ::v2::ui::analysis::window::ClearNote $top]]
    return
}
# Clears the note of TOP's status line (when the window is still there).
proc ::v2::ui::analysis::window::ClearNote {top} {
    variable noteAfter
    unset -nocomplain noteAfter($top)
    if {[winfo exists $top.status.note]} {
        $top.status.note configure -text ""
    }
    return
}

# The read trace on the "BltplotWidget" of the unit NAME of the view OBJECT:
# its graph is made (errors are printed: a read cannot fail).
proc ::v2::ui::analysis::window::GraphAsked {object name args} {
    if {[catch {$object graphOf $name} message]} {
        puts stderr "The graph of $name cannot be shown: $message"
    }
    return
}

# The time axis label of VALUE in the view of window DOCID (GRAPH's axis
# asks), as "FormatTimeValueCommand" gives it, with the micro sign. The axes
# call the program's label command directly: a graph asks for every tick
# label at each layout, and a document command would record and trace each.
proc ::v2::ui::analysis::window::TimeLabel {docID graph value} {
    return [Micro [axisLabel $docID time $graph $value]]
}

# The value axis label of VALUE in GRAPH of window DOCID (FORMAT as
# axisLabel takes it), or "" when it would stand less than a line of text
# above the label shown before it in the same layout: a low plot shows
# fewer labels, and they never overlap. BLT asks for the labels of one
# layout from the lowest value up, so a value not above the one asked
# before starts a layout. The axis's limits are the layout's already; the
# values span the graph's height less its margins (those of the last
# layout of a graph larger than a pixel: the labels are made before the
# plot is placed) and the plot's padding.
proc ::v2::ui::analysis::window::ValueLabel {docID format graph value} {
    variable labelState
    if {![info exists labelState($graph)]} {
        return [axisLabel $docID $format $graph $value]
    }
    lassign $labelState($graph) space asked shown height margins
    if {$asked eq "" || $value <= $asked} {
        # A new layout: the values' height in it.
        set shown ""
        if {[$graph extents plotheight] > 1} {
            set margins [expr {[$graph extents topmargin] + [$graph extents bottommargin]}]
        }
        if {$margins eq ""} {
            set margins [expr {[$graph cget -topmargin] + 2 * $space}]
        }
        set height [expr {[winfo height $graph] - $margins -
                          [tcl::mathop::+ {*}[$graph cget -plotpady]]}]
    }
    set keep 1
    if {$shown ne ""} {
        lassign [$graph axis limits y] low high
        set keep [expr {$high > $low && $height * ($value - $shown) / ($high - $low) >= $space}]
    }
    if {$keep} {
        set shown $value
    }
    set labelState($graph) [list $space $value $shown $height $margins]
    if {!$keep} {
        return ""
    }
    return [axisLabel $docID $format $graph $value]
}

# Sets up ValueLabel for GRAPH: the room a label needs (a line of its axis
# font and a little more), forgotten with the graph.
proc ::v2::ui::analysis::window::LabelsOf {graph} {
    variable labelState
    set space [expr {[font metrics [$graph axis cget y -tickfont] -linespace] + 3}]
    set labelState($graph) [list $space "" "" 0 ""]
    bind $graph <Destroy> +[list unset -nocomplain ::v2::ui::analysis::window::labelState($graph)]
    return
}

# TEXT with "us" as a unit written with the micro sign ("10 \u00b5s",
# "bytes/\u00b5s").
proc ::v2::ui::analysis::window::Micro {text} {
    return [regsub -all {(^|[ /])us\M} $text "\\1${::LETTER_MU}s"]
}

# Runs SCRIPT for a variable trace, dropping the trace's own arguments.
proc ::v2::ui::analysis::window::Notify {script args} {
    uplevel #0 $script
}

# Shows the tooltip TEXT under WIDGET after a short rest (hiding any other).
proc ::v2::ui::analysis::window::ShowTip {widget text} {
    HideTip
    variable tipAfter [after 600 [list ::v2::ui::analysis::window::PlaceTip $widget $text]]
    return
}

# Shows the tooltip TEXT under WIDGET now, when WIDGET still exists.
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

# Hides the tooltip and cancels a pending one.
proc ::v2::ui::analysis::window::HideTip {} {
    variable tipAfter
    if {[info exists tipAfter]} {
        after cancel $tipAfter
        unset tipAfter
    }
    catch {destroy .analysisTooltip}
    return
}
