# Package Net:Ipc:CommonSlave: the connection of a process driven by a master
# application. The master starts the process with the address of its server
# in MASTER_SERVER_HOST (127.0.0.1 when unset or empty) and
# MASTER_SERVER_PORT, and the secret that admits the process in
# MASTER_SERVER_SECRET (beside the port: the master admits only the
# processes it started, see the connection library). The process connects
# back as a connection whose type is its application name ("Slave" when it
# has none) and then evaluates what the master sends. When the master goes
# away the process exits; when the master refuses the connection (a missing
# or wrong secret) it says so on its standard error and exits with status 1.

pelmar_package_require Net:Ipc

namespace eval ::Net::Ipc::CommonSlave {
    # The connection to the master; empty until create_slave_ipc.
    variable masterConnection ""
}

# Connects to the master and returns the connection object. A missing
# MASTER_SERVER_PORT or a master that cannot be reached is an error. The
# secret is taken out of the environment, so that the processes this one
# starts do not inherit it. With "-scripts" the master's requests are
# evaluated as Tcl scripts (::Net::Ipc::evaluateRequestsAsScripts), so one
# request may hold several commands; without it each request is one command
# whose words are never re-parsed.
proc ::Net::Ipc::CommonSlave::create_slave_ipc {args} {
    variable masterConnection
    set scripts 0
    foreach option $args {
        if {$option ne "-scripts"} {
            return -code error "bad option \"$option\": should be -scripts"
        }
        set scripts 1
    }
    if {![info exists ::env(MASTER_SERVER_PORT)] || $::env(MASTER_SERVER_PORT) eq ""} {
        return -code error "MASTER_SERVER_PORT does not name the master's port."
    }
    set host 127.0.0.1
    if {[info exists ::env(MASTER_SERVER_HOST)] && $::env(MASTER_SERVER_HOST) ne ""} {
        set host $::env(MASTER_SERVER_HOST)
    }
    set secret ""
    if {[info exists ::env(MASTER_SERVER_SECRET)]} {
        set secret $::env(MASTER_SERVER_SECRET)
        unset ::env(MASTER_SERVER_SECRET)
    }
    set name ""
    if {[llength [info commands ::Application::getCurrentApplicationName]] != 0} {
        set name [::Application::getCurrentApplicationName]
    }
    if {$name eq ""} {
        set name Slave
    }
    set masterConnection [::Net::Ipc::connect $host $::env(MASTER_SERVER_PORT) $name $secret]
    if {$scripts} {
        ::Net::Ipc::evaluateRequestsAsScripts $masterConnection 1
    }
    ::Utilities::CallbackListener::addNewListener $masterConnection \
        ::Net::Ipc::CommonSlave::MasterEvent
    return $masterConnection
}

# The connection to the master closed: the process has nothing left to do.
# Closed before the master's WELCOME (the peer's process id still unknown),
# it was refused.
proc ::Net::Ipc::CommonSlave::MasterEvent {connection event data} {
    if {$event ne "CONNECTION_CLOSED"} {
        return
    }
    if {[::Net::Ipc::getConnectionProcessId $connection] == -1} {
        puts stderr "The master refused the connection."
        exit 1
    }
    exit 0
}
