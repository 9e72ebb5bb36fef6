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
#     by its name; the name column takes what the others leave of the
#     view's width, at least NameAtLeast) and the rows' "Tooltip" under
#     the pointer, followed by the row's whole file and line and, when
#     shortened, its whole type; a double-click on a row runs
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
    # The widest each column is drawn, in pixels (its text cut beyond).
    variable ColumnBounds {Name 320 Kind 160 Type 300 File 300 Line 60}
    # The narrowest the name column is made to leave room for the others.
    variable NameAtLeast 120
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
        # file by its name (both whole in the row's tooltip), and the name
        # is cut where the others need the view's width (_fitColumns, as
        # the view or the columns change size). No column takes spare
        # width: the columns' widths are what _fitColumns reads.
        foreach {column bound} $::v2::ui::design::ColumnBounds {
            if {$column eq "Name"} {
                set column [lindex [$view column names] 0]
            }
            $view column configure $column -max $bound -weight 0
        }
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
    # column shortens it, its whole type.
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

# The name column's bound: the view's width less what the other columns
# take as drawn (each within its own bound), at least NameAtLeast and at
# most its own bound; so that Kind, Type, File and Line stay in view while
# the view is wider than they and NameAtLeast. Changing the bound draws
# the view again, which calls this again with the same widths.
::itcl::body ::v2::ui::design::DesignTreeView::_fitColumns {} {
    set fitPending ""
    set view $itk_component(treeview)
    set width [winfo width $view]
    if {$width <= 1} {
        return
    }
    set names [$view column names]
    set others 0
    foreach column [lrange $names 1 end] {
        if {![catch {$view column bbox $column -1} box] && [llength $box] == 4} {
            incr others [lindex $box 2]
        }
    }
    # Less the view's border and focus ring, and the name column's own
    # padding and border (its bound is that of its text).
    set name [lindex $names 0]
    set pad [$view column cget $name -pad]
    if {[llength $pad] == 1} {
        lappend pad [lindex $pad 0]
    }
    set inside [expr {$width - $others
                      - 2 * ([$view cget -borderwidth] + [$view cget -highlightthickness])
                      - [lindex $pad 0] - [lindex $pad 1]
                      - 2 * [$view column cget $name -borderwidth]}]
    set bound [expr {max($::v2::ui::design::NameAtLeast,
                         min([dict get $::v2::ui::design::ColumnBounds Name], $inside))}]
    if {[$view column cget $name -max] != $bound} {
        $view column configure $name -max $bound
    }
}

::itcl::body ::v2::ui::design::DesignTreeView::tooltip {entry} {
    set text [::v2::ui::tree::TreeView::tooltip $entry]
    set tree [::Document::getModelVariableName [cget -document] Tree]
    if {![$tree exists $entry]} {
        return $text
    }
    set lines {}
    if {$text ne ""} {
        lappend lines $text
    }
    set file [$tree get $entry File ""]
    if {$file ne ""} {
        set line [$tree get $entry Line ""]
        lappend lines [expr {[string is integer -strict $line] && $line > 0 ? "$file:$line" : $file}]
    }
    set type [$tree get $entry Type ""]
    if {[::v2::ui::tree::elide $type $::v2::ui::design::TypeLength] ne $type} {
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
