# Package v2:ui:library:browser: the view of a library browser, the tree
# document that shows the model libraries (src/ui/library/LibraryBrowser.h).
#
# ::v2::ui::library::browser DOCUMENT
#     Makes the view of the browser's tree document DOCUMENT (an
#     identifier), as the program asks through ::UI::create_view. The view
#     goes at the path in the document's "WidgetName" when that is not
#     empty (the caller packs it), else into a toplevel of its own
#     (.libraryBrowser<DOCUMENT>, titled by the document's "Title", the view
#     packed filling it). Answers the view's path, also written into
#     "WidgetName".
#
# ::v2::ui::library::LibraryTreeView PATH -document DOCUMENT
#     The view itself, an [incr Tk] widget:
#       - a blt::treeview (component "treeview") over the document's "Tree",
#         whose path is written into "Tree" and "TreeTableWidget", its top
#         row (the namespace root) not drawn: the libraries stand at the
#         top; the name
#         column and the columns "Kind", "File" and "Line", each showing the
#         rows' node data of that name;
#       - opening and closing a row run "OpenNodeCommand" and
#         "CloseNodeCommand" with its entry number; the selection goes into
#         "CurrentSelection";
#       - a double-click on a row runs "ShowFileCommand" with its entry
#         number: a file row asks the main document to show its file;
#       - a "Show" menu (component "show") of the filtering document's
#         library options: one check entry per kind of row ("Header files",
#         "Models", ...), then one per folder, each bound to the option's
#         variable, so that a toggle changes the option and the program
#         updates the tree. An option the filtering document lacks has no
#         entry.
#     Methods: `shown` answers the labels of the visible entries in display
#     order (indented by two blanks per level below the top); `rowAt PATH`
#     answers the entry number of the row at PATH (labels joined by "/",
#     "" for the root), -1 when there is none.

package require Itk

namespace eval ::v2::ui::library {
    # The library options of the "Show" menu: variable and label, items
    # first; each item option has its folder option (the name with
    # "Folder" appended).
    variable Options {
        LibraryViewShowModels              "Models"
        LibraryViewShowModelInterfaces     "Model interfaces"
        LibraryViewShowSchematics          "Schematics"
        LibraryViewShowHeaderFiles         "Header files"
        LibraryViewShowSourceFiles         "Source files"
        LibraryViewShowDocumentationFiles  "Documentation"
        ModelViewShowPorts                 "Ports"
        ModelViewShowSymbols               "Graphical symbols"
        ModelViewShowHeaderFiles           "Model header files"
        ModelViewShowSourceFiles           "Model sources"
        ModelViewShowDocumentationFiles    "Model documentation"
        ModelViewShowLearning              "Learned models"
        ModelViewShowRTLPower              "RTL power"
        ModelViewShowSimulationDirectories "HDL simulations"
    }
    # The columns after the name: node data key and title.
    variable Columns {Kind Kind File File Line Line}
}

# Makes the view of the browser DOCUMENT (see the top of the file).
proc ::v2::ui::library::browser {document} {
    set widgetVariable [::Document::getModelVariableName $document WidgetName]
    set path [set $widgetVariable]
    if {$path eq ""} {
        set top .libraryBrowser$document
        if {![winfo exists $top]} {
            toplevel $top
        }
        wm title $top [set [::Document::getModelVariableName $document Title]]
        set path $top.view
        ::v2::ui::library::LibraryTreeView $path -document $document
        pack $path -fill both -expand yes
    } else {
        ::v2::ui::library::LibraryTreeView $path -document $document
    }
    set $widgetVariable $path
    return $path
}

::itcl::class ::v2::ui::library::LibraryTreeView {
    inherit ::itk::Widget

    # The tree document; fixed at construction.
    itk_option define -document document Document ""

    constructor {args} {}

    public method shown {}
    public method rowAt {path}

    # Event handlers (bound by the constructor).
    public method _run {command entry}
    public method _selected {}
    public method _double {x y}

    private method MakeMenu {menu}

    # The tree document and its BLT tree.
    private variable document ""
    private variable tree ""
}

::itcl::body ::v2::ui::library::LibraryTreeView::constructor {args} {
    set index [lsearch -exact $args -document]
    if {$index < 0 || $index + 1 >= [llength $args]} {
        error "A library tree view needs -document"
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
    MakeMenu [menu $itk_component(show).menu -tearoff 0]
    pack $itk_component(show) -side left
    pack $itk_component(bar) -side top -fill x

    itk_component add treeview {
        blt::treeview $itk_interior.tv -tree $tree -selectmode single -hideroot yes -flat no \
            -width 640 -height 420 \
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
    variable ::v2::ui::library::Columns
    foreach {key title} $Columns {
        $view column insert end $key -title $title
    }
    $view column configure Line -justify right

    # A double-click on a row asks the program to show the row's file.
    bind $view <Double-ButtonPress-1> [list $this _double %x %y]

    # The program now knows the widget that shows its tree.
    set $tree $view
    set [::Document::getModelVariableName $document TreeTableWidget] $view
    eval itk_initialize $args
}

# The "Show" menu (see the top of the file).
::itcl::body ::v2::ui::library::LibraryTreeView::MakeMenu {menu} {
    variable ::v2::ui::library::Options
    if {[catch {::Document::getSubdocument $document DocumentTypeFiltering} filtering]} {
        $menu add command -label "No filtering options" -state disabled
        return
    }
    foreach suffix {"" Folder} {
        if {$suffix ne ""} {
            $menu add separator
        }
        foreach {name label} $Options {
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

::itcl::body ::v2::ui::library::LibraryTreeView::_run {command entry} {
    ::Document::runCommand $document $command NodeArgument $entry
}

::itcl::body ::v2::ui::library::LibraryTreeView::_double {x y} {
    set entry [$itk_component(treeview) nearest $x $y]
    if {$entry ne ""} {
        _run ShowFileCommand $entry
    }
}

::itcl::body ::v2::ui::library::LibraryTreeView::_selected {} {
    set [::Document::getModelVariableName $document CurrentSelection] \
        [$itk_component(treeview) curselection]
}

::itcl::body ::v2::ui::library::LibraryTreeView::shown {} {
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

::itcl::body ::v2::ui::library::LibraryTreeView::rowAt {path} {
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
