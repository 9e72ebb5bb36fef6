# Package v2:ui:mainwindow:Notebook: the notebook of a main window, whose
# tabs are its work windows (v2:ui:mainwindow:WorkWindow). The program's
# work-window map (src/ui/mainwindow/WorkWindowMap.h) reaches it through the
# main window's `run_component_command notebook METHOD ...`.
#
# ::v2::ui::mainwindow::Notebook PATH ?-createcommand CMD? ?-closecommand CMD?
#                                     ?-selectcommand CMD?
#     An [incr Tk] widget holding a ttk::notebook. Its methods:
#
#     add_workwindow TEXT DOCID
#         Makes a work window for the document DOCID as a new tab titled
#         TEXT, selects it, then runs {*}CREATECOMMAND WW DOCID TEXT at
#         global level so that the owner fills the work window. Answers the
#         work window's path WW, which is also its widget command and its tab
#         identifier. When the create command fails, the tab is removed again
#         and the error passes out.
#     remove_workwindow WW
#         Removes the tab and destroys the work window; nothing when WW is no
#         tab of the notebook.
#     get_tab_ids
#         The work windows in tab order.
#     update_title WW TITLE
#         The tab's text := TITLE. An error when WW is no tab.
#     select WW
#         Shows the tab. An error when WW is no tab.
#     current
#         The work window shown, or "" when there is none.
#     close WW
#         What the user's close does (the Close entry of the tab's menu,
#         button 3): {*}CLOSECOMMAND WW at global level, or
#         remove_workwindow WW when no close command is set; WW "" is the
#         shown tab (an owner binds its key for closing to `close ""`). The
#         owner's close command runs the program's closing commands and then
#         removes the tab.
#
#     -selectcommand CMD: {*}CMD WW at global level whenever another tab is
#     shown (WW "" when the last one went).
#     -emptytext TEXT: what the notebook shows while it has no tab (what to
#     do to open a work window); "" shows nothing.
#
# Titles, texts and paths are passed as list elements, never evaluated.

package require Itk
pelmar_package_require v2:ui:mainwindow:WorkWindow

namespace eval ::v2::ui::mainwindow {}

::itcl::class ::v2::ui::mainwindow::Notebook {
    inherit ::itk::Widget

    itk_option define -createcommand createCommand CreateCommand ""
    itk_option define -closecommand closeCommand CloseCommand ""
    itk_option define -selectcommand selectCommand SelectCommand ""
    itk_option define -emptytext emptyText EmptyText "" {
        ShowEmptyText
    }

    constructor {args} {}

    public method add_workwindow {text docid}
    public method remove_workwindow {ww}
    public method get_tab_ids {}
    public method update_title {ww title}
    public method select {ww}
    public method current {}
    public method close {ww}

    # Event handlers (bound by the constructor).
    public method _tabChanged {}
    public method _menu {x y rootX rootY}
    public method _resized {width}

    private method IsTab {ww}
    private method RequireTab {ww}
    private method ShowEmptyText {}

    # Work windows made so far (their paths are numbered by it).
    private variable made 0
    # The tab last reported to the select command.
    private variable shown ""
}

::itcl::body ::v2::ui::mainwindow::Notebook::constructor {args} {
    itk_component add book {
        ttk::notebook $itk_interior.book -width 640 -height 420
    } {}
    pack $itk_component(book) -fill both -expand yes
    ttk::notebook::enableTraversal $itk_component(book)
    itk_component add menu {
        menu $itk_interior.menu -tearoff 0
    } {}
    itk_component add empty {
        ttk::label $itk_interior.empty -justify left -foreground #404040 -padding 12
    } {}
    bind $itk_component(book) <<NotebookTabChanged>> [list $this _tabChanged]
    bind $itk_component(book) <Button-3> [list $this _menu %x %y %X %Y]
    # The empty text is wrapped to the notebook's width.
    bind $itk_component(book) <Configure> [list $this _resized %w]
    eval itk_initialize $args
}

::itcl::body ::v2::ui::mainwindow::Notebook::_resized {width} {
    $itk_component(empty) configure -wraplength [expr {max(200, $width - 40)}]
}

# The empty text stands over the notebook while it has no tab.
::itcl::body ::v2::ui::mainwindow::Notebook::ShowEmptyText {} {
    set label $itk_component(empty)
    $label configure -text $itk_option(-emptytext)
    if {$itk_option(-emptytext) ne "" && [llength [$itk_component(book) tabs]] == 0} {
        place $label -in $itk_component(book) -relx 0.5 -rely 0.4 -anchor center
        raise $label
    } else {
        place forget $label
    }
}

::itcl::body ::v2::ui::mainwindow::Notebook::IsTab {ww} {
    return [expr {$ww ne "" && [lsearch -exact [$itk_component(book) tabs] $ww] >= 0}]
}

::itcl::body ::v2::ui::mainwindow::Notebook::RequireTab {ww} {
    if {![IsTab $ww]} {
        error "\"$ww\" is not a work window of this notebook"
    }
}

::itcl::body ::v2::ui::mainwindow::Notebook::add_workwindow {text docid} {
    set ww $itk_component(book).ww[incr made]
    ::v2::ui::mainwindow::WorkWindow $ww -document $docid
    $itk_component(book) add $ww -text $text -sticky nsew
    $itk_component(book) select $ww
    ShowEmptyText
    if {[llength $itk_option(-createcommand)] > 0} {
        if {[catch {uplevel #0 [list {*}$itk_option(-createcommand) $ww $docid $text]} \
                message options]} {
            remove_workwindow $ww
            return -options $options $message
        }
    }
    return $ww
}

::itcl::body ::v2::ui::mainwindow::Notebook::remove_workwindow {ww} {
    if {![IsTab $ww]} {
        return
    }
    $itk_component(book) forget $ww
    destroy $ww
    ShowEmptyText
    # The tab changed event of the forget comes before the widget is gone.
    _tabChanged
    return
}

::itcl::body ::v2::ui::mainwindow::Notebook::get_tab_ids {} {
    return [$itk_component(book) tabs]
}

::itcl::body ::v2::ui::mainwindow::Notebook::update_title {ww title} {
    RequireTab $ww
    $itk_component(book) tab $ww -text $title
    return
}

::itcl::body ::v2::ui::mainwindow::Notebook::select {ww} {
    RequireTab $ww
    $itk_component(book) select $ww
    _tabChanged
    return
}

::itcl::body ::v2::ui::mainwindow::Notebook::current {} {
    set ww [$itk_component(book) select]
    return [expr {[IsTab $ww] ? $ww : ""}]
}

::itcl::body ::v2::ui::mainwindow::Notebook::close {ww} {
    if {$ww eq ""} {
        set ww [current]
    }
    if {![IsTab $ww]} {
        return
    }
    if {[llength $itk_option(-closecommand)] > 0} {
        uplevel #0 [list {*}$itk_option(-closecommand) $ww]
    } else {
        remove_workwindow $ww
    }
    return
}

::itcl::body ::v2::ui::mainwindow::Notebook::_tabChanged {} {
    set ww [current]
    if {$ww eq $shown} {
        return
    }
    set shown $ww
    if {[llength $itk_option(-selectcommand)] > 0} {
        uplevel #0 [list {*}$itk_option(-selectcommand) $ww]
    }
}

# The tab's menu under the pointer: Close.
::itcl::body ::v2::ui::mainwindow::Notebook::_menu {x y rootX rootY} {
    set index [$itk_component(book) index @$x,$y]
    if {$index eq "" || $index < 0} {
        return
    }
    set ww [lindex [$itk_component(book) tabs] $index]
    set menu $itk_component(menu)
    $menu delete 0 end
    $menu add command -label Close -command [list $this close $ww]
    tk_popup $menu $rootX $rootY
}
