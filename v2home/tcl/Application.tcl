# Package Application: the running application as the program's start-up
# names it ("Analysis_Viewer" for the analysis viewer). Companion processes
# are told this name so that they can connect back to the application.

namespace eval ::Application {
    variable currentApplicationName ""
}

# Records the name of the running application.
proc ::Application::initCurrentApplication {name} {
    variable currentApplicationName
    set currentApplicationName $name
    return
}

# The name recorded by initCurrentApplication; empty before.
proc ::Application::getCurrentApplicationName {} {
    variable currentApplicationName
    return $currentApplicationName
}

# Waits in the event loop for a companion process to connect as a connection
# of type `type` and returns its connection object; raises an error when
# none arrives within `timeout` milliseconds (see ::Net::Ipc::waitForConnection).
proc ::Application::wait_for_connection {type timeout} {
    pelmar_package_require Net:Ipc
    return [::Net::Ipc::waitForConnection $type $timeout]
}
