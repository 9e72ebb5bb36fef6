# Package v2:ui:analysis:window:Reports: the report pane of an analysis
# window's view, the window's three report tables in one notebook.
#
# ::v2::ui::analysis::window::reports::makeReportPane TOP WINDOW
#     The report pane of the window document WINDOW (an identifier) in its
#     toplevel TOP: a notebook TOP.reports.tabs with one page per report
#     table, each a table view of package v2:ui:analysis:tables ("power",
#     "sockets", "attributes"). The shown page follows the window's
#     "CurrentReportTable" (the program switches it when objects of one kind
#     are added), and a page the user clicks is written there. The pane is
#     packed at the bottom, just before TOP.graphs (the window's area that
#     fills the rest) when that exists, while the window's "ShowReportView"
#     is 1. Returns the notebook.
#
# The pane keeps nothing of its own: destroying it removes its traces.

pelmar_package_require v2:ui:analysis:tables

namespace eval ::v2::ui::analysis::window::reports {
    # The pages: the table's name (as "CurrentReportTable" and "CurrentTree"
    # name it) and title.
    variable pages {power "Power" sockets "Sockets" attributes "Attributes"}
}

# Builds and packs the report notebook of WINDOW in TOP, tied to the window's
# "CurrentReportTable" and "ShowReportView"; returns the notebook.
proc ::v2::ui::analysis::window::reports::makeReportPane {top window} {
    variable pages
    set pane [ttk::frame $top.reports -padding {6 0 6 4}]
    set notebook [ttk::notebook $pane.tabs]
    foreach {name title} $pages {
        set page [ttk::frame $notebook.$name]
        set view [::v2::ui::analysis::tables::create $page.table $window $name]
        $view configure -height 150
        ttk::scrollbar $page.scroll -orient vertical -command [list $view yview]
        $view configure -yscrollcommand [list $page.scroll set]
        pack $page.scroll -side right -fill y
        pack $view -side left -fill both -expand 1
        $notebook add $page -text $title
    }
    pack $notebook -fill both -expand 1
    set current [::Document::getModelVariableName $window CurrentReportTable]
    # The user's click (a page the program selects changes nothing there).
    bind $notebook <ButtonRelease-1> \
        [list ::v2::ui::analysis::window::reports::PageChosen $notebook $current]
    ::v2::ui::analysis::tables::followPage $pane $notebook $current
    ::v2::ui::analysis::tables::showPane $pane \
        [::Document::getModelVariableName $window ShowReportView] bottom x
    return $notebook
}

# The page the user chose into CURRENT.
proc ::v2::ui::analysis::window::reports::PageChosen {notebook current} {
    set name [winfo name [$notebook select]]
    if {[set $current] ne $name} {
        set $current $name
    }
    return
}
