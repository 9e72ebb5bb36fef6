# Package v2:ui:project:browser: the view of a projects tree, the tree
# document with one row per loaded project (src/ui/projectview/ProjectsTree.h),
# and the window that shows it beside the library tree.
#
# ::v2::ui::project::browser DOCUMENT
#     Makes the view of the projects tree DOCUMENT (an identifier), as the
#     program asks through ::UI::create_view. The view goes at the path in
#     the document's "WidgetName" when that is not empty (the caller packs
#     it), else into a toplevel of its own (.projectsBrowser<DOCUMENT>,
#     titled by the document's "Title"). Answers the view's path, also
#     written into "WidgetName".
#
# ::v2::ui::project::window PROJECTS LIBRARIES
#     A toplevel (.projectsAndLibraries) with the two trees side by side in a
#     panedwindow: the panes' paths are written into the "WidgetName" of the
#     projects tree PROJECTS and of the library tree LIBRARIES, whose views
#     the program then makes there. Answers the two pane paths.
#
# ::v2::ui::project::ProjectTreeView PATH -document DOCUMENT
#     The view itself, an [incr Tk] widget: a blt::treeview over the
#     document's "Tree" (its top row not drawn: the projects stand at the
#     top) with the columns "Kind", "File" and "Line"; opening and closing a
#     row run "OpenNodeCommand" and "CloseNodeCommand", a double-click on a
#     row "ShowFileCommand" (a file row asks the main document to show its
#     file); a "Show" menu of the filtering document's source-code
#     options, each bound to its variable (an option the document lacks has
#     no entry). Methods `shown` and
#     `rowAt PATH` as the library view's.

package require Itk

namespace eval ::v2::ui::project {
    variable Options {
        ShowClasses      "Classes"
        ShowFunctions    "Functions"
        ShowVariables    "Variables"
        ShowBaseClasses  "Base classes"
        ShowFields       "Data members"
        ShowMethods      "Methods"
        ShowReturnType   "Return types"
    }
    variable Columns {Kind Kind File File Line Line}
}

# Makes the view of the projects tree DOCUMENT (see the top of the file).
proc ::v2::ui::project::browser {document} {
    set widgetVariable [::Document::getModelVariableName $document WidgetName]
    set path [set $widgetVariable]
    if {$path eq ""} {
        set top .projectsBrowser$document
        if {![winfo exists $top]} {
            toplevel $top
        }
        wm title $top [set [::Document::getModelVariableName $document Title]]
        set path $top.view
        ::v2::ui::project::ProjectTreeView $path -document $document
        pack $path -fill both -expand yes
    } else {
        ::v2::ui::project::ProjectTreeView $path -document $document
    }
    set $widgetVariable $path
    return $path
}

# The window of both trees (see the top of the file).
proc ::v2::ui::project::window {projects libraries} {
    set top .projectsAndLibraries
    if {![winfo exists $top]} {
        toplevel $top
    }
    wm title $top "Projects and Libraries"
    set panes $top.panes
    panedwindow $panes -orient horizontal -showhandle 0 -sashwidth 4
    pack $panes -fill both -expand yes
    set left $panes.projects
    set right $panes.libraries
    set [::Document::getModelVariableName $projects WidgetName] $left
    set [::Document::getModelVariableName $libraries WidgetName] $right
    return [list $left $right]
}

# Places the two views made at the panes of ::v2::ui::project::window.
proc ::v2::ui::project::placePanes {left right} {
    set panes [winfo parent $left]
    $panes add $left -stretch always
    $panes add $right -stretch always
}

::itcl::class ::v2::ui::project::ProjectTreeView {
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

::itcl::body ::v2::ui::project::ProjectTreeView::constructor {args} {
    set index [lsearch -exact $args -document]
    if {$index < 0 || $index + 1 >= [llength $args]} {
        error "A project tree view needs -document"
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
    variable ::v2::ui::project::Columns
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
::itcl::body ::v2::ui::project::ProjectTreeView::MakeMenu {menu} {
    variable ::v2::ui::project::Options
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

::itcl::body ::v2::ui::project::ProjectTreeView::_run {command entry} {
    ::Document::runCommand $document $command NodeArgument $entry
}

::itcl::body ::v2::ui::project::ProjectTreeView::_double {x y} {
    set entry [$itk_component(treeview) nearest $x $y]
    if {$entry ne ""} {
        _run ShowFileCommand $entry
    }
}

::itcl::body ::v2::ui::project::ProjectTreeView::_selected {} {
    set [::Document::getModelVariableName $document CurrentSelection] \
        [$itk_component(treeview) curselection]
}

::itcl::body ::v2::ui::project::ProjectTreeView::shown {} {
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

::itcl::body ::v2::ui::project::ProjectTreeView::rowAt {path} {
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
