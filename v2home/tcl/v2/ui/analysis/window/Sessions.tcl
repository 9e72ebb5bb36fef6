# Package v2:ui:analysis:window:Sessions: the session, clipboard, print and
# report parts of an analysis window's view.
#
#   ::v2::ui::analysis::window::sessions::install TOP DOCID VIEW
#       Adds them to the window TOP (the view's toplevel, with its menu bar
#       $TOP.menu and File menu $TOP.menu.file) of the window document DOCID,
#       whose view object VIEW runs the commands (its methods run and key):
#
#       File menu   Open session... (Ctrl+O)      "OpenAnalysisSessionCommand"
#                   Save session (Ctrl+S)         "SaveCommand"
#                   Save session as...            "OpenSaveAnalysisDialogCommand"
#                   Duplicate window              "DuplicateWindowCommand"
#                   Print report to file...       "PrintAnalysisSegmentTreeCommand"
#                   Reports...                    "OpenAnalysisReportsDialogCommand";
#                                                 disabled, with the reason
#                                                 beside it, while the window
#                                                 has no reports dialog
#                                                 ("OpenAnalysisReportsCommand")
#       Edit menu   Copy (Ctrl+C), Paste (Ctrl+V) "CopyCommand", "PasteCommand"
#
#       and gives TOP's widget command the three methods that the program
#       calls on the window (the rest goes to the toplevel as before):
#
#       TOP open_saved_session
#           Asks for a session directory (a directory chooser) and loads it
#           into the window ("LoadAnalysisSessionCommand"); a directory that
#           holds no session file ("JYX_TELVA_ANALYSIS_*") is refused with a
#           message.
#       TOP copy
#           In an entry of the window: the entry's own copy. Elsewhere: the
#           view's range as text on the clipboard, the Tcl list
#           {start end interval} of the view texts ("{2 us} {6 us} {100 ns}").
#       TOP paste
#           In an entry: the entry's own paste. Elsewhere: a range copied
#           that way (two or three times, each a number with an optional
#           unit) becomes the window's view; anything else rings the bell.
#
# Copy and paste thus carry a view from one analysis window to another.

namespace eval ::v2::ui::analysis::window::sessions {
    # The reason shown beside a Reports entry that cannot open anything.
    variable noReports "no reports dialog installed"
}

# Adds the session and clipboard menu entries and keys to TOP (see above) and
# wraps TOP's widget command with the three methods; returns nothing.
proc ::v2::ui::analysis::window::sessions::install {top docID view} {
    variable noReports
    set file $top.menu.file
    set at [$file index Close]
    foreach entry [list \
            [list command -label "Open session..." -underline 0 -accelerator Ctrl+O \
                 -command [list $view run OpenAnalysisSessionCommand]] \
            [list command -label "Save session" -underline 0 -accelerator Ctrl+S \
                 -command [list $view run SaveCommand]] \
            [list command -label "Save session as..." -underline 13 \
                 -command [list $view run OpenSaveAnalysisDialogCommand]] \
            {separator} \
            [list command -label "Duplicate window" -underline 0 \
                 -command [list $view run DuplicateWindowCommand]] \
            [list command -label "Print report to file..." -underline 0 \
                 -command [list $view run PrintAnalysisSegmentTreeCommand]] \
            [list command -label "Reports..." -underline 0 \
                 -command [list $view run OpenAnalysisReportsDialogCommand]] \
            {separator}] {
        $file insert $at {*}$entry
        incr at
    }
    if {![::Document::isOwnCommandName $docID OpenAnalysisReportsCommand]} {
        $file entryconfigure "Reports..." -state disabled -accelerator "($noReports)"
    }

    set edit [menu $top.menu.edit -tearoff 0]
    $top.menu insert 1 cascade -label Edit -underline 0 -menu $edit
    $edit add command -label Copy -accelerator Ctrl+C \
        -command [list $view run CopyCommand]
    $edit add command -label Paste -accelerator Ctrl+V \
        -command [list $view run PasteCommand]

    # Entries copy and paste through their own bindings; the window's keys
    # act elsewhere.
    foreach {sequence command} {
        <Control-Key-o> OpenAnalysisSessionCommand <Control-Key-s> SaveCommand
        <Control-Key-c> CopyCommand <Control-Key-v> PasteCommand
    } {
        bind $top $sequence [list $view key run $command]
    }

    # The widget command: the three methods here, the toplevel's otherwise.
    set original ::v2::ui::analysis::window::sessions::widget$top
    rename ::$top $original
    # TOP's widget command: open_saved_session, copy and paste here, every
    # other method to the toplevel's own command.
    proc ::$top {args} [string map [list @TOP@ [list $top] @DOC@ [list $docID] \
                                         @ORIGINAL@ [list $original]] {
        switch -- [lindex $args 0] {
            open_saved_session - copy - paste {
                return [::v2::ui::analysis::window::sessions::[lindex $args 0] @TOP@ @DOC@]
            }
        }
        return [uplevel 1 [list @ORIGINAL@ {*}$args]]
    }]
    # Tk deletes the renamed command with the toplevel; the methods go then.
    trace add command $original delete [list ::v2::ui::analysis::window::sessions::Forget $top]
    return
}

# Removes TOP's wrapping widget command once Tk deletes the toplevel's own.
proc ::v2::ui::analysis::window::sessions::Forget {top args} {
    catch {rename ::$top ""}
    return
}

# The entry of window TOP that has the focus, or "".
proc ::v2::ui::analysis::window::sessions::InEntry {top} {
    set focus [focus -displayof $top]
    if {$focus ne "" && [winfo toplevel $focus] eq $top &&
            [winfo class $focus] in {Entry TEntry}} {
        return $focus
    }
    return ""
}

# The name of DOCID's model variable NAME.
proc ::v2::ui::analysis::window::sessions::Variable {docID name} {
    return [::Document::getModelVariableName $docID $name]
}

# ---- The widget methods --------------------------------------------------------------------------

# TOP open_saved_session: asks for a session directory and loads it through
# "LoadAnalysisSessionCommand" (Tcl re-enters the program, whose handlers may
# call back); a cancelled chooser does nothing, a non-session is refused.
proc ::v2::ui::analysis::window::sessions::open_saved_session {top docID} {
    set session [set [Variable $docID SessionPath]]
    set initial [file dirname $session]
    if {$session eq "" || ![file isdirectory $initial]} {
        set initial [pwd]
    }
    set chosen [tk_chooseDirectory -parent $top -initialdir $initial -mustexist 1 \
                    -title "Open Analysis Session"]
    if {$chosen eq ""} {
        return
    }
    if {[llength [glob -nocomplain -directory $chosen -types f JYX_TELVA_ANALYSIS_*]] == 0} {
        ::UI::Message::errorMessage \
            "\"$chosen\" is not an analysis session: it holds no session files." $top
        return
    }
    ::Document::runCommand $docID LoadAnalysisSessionCommand SessionPathArg $chosen
    return
}

# Sends EVENT to the entry of TOP that has the focus: 1 when there is one.
proc ::v2::ui::analysis::window::sessions::ToEntry {top event} {
    set entry [InEntry $top]
    if {$entry eq ""} {
        return 0
    }
    event generate $entry $event
    return 1
}

# TOP copy: the focused entry's copy, else the view's range on the clipboard.
proc ::v2::ui::analysis::window::sessions::copy {top docID} {
    if {[ToEntry $top <<Copy>>]} {
        return
    }
    set range [lmap name {ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr} {
        set [Variable $docID $name]
    }]
    clipboard clear -displayof $top
    clipboard append -displayof $top -- $range
    return
}

# TOP paste: the focused entry's paste, else a copied range becomes the view
# (each write re-enters the program through the window's links); else a bell.
proc ::v2::ui::analysis::window::sessions::paste {top docID} {
    if {[ToEntry $top <<Paste>>]} {
        return
    }
    if {[catch {clipboard get -displayof $top} text] || ![IsRange $text]} {
        bell -displayof $top
        return
    }
    foreach name {ViewStartTimeStr ViewEndTimeStr ViewIntervalTimeStr} time $text {
        if {$time ne ""} {
            set [Variable $docID $name] $time
        }
    }
    return
}

# Whether TEXT is a view range as copy puts it on the clipboard.
proc ::v2::ui::analysis::window::sessions::IsRange {text} {
    if {[catch {llength $text} n] || $n < 2 || $n > 3} {
        return 0
    }
    foreach time $text {
        if {![regexp {^[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?( ?[a-z]+)?$} $time]} {
            return 0
        }
    }
    return 1
}
