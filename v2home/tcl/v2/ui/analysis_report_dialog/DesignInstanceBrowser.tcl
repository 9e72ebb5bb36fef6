# Package v2:ui:analysis_report_dialog:DesignInstanceBrowser: the view of the
# reports dialog's instance browser
# (src/ui/analysis_report_dialog/InstanceBrowser.h).
#
#   ::v2::ui::analysis_report_dialog::DesignInstanceBrowser DOCID
#       The program calls it through ::UI::create_dialog_view for the
#       browser document DOCID. Shows the browser's design tree (its
#       subdocument DocumentTypeInstanceTreeView) in the design tree view
#       (::v2::ui::design::DesignTreeView, without its "Show" menu: the
#       browser shows modules and channels only) with OK and Cancel. Goes at
#       the browser's "WidgetName" when that is not empty (the caller places
#       it), else into a toplevel of its own titled by the browser's "Title".
#       Locks the browser document while shown; returns the view's toplevel
#       (or the given path), also written into "WidgetName".
#
# OK (or a double click on a row) runs "SetInstanceCommand" on the tree
# document, which writes the selected module's or channel's hierarchical
# name into the dialog's "InstancePath" (a folder row changes nothing), and
# closes the browser; Cancel, Escape and the window manager's close only
# close it.

pelmar_package_require v2:ui:design:browser

namespace eval ::v2::ui::analysis_report_dialog::instances {}

proc ::v2::ui::analysis_report_dialog::DesignInstanceBrowser {docID} {
    set ns ::v2::ui::analysis_report_dialog::instances
    set tree [::Document::getSubdocument $docID DocumentTypeInstanceTreeView]
    set widgetVariable [::Document::getModelVariableName $docID WidgetName]
    set top [set $widgetVariable]
    if {$top eq ""} {
        set n 0
        while {[winfo exists .instanceBrowser$n]} {
            incr n
        }
        set top .instanceBrowser$n
        toplevel $top -class InstanceBrowser
        wm title $top [set [::Document::getModelVariableName $docID Title]]
        set parent [set [::Document::getModelVariableName $docID ParentWidgetName]]
        if {$parent ne "" && [winfo exists $parent]} {
            wm transient $top [winfo toplevel $parent]
        }
        wm protocol $top WM_DELETE_WINDOW [list ${ns}::Close $top]
        bind $top <Escape> [list ${ns}::Close $top]
    } else {
        frame $top
    }
    ::Document::lockDocument $docID

    set view $top.view
    ::v2::ui::design::DesignTreeView $view -document $tree
    # The kinds shown are the browser's own.
    pack forget [$view component bar]
    [$view component treeview] configure -width 420 -height 420
    set buttons [ttk::frame $top.buttons -padding {10 6 10 10}]
    ttk::button $buttons.ok -text OK -default active -command [list ${ns}::Ok $tree $top]
    ttk::button $buttons.cancel -text Cancel -command [list ${ns}::Close $top]
    pack $buttons.cancel $buttons.ok -side right -padx {6 0}
    pack $buttons -side bottom -fill x
    pack $view -side top -fill both -expand yes
    bind [$view component treeview] <Double-ButtonRelease-1> [list ${ns}::Ok $tree $top]
    bind $top <Return> [list ${ns}::Ok $tree $top]
    bind $top <Destroy> [list ${ns}::Forget $docID $top %W]
    set $widgetVariable $top
    return $top
}

# The selection becomes the dialog's instance; the browser closes.
proc ::v2::ui::analysis_report_dialog::instances::Ok {tree top} {
    if {[catch {::Document::runCommand $tree SetInstanceCommand} message]} {
        ::UI::Message::errorMessage $message
        return
    }
    Close $top
}

proc ::v2::ui::analysis_report_dialog::instances::Close {top} {
    after idle [list catch [list destroy $top]]
}

proc ::v2::ui::analysis_report_dialog::instances::Forget {docID top window} {
    if {$window ne $top} {
        return
    }
    catch {::Document::unlockDocument $docID}
}
