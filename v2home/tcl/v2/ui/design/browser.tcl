# Package v2:ui:design:browser: the view of a design browser, the tree
# document that shows the elaborated design of a simulation
# (src/ui/design/DesignBrowser.h).
#
# ::v2::ui::design::browser DOCUMENT
#     Makes the view of the browser's tree document DOCUMENT (an
#     identifier), as the program asks through ::UI::create_view. The view
#     goes at the path in the document's "WidgetName" when that is not
#     empty (the caller packs it), else into a toplevel of its own
#     (.designBrowser<DOCUMENT>, titled by the document's "Title", the view
#     packed filling it). Answers the view's path, also written into
#     "WidgetName".
#
# ::v2::ui::design::DesignTreeView PATH -document DOCUMENT
#     The view itself, a tree view of v2:ui:tree:view (its top row drawn)
#     with the columns "Kind", "Type", "File" and "Line" (each at most
#     ColumnBounds wide; a long type shortened in its middle, a file shown
#     by its name; the name column as wide as its open rows' labels need,
#     indentation included, so that a row at any depth shows its whole
#     label and value (up to NameAtMost), Type and File taking what it
#     leaves and at least OtherAtLeast each, the view scrolling sideways
#     when it is narrower than that: _fitColumns) and under the pointer
#     the row's whole label when the view does not show it whole, its
#     "Tooltip", its whole file and line and, when shortened or cut, its
#     whole type; a double-click on a row runs
#     "ShowFileCommand" (a row that shows a file and a line asks the main
#     document to show the file there); its "Show" menu holds the filtering
#     document's design options: one check entry per kind of row ("Ports
#     and exports", "Modules", ...), then one per folder ("Ports and
#     exports folder", ...). Methods `shown`, `rowAt PATH` and
#     `tooltip ENTRY` as the base's. Whenever its view changes it tells
#     the document the rows in view, with a margin ("ViewRowsCommand"):
#     a live run asks the values of those rows alone at a stop, and of
#     the others as they come into view.

package require Itk
pelmar_package_require v2:ui:tree:view

namespace eval ::v2::ui::design {
    # The design options of the "Show" menu: variable and label, items
    # first; each item option has its folder option (the name with
    # "Folder" appended).
    variable Options {
        ShowModules               "Modules"
        ShowPortsAndExports       "Ports and exports"
        ShowTLMSockets            "TLM sockets"
        ShowChannels              "Channels"
        ShowProcesses             "Processes"
        ShowEvents                "Events"
        ShowAttributes            "Attributes"
        ShowMbRegisters           "Registers"
        DesignShowGlobalVariables "Global variables"
        DesignShowBaseClasses     "Base classes"
        DesignShowFields          "Fields"
        DesignShowMethods         "Methods"
        DesignShowDerefs          "Dereferenced pointers"
        DesignShowIndexes         "Indexes"
    }
    # The columns after the name: node data key and title.
    variable Columns {Kind Kind Type Type File File Line Line}
    # The widest each column is drawn, in pixels (its text cut beyond);
    # the name column's is what its labels need (_fitColumns).
    variable ColumnBounds {Kind 160 Type 300 File 300 Line 60}
    # The narrowest and the widest the name column is drawn: a label wider
    # than that (a long value) is whole in its row's tooltip.
    variable NameAtLeast 120
    variable NameAtMost 1000
    # The narrowest Type and File are drawn (each less when its texts need
    # less): the view scrolls sideways before they get less.
    variable OtherAtLeast 60
    # The open rows whose labels and texts the columns are fitted to.
    variable LabelsMeasured 2000
    # What a row draws between its place and its label: the open button,
    # the icon and their gaps, in pixels.
    variable LabelOffset 40
    # The longest type shown whole in the Type column, in characters.
    variable TypeLength 40
}

# Makes the view of the browser DOCUMENT (see the top of the file).
proc ::v2::ui::design::browser {document} {
    return [::v2::ui::tree::browser $document ::v2::ui::design::DesignTreeView \
                .designBrowser$document]
}

::itcl::class ::v2::ui::design::DesignTreeView {
    inherit ::v2::ui::tree::TreeView

    constructor {args} {
        ::v2::ui::tree::TreeView::constructor [dict create kind design \
            columns $::v2::ui::design::Columns options $::v2::ui::design::Options \
            hideroot no width 900 height 560 tooltips 1 showFile 1] {*}$args
    } {
        set view $itk_component(treeview)
        $view configure -yscrollcommand [list $this _viewMoved [$view cget -yscrollcommand]]
        # Each column as wide as its widest text, within bounds, so that a
        # long label (a process waiting for many events) or a long type
        # leaves the other columns in view: a type is shown shortened, a
        # file by its name (both whole in the row's tooltip); the name
        # column gets what its labels need before Type and File, which are
        # cut first where the view is narrow (_fitColumns, as the view or
        # the columns change size). No column takes spare width: the
        # columns' widths are what _fitColumns reads.
        foreach {column bound} $::v2::ui::design::ColumnBounds {
            $view column configure $column -max $bound -weight 0
        }
        $view column configure [lindex [$view column names] 0] \
            -max $::v2::ui::design::NameAtLeast -weight 0
        $view column configure Type \
            -formatcmd [list ::v2::ui::tree::elide %V $::v2::ui::design::TypeLength]
        $view column configure File -formatcmd {::v2::ui::tree::fileText %V}
        $view configure -xscrollcommand [list $this _widthsChanged [$view cget -xscrollcommand]]
        bind $view <Configure> +[list $this _widthsChanged ""]
    }
    destructor {
        after cancel $viewPending
        after cancel $fitPending
    }

    # The widget's view changed (its scroll command): the scroll bar set,
    # the rows in view told once the view is drawn.
    public method _viewMoved {command args}
    public method _tellView {}
    # The view's size or its columns' widths changed (its width, or its
    # horizontal scroll command): the name column fitted once idle.
    public method _widthsChanged {command args}
    public method _fitColumns {}
    # The row's tooltip, then its whole file and line and, when the Type
    # column shortens or cuts it, its whole type.
    public method tooltip {entry}

    # The rows a screen of the view goes beyond its edges.
    common Margin 20
    private variable viewPending ""
    private variable viewTold ""
    private variable fitPending ""
}

::itcl::body ::v2::ui::design::DesignTreeView::_widthsChanged {command args} {
    if {$command ne ""} {
        uplevel #0 $command $args
    }
    if {$fitPending eq ""} {
        set fitPending [after idle [list $this _fitColumns]]
    }
}

# The columns' bounds. The name column takes what its labels need as
# drawn (indentation and icons included; ::v2::ui::design::LabelsMeasured
# open rows at most), up to NameAtMost, so that a row at any depth shows
# its whole label and value; Kind and Line keep their own bounds; Type and
# File share what is left, each given first what its texts need up to
# OtherAtLeast, and at least that: when the view is too narrow for all of
# it, the view scrolls sideways (its horizontal scroll bar). What is cut (a
# label longer than NameAtMost, a long Type or File) is whole in the rows'
# tooltips, as a label the view does not show whole. Changing a bound
# draws the view again, which calls this again with the same texts and
# widths.
::itcl::body ::v2::ui::design::DesignTreeView::_fitColumns {} {
    set fitPending ""
    set view $itk_component(treeview)
    set width [winfo width $view]
    if {$width <= 1} {
        return
    }
    set names [$view column names]
    set name [lindex $names 0]
    # What a column adds to its text: its padding and border.
    set frame {}
    foreach column $names {
        set pad [$view column cget $column -pad]
        if {[llength $pad] == 1} {
            lappend pad [lindex $pad 0]
        }
        dict set frame $column [expr {[lindex $pad 0] + [lindex $pad 1]
                                      + 2 * [$view column cget $column -borderwidth]}]
    }
    set inside [expr {$width - 2 * ([$view cget -borderwidth] + [$view cget -highlightthickness])}]
    # Kind and Line as drawn (within their fixed bounds).
    set fixed 0
    foreach column {Kind Line} {
        if {![catch {$view column bbox $column -1} box] && [llength $box] == 4} {
            incr fixed [lindex $box 2]
        }
    }
    # What the labels, the types and the files of the open rows need.
    set tree [::Document::getModelVariableName [cget -document] Tree]
    set font [$view cget -font]
    set need [dict create $name 0 Type 0 File 0]
    set count 0
    foreach entry [$view find -visible] {
        if {[incr count] > $::v2::ui::design::LabelsMeasured} {
            break
        }
        # The entry's box may still have the width of its last label (a
        # value changed at a stop): the label's own width counts too.
        if {![catch {$view bbox $entry} box] && [llength $box] == 4} {
            set text [font measure $font [$view entry cget $entry -label]]
            # (Two arguments: TclX's max takes no more.)
            set end [expr {[lindex $box 0] + max([lindex $box 2],
                                                 $::v2::ui::design::LabelOffset + $text)}]
            dict set need $name [expr {max([dict get $need $name], $end)}]
        }
        if {![$tree exists $entry]} {
            continue
        }
        set type [::v2::ui::tree::elide [$tree get $entry Type ""] $::v2::ui::design::TypeLength]
        set file [::v2::ui::tree::fileText [$tree get $entry File ""]]
        foreach {column text} [list Type $type File $file] {
            if {$text ne ""} {
                dict set need $column [expr {max([dict get $need $column],
                                                 [font measure $font $text])}]
            }
        }
    }
    foreach column [dict keys $need] {
        dict set need $column [expr {[dict get $need $column] + [dict get $frame $column]}]
    }
    foreach column {Type File} {
        dict set need $column [expr {min([dict get $need $column],
                                         [dict get $::v2::ui::design::ColumnBounds $column])}]
    }
    # The name column first, as wide as its labels need up to NameAtMost:
    # a label wider than the view scrolls into view, one wider than the
    # column (a long value) is whole in its row's tooltip. Type and File
    # share what is left, each at least its least.
    set least 0
    foreach column {Type File} {
        incr least [expr {min([dict get $need $column], $::v2::ui::design::OtherAtLeast)}]
    }
    set bound [expr {max($::v2::ui::design::NameAtLeast,
                         min([dict get $need $name], $::v2::ui::design::NameAtMost))}]
    set bounds [dict create $name [expr {$bound - [dict get $frame $name]}]]
    # Then Type and File: the narrower need first, the other what is left.
    set left [expr {max($least, $inside - $fixed - $bound)}]
    set order [lsort -integer -index 1 [list [list Type [dict get $need Type]] \
                                            [list File [dict get $need File]]]]
    lassign $order first second
    lassign $first column wanted
    set share [expr {min($wanted, max($left / 2, $left - [lindex $second 1]))}]
    dict set bounds $column [expr {max(1, $share - [dict get $frame $column])}]
    lassign $second column wanted
    dict set bounds $column [expr {max(1, min($wanted, $left - $share) - [dict get $frame $column])}]
    dict for {column value} $bounds {
        if {[$view column cget $column -max] != $value} {
            $view column configure $column -max $value
        }
    }
}

::itcl::body ::v2::ui::design::DesignTreeView::tooltip {entry} {
    set text [::v2::ui::tree::TreeView::tooltip $entry]
    set tree [::Document::getModelVariableName [cget -document] Tree]
    if {![$tree exists $entry]} {
        return $text
    }
    set lines {}
    # The whole label (a value with it) when the view does not show it
    # whole: wider than the name column, or scrolled out of view on either
    # side.
    set view $itk_component(treeview)
    set label [$view entry cget $entry -label]
    set width [font measure [$view cget -font] $label]
    if {![catch {$view bbox -screen $entry} box] && [llength $box] == 4 &&
        ![catch {$view bbox $entry} world] && [llength $world] == 4} {
        set start [expr {[lindex $box 0] + $::v2::ui::design::LabelOffset}]
        set column [$view column cget [lindex [$view column names] 0] -max]
        if {$start < 0 || $start + $width > [winfo width $view] ||
            [lindex $world 0] + $::v2::ui::design::LabelOffset + $width > $column} {
            lappend lines $label
        }
    }
    if {$text ne ""} {
        lappend lines $text
    }
    set file [$tree get $entry File ""]
    if {$file ne ""} {
        set line [$tree get $entry Line ""]
        lappend lines [expr {[string is integer -strict $line] && $line > 0 ? "$file:$line" : $file}]
    }
    set type [$tree get $entry Type ""]
    set shown [::v2::ui::tree::elide $type $::v2::ui::design::TypeLength]
    if {$shown ne $type
        || [font measure [$view cget -font] $shown] > [$view column cget Type -max]} {
        lappend lines $type
    }
    return [join $lines \n]
}

::itcl::body ::v2::ui::design::DesignTreeView::_viewMoved {command args} {
    uplevel #0 $command $args
    if {$viewPending eq ""} {
        set viewPending [after idle [list $this _tellView]]
    }
}

# Tells the tree document the rows in view, and $Margin rows before and
# after them (ViewRowsCommand): only those ask for their values at a stop.
# A view that cannot say tells nothing (every row then asks).
::itcl::body ::v2::ui::design::DesignTreeView::_tellView {} {
    set viewPending ""
    set view $itk_component(treeview)
    if {[catch {
        set top [$view index view.top]
        set bottom [$view index view.bottom]
    }] || $top eq "" || $bottom eq ""} {
        return
    }
    # "prev" and "next" go round at the ends: a row met again ends a walk.
    set rows [dict create $top 1]
    set entry $top
    for {set i 0} {$i < $Margin} {incr i} {
        set entry [$view index -at $entry prev]
        if {$entry eq "" || [dict exists $rows $entry]} {
            break
        }
        dict set rows $entry 1
    }
    set entry $top
    set after -1
    while {$after < $Margin && [dict size $rows] < 2000} {
        set entry [$view index -at $entry next]
        if {$entry eq "" || [dict exists $rows $entry]} {
            break
        }
        dict set rows $entry 1
        if {$after >= 0 || $entry == $bottom} {
            incr after
        }
    }
    set rows [lsort -integer [dict keys $rows]]
    if {$rows ne $viewTold} {
        set viewTold $rows
        ::Document::runCommand [cget -document] ViewRowsCommand Rows $rows
    }
}
