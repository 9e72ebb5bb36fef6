# Package Net:Ipc:ConnectionFactory: connection builders registered as
# objects, over the connection manager's builders (command prefixes).
#
#   ::Net::Ipc::connectionFactory registerBuilder TYPE BUILDER
#       Registers the object BUILDER (a command with a `build` method, such
#       as an instance of ::Net::TcpIp::ConnectionBuilder) for connections
#       of TYPE: the connection manager's createNewConnection and
#       getCreateConnection of TYPE then answer [BUILDER build], evaluated
#       at global level (its error is theirs). A later registration for the
#       type replaces the earlier one. Returns nothing.
#   ::Net::Ipc::connectionFactory unregisterBuilder TYPE
#       Forgets the builder of TYPE (nothing when there is none).
# Any other method, or a wrong number of words, is an error.

pelmar_package_require Net:Ipc

proc ::Net::Ipc::connectionFactory {method args} {
    switch -exact -- $method {
        registerBuilder {
            if {[llength $args] != 2} {
                return -code error \
                    "wrong # args: should be \"::Net::Ipc::connectionFactory registerBuilder type builder\""
            }
            lassign $args type builder
            ::Net::Ipc::connectionManager registerBuilder $type \
                [list ::Net::Ipc::BuildThroughFactory $builder]
        }
        unregisterBuilder {
            if {[llength $args] != 1} {
                return -code error \
                    "wrong # args: should be \"::Net::Ipc::connectionFactory unregisterBuilder type\""
            }
            ::Net::Ipc::connectionManager unregisterBuilder [lindex $args 0]
        }
        default {
            return -code error \
                "unknown method \"$method\": must be registerBuilder or unregisterBuilder"
        }
    }
    return
}

# The connection manager's builder command of a registered object: the
# manager appends the type, which the object's build does not take.
proc ::Net::Ipc::BuildThroughFactory {builder type} {
    return [uplevel #0 [list $builder build]]
}
