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
#     The view itself, a tree view of v2:ui:tree:view whose top row is not
#     drawn (the projects stand at the top), with the columns "Kind", "File"
#     and "Line" and the rows' "Tooltip" under the pointer (a file or design
#     row of a project, shown by its path from the project's folder: the
#     path as the project file writes it and its path variables' values);
#     a double-click on a row runs "ShowFileCommand" (a file row
#     asks the main document to show its file); its "Show" menu holds the
#     filtering document's source-code options. Methods `shown` and
#     `rowAt PATH` and `tooltip ENTRY` as the base's.

package require Itk
pelmar_package_require v2:ui:tree:view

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
    return [::v2::ui::tree::browser $document ::v2::ui::project::ProjectTreeView \
                .projectsBrowser$document]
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
    inherit ::v2::ui::tree::TreeView

    constructor {args} {
        ::v2::ui::tree::TreeView::constructor [dict create kind project \
            columns $::v2::ui::project::Columns options $::v2::ui::project::Options \
            hideroot yes width 640 height 420 tooltips 1 showFile 1] {*}$args
    } {}
}
