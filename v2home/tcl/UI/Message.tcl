# Package UI:Message: messages for the user.
#
#   ::UI::Message::errorMessage MESSAGE ?PARENT?
#   ::UI::Message::warningMessage MESSAGE ?PARENT?
#       Show MESSAGE in a message box with an error or a warning icon and an
#       OK button, over PARENT when it is a window; wait until it is closed.
#       Without Tk the message goes to standard error, one line
#       "Error: MESSAGE" or "Warning: MESSAGE". Return nothing.
#
#   ::UI::Message::okcancel QUESTION ?PARENT?
#       Asks QUESTION in a message box with OK and Cancel buttons (OK the
#       default), over PARENT when it is a window; returns 1 for OK, 0 for
#       Cancel or a closed box. Without Tk: the question on standard error,
#       and 0.

namespace eval ::UI::Message {}

proc ::UI::Message::errorMessage {message {parent ""}} {
    Show error Error $message $parent
}

proc ::UI::Message::warningMessage {message {parent ""}} {
    Show warning Warning $message $parent
}

# The message box of errorMessage and warningMessage (ICON, TITLE), or the
# line on standard error without Tk. Returns nothing.
proc ::UI::Message::Show {icon title message parent} {
    if {[llength [info commands tk_messageBox]] == 0} {
        puts stderr "$title: $message"
        return
    }
    set options [list -icon $icon -type ok -title $title -message $message]
    if {$parent ne "" && [winfo exists $parent]} {
        lappend options -parent $parent
    }
    tk_messageBox {*}$options
    return
}

proc ::UI::Message::okcancel {question {parent ""}} {
    if {[llength [info commands tk_messageBox]] == 0} {
        puts stderr "Question: $question (no answer without a display: Cancel)"
        return 0
    }
    set options [list -icon question -type okcancel -default ok -title Question \
        -message $question]
    if {$parent ne "" && [winfo exists $parent]} {
        lappend options -parent $parent
    }
    return [expr {[tk_messageBox {*}$options] eq "ok"}]
}
