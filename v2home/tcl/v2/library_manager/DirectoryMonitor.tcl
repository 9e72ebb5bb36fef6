# Package v2:library_manager:DirectoryMonitor: the registration of the
# connection type "DirectoryMonitor" (src/library_manager/DirectoryMonitor.h),
# loaded by the program's first directory-monitor client.
#
#   ::directory_monitor::DirectoryMonitorConnectionBuilder
#       [incr Tcl] class over ::Net::TcpIp::ConnectionBuilder whose build
#       fails with "Can't build from tcl": a connection of this type is made
#       only by the program's client, which starts the companion
#       (bin/directory_monitor.main.exe) and waits for it to connect.
#   ::directory_monitor::directoryMonitorConnectionBuilder
#       its instance, registered with ::Net::Ipc::connectionFactory for the
#       type "DirectoryMonitor".

pelmar_package_require Utilities
pelmar_package_require Net:TcpIp

namespace eval ::directory_monitor {
    itcl::class DirectoryMonitorConnectionBuilder {
        inherit ::Net::TcpIp::ConnectionBuilder
        public method build {} {
            error "Can't build from tcl"
        }
    }
    DirectoryMonitorConnectionBuilder directoryMonitorConnectionBuilder
}
::Net::Ipc::connectionFactory registerBuilder "DirectoryMonitor" \
    ::directory_monitor::directoryMonitorConnectionBuilder
