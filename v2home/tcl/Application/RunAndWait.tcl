# Package Application:RunAndWait: starting a companion process and waiting
# for the connection it opens back.
#
#   ::Application::run_and_wait_for_connection TYPE PROGRAM ARGUMENTS ?TIMEOUT?
#       Starts PROGRAM (a path, or a name found through PATH, where the
#       installation's bin/ is) in the background with the words of the list
#       ARGUMENTS, as Tcl's exec takes them: no shell reads them, and words
#       such as "</dev/null" or ">/dev/null" redirect its standard channels.
#       The process starts with the server's address and secret and the
#       application's name in its environment (MASTER_SERVER_HOST,
#       MASTER_SERVER_PORT, MASTER_SERVER_SECRET, MASTER_APP_NAME), bound for
#       the start only. Then it waits in the event loop, at most TIMEOUT
#       milliseconds (default 60000), for a connection of TYPE and returns
#       its object. A process that cannot be started, or no connection in
#       time, is an error (the wait's: "No connection of type TYPE arrived
#       within TIMEOUT ms.").

pelmar_package_require Application
pelmar_package_require Net:Ipc

proc ::Application::run_and_wait_for_connection {type program arguments {timeout 60000}} {
    if {![string is list $arguments]} {
        return -code error "The arguments of $program are no list."
    }
    set bound [dict merge [::Net::TcpIp::server getCompanionEnvironment] \
                   [dict create MASTER_APP_NAME [::Application::getCurrentApplicationName]]]
    set saved {}
    dict for {name value} $bound {
        if {[info exists ::env($name)]} {
            dict set saved $name $::env($name)
        }
        set ::env($name) $value
    }
    try {
        exec $program {*}$arguments &
    } finally {
        dict for {name value} $bound {
            if {[dict exists $saved $name]} {
                set ::env($name) [dict get $saved $name]
            } else {
                unset -nocomplain ::env($name)
            }
        }
    }
    return [::Net::Ipc::waitForConnection $type $timeout]
}
