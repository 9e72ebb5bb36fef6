# Package v2:ui:analysis:window:Reports: the report pane of an analysis
# window's view, the window's three report tables in one notebook.
#
# ::v2::ui::analysis::window::reports::create PATH WINDOW
#     Makes the pane PATH (a frame) for the window document WINDOW (an
#     identifier): a notebook with one tab per report table, each a table
#     view of package v2:ui:analysis:tables ("power", "sockets",
#     "attributes"). The shown tab follows the window's "CurrentReportTable"
#     (the program switches it when objects of one kind are added), and a tab
#     chosen by the user is written there. The caller places PATH; it is
#     shown while the window's "ShowReportView" is 1 (packed again where the
#     caller packed it, forgotten while 0). Returns PATH.
#
# The pane keeps nothing of its own: destroying PATH removes its traces.

pelmar_package_require v2:ui:analysis:tables

namespace eval ::v2::ui::analysis::window::reports {
    # The tabs: the table's name (as "CurrentReportTable" and "CurrentTree"
    # name it) and title.
    variable tabs {power "Power" sockets "Sockets" attributes "Attributes"}
}

proc ::v2::ui::analysis::window::reports::create {path window} {
    variable tabs
    frame $path
    set notebook [ttk::notebook $path.tabs]
    foreach {name title} $tabs {
        set page [ttk::frame $notebook.$name]
        set view [::v2::ui::analysis::tables::create $page.table $window $name]
        $view configure -height 160
        ttk::scrollbar $page.scroll -orient vertical -command [list $view yview]
        $view configure -yscrollcommand [list $page.scroll set]
        pack $page.scroll -side right -fill y
        pack $view -side left -fill both -expand 1
        $notebook add $page -text $title
    }
    pack $notebook -fill both -expand 1
    set current [::Document::getModelVariableName $window CurrentReportTable]
    set shown [::Document::getModelVariableName $window ShowReportView]
    # The user's click (a tab the program selects changes nothing there).
    bind $notebook <ButtonRelease-1> \
        [list ::v2::ui::analysis::window::reports::TabChosen $notebook $current]
    set onCurrent [list ::v2::ui::analysis::window::reports::ShowTab $notebook $current]
    set onShown [list ::v2::ui::analysis::window::reports::ShowPane $path $shown]
    trace add variable $current write $onCurrent
    trace add variable $shown write $onShown
    bind $path <Destroy> [list ::v2::ui::analysis::window::reports::Forget $path %W \
                              [list $current $onCurrent $shown $onShown]]
    ShowTab $notebook $current
    after idle [list ::v2::ui::analysis::window::reports::ShowPane $path $shown]
    return $path
}

# The tab of the table that the variable CURRENT names (no change for a
# name that is no tab).
proc ::v2::ui::analysis::window::reports::ShowTab {notebook current args} {
    set page $notebook.[set $current]
    if {[winfo exists $notebook] && $page in [$notebook tabs] && [$notebook select] ne $page} {
        $notebook select $page
    }
    return
}

# The user's tab into CURRENT.
proc ::v2::ui::analysis::window::reports::TabChosen {notebook current} {
    set name [winfo name [$notebook select]]
    if {[set $current] ne $name} {
        set $current $name
    }
    return
}

# PATH shown where it was packed while SHOWN is 1, forgotten while 0.
proc ::v2::ui::analysis::window::reports::ShowPane {path shown args} {
    variable packing
    if {![winfo exists $path]} {
        return
    }
    if {[winfo manager $path] eq "pack"} {
        set packing($path) [pack info $path]
    }
    if {[set $shown]} {
        if {[winfo manager $path] eq "" && [info exists packing($path)]} {
            pack $path {*}$packing($path)
        }
    } elseif {[winfo manager $path] eq "pack"} {
        pack forget $path
    }
    return
}

# The traces go with PATH (WINDOW is the window destroyed; those inside PATH
# are not its end).
proc ::v2::ui::analysis::window::reports::Forget {path window traces} {
    variable packing
    if {$window ne $path} {
        return
    }
    foreach {variable script} $traces {
        catch {trace remove variable $variable write $script}
    }
    unset -nocomplain packing($path)
    return
}
