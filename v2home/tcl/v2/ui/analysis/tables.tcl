# Package v2:ui:analysis:tables: the table views of an analysis window, each
# a blt::treeview over the BLT tree of one of the window's table
# sub-documents.
#
# ::v2::ui::analysis::tables::create PATH WINDOW NAME
#     Makes the tree view PATH of the table NAME of the window document
#     WINDOW (an identifier) and binds it to the table's document:
#       - the view shows the document's "Tree" (a BLT tree whose name is the
#         variable's full name) and its path is written into "Tree" and
#         "TreeTableWidget";
#       - opening and closing a row run "OpenNodeCommand" and
#         "CloseNodeCommand" with its entry number;
#       - the selection goes into "CurrentSelection" (entry numbers);
#       - a click on a column's title sets "ColumnNameForSort" to the
#         column's key (the name column: "alpha"), where the table has it;
#         a second click on the same title reverses the order ("-" before
#         the key); the sorted column's title shows the order, \u25bc for
#         largest first (Z to A), \u25b2 for smallest first (A to Z);
#       - taking the focus, or a selection, sets the window's "CurrentTree"
#         to NAME;
#       - the right button selects the row under the pointer (unless it
#         is selected already) and opens the table's menu; its entries run
#         the table's commands on the selection: a summary table's
#         "AddObjectsCommand", "ShowSelectedLinesCommand" and
#         "RemoveSelectedObjectsCommand", a report table's
#         "ShowSelectedLinesCommand", "RemoveSelectedObjectsCommand" and its
#         three detail commands; Return runs the first entry;
#       - "Add", "Show lines" and "Remove" without a selected row, and
#         "Show lines" that highlights nothing (no selected object has a
#         line in a graph), say so in the window's status line.
#     Returns PATH. An unknown NAME, or a window without that table, is an
#     error. The window's own key bindings (those of the toplevel) act in
#     the view before its own, so its keys keep zooming and scrolling after
#     a click in a table; the keys the window leaves alone (Up, Down,
#     Return, letters) move in the table.
#
# ::v2::ui::analysis::tables::makeSummaryPane TOP WINDOW
#     The analysis window's design-tree pane in its toplevel TOP: the four
#     summary tables as the pages "Design", "Power", "Sockets" and
#     "Attributes" of a notebook TOP.summary, packed at the left while the
#     window's "ShowDesignTree" is 1; choosing a page makes its table the
#     window's "CurrentSummaryTable" and "CurrentTree". Buttons under the
#     pages add, show and remove the rows selected in the shown table. The
#     pane goes just before TOP.graphs, the window's area that fills the
#     rest, when that exists (in the window's paned window TOP.panes, as its
#     first pane, when that exists). Returns the notebook.
#
# The tables (NAME, as the window's "CurrentTree" names it: the window's
# sub-document, then the columns as key and title):
#   summary_tree     DocumentTypeTreeSummary    power, throughput, latency,
#                                               arbitration, contention,
#                                               utilization, attribute values
#   summary_power    DocumentTypePowerSummary   the four powers
#   summary_sockets  DocumentTypeSocketSummary  throughput, latency,
#                                               arbitration, contention,
#                                               utilization
#   summary_attr     DocumentTypeAttrSummary    average, minimum, maximum
#   power            DocumentTypePowerReportTable  the four powers, the run
#   sockets          DocumentTypeReportTable    throughputs, unused throughput,
#                                               count, latency, arbitration,
#                                               contention, utilization, the run
#   attributes       DocumentTypeAttrReportTable   average, maximum, minimum,
#                                               the run
# The report tables' cells are the averages over the window's view ("" where
# a row has no such value, "damaged" where the run's tracks of the value are
# damaged: with the pointer over such a cell the window's status line says
# what is damaged, the row's "damage"); "a_or_b" is the row's run, A or B.

namespace eval ::v2::ui::analysis::tables {
    # The pages of the design-tree pane: table and title.
    variable Pages {summary_tree Design summary_power Power summary_sockets Sockets
        summary_attr Attributes}
    variable Tables
    array set Tables {
        summary_tree {DocumentTypeTreeSummary {
            overall_power "Power, mW" throughput_data "bytes/\u00b5s" throughput_trans "trans/\u00b5s"
            latency "Latency ns" arbitration "Arbitration ns" contention "Contention"
            utilization "Utilization %" attr_avg "Average" attr_min "Minimum" attr_max "Maximum"}}
        summary_power {DocumentTypePowerSummary {
            overall_power "Power, mW" dynamic_power "Dynamic" clock_power "Clock"
            leakage_power "Leakage"}}
        summary_sockets {DocumentTypeSocketSummary {
            throughput_data "bytes/\u00b5s" throughput_trans "trans/\u00b5s" latency "Latency ns"
            arbitration "Arbitration ns" contention "Contention" utilization "Utilization %"}}
        summary_attr {DocumentTypeAttrSummary {
            attr_avg "Average" attr_min "Minimum" attr_max "Maximum"}}
        power {DocumentTypePowerReportTable {
            overall_power "Power, mW" dynamic_power "Dynamic" clock_power "Clock"
            leakage_power "Leakage" a_or_b "Run"}}
        sockets {DocumentTypeReportTable {
            throughput_data "bytes/\u00b5s" unused_throughput_data "Unused bytes/\u00b5s"
            throughput_trans "trans/\u00b5s" count "trans count" latency "Latency ns"
            arbitration "Arbitration ns" contention "Contention" utilization "Utilization %"
            a_or_b "Run"}}
        attributes {DocumentTypeAttrReportTable {
            attr_avg "Average" attr_max "Maximum" attr_min "Minimum" a_or_b "Run"}}
    }
    # The menus of the rows: label and command, the first also on Return.
    variable SummaryMenu {
        "Add to graphs" AddObjectsCommand
        "Show lines" ShowSelectedLinesCommand
        "Remove from graphs" RemoveSelectedObjectsCommand
    }
    variable ReportMenu {
        "Show lines" ShowSelectedLinesCommand
        "Remove from graphs" RemoveSelectedObjectsCommand
        "Detail data throughput" DetailThroughputDataCommand
        "Detail transaction throughput" DetailThroughputTransactionsCommand
        "Detail power" DetailPowerCommand
    }
}

# Makes and binds the view PATH of the table NAME of window WINDOW (see the
# top of the file); returns PATH.
proc ::v2::ui::analysis::tables::create {path window name} {
    variable Tables
    if {![info exists Tables($name)]} {
        return -code error "Unknown analysis table \"$name\""
    }
    lassign $Tables($name) interface columns
    set table [::Document::getSubdocument $window $interface]
    set tree [::Document::getModelVariableName $table Tree]
    blt::treeview $path -tree $tree -selectmode multiple -hideroot yes -flat no \
        -opencommand [list ::v2::ui::analysis::tables::Run $table OpenNodeCommand %#] \
        -closecommand [list ::v2::ui::analysis::tables::Run $table CloseNodeCommand %#] \
        -selectcommand [list ::v2::ui::analysis::tables::Selected $path $window $table $name]
    set sortable [::Document::isModelName $table ColumnNameForSort]
    # The name column is the view's first.
    set names [lindex [$path column names] 0]
    $path column configure $names -title Name
    variable Titles
    set Titles($path,$names) Name
    if {$sortable} {
        $path column configure $names \
            -command [list ::v2::ui::analysis::tables::SortBy $path $table $names alpha]
    }
    foreach {key title} $columns {
        $path column insert end $key -title $title -justify right
        set Titles($path,$key) $title
        if {$sortable} {
            $path column configure $key \
                -command [list ::v2::ui::analysis::tables::SortBy $path $table $key $key]
        }
    }
    # The window's keys first (they end the event when they act), then the
    # view's own.
    bindtags $path [list $path [winfo toplevel $path] [winfo class $path] all]
    bind $path <Destroy> +[list array unset ::v2::ui::analysis::tables::Titles $path,*]
    bind $path <Destroy> +[list unset -nocomplain \
                               ::v2::ui::analysis::tables::Damage([winfo toplevel $path])]
    bind $path <FocusIn> [list ::v2::ui::analysis::tables::SetCurrent $window $name]
    variable SummaryMenu
    variable ReportMenu
    set entries [expr {[string match summary_* $name] ? $SummaryMenu : $ReportMenu}]
    bind $path <Key-Return> [list ::v2::ui::analysis::tables::Run $table [lindex $entries 1]]
    set menu [menu $path.menu -tearoff 0]
    foreach {label command} $entries {
        $menu add command -label $label -command [list ::v2::ui::analysis::tables::Run $table $command]
    }
    bind $path <ButtonPress-3> [list ::v2::ui::analysis::tables::Popup $path $menu %x %y %X %Y]
    # What is damaged, in the status line while the pointer is over a
    # "damaged" cell of a report table.
    if {![string match summary_* $name]} {
        bind $path <Motion> [list ::v2::ui::analysis::tables::PointAt $path $tree %x %y]
    }
    # The program now knows the widget that shows its tree.
    set $tree $path
    set [::Document::getModelVariableName $table TreeTableWidget] $path
    return $path
}

# Makes the design-tree pane of window WINDOW in TOP (see the top of the
# file); returns the notebook.
proc ::v2::ui::analysis::tables::makeSummaryPane {top window} {
    variable Pages
    set pane [ttk::frame $top.summary -padding {6 0 4 4}]
    set book [ttk::notebook $pane.book -width 360]
    foreach {name title} $Pages {
        set page [ttk::frame $book.$name]
        set path [create $page.tree $window $name]
        ttk::scrollbar $page.y -orient vertical -command [list $path yview]
        ttk::scrollbar $page.x -orient horizontal -command [list $path xview]
        $path configure -yscrollcommand [list $page.y set] -xscrollcommand [list $page.x set]
        grid $path -row 0 -column 0 -sticky nsew
        grid $page.y -row 0 -column 1 -sticky ns
        grid $page.x -row 1 -column 0 -sticky ew
        grid rowconfigure $page 0 -weight 1
        grid columnconfigure $page 0 -weight 1
        $book add $page -text $title
    }
    set buttons [ttk::frame $pane.buttons]
    foreach {label command} {
        "Add" AddObjectsCommand "Show lines" ShowSelectedLinesCommand
        "Remove" RemoveSelectedObjectsCommand
    } {
        set button $buttons.[string tolower [string index $command 0]][string range $command 1 end]
        ttk::button $button -text $label \
            -command [list ::v2::ui::analysis::tables::RunOnShown $book $window $command]
        pack $button -side left -padx {0 4}
    }
    # The buttons first: a low window shortens the tables, not them.
    pack $buttons -side bottom -fill x -pady {4 0}
    pack $book -side top -fill both -expand 1
    bind $book <<NotebookTabChanged>> [list ::v2::ui::analysis::tables::PageChanged $book $window]
    # The page the window names, now and whenever it changes (a session
    # loaded into the window names one); the pane while the window shows it.
    followPage $pane $book [::Document::getModelVariableName $window CurrentSummaryTable]
    showPane $pane [::Document::getModelVariableName $window ShowDesignTree] left y
    return $book
}

# ---- Panes of the window ----------------------------------------------------------------------

# Runs SCRIPT now and whenever VARIABLE is written, for as long as WIDGET
# exists (its <Destroy> removes the trace).
proc ::v2::ui::analysis::tables::watchWhile {widget variable script} {
    trace add variable $variable write $script
    bind $widget <Destroy> +[list ::v2::ui::analysis::tables::Unwatch $widget %W $variable $script]
    uplevel #0 $script
    return
}
# The <Destroy> binding of watchWhile: removes the trace once WIDGET itself
# (not a child, DESTROYED) goes.
proc ::v2::ui::analysis::tables::Unwatch {widget destroyed variable script} {
    if {$destroyed eq $widget} {
        catch {trace remove variable $variable write $script}
    }
    return
}

# Packs PANE on SIDE of its toplevel (filling FILL), before the window's
# graphs (TOP.graphs) when they exist, while the variable SHOW is 1.
proc ::v2::ui::analysis::tables::showPane {pane show side fill} {
    watchWhile $pane $show [list ::v2::ui::analysis::tables::ShowPane $pane $show $side $fill]
    return
}
# The trace of showPane: packs or forgets PANE after the variable SHOW.
proc ::v2::ui::analysis::tables::ShowPane {pane show side fill args} {
    if {![winfo exists $pane]} {
        return
    }
    set shown 0
    catch {set shown [set $show]}
    set top [winfo parent $pane]
    # The window's paned windows: the design tree first beside the rest,
    # the reports under the graphs.
    set paned [expr {$side eq "left" ? "$top.panes" : "$top.right"}]
    if {[winfo exists $paned] && [winfo class $paned] eq "TPanedwindow"} {
        set managed [expr {$pane in [$paned panes]}]
        if {!$shown && $managed} {
            $paned forget $pane
        } elseif {$shown && !$managed} {
            if {$side eq "left"} {
                $paned insert 0 $pane -weight 0
            } else {
                $paned add $pane -weight 0
            }
            raise $pane
        }
        return
    }
    set rest $top.graphs
    if {!$shown} {
        pack forget $pane
    } elseif {[winfo exists $rest]} {
        pack $pane -side $side -fill $fill -before $rest
    } else {
        pack $pane -side $side -fill $fill
    }
    return
}

# Shows in the notebook BOOK the page that the variable CURRENT names, when
# it names one, for as long as PANE exists.
proc ::v2::ui::analysis::tables::followPage {pane book current} {
    watchWhile $pane $current [list ::v2::ui::analysis::tables::FollowPage $book $current]
    return
}
# The trace of followPage: selects the page of BOOK that CURRENT names.
proc ::v2::ui::analysis::tables::FollowPage {book current args} {
    if {![winfo exists $book]} {
        return
    }
    set page $book.[set $current]
    if {$page in [$book tabs] && [$book select] ne $page} {
        $book select $page
    }
    return
}

# The page shown in BOOK becomes the window's current summary table. The
# first page shown when the pane is made (the window had none) is no change
# of the user's: the window stays as it is.
proc ::v2::ui::analysis::tables::PageChanged {book window} {
    variable Pages
    set name [winfo name [$book select]]
    set variable [::Document::getModelVariableName $window CurrentSummaryTable]
    set current [set $variable]
    if {$name eq $current || ($current eq "" && $name eq [lindex $Pages 0])} {
        return
    }
    set $variable $name
    SetCurrent $window $name
    return
}

# Runs COMMAND on the table of the page shown in BOOK.
proc ::v2::ui::analysis::tables::RunOnShown {book window command} {
    variable Tables
    set name [winfo name [$book select]]
    set table [::Document::getSubdocument $window [lindex $Tables($name) 0]]
    SetCurrent $window $name
    Run $table $command
    return
}

# Runs the command NAME of the table document TABLE, with the entry number
# NODE as its "NodeArgument" when given. Errors are shown, not raised into
# the widget's event handling.
proc ::v2::ui::analysis::tables::Run {table name {node ""}} {
    set arguments {}
    if {$node ne ""} {
        set arguments [list NodeArgument $node]
    }
    if {[catch {::Document::runCommand $table $name {*}$arguments} message]} {
        ::UI::Message::errorMessage $message
        return
    }
    # A command on the selection that had none to act on says why.
    variable Unselected
    variable NoLine
    if {$name in {AddObjectsCommand ShowSelectedLinesCommand RemoveSelectedObjectsCommand}} {
        set note ""
        if {[set [::Document::getModelVariableName $table CurrentSelection]] eq ""} {
            set note $Unselected
        } elseif {$name eq "ShowSelectedLinesCommand"} {
            set note [expr {[HighlightedLines [TopOf $table]] == 0 ? $NoLine : ""}]
        }
        Tell [TopOf $table] $note
    }
    return
}

namespace eval ::v2::ui::analysis::tables {
    # What the window's status line says when a command on the selected
    # rows did nothing.
    variable NoLine "Show lines: no selected object has a line in a graph\
        (add it to the graphs first)."
    variable Unselected "No row of the table is selected: select the objects first."
}

# The toplevel of the view of the table TABLE; "" without one.
proc ::v2::ui::analysis::tables::TopOf {table} {
    set widget [set [::Document::getModelVariableName $table TreeTableWidget]]
    if {$widget eq "" || ![winfo exists $widget]} {
        return ""
    }
    return [winfo toplevel $widget]
}

# TEXT in the status line of the analysis window TOP ("" clears it), when
# the window has one.
proc ::v2::ui::analysis::tables::Tell {top text} {
    if {$top ne "" && [llength [info commands ::v2::ui::analysis::window::Note]]} {
        ::v2::ui::analysis::window::Note $top $text
    }
    return
}

# The number of highlighted lines (drawn 2 pixels wide) in the graphs under
# the window WINDOW.
proc ::v2::ui::analysis::tables::HighlightedLines {window} {
    set count 0
    foreach child [winfo children $window] {
        if {[winfo class $child] eq "Graph"} {
            foreach element [$child element names] {
                if {[$child element cget $element -linewidth] == 2} {
                    incr count
                }
            }
        } else {
            incr count [HighlightedLines $child]
        }
    }
    return $count
}

# The menu of the view PATH at the pointer (X, Y on the screen; x, y in the
# view): the row there joins the selection first when it is not in it, so
# the menu acts on what was clicked.
proc ::v2::ui::analysis::tables::Popup {path menu x y rootX rootY} {
    set entry [$path nearest $x $y]
    if {$entry ne "" && ![$path selection includes $entry]} {
        $path selection clearall
        $path selection set $entry
        # The view reports the selection when idle.
        update idletasks
    }
    tk_popup $menu $rootX $rootY
    return
}

# The pointer at X, Y over the report table view PATH (of the BLT tree
# TREE): over a "damaged" cell, the status line says what is damaged (the
# row's "damage"); leaving such cells clears what it said.
proc ::v2::ui::analysis::tables::PointAt {path tree x y} {
    variable Damage
    set text ""
    set entry [$path nearest $x $y]
    set column [$path column nearest $x]
    if {$entry ne "" && $column ne "" && [$tree exists $entry] &&
            [$tree get $entry $column ""] eq "damaged"} {
        set text "[join [lindex [$tree label $entry] 1] .]: [$tree get $entry damage {}]"
        if {[$tree get $entry a_or_b ""] ne ""} {
            set text "[$tree get $entry a_or_b] $text"
        }
    }
    set top [winfo toplevel $path]
    set said [expr {[info exists Damage($top)] ? $Damage($top) : ""}]
    if {$text ne $said} {
        set Damage($top) $text
        if {$text ne "" || $said ne ""} {
            Tell $top $text
        }
    }
    return
}

# The view's selection into the table's "CurrentSelection"; the table
# becomes the window's current one.
proc ::v2::ui::analysis::tables::Selected {path window table name} {
    set [::Document::getModelVariableName $table CurrentSelection] [$path curselection]
    SetCurrent $window $name
    return
}

# The window's "CurrentTree" := NAME.
proc ::v2::ui::analysis::tables::SetCurrent {window name} {
    set [::Document::getModelVariableName $window CurrentTree] $name
    return
}

# A click on the title of the column COLUMN of the view PATH, whose sort
# key is KEY: the table's "ColumnNameForSort" := KEY, or "-KEY" when the
# column is sorted by KEY already; the column's title shows the order.
proc ::v2::ui::analysis::tables::SortBy {path table column key} {
    variable Titles
    set variable [::Document::getModelVariableName $table ColumnNameForSort]
    set value [expr {[set $variable] eq $key ? "-$key" : $key}]
    set $variable $value
    # Numbers go largest first, names and runs from A; reversed the other
    # way.
    set down [expr {($key in {alpha a_or_b}) == ($value ne $key)}]
    foreach name [array names Titles $path,*] {
        set other [lindex [split $name ,] end]
        $path column configure $other -title $Titles($name)
    }
    $path column configure $column -title "$Titles($path,$column) [expr {$down ? "\u25bc" : "\u25b2"}]"
    return
}
