# Package Application:WaitDialog: the names under which the dialogs that wait
# for a companion's connection name it. A connection type ("Dorvelin") is
# shown as its visible name ("ModelBuilder") once one is set.
#
#   ::Application::WaitDialog::setConnectionVisibleName TYPE NAME
#       NAME becomes the visible name of TYPE; an empty NAME shows TYPE as
#       itself again
#   ::Application::WaitDialog::getConnectionVisibleName TYPE
#       the visible name of TYPE (TYPE itself when none was set)

namespace eval ::Application::WaitDialog {
    # Connection type -> visible name.
    variable visibleNames
    array set visibleNames {}
}

proc ::Application::WaitDialog::setConnectionVisibleName {type name} {
    variable visibleNames
    if {$name eq ""} {
        unset -nocomplain visibleNames($type)
    } else {
        set visibleNames($type) $name
    }
    return
}

proc ::Application::WaitDialog::getConnectionVisibleName {type} {
    variable visibleNames
    if {[info exists visibleNames($type)]} {
        return $visibleNames($type)
    }
    return $type
}
