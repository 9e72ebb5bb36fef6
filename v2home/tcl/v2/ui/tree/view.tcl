# Package v2:ui:tree:view: what the views of the browser trees share (the
# design, library and projects browsers: v2:ui:design:browser,
# v2:ui:library:browser, v2:ui:project:browser), each a tree document of the
# program built over src/dynamic_tree/DynamicTreeBuilder.h.
#
# ::v2::ui::tree::browser DOCUMENT VIEWCLASS TOPLEVEL
#     Makes the view of the tree document DOCUMENT (an identifier), an
#     object of VIEWCLASS. The view goes at the path in the document's
#     "WidgetName" when that is not empty (the caller packs it), else into
#     the toplevel TOPLEVEL (made when it does not exist, titled by the
#     document's "Title", the view packed filling it). Answers the view's
#     path, also written into "WidgetName".
#
# ::v2::ui::tree::TreeView PATH SETTINGS -document DOCUMENT
#     The base of the views, an [incr Tk] widget that a browser's view
#     class derives from, passing SETTINGS (a dictionary):
#       kind      the word that names the view in its error ("design")
#       columns   the columns after the name: node data key and title
#       options   the "Show" menu: option variable and label, items first;
#                 each item option has its folder option (the name with
#                 "Folder" appended)
#       hideroot  whether the top row is drawn ("no") or not ("yes")
#       width, height   the tree's size in pixels
#       tooltips  1: the rows' "Tooltip" shows beside the pointer
#       showFile  1: a double-click on a row runs "ShowFileCommand"
#     It holds:
#       - a blt::treeview (component "treeview") over the document's "Tree"
#         (a BLT tree named as the variable's full name), whose path is
#         written into "Tree" and "TreeTableWidget"; the name column and
#         the columns of the settings, each showing the rows' node data of
#         that name ("Line" justified right; "Kind" in words,
#         ::v2::ui::tree::kindText);
#       - opening and closing a row run "OpenNodeCommand" and
#         "CloseNodeCommand" with its entry number; the selection goes into
#         "CurrentSelection";
#       - with tooltips, with the pointer over a row for half a second, the
#         row's node data "Tooltip" (when it has a non-empty one) shows
#         beside the pointer, until the pointer moves to another row or
#         leaves the view;
#       - with showFile, a double-click on a row runs "ShowFileCommand" with
#         its entry number;
#       - a "Show" menu (component "show") of the filtering document's
#         options: one check entry per kind of row, then one per folder
#         (labelled "<label> folder"), each bound to the option's variable,
#         so that a toggle changes the option and the program updates the
#         tree. An option the filtering document lacks has no entry; a tree
#         without a filtering document has one disabled entry "No filtering
#         options".
#     ::v2::ui::tree::elide TEXT MAX and ::v2::ui::tree::fileText PATH
#     shorten a column's text (a type, a file) for a view's -formatcmd.
#     Methods: `shown` answers the labels of the visible entries in display
#     order (indented by two blanks per level below the top); `rowAt PATH`
#     answers the entry number of the row at PATH (labels joined by "/",
#     "" for the root), -1 when there is none; `tooltip ENTRY` answers the
#     text that the pointer would show over the entry.

package require Itk

namespace eval ::v2::ui::tree {
    # The words of the rows' kinds where their key is not one already.
    variable KindWords {
        unknown              ""
        general_folder       folder
        sim_general_folder   folder
        vp_general_folder    folder
        sc_main              design
        mbunit               model
        mifc_unit            "model interface"
        schematics           "block diagram"
        simulation_directory "HDL simulation"
        hier_channel         "hierarchical channel"
        tlm_tracer           "TLM tracer"
        sc_vector            sc_vector
        prim_channel         "primitive channel"
        tlm_fifo_channel     "TLM FIFO"
        method_handle        method
        stl_size_field       size
        base_class           "base class"
        member               "data member"
    }
}

# The Kind column's text for the kind key KIND: its word (nothing for a row
# of no kind, "unknown"), else the key with blanks for its underscores.
proc ::v2::ui::tree::kindText {kind} {
    variable KindWords
    if {[dict exists $KindWords $kind]} {
        return [dict get $KindWords $kind]
    }
    return [string map {_ " "} $kind]
}

# TEXT shortened to at most MAX characters: its beginning and its end
# with "..." between them.
proc ::v2::ui::tree::elide {text max} {
    if {[string length $text] <= $max || $max < 5} {
        return $text
    }
    set head [expr {($max - 3) / 2}]
    set tail [expr {$max - 3 - $head}]
    return "[string range $text 0 [expr {$head - 1}]]...[string range $text end-[expr {$tail - 1}] end]"
}

# The File column's text for the path PATH: the file's name (the whole
# path is the view's to show elsewhere, a tooltip).
proc ::v2::ui::tree::fileText {path} {
    return [file tail $path]
}

# Makes the view of the tree DOCUMENT (see the top of the file).
proc ::v2::ui::tree::browser {document viewClass toplevel} {
    set widgetVariable [::Document::getModelVariableName $document WidgetName]
    set path [set $widgetVariable]
    if {$path eq ""} {
        if {![winfo exists $toplevel]} {
            toplevel $toplevel
        }
        wm title $toplevel [set [::Document::getModelVariableName $document Title]]
        set path $toplevel.view
        $viewClass $path -document $document
        pack $path -fill both -expand yes
    } else {
        $viewClass $path -document $document
    }
    set $widgetVariable $path
    return $path
}

::itcl::class ::v2::ui::tree::TreeView {
    inherit ::itk::Widget

    # The tree document; fixed at construction.
    itk_option define -document document Document ""

    constructor {settings args} {}
    destructor {}

    public method shown {}
    public method rowAt {path}
    public method tooltip {entry}

    # Event handlers (bound by the constructor).
    public method _run {command entry}
    public method _selected {}
    public method _double {x y}
    public method _pointer {x y rootX rootY}
    public method _showTip {entry rootX rootY}
    public method _hideTip {}

    private method MakeMenu {menu options}

    # The tree document, its BLT tree, the row under the pointer, the
    # pending tooltip timer.
    private variable document ""
    private variable tree ""
    private variable pointed -1
    private variable timer ""
}

::itcl::body ::v2::ui::tree::TreeView::constructor {settings args} {
    set index [lsearch -exact $args -document]
    if {$index < 0 || $index + 1 >= [llength $args]} {
        error "A [dict get $settings kind] tree view needs -document"
    }
    set document [lindex $args [expr {$index + 1}]]
    set tree [::Document::getModelVariableName $document Tree]

    itk_component add bar {
        frame $itk_interior.bar
    } {}
    itk_component add show {
        menubutton $itk_component(bar).show -text Show -underline 0 \
            -menu $itk_component(bar).show.menu
    } {}
    MakeMenu [menu $itk_component(show).menu -tearoff 0] [dict get $settings options]
    pack $itk_component(show) -side left
    pack $itk_component(bar) -side top -fill x

    itk_component add treeview {
        blt::treeview $itk_interior.tv -tree $tree -selectmode single \
            -hideroot [dict get $settings hideroot] -flat no \
            -width [dict get $settings width] -height [dict get $settings height] \
            -opencommand [list $this _run OpenNodeCommand %#] \
            -closecommand [list $this _run CloseNodeCommand %#] \
            -selectcommand [list $this _selected] \
            -yscrollcommand [list $itk_interior.ys set] \
            -xscrollcommand [list $itk_interior.xs set]
    } {
        keep -cursor
    }
    scrollbar $itk_interior.ys -orient vertical \
        -command [list $itk_component(treeview) yview]
    scrollbar $itk_interior.xs -orient horizontal \
        -command [list $itk_component(treeview) xview]
    pack $itk_interior.ys -side right -fill y
    pack $itk_interior.xs -side bottom -fill x
    pack $itk_component(treeview) -side left -fill both -expand yes

    set view $itk_component(treeview)
    $view column configure [lindex [$view column names] 0] -title Name
    foreach {key title} [dict get $settings columns] {
        $view column insert end $key -title $title
    }
    $view column configure Line -justify right
    if {"Kind" in [$view column names]} {
        $view column configure Kind -formatcmd {::v2::ui::tree::kindText %V}
    }
    if {[dict get $settings tooltips]} {
        bind $view <Motion> [list $this _pointer %x %y %X %Y]
        bind $view <Leave> [list $this _hideTip]
    }
    if {[dict get $settings showFile]} {
        # A double-click on a row asks the program to show the row's file.
        bind $view <Double-ButtonPress-1> [list $this _double %x %y]
    }

    # The program now knows the widget that shows its tree.
    set $tree $view
    set [::Document::getModelVariableName $document TreeTableWidget] $view
    eval itk_initialize $args
}

::itcl::body ::v2::ui::tree::TreeView::destructor {} {
    _hideTip
}

# The "Show" menu (see the top of the file).
::itcl::body ::v2::ui::tree::TreeView::MakeMenu {menu options} {
    if {[catch {::Document::getSubdocument $document DocumentTypeFiltering} filtering]} {
        $menu add command -label "No filtering options" -state disabled
        return
    }
    foreach suffix {"" Folder} {
        if {$suffix ne ""} {
            $menu add separator
        }
        foreach {name label} $options {
            set option $name$suffix
            if {![::Document::isModelName $filtering $option]} {
                continue
            }
            if {$suffix ne ""} {
                set label "$label folder"
            }
            $menu add checkbutton -label $label -onvalue 1 -offvalue 0 \
                -variable [::Document::getModelVariableName $filtering $option]
        }
    }
}

::itcl::body ::v2::ui::tree::TreeView::_run {command entry} {
    ::Document::runCommand $document $command NodeArgument $entry
}

::itcl::body ::v2::ui::tree::TreeView::_double {x y} {
    set entry [$itk_component(treeview) nearest $x $y]
    if {$entry ne ""} {
        _run ShowFileCommand $entry
    }
}

::itcl::body ::v2::ui::tree::TreeView::_selected {} {
    set [::Document::getModelVariableName $document CurrentSelection] \
        [$itk_component(treeview) curselection]
}

# The pointer moved to x y of the view: a new row under it starts the
# tooltip's timer.
::itcl::body ::v2::ui::tree::TreeView::_pointer {x y rootX rootY} {
    set view $itk_component(treeview)
    set entry [$view nearest $x $y]
    if {$entry eq ""} {
        set entry -1
    }
    if {$entry == $pointed} {
        return
    }
    _hideTip
    set pointed $entry
    if {$entry >= 0} {
        set timer [after 500 [list $this _showTip $entry $rootX $rootY]]
    }
}

::itcl::body ::v2::ui::tree::TreeView::_showTip {entry rootX rootY} {
    set timer ""
    set text [tooltip $entry]
    if {$text eq ""} {
        return
    }
    set tip $itk_interior.tip
    if {![winfo exists $tip]} {
        toplevel $tip -background black -borderwidth 1
        wm overrideredirect $tip 1
        label $tip.text -background lightyellow -justify left
        pack $tip.text
    }
    $tip.text configure -text $text
    wm geometry $tip +[expr {$rootX + 12}]+[expr {$rootY + 12}]
    wm deiconify $tip
    raise $tip
}

::itcl::body ::v2::ui::tree::TreeView::_hideTip {} {
    if {$timer ne ""} {
        after cancel $timer
        set timer ""
    }
    set pointed -1
    if {[winfo exists $itk_interior.tip]} {
        wm withdraw $itk_interior.tip
    }
}

::itcl::body ::v2::ui::tree::TreeView::tooltip {entry} {
    if {![$tree exists $entry]} {
        return ""
    }
    return [$tree get $entry Tooltip ""]
}

::itcl::body ::v2::ui::tree::TreeView::shown {} {
    set view $itk_component(treeview)
    update idletasks
    set rootDepth [$tree depth [$tree root]]
    set labels {}
    foreach entry [$view find -visible] {
        set depth [expr {[$tree depth $entry] - $rootDepth}]
        set indent [string repeat "  " [expr {max(0, $depth - 1)}]]
        lappend labels $indent[$view entry cget $entry -label]
    }
    return $labels
}

::itcl::body ::v2::ui::tree::TreeView::rowAt {path} {
    set node [$tree root]
    if {$path eq ""} {
        return $node
    }
    foreach label [split $path /] {
        set next -1
        foreach child [$tree children $node] {
            if {[$tree label $child] eq $label
                || [$itk_component(treeview) entry cget $child -label] eq $label} {
                set next $child
                break
            }
        }
        if {$next < 0} {
            return -1
        }
        set node $next
    }
    return $node
}
