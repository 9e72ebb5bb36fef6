# Package UI:Message: messages for the user.
#
#   ::UI::Message::errorMessage MESSAGE ?PARENT?
#   ::UI::Message::warningMessage MESSAGE ?PARENT?
#       Show MESSAGE in a message box with an error or a warning icon and an
#       OK button, over PARENT when it is a window; wait until it is closed.
#       Without Tk the message goes to standard error, one line
#       "Error: MESSAGE" or "Warning: MESSAGE". Return nothing.

namespace eval ::UI::Message {}

proc ::UI::Message::errorMessage {message {parent ""}} {
    Show error Error $message $parent
}

proc ::UI::Message::warningMessage {message {parent ""}} {
    Show warning Warning $message $parent
}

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
