# Package Mutex: waits on a shared state. A mutex is a global variable
# holding "idle" (free) or "busy"; whoever owns the state writes it, and
# others wait in the event loop until it is written.
#
#   ::Mutex::createMutex
#       a new mutex, holding "idle": the name of its variable
#   ::Mutex::waitOnMutex NAME
#       waits in a nested event loop until the variable NAME is written (or
#       unset); returns its value then, empty when it is gone. No time-out:
#       the caller owns the bound. An unknown NAME is an error.
#   ::Mutex::deleteMutex NAME
#       unsets the variable; nothing for an unknown one

namespace eval ::Mutex {
    # Numbers the mutexes of this interpreter.
    variable lastMutex 0
}

proc ::Mutex::createMutex {} {
    variable lastMutex
    set name ::Mutex::mutex[incr lastMutex]
    set $name idle
    return $name
}

proc ::Mutex::waitOnMutex {name} {
    if {![info exists $name]} {
        return -code error "There is no mutex \"$name\"."
    }
    # Re-enters the event loop: whatever writes the variable runs here.
    vwait $name
    if {[info exists $name]} {
        return [set $name]
    }
    return
}

proc ::Mutex::deleteMutex {name} {
    unset -nocomplain $name
    return
}
