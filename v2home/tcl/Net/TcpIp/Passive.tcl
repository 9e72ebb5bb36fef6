# Package Net:TcpIp:Passive: the builder of connection types that only the
# companion makes. The program starts such a companion itself (a runner of
# its own) and takes the connection the companion opens; the connection
# manager is never to make one:
#
#   ::Net::Ipc::connectionFactory registerBuilder TYPE ::Net::TcpIp::passiveConnectionBuilder
#
#   ::Net::TcpIp::passiveConnectionBuilder build
#       Fails with "Connections of this type are opened by the companion
#       only." (the manager's createNewConnection and getCreateConnection
#       of the type fail with it).

pelmar_package_require Net:TcpIp

proc ::Net::TcpIp::passiveConnectionBuilder {method args} {
    if {$method ne "build" || [llength $args] != 0} {
        return -code error "unknown method \"$method\": must be build"
    }
    return -code error "Connections of this type are opened by the companion only."
}
