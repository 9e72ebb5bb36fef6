# Package UI:Message: messages for the user.
#
#   ::UI::Message::errorMessage PIECE ?PIECE...? ?PARENT?
#   ::UI::Message::warningMessage PIECE ?PIECE...? ?PARENT?
#       Show the message, the pieces joined without separator, in a message
#       box with an error or a warning icon and an OK button, over PARENT
#       when it is a window; wait until it is closed. The last of two or
#       more arguments is PARENT when it is a window path (".", ".a.b") that
#       exists, or, without Tk, any text of that form. Without Tk the message
#       goes to standard error: "Error: MESSAGE" or "Warning: MESSAGE".
#       Return nothing. Each call first appends {error ARGS} or
#       {warning ARGS} (ARGS: the list of its arguments, as given) to
#       ::UI::Message::record, which keeps the last 100 calls; tests read
#       and clear it.
#
#   ::UI::Message::okCancelErrorMessage MESSAGE
#       Shows MESSAGE in a message box with an error icon and OK and Cancel
#       buttons; returns 1 for OK, 0 for Cancel or a closed box. Without Tk:
#       the message on standard error, and 0.
#
#   ::UI::Message::okcancel QUESTION ?PARENT?
#       Asks QUESTION in a message box with OK and Cancel buttons (OK the
#       default), over PARENT when it is a window; returns 1 for OK, 0 for
#       Cancel or a closed box. Without Tk: the question on standard error,
#       and 0.

namespace eval ::UI::Message {
    variable record {}
}

proc ::UI::Message::errorMessage {args} {
    Record error $args
    Show error Error {*}[Pieces $args]
}

proc ::UI::Message::warningMessage {args} {
    Record warning $args
    Show warning Warning {*}[Pieces $args]
}

# Appends {KIND ARGUMENTS} to the record, keeping its last 100 entries.
proc ::UI::Message::Record {kind arguments} {
    variable record
    lappend record [list $kind $arguments]
    if {[llength $record] > 100} {
        set record [lrange $record end-99 end]
    }
    return
}

proc ::UI::Message::okCancelErrorMessage {message} {
    if {[llength [info commands tk_messageBox]] == 0} {
        puts stderr "Error: $message (no answer without a display: Cancel)"
        return 0
    }
    return [expr {[tk_messageBox -icon error -type okcancel -default ok -title Error \
        -message $message] eq "ok"}]
}

# The message and the parent of the arguments ARGUMENTS of errorMessage or
# warningMessage: a two-element list.
proc ::UI::Message::Pieces {arguments} {
    set parent ""
    set last [lindex $arguments end]
    if {[llength $arguments] > 1 && [regexp {^\.[A-Za-z0-9_.]*$} $last]
            && ([llength [info commands winfo]] == 0 || [winfo exists $last])} {
        set parent $last
        set arguments [lrange $arguments 0 end-1]
    }
    return [list [join $arguments ""] $parent]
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
