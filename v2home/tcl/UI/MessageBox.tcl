# Package UI:MessageBox: control over Tk's standard message box
# (tk_messageBox) from outside it.

namespace eval ::UI::MessageBox {}

# Closes the message box that is open, if any, and makes the pending
# tk_messageBox call return `answer`. Returns 1 when a box was open, else 0
# (also without Tk).
proc exit_from_current_tk_messageBox {answer} {
    if {[llength [info commands winfo]] == 0} {
        return 0
    }
    if {![::UI::MessageBox::IsOpen .]} {
        return 0
    }
    # Tk's message box waits on this variable for the button pressed.
    set ::tk::Priv(button) $answer
    return 1
}

# Whether a window of Tk's message box is in the tree below `window`.
proc ::UI::MessageBox::IsOpen {window} {
    foreach child [winfo children $window] {
        if {[string match *.__tk__messagebox $child] || [IsOpen $child]} {
            return 1
        }
    }
    return 0
}
