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
