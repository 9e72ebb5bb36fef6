# Package Net:TcpIp: what the registrations of companion connection types
# build on. It loads the connection library (Net:Ipc, which holds the
# server ::Net::TcpIp::server) and the connection factory
# (Net:Ipc:ConnectionFactory), and defines the base class of connection
# builders:
#
#   ::Net::TcpIp::ConnectionBuilder   [incr Tcl] class (Itcl 3.4)
#       public method build {}
#           Makes a connection and returns its connection object. The base
#           fails with "The connection builder BUILDER cannot build
#           connections." (BUILDER the object's name); a subclass overrides
#           it (a builder whose connections only the program makes fails
#           with its own message).
#
# A builder object is registered for a connection type with
# `::Net::Ipc::connectionFactory registerBuilder TYPE OBJECT`.

package require Itcl 3.4
pelmar_package_require Net:Ipc
pelmar_package_require Net:Ipc:ConnectionFactory

namespace eval ::Net::TcpIp {}

# Loaded once per interpreter (pelmar_package_require): the class is not
# declared twice.
itcl::class ::Net::TcpIp::ConnectionBuilder {
    public method build {} {
        error "The connection builder [namespace tail $this] cannot build connections."
    }
}
