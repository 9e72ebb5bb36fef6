# A process that connects to a connection server without having been given
# its secret, for the tests of admission:
#
#   tclsh intruder.tcl PORT ?-connections N? ?-flood BYTES? ?-linger MS?
#
# It reads from its standard input, up to its end, the bytes to send; opens N
# connections (default 1) to 127.0.0.1 PORT and sends the bytes on each,
# then prints "ready". With -flood it goes on writing "x" on each connection,
# up to BYTES in all, as fast as the server takes them. It waits until the
# server has closed every connection, or -linger milliseconds (default 5000)
# have passed, and prints one line per connection, in the order they were
# opened:
#
#   LOCALPORT CLOSED WRITTEN RECEIVED
#
# CLOSED is 1 when the server closed (or reset) the connection, WRITTEN the
# bytes written into it, RECEIVED what the server sent (a list element).
# Nothing secret ever appears on its command line.

proc main {arguments} {
    set options [dict merge {-connections 1 -flood 0 -linger 5000} [lrange $arguments 1 end]]
    set port [lindex $arguments 0]
    fconfigure stdin -translation binary
    fconfigure stdout -translation binary
    set bytes [read stdin]
    set ::sockets {}
    set ::expected [dict get $options -connections]
    for {set i 0} {$i < $::expected} {incr i} {
        set sock [socket 127.0.0.1 $port]
        fconfigure $sock -blocking 0 -translation binary -buffering full
        lappend ::sockets $sock
        set ::localPort($sock) [lindex [fconfigure $sock -sockname] 2]
        set ::closed($sock) 0
        set ::written($sock) 0
        set ::received($sock) ""
        Send $sock $bytes
        fileevent $sock readable [list Readable $sock]
        if {[dict get $options -flood] > 0} {
            fileevent $sock writable [list Flood $sock [dict get $options -flood]]
        }
    }
    puts ready
    flush stdout
    if {![AllClosed]} {
        after [dict get $options -linger] {set ::done 1}
        vwait ::done
    }
    foreach sock $::sockets {
        puts [list $::localPort($sock) $::closed($sock) $::written($sock) $::received($sock)]
    }
    exit 0
}

# Writes `bytes` to the socket; a failure means the server closed it.
proc Send {sock bytes} {
    if {[catch {
        puts -nonewline $sock $bytes
        flush $sock
    }]} {
        Closed $sock
        return
    }
    incr ::written($sock) [string length $bytes]
}

proc Readable {sock} {
    if {[catch {read $sock} data]} {
        Closed $sock
        return
    }
    append ::received($sock) $data
    if {[eof $sock]} {
        Closed $sock
    }
}

# One more block of the flood, when the last one has left.
proc Flood {sock limit} {
    if {$::closed($sock) || $::written($sock) >= $limit} {
        fileevent $sock writable {}
        return
    }
    if {[chan pending output $sock] == 0} {
        Send $sock [string repeat x 65536]
    }
}

proc Closed {sock} {
    if {$::closed($sock)} {
        return
    }
    set ::closed($sock) 1
    fileevent $sock readable {}
    fileevent $sock writable {}
    if {[AllClosed]} {
        set ::done 1
    }
}

proc AllClosed {} {
    if {[llength $::sockets] < $::expected} {
        return 0
    }
    foreach sock $::sockets {
        if {!$::closed($sock)} {
            return 0
        }
    }
    return 1
}

main $argv
