# Package v2:ui:mainwindow:WorkWindow: one work window of a main window, a
# tab of its notebook (v2:ui:mainwindow:Notebook): the owner's view on top
# and, below it, the compilation view with the work window's console.
#
# ::v2::ui::mainwindow::WorkWindow PATH -document DOCID ?-consolelines N?
#     An [incr Tk] widget for the work-window document DOCID (an
#     identifier; src/ui/mainwindow/MainWindowBuilders.h). PATH is also the
#     work window's identifier. When the document has "WorkWindowWidgetName"
#     it is set to PATH, so that the program's consoles find the window.
#     Its methods:
#
#     get_document                   a value answering `get_ID` (the work
#                                    window itself)
#     get_ID                         DOCID
#     content                        the frame where the owner puts the work
#                                    window's view
#     accept_console_output TEXT     TEXT at the end of the console
#     accept_console_error_output TEXT   the same, in red
#     console                        the console's text widget
#     clear_console                  empties the console (and what it has
#                                    not shown yet)
#     console_shown                  whether the compilation view is shown
#     console_pending                how many characters the console has
#                                    been given and not shown yet
#
#     The console keeps its last -consolelines lines (5000 by default):
#     older lines are dropped as new ones come. A line holds at most
#     -consolelinechars characters (10000 by default): the rest of it is
#     cut, and the line ends with the mark " [N characters cut]" (tag
#     "cut"), N counting on as more of the line comes. It follows new text
#     until the user scrolls away from its end (hidden or shrunk, it still
#     follows), and again once its end is in view. Texts are inserted as
#     data, never evaluated.
#
#     Whatever it is given, the console does a bounded share of it per turn
#     of the event loop, so that the window answers meanwhile: at most
#     16384 characters and 2048 lines that it shows (the rest waits for the
#     next turns, in order), while the cut part of a line it only counts
#     (any length in one turn). Text given while some waits is shown after
#     it.
#
#     The compilation view follows the document's "ShowCompilationView"
#     (shown while it is 1) and "CurrentCompilationTab" (the tab shown, one
#     of "console"; other names are ignored): the program writes them
#     (ui::Interfaces::showConsoleView), and the view's Hide button writes
#     "ShowCompilationView" 0. A document without the variables shows no
#     compilation view until `show_console`.
#
#     show_console                   shows the view with the console tab

package require Itk

namespace eval ::v2::ui::mainwindow {}

::itcl::class ::v2::ui::mainwindow::WorkWindow {
    inherit ::itk::Widget

    # The work-window document; fixed at construction.
    itk_option define -document document Document ""
    itk_option define -consolelines consoleLines ConsoleLines 5000
    itk_option define -consolelinechars consoleLineChars ConsoleLineChars 10000

    constructor {args} {}
    destructor {}

    public method get_document {}
    public method get_ID {}
    public method content {}
    public method console {}
    public method accept_console_output {text}
    public method accept_console_error_output {text}
    public method clear_console {}
    public method show_console {}
    public method console_shown {}
    public method console_pending {}

    # Variable traces and buttons (bound by the constructor), and the
    # console's next turn.
    public method _followDocument {args}
    public method _hide {}
    public method _showPending {}

    private method Append {text tags}
    private method Show {text tags}
    private method Drop {text at}
    private method LineEnds {text}
    private method ShowView {shown}
    private method Variable {name}

    # The work-window document and the names of the two variables it is
    # followed by ("" when the document has none).
    private variable document ""
    private variable showVariable ""
    private variable tabVariable ""
    # Whether the compilation view is in the pane.
    private variable viewShown 0
    # Whether the console follows new text: until the user scrolls away from
    # its end (its view moved since the console last showed its end), and
    # again once its end is in view.
    private variable following 1
    # The console's last line: the characters it shows and those cut from
    # it (0: none; then the line ends with its mark, which begins at the
    # text mark "cut").
    private variable lastLength 0
    private variable lastCut 0
    # Texts given and not shown yet, {TEXT TAGS} each in order, the first
    # from its character `pendingAt` on; their characters in all; the
    # timer of the next turn ("" when none waits).
    private variable pending {}
    private variable pendingAt 0
    private variable pendingChars 0
    private variable pendingTimer ""
    # The most characters of shown lines one turn takes, and about the
    # most lines (a piece of more is halved until it holds no more).
    common turnChars 16384
    common turnLines 2048
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::constructor {args} {
    set index [lsearch -exact $args -document]
    if {$index < 0 || $index + 1 >= [llength $args]} {
        error "A work window needs -document"
    }
    set document [lindex $args [expr {$index + 1}]]

    itk_component add panes {
        ttk::panedwindow $itk_interior.panes -orient vertical
    } {}
    itk_component add content {
        ttk::frame $itk_component(panes).content
    } {}
    $itk_component(panes) add $itk_component(content) -weight 3

    itk_component add compilation {
        ttk::notebook $itk_component(panes).compilation -height 140
    } {}
    itk_component add consoleTab {
        ttk::frame $itk_component(compilation).console
    } {}
    set tab $itk_component(consoleTab)
    ttk::frame $tab.bar
    ttk::button $tab.bar.clear -text Clear -command [list $this clear_console]
    ttk::button $tab.bar.hide -text Hide -command [list $this _hide]
    pack $tab.bar.clear $tab.bar.hide -side left -padx 2 -pady 1
    itk_component add console {
        text $tab.text -wrap char -height 8 -undo 0 -state disabled \
            -yscrollcommand [list $tab.ys set]
    } {
        keep -font -background
    }
    ttk::scrollbar $tab.ys -orient vertical -command [list $itk_component(console) yview]
    $itk_component(console) tag configure error -foreground red
    $itk_component(console) tag configure cut -foreground gray50
    pack $tab.bar -side top -fill x
    pack $tab.ys -side right -fill y
    pack $itk_component(console) -side left -fill both -expand yes
    $itk_component(compilation) add $tab -text Console
    pack $itk_component(panes) -fill both -expand yes

    eval itk_initialize $args

    if {[set name [Variable WorkWindowWidgetName]] ne ""} {
        set $name [namespace tail $this]
    }
    set showVariable [Variable ShowCompilationView]
    set tabVariable [Variable CurrentCompilationTab]
    foreach variable [list $showVariable $tabVariable] {
        if {$variable ne ""} {
            trace add variable $variable write [list $this _followDocument]
        }
    }
    _followDocument
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::destructor {} {
    if {$pendingTimer ne ""} {
        after cancel $pendingTimer
    }
    # The document's namespace may be gone already.
    foreach variable [list $showVariable $tabVariable] {
        if {$variable ne ""} {
            catch {trace remove variable $variable write [list $this _followDocument]}
        }
    }
}

# The name of the document's variable NAME; "" when it has none.
::itcl::body ::v2::ui::mainwindow::WorkWindow::Variable {name} {
    if {[catch {::Document::isModelName $document $name} known] || !$known} {
        return ""
    }
    if {[catch {::Document::getModelVariableName $document $name} variable]} {
        return ""
    }
    return $variable
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::get_document {} {
    return [namespace tail $this]
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::get_ID {} {
    return $document
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::content {} {
    return $itk_component(content)
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::console {} {
    return $itk_component(console)
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::accept_console_output {text} {
    Append $text {}
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::accept_console_error_output {text} {
    Append $text error
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::Append {text tags} {
    if {$text eq ""} {
        return
    }
    lappend pending [list $text $tags]
    incr pendingChars [string length $text]
    if {$pendingTimer eq ""} {
        _showPending
    }
    return
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::console_pending {} {
    return $pendingChars
}

# One turn: the waiting texts in order, as far as the turn's share goes;
# the next turn is asked for when some text is left.
::itcl::body ::v2::ui::mainwindow::WorkWindow::_showPending {} {
    set pendingTimer ""
    set chars $turnChars
    set lines $turnLines
    while {$chars > 0 && $lines > 0 && [llength $pending] > 0} {
        lassign [lindex $pending 0] text tags
        set length [string length $text]
        # A cut line's rest is counted, not shown: up to its end at once.
        set pendingAt [Drop $text $pendingAt]
        if {$pendingAt < $length} {
            set end [expr {min($length, $pendingAt + $chars)}]
            set piece [string range $text $pendingAt [expr {$end - 1}]]
            # Lines cost more than characters: a piece of more lines than
            # the turn has left is halved until it fits.
            while {[set count [LineEnds $piece]] > $lines && $end - $pendingAt > 1} {
                set end [expr {$pendingAt + ($end - $pendingAt) / 2}]
                set piece [string range $text $pendingAt [expr {$end - 1}]]
            }
            incr chars -[Show $piece $tags]
            incr lines [expr {-max($count, 1)}]
            set pendingAt $end
        }
        if {$pendingAt >= $length} {
            set pending [lrange $pending 1 end]
            incr pendingChars -$length
            set pendingAt 0
        }
    }
    if {[llength $pending] > 0} {
        set pendingTimer [after 1 [list $this _showPending]]
    }
    return
}

# How many line ends TEXT holds.
::itcl::body ::v2::ui::mainwindow::WorkWindow::LineEnds {text} {
    return [expr {[string length $text] - [string length [string map {\n {}} $text]]}]
}

# While the console's last line is cut, the characters of TEXT from AT up
# to its next line end (or its end) are counted as cut; answers where the
# rest begins. The mark then says the new count.
::itcl::body ::v2::ui::mainwindow::WorkWindow::Drop {text at} {
    if {$lastCut == 0} {
        return $at
    }
    set end [string first \n $text $at]
    if {$end < 0} {
        set end [string length $text]
    }
    if {$end > $at} {
        incr lastCut [expr {$end - $at}]
        set console $itk_component(console)
        set mark " \[$lastCut characters cut\]"
        set markTags [$console tag names cut]
        $console configure -state normal
        $console delete cut end-1c
        $console insert end $mark $markTags
        $console mark set cut "end-1c -[string length $mark] chars"
        $console configure -state disabled
    }
    return $end
}

# TEXT at the end of the console, its lines cut to the console's length;
# answers how many characters the console got (the cut ones not counted).
::itcl::body ::v2::ui::mainwindow::WorkWindow::Show {text tags} {
    set console $itk_component(console)
    # Follows the text unless the user scrolled away from its end: hidden or
    # shrunk, the console's end is out of view but its view did not move
    # (the mark "shown" is its first line when it last showed its end).
    if {[lindex [$console yview] 1] >= 1.0} {
        set following 1
    } elseif {[lsearch -exact [$console mark names] shown] >= 0 &&
              [$console index @0,0] ne [$console index shown]} {
        set following 0
    }
    set width $itk_option(-consolelinechars)
    if {![string is integer -strict $width] || $width < 1} {
        set width 10000
    }
    $console configure -state normal
    # The first part goes on the console's last line, each further one
    # begins a line; a line past its length keeps its first characters and
    # ends with the mark, the mark of a cut last line being taken off
    # first to follow its line's new end.
    if {$lastCut > 0} {
        $console delete cut end-1c
    }
    set words {}
    set added 0
    set markLength 0
    set first 1
    foreach line [split $text \n] {
        if {!$first} {
            lappend words \n $tags
            set lastLength 0
            set lastCut 0
        }
        set first 0
        set length [string length $line]
        if {$lastCut == 0 && $lastLength + $length <= $width} {
            if {$length > 0} {
                lappend words $line $tags
                incr lastLength $length
            }
            continue
        }
        set room [expr {$width - $lastLength}]
        if {$room > 0} {
            lappend words [string range $line 0 [expr {$room - 1}]] $tags
            incr lastLength $room
        }
        incr lastCut [expr {$length - max($room, 0)}]
        set mark " \[$lastCut characters cut\]"
        set markLength [string length $mark]
        lappend words $mark [concat $tags cut]
    }
    if {[llength $words] > 0} {
        $console insert end {*}$words
    }
    foreach {part partTags} $words {
        incr added [string length $part]
    }
    if {$lastCut > 0} {
        $console mark set cut "end-1c -$markLength chars"
        $console mark gravity cut left
    }
    set limit $itk_option(-consolelines)
    if {[string is integer -strict $limit] && $limit > 0} {
        # Lines of text: the line after a final line end is empty.
        set lines [expr {int([$console index end-1c])}]
        if {[$console get end-2c end-1c] eq "\n"} {
            incr lines -1
        }
        if {$lines > $limit} {
            $console delete 1.0 [expr {$lines - $limit + 1}].0
        }
    }
    $console configure -state disabled
    if {$following} {
        $console see end
        $console mark set shown @0,0
        $console mark gravity shown left
    }
    return $added
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::clear_console {} {
    set console $itk_component(console)
    $console configure -state normal
    $console delete 1.0 end
    $console configure -state disabled
    if {$pendingTimer ne ""} {
        after cancel $pendingTimer
        set pendingTimer ""
    }
    set pending {}
    set pendingAt 0
    set pendingChars 0
    set lastLength 0
    set lastCut 0
    return
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::show_console {} {
    foreach {variable value} [list $tabVariable console $showVariable 1] {
        if {$variable ne "" && [info exists $variable]} {
            set $variable $value
        }
    }
    ShowView 1
    $itk_component(compilation) select $itk_component(consoleTab)
    return
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::console_shown {} {
    return $viewShown
}

# The document's two variables changed: the view follows them.
::itcl::body ::v2::ui::mainwindow::WorkWindow::_followDocument {args} {
    if {$showVariable eq "" || ![info exists $showVariable]} {
        return
    }
    set show [set $showVariable]
    ShowView [expr {[string is true -strict $show] || ([string is integer -strict $show] && $show != 0)}]
    if {$tabVariable ne "" && [info exists $tabVariable] && [set $tabVariable] eq "console"} {
        $itk_component(compilation) select $itk_component(consoleTab)
    }
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::_hide {} {
    # The document may have ended before its tab (its variables gone).
    if {$showVariable ne "" && [info exists $showVariable]} {
        set $showVariable 0
    }
    ShowView 0
}

::itcl::body ::v2::ui::mainwindow::WorkWindow::ShowView {shown} {
    if {$shown == $viewShown} {
        return
    }
    set viewShown $shown
    if {$shown} {
        $itk_component(panes) add $itk_component(compilation) -weight 1
    } else {
        $itk_component(panes) forget $itk_component(compilation)
    }
}
