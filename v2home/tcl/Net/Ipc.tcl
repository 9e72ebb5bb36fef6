# Package Net:Ipc: the connection library. The program and its companion
# processes (the debugger, the converter, the directory monitor, the model
# builder, the waveform viewer, a master application) evaluate Tcl commands
# in each other over TCP connections on the loopback interface.
#
# Every process that others connect to runs one server (::Net::TcpIp::server,
# started on first use on 127.0.0.1 and a port the system chooses). Only the
# processes it starts may drive it: when the server starts it makes a secret
# of 256 bits read from /dev/urandom, and a companion must show that secret
# in its greeting to be admitted (see Admission below). A process started by
# the program finds the server through the environment variables
# MASTER_SERVER_HOST, MASTER_SERVER_PORT and MASTER_SERVER_SECRET, which its
# starter binds for the time of the start to the server's
# getCompanionEnvironment, and connects to it with ::Net::Ipc::connect,
# naming the connection's type (its "major name", such as "Gdb" or
# "DirectoryMonitor") and passing the secret. The secret travels only in the
# environment and in the greeting, never on a command line (other users can
# read command lines). Either end then holds a connection object:
# a command named ::Net::Ipc::connection<N> whose methods are
#
#   isValid                  1 while the connection is open, else 0
#   getMajorName             the connection's type
#   call REQUEST             evaluates the command list REQUEST in the peer
#                            at global level and returns its result, or
#                            raises its error; the event loop runs while the
#                            answer is awaited (vwait), so the peer may call
#                            back meanwhile, and so may others
#   callWithin REQUEST MS    call, waiting at most MS milliseconds: past
#                            them the call ends with the error "<type> did
#                            not answer within MS ms." (its late answer is
#                            dropped); for requests whose peer may be stuck
#   acall REQUEST            sends REQUEST and returns at once a request id;
#                            the event ANSWER_READY (data: the id) tells when
#                            `getAnswer ID` can fetch the answer
#   getAnswer ID             the answer of an acall (result or error), once
#   callWhenPossible REQUEST evaluates REQUEST in the peer without an answer;
#                            while a `call` of this end waits on the
#                            connection the request is held back, and sent,
#                            in order, when the last such call has its answer;
#                            made while this end answers a call of the peer
#                            (one the peer made while that `call` waits), it
#                            goes at once, after what was held, before that
#                            answer: the peer hears it while it still waits
#   cacheOutString TEXT      the number of TEXT on this connection (1, 2, ...
#                            in order of first use, the same number for the
#                            same text); the peer learns the pair and its
#                            `getInString NUMBER` answers TEXT
#   getInString NUMBER       the text the peer numbered so; empty if unknown
#   abort                    ends every call and acall awaiting an answer on
#                            the connection with the error "The call to
#                            <type> was aborted."; the connection stays open
#                            and late answers are dropped
#   close                    closes the connection (if still open) and
#                            deletes the object
#
# Events, delivered through ::Utilities::CallbackListener::notify to the
# callbacks registered with ::Utilities::CallbackListener::addNewListener for
# the object, as `callback object event data`:
#   CONNECTION_OPENED  the greeting of the peer arrived (data: its process id)
#   ANSWER_READY       an answer arrived (data: the request id): an acall's,
#                      which getAnswer then fetches, or a call's, just before
#                      the call returns it (so that whoever watches a call
#                      waiting on the connection hears of its answer); an
#                      acall ended by an abort or the connection's end too
#   CONNECTION_CLOSED  the connection closed (data: why)
# Calls still awaiting an answer when the connection closes end with the
# error "The connection to <type> was closed."; the object stays (isValid 0)
# until its holder closes it.
#
# Answers given later. A peer's call is answered when its evaluation ends,
# unless the evaluation took the answer over:
#   ::Net::Ipc::deferAnswer  called while a call of the peer is evaluated:
#                            that call's answer is not sent when the
#                            evaluation ends; returns the token of the call
#   ::Net::Ipc::answerDeferred TOKEN CODE RESULT
#                            sends the answer of the call TOKEN (CODE 0 and
#                            its result, or 1 and the error message), once;
#                            nothing when its connection closed meanwhile
# The caller waits as for any answer (its event loop runs meanwhile); the
# other calls on the connection are evaluated and answered in the meantime.
#
# The connection manager (::Net::Ipc::connectionManager) lists the open
# connections in the order they were made and gets or makes connections by
# type through builders registered per type. Each time a connection is made
# or goes, the program is told through ::_tcl_net_ConnectionManager_
# CONNECTION_CREATED and ..._CONNECTION_REMOVED with the object as argument
# (when those commands exist).
#
# Wire protocol. Each direction of a TCP connection is a sequence of frames:
#
#   <length>\n<payload>
#
# <length> is the payload's size in bytes in ASCII decimal digits (at most
# 12), <payload> is a Tcl list encoded in UTF-8 whose first element names the
# message:
#
#   HELLO MAJORNAME PID SECRET
#                             first frame of the connecting end: the
#                             connection's type, the sender's process id and
#                             the server's secret
#   WELCOME PID               the accepting end's answer to HELLO
#   CALL ID REQUEST           evaluate the command list REQUEST at global
#                             level and answer with RETURN; ID is a
#                             non-negative integer chosen by the caller
#   RETURN ID CODE RESULT     the answer to CALL ID: CODE 0 and the result,
#                             or CODE 1 and the error message
#   POST REQUEST              evaluate REQUEST; no answer (errors are dropped)
#   STRING NUMBER TEXT        the sender numbers TEXT so on this connection
#
# A frame that breaks these rules (a bad header, a payload that is not a
# list, an unknown message, a wrong number of elements, or a second HELLO)
# closes the connection.
#
# Admission. The accepting end evaluates nothing and answers nothing until
# the connecting end is admitted, and it admits a connection only when the
# first frame is a HELLO whose SECRET equals the server's secret (compared in
# full whatever differs first, so that the time taken tells nothing of how
# much of a guess was right) and whose type and process id are well formed.
# Any other first frame closes the socket without an answer, and so do
#   - a first frame announcing more than 1024 bytes of payload (before
#     admission the socket is read at most one greeting's worth at a time, so
#     a peer cannot make this process hold more);
#   - no whole greeting within 10 seconds of the connection;
#   - a newer connection while 16 others still wait for their greeting: the
#     one waiting longest is closed to make room, so that idle connections
#     cannot lock companions out.
# Each refusal is reported, naming the peer's address, through
# ::_tcl_net_ConnectionManager_CONNECTION_REFUSED ADDRESS PORT REASON when
# that command exists (the program writes it as one line on its debug
# stream). The connecting end learns of a refusal as the connection closing
# before WELCOME: its CONNECTION_CLOSED event then says "the peer refused the
# connection" and its process id of the peer stays -1.

pelmar_package_require Utilities:CallbackListener

namespace eval ::Net::TcpIp {
    # The listening socket, its port and the secret that admits companions
    # (64 hexadecimal digits); empty until the server starts.
    variable serverSocket ""
    variable serverPort ""
    variable serverSecret ""
}

namespace eval ::Net::Rpc::Rpc {}

namespace eval ::Net::Ipc {
    # Numbers the connection objects and the requests of this process.
    variable lastConnection 0
    variable lastRequest 0
    # The open connection objects, in the order they were made.
    variable connections {}
    # The connections whose client calls are being evaluated, innermost last.
    variable receiving {}
    # The calls of peers being evaluated, innermost last: {connection id}.
    variable evaluating {}
    # The calls whose answer is deferred, by token {connection id}: "taken"
    # while the evaluation runs, "awaiting" after it, {answered CODE RESULT}
    # when answered before the evaluation ended.
    variable deferred
    array set deferred {}
    # Connection type -> command prefix of its builder.
    variable builders
    array set builders {}
    # Waits for a connection: {token type} in the order they began, and the
    # outcome of each, indexed by token.
    variable waiters {}
    variable lastWaiter 0
    variable waitOutcome
    array set waitOutcome {}

    # Per socket:
    #   owner(sock)    its connection object; empty until HELLO arrives
    #   input(sock)    received bytes not yet making a whole frame
    #   admission(sock) for an accepted socket not yet admitted: {SERIAL
    #                  ADDRESS PORT TIMER}, SERIAL numbering the accepted
    #                  sockets in order and TIMER ending the wait
    variable owner
    variable input
    variable admission
    array set owner {}
    array set input {}
    array set admission {}
    variable lastAccepted 0
    # The sockets' buffer (Tcl's largest): with the default 4 KB a frame
    # longer than that left in two writes, and the peer's delayed
    # acknowledgement of the first held the second back some 40 ms.
    variable sendBufferSize 1048576

    # Per connection object:
    #   socket(obj)     its socket
    #   major(obj)      the connection's type
    #   open(obj)       1 while open
    #   peerPid(obj)    the peer's process id, -1 until it is known
    #   greeted(obj)    1 once the greetings were exchanged: at once for an
    #                   accepted connection, on WELCOME for a connecting one
    #   waiting(obj)    how many `call`s of this end await an answer
    #   nesting(obj)    what this end is doing on it, innermost last: "wait"
    #                   for a `call` awaiting its answer, "answer" for a
    #                   call of the peer being evaluated
    #   held(obj)       callWhenPossible requests held back
    #   outStrings(obj) text -> number (cacheOutString)
    #   inStrings(obj)  number -> text (the peer's STRING frames)
    #   async(obj)      acall ids not yet fetched by getAnswer
    #   announced(obj)  1 once the program was told of its creation
    #   flushPending(obj) the idle handler that writes its buffered POSTs
    #   answering(obj)  how many calls of the peer are being evaluated
    variable socket
    variable major
    variable open
    variable peerPid
    variable greeted
    variable waiting
    variable nesting
    variable held
    variable outStrings
    variable inStrings
    variable async
    variable announced
    variable flushPending
    variable answering
    array set socket {}
    array set major {}
    array set open {}
    array set peerPid {}
    array set greeted {}
    array set waiting {}
    array set held {}
    array set outStrings {}
    array set inStrings {}
    array set async {}
    array set announced {}

    # Per request id:
    #   requests(id)   {connection sync|async} while the answer is awaited
    #   answers(id)    {code result} once answered, until taken
    variable requests
    variable answers
    array set requests {}
    array set answers {}

    # The longest frame header, in digits.
    variable maximumHeaderDigits 12
    # Admission (see the top of this file): the largest first frame, in bytes
    # of payload; how many accepted sockets may wait for their greeting at
    # once; how long each may wait, in milliseconds.
    variable maximumGreeting 1024
    variable maximumWaitingSockets 16
    variable admissionTimeout 10000
}

# ---- The server ----------------------------------------------------------------

# The server of this process:
#   getServerHost            the address companions connect to (127.0.0.1)
#   getServerPort            its port
#   getServerSecret          the secret that admits a companion
#   getCompanionEnvironment  the environment through which a companion finds
#                            its way back: a dict of MASTER_SERVER_HOST,
#                            MASTER_SERVER_PORT and MASTER_SERVER_SECRET.
#                            Whoever starts a companion binds these elements
#                            of ::env for the time of the start (never on the
#                            companion's command line).
# All but getServerHost start the server on first use. Errors of the system
# (no random source, no port) are raised and leave the server unstarted.
proc ::Net::TcpIp::server {method args} {
    variable serverPort
    variable serverSecret
    if {[llength $args] != 0} {
        return -code error "wrong # args: should be \"::Net::TcpIp::server $method\""
    }
    switch -exact -- $method {
        getServerHost {
            return 127.0.0.1
        }
        getServerPort {
            StartServer
            return $serverPort
        }
        getServerSecret {
            StartServer
            return $serverSecret
        }
        getCompanionEnvironment {
            StartServer
            return [dict create MASTER_SERVER_HOST [server getServerHost] \
                        MASTER_SERVER_PORT $serverPort MASTER_SERVER_SECRET $serverSecret]
        }
        default {
            return -code error "unknown method \"$method\": must be getCompanionEnvironment,\
                getServerHost, getServerPort or getServerSecret"
        }
    }
}

# Opens the process's server socket on the loopback address with a new secret,
# once; later calls do nothing.
proc ::Net::TcpIp::StartServer {} {
    variable serverSocket
    variable serverPort
    variable serverSecret
    if {$serverSocket ne ""} {
        return
    }
    set secret [NewSecret]
    set serverSocket [socket -server ::Net::Ipc::Accept -myaddr 127.0.0.1 0]
    set serverPort [lindex [fconfigure $serverSocket -sockname] 2]
    set serverSecret $secret
}

# A new secret: 256 bits from the system's random source, as 64 lowercase
# hexadecimal digits. A source that cannot be read is an error.
proc ::Net::TcpIp::NewSecret {} {
    set size 32
    if {[catch {
        set source [open /dev/urandom rb]
        try {
            set bytes [read $source $size]
        } finally {
            close $source
        }
    } problem]} {
        return -code error "Could not read the random source /dev/urandom: $problem"
    }
    if {[string length $bytes] != $size} {
        return -code error "Could not read $size bytes from the random source /dev/urandom"
    }
    binary scan $bytes H* secret
    return $secret
}

# ---- Connection objects --------------------------------------------------------

# Connects to the server at `host` and `port` as a connection of type
# `majorName`, showing it `secret` (the server's, from the environment of
# the process), announces the new connection and returns its object. An
# empty type and a server that cannot be reached are errors. The connection
# is usable at once; CONNECTION_OPENED follows when the server's WELCOME
# arrives, and a server that does not admit the connection closes it before
# (CONNECTION_CLOSED, "the peer refused the connection").
proc ::Net::Ipc::connect {host port majorName secret} {
    if {$majorName eq ""} {
        return -code error "A connection needs a type"
    }
    if {[catch {socket $host $port} sock]} {
        return -code error "Could not connect to $host port $port: $sock"
    }
    set connection [NewConnection $sock $majorName 0]
    if {[catch {Send $connection [list HELLO $majorName [pid] $secret]} message]} {
        CloseConnection $connection
        return -code error "Could not connect to $host port $port: $message"
    }
    Announce CREATED $connection
    return $connection
}

# The process id of the peer of `connection`; -1 while it is not known.
# An unknown object is an error.
proc ::Net::Ipc::getConnectionProcessId {connection} {
    variable peerPid
    RequireConnection $connection
    return $peerPid($connection)
}

# The connection object through which the client call now being evaluated
# came in (the innermost one, when calls nest); empty outside client calls.
proc ::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall {} {
    return [lindex $::Net::Ipc::receiving end]
}

# The methods of a connection object (see the top of this file).
proc ::Net::Ipc::Method {connection method args} {
    variable open
    variable major
    set arity [dict create isValid 0 getMajorName 0 close 0 abort 0 call 1 callWithin 2 \
                   acall 1 getAnswer 1 callWhenPossible 1 cacheOutString 1 getInString 1]
    if {![dict exists $arity $method]} {
        return -code error "unknown method \"$method\": must be one of [join [lsort [dict keys $arity]] {, }]"
    }
    if {[llength $args] != [dict get $arity $method]} {
        set usage [expr {[dict get $arity $method] ? " argument" : ""}]
        return -code error "wrong # args: should be \"$connection $method$usage\""
    }
    switch -exact -- $method {
        isValid {
            return $open($connection)
        }
        getMajorName {
            return $major($connection)
        }
        close {
            CloseConnection $connection
        }
        abort {
            Abort $connection
        }
        call {
            return [Call $connection [lindex $args 0]]
        }
        callWithin {
            return [Call $connection {*}$args]
        }
        acall {
            return [AsyncCall $connection [lindex $args 0]]
        }
        getAnswer {
            return [GetAnswer $connection [lindex $args 0]]
        }
        callWhenPossible {
            CallWhenPossible $connection [lindex $args 0]
        }
        cacheOutString {
            return [CacheOutString $connection [lindex $args 0]]
        }
        getInString {
            variable inStrings
            set number [lindex $args 0]
            if {[dict exists $inStrings($connection) $number]} {
                return [dict get $inStrings($connection) $number]
            }
            return ""
        }
    }
    return
}

# Makes the object of a connection over `sock` of type `majorName` and starts
# reading from the socket; `greetedAlready` tells whether the greetings were
# exchanged (an accepted connection). Returns the object.
proc ::Net::Ipc::NewConnection {sock majorName greetedAlready} {
    variable lastConnection
    variable connections
    variable owner
    variable input
    variable socket
    variable major
    variable open
    variable peerPid
    variable greeted
    variable waiting
    variable nesting
    variable held
    variable outStrings
    variable inStrings
    variable async
    variable sendBufferSize
    set connection ::Net::Ipc::connection[incr lastConnection]
    set socket($connection) $sock
    set major($connection) $majorName
    set open($connection) 1
    set peerPid($connection) -1
    set greeted($connection) $greetedAlready
    set waiting($connection) 0
    set nesting($connection) {}
    set held($connection) {}
    set outStrings($connection) {}
    set inStrings($connection) {}
    set async($connection) {}
    set announced($connection) 0
    lappend connections $connection
    interp alias {} $connection {} ::Net::Ipc::Method $connection
    set owner($sock) $connection
    if {![info exists input($sock)]} {
        set input($sock) ""
        fconfigure $sock -blocking 0 -translation binary -buffering full \
            -buffersize $sendBufferSize
        fileevent $sock readable [list ::Net::Ipc::Readable $sock]
    }
    return $connection
}

# Returns nothing when `connection` is a connection object; an error otherwise.
proc ::Net::Ipc::RequireConnection {connection} {
    variable open
    if {![info exists open($connection)]} {
        return -code error "\"$connection\" is not a connection"
    }
}

# Returns nothing when `connection` is open; an error naming its peer otherwise.
proc ::Net::Ipc::RequireOpen {connection} {
    variable open
    variable major
    if {!$open($connection)} {
        return -code error "The connection to $major($connection) is closed."
    }
}

# ---- Calls ---------------------------------------------------------------------

# Registers a new request of `mode` (call, async) on `connection`; returns its id.
proc ::Net::Ipc::NewRequest {connection mode} {
    variable lastRequest
    variable requests
    set id [incr lastRequest]
    set requests($id) [list $connection $mode]
    return $id
}

# Sends `request` and waits in the event loop for its answer; with
# `milliseconds`, at most that long (see TimedOut).
proc ::Net::Ipc::Call {connection request {milliseconds ""}} {
    variable waiting
    variable held
    variable answers
    variable requests
    if {$milliseconds ne "" && (![string is wideinteger -strict $milliseconds] || $milliseconds < 0)} {
        return -code error "The time-out must be a number of milliseconds, not \"$milliseconds\"."
    }
    RequireOpen $connection
    set id [NewRequest $connection sync]
    if {[catch {Send $connection [list CALL $id $request]} message]} {
        unset -nocomplain requests($id)
        return -code error $message
    }
    incr waiting($connection)
    Nest $connection wait
    set timer ""
    if {$milliseconds ne ""} {
        set timer [after $milliseconds [list ::Net::Ipc::TimedOut $id $milliseconds]]
    }
    # Re-enters the event loop: the peer's callbacks, other connections,
    # timers and an abort of this connection run here.
    vwait ::Net::Ipc::answers($id)
    after cancel $timer
    # The object may have been closed (deleted) meanwhile.
    if {[info exists waiting($connection)]} {
        Unnest $connection wait
        incr waiting($connection) -1
        if {$waiting($connection) == 0 && [llength $held($connection)] > 0} {
            SendHeld $connection
        }
    }
    return [TakeAnswer $id]
}

# Ends the call `id` that waited `milliseconds` for its answer with an error;
# its answer, should it come later, is dropped (as an aborted call's).
proc ::Net::Ipc::TimedOut {id milliseconds} {
    variable requests
    variable major
    if {[info exists requests($id)]} {
        set connection [lindex $requests($id) 0]
        Answer $id 1 "$major($connection) did not answer within $milliseconds ms." 0
    }
}

# Returns the arrived answer of request `id`, forgetting it: its result, or
# its error raised here.
proc ::Net::Ipc::TakeAnswer {id} {
    variable answers
    lassign $answers($id) code result
    unset answers($id)
    if {$code != 0} {
        return -code error $result
    }
    return $result
}

# Sends `request` without waiting; returns the id that getAnswer takes.
proc ::Net::Ipc::AsyncCall {connection request} {
    variable async
    variable requests
    RequireOpen $connection
    set id [NewRequest $connection async]
    if {[catch {Send $connection [list CALL $id $request]} message]} {
        unset -nocomplain requests($id)
        return -code error $message
    }
    lappend async($connection) $id
    return $id
}

# The result of the asynchronous request `id` (its error as an error); an error
# when there is no such request or its answer has not arrived.
proc ::Net::Ipc::GetAnswer {connection id} {
    variable async
    variable answers
    set index [lsearch -exact $async($connection) $id]
    if {$index < 0} {
        return -code error "There is no request $id on $connection"
    }
    if {![info exists answers($id)]} {
        return -code error "The answer to request $id has not arrived"
    }
    set async($connection) [lreplace $async($connection) $index $index]
    return [TakeAnswer $id]
}

# Posts `request` (no answer expected) at once, or after the calls now waiting
# on `connection` have their answers. Returns nothing.
#
# A call of the peer evaluated while a call of this end waits (the peer
# called back, or its call crossed ours) is answered at once: what it posts
# goes before that answer, as any answer's posts do. Held until the end of
# our wait, a post telling the peer "busy" could reach it only after the
# answer, and be taken as the state of a debugger that is long idle again.
proc ::Net::Ipc::CallWhenPossible {connection request} {
    variable nesting
    variable held
    RequireOpen $connection
    if {[lindex $nesting($connection) end] eq "wait"} {
        lappend held($connection) $request
        return
    }
    # What was held was posted earlier: it goes first.
    SendHeld $connection
    Send $connection [list POST $request] [Answering $connection]
    return
}

# Records that this end begins to `kind` ("wait" or "answer") on
# `connection`; Unnest records its end (the innermost such entry).
proc ::Net::Ipc::Nest {connection kind} {
    variable nesting
    lappend nesting($connection) $kind
}

proc ::Net::Ipc::Unnest {connection kind} {
    variable nesting
    if {![info exists nesting($connection)]} {
        return
    }
    set index [lsearch -exact -all $nesting($connection) $kind]
    if {[llength $index] > 0} {
        set nesting($connection) [lreplace $nesting($connection) [lindex $index end] \
                                      [lindex $index end]]
    }
}

# Sends the requests held back by callWhenPossible, in order.
proc ::Net::Ipc::SendHeld {connection} {
    variable held
    variable open
    while {[info exists held($connection)] && [llength $held($connection)] > 0 && $open($connection)} {
        set request [lindex $held($connection) 0]
        set held($connection) [lrange $held($connection) 1 end]
        catch {Send $connection [list POST $request] [Answering $connection]}
    }
}

# The number that stands for `text` on `connection`, sent to the peer the first
# time the text is used.
proc ::Net::Ipc::CacheOutString {connection text} {
    variable outStrings
    RequireOpen $connection
    if {[dict exists $outStrings($connection) $text]} {
        return [dict get $outStrings($connection) $text]
    }
    set number [expr {[dict size $outStrings($connection)] + 1}]
    Send $connection [list STRING $number $text]
    dict set outStrings($connection) $text $number
    return $number
}

# Records the answer of request `id` and tells who waits for it: a `call`
# through its vwait, and the connection's listeners through ANSWER_READY (an
# answer that did not arrive but ends the request, `arrived` 0, is announced
# for an acall only).
proc ::Net::Ipc::Answer {id code result {arrived 1}} {
    variable requests
    variable answers
    lassign $requests($id) connection mode
    unset requests($id)
    set answers($id) [list $code $result]
    if {$arrived || $mode eq "async"} {
        ::Utilities::CallbackListener::notify $connection ANSWER_READY $id
    }
}

# Ends every request of `connection` that awaits an answer with the error
# `message`.
proc ::Net::Ipc::FailRequests {connection message} {
    variable requests
    foreach id [lsort -integer [array names requests]] {
        if {[info exists requests($id)] && [lindex $requests($id) 0] eq $connection} {
            Answer $id 1 $message 0
        }
    }
}

# Fails every request waiting on `connection` with "The call to ... was aborted."
proc ::Net::Ipc::Abort {connection} {
    variable major
    FailRequests $connection "The call to $major($connection) was aborted."
}

# Whether the peer's requests on `connection` are evaluated as scripts; with
# `flag`, sets it first. Off for every connection unless set: a request is
# then one command whose words are never re-parsed. A process that takes
# the choice (the model builder, whose master batches several commands into
# one request "A;B;A;") evaluates what its master sends as Tcl scripts.
proc ::Net::Ipc::evaluateRequestsAsScripts {connection args} {
    variable scriptRequests
    if {[llength $args] > 1} {
        return -code error "wrong # args: should be \"::Net::Ipc::evaluateRequestsAsScripts connection ?flag?\""
    }
    if {[llength $args] == 1} {
        if {[lindex $args 0]} {
            set scriptRequests($connection) 1
        } else {
            unset -nocomplain scriptRequests($connection)
        }
    }
    return [info exists scriptRequests($connection)]
}

# Evaluates a request of the peer at global level, recording the connection
# it came through. Returns {code result} with code 0 or 1.
proc ::Net::Ipc::EvaluateClientCall {connection request} {
    variable receiving
    variable scriptRequests
    lappend receiving $connection
    if {[info exists scriptRequests($connection)]} {
        set code [catch {uplevel #0 $request} result]
    } else {
        # lrange makes a pure list: its elements are the words, never
        # re-parsed.
        set code [catch {uplevel #0 [lrange $request 0 end]} result]
    }
    set receiving [lrange $receiving 0 end-1]
    switch -- $code {
        0 - 2 {
            return [list 0 $result]
        }
        1 {
            return [list 1 $result]
        }
        default {
            return [list 1 "The request ended with the return code $code"]
        }
    }
}

# The answer of the peer's call now being evaluated (the innermost) is sent
# by answerDeferred rather than when the evaluation ends; its token.
proc ::Net::Ipc::deferAnswer {} {
    variable evaluating
    variable deferred
    if {[llength $evaluating] == 0} {
        return -code error "No call of a peer is being evaluated."
    }
    set token [lindex $evaluating end]
    if {![info exists deferred($token)]} {
        set deferred($token) taken
    }
    return $token
}

# Sends the answer of the deferred call `token`: `code` 0 and `result`, or
# 1 and the error message `result`. Nothing when its connection closed; an
# error for a token of no call awaiting its answer.
proc ::Net::Ipc::answerDeferred {token code result} {
    variable deferred
    variable open
    if {![info exists deferred($token)] || [lindex $deferred($token) 0] eq "answered"} {
        return -code error "No call awaits the answer \"$token\"."
    }
    set code [expr {$code ? 1 : 0}]
    if {$deferred($token) eq "taken"} {
        # Still being evaluated: the answer goes when the evaluation ends.
        set deferred($token) [list answered $code $result]
        return
    }
    unset deferred($token)
    lassign $token connection id
    if {[info exists open($connection)] && $open($connection)} {
        catch {Send $connection [list RETURN $id $code $result]}
    }
    return
}

# ---- Sending and receiving -----------------------------------------------------

# Writes one frame holding `message`. A connection that cannot be written
# is closed, and the error "The connection to <type> is closed." raised.
#
# A frame sent `later` (a POST made while a call of the peer is evaluated)
# stays in the channel's buffer until the next frame that is not (the
# call's answer), or until the event loop is idle, so that a POST and the
# answer that follows it go out in one write. Written apart, the second small write would wait for the peer's
# acknowledgement of the first (Nagle's algorithm), which the peer delays by
# up to 40 ms when it has nothing to send back: a converter that posts a
# report before each answer made every call take 40 ms.
proc ::Net::Ipc::Send {connection message {later 0}} {
    variable socket
    variable major
    variable flushPending
    RequireOpen $connection
    set payload [encoding convertto utf-8 $message]
    set frame "[string length $payload]\n$payload"
    if {[catch {
        puts -nonewline $socket($connection) $frame
        if {!$later} {
            flush $socket($connection)
        }
    } problem]} {
        ConnectionLost $connection "write failed: $problem"
        return -code error "The connection to $major($connection) is closed."
    }
    if {$later && ![info exists flushPending($connection)]} {
        set flushPending($connection) [after idle [list ::Net::Ipc::FlushLater $connection]]
    }
}

# Whether this end is evaluating a call of the peer on `connection`, whose
# answer follows: a post made meanwhile waits for it (see Send).
proc ::Net::Ipc::Answering {connection} {
    variable answering
    return [info exists answering($connection)]
}

# Writes what Send left in the buffer of `connection`, if it is still open.
proc ::Net::Ipc::FlushLater {connection} {
    variable socket
    variable open
    variable flushPending
    unset -nocomplain flushPending($connection)
    if {![info exists open($connection)] || !$open($connection)} {
        return
    }
    if {[catch {flush $socket($connection)} problem]} {
        ConnectionLost $connection "write failed: $problem"
    }
}

# A connection from a companion: it waits for its greeting (see Admission at
# the top of this file), the one waiting longest giving way when too many
# wait.
proc ::Net::Ipc::Accept {sock address port} {
    variable owner
    variable input
    variable admission
    variable lastAccepted
    variable maximumWaitingSockets
    variable admissionTimeout
    variable sendBufferSize
    while {[array size admission] > 0 && [array size admission] >= $maximumWaitingSockets} {
        set oldest ""
        foreach {waiting wait} [array get admission] {
            if {$oldest eq "" || [lindex $wait 0] < [lindex $admission($oldest) 0]} {
                set oldest $waiting
            }
        }
        Refuse $oldest "too many connections were waiting for their greeting"
    }
    set serial [incr lastAccepted]
    set owner($sock) ""
    set input($sock) ""
    set timer [after $admissionTimeout [list ::Net::Ipc::AdmissionTimedOut $sock $serial]]
    set admission($sock) [list $serial $address $port $timer]
    fconfigure $sock -blocking 0 -translation binary -buffering full \
        -buffersize $sendBufferSize
    fileevent $sock readable [list ::Net::Ipc::Readable $sock]
}

# The wait of the socket accepted as number `serial` for its greeting is
# over. A greeting that arrived meanwhile (the process may have been busy)
# still counts.
proc ::Net::Ipc::AdmissionTimedOut {sock serial} {
    variable admission
    variable admissionTimeout
    Readable $sock
    if {[info exists admission($sock)] && [lindex $admission($sock) 0] == $serial} {
        Refuse $sock "no greeting arrived within $admissionTimeout ms"
    }
}

# Closes the socket of a connection that was not admitted, without an
# answer, and reports it with `reason`.
proc ::Net::Ipc::Refuse {sock reason} {
    variable admission
    lassign $admission($sock) - address port
    ForgetSocket $sock
    set command ::_tcl_net_ConnectionManager_CONNECTION_REFUSED
    if {[llength [info commands $command]] == 0} {
        return
    }
    if {[catch {uplevel #0 [list $command $address $port $reason]} message]} {
        after 0 [list error $message]
    }
}

# The socket has data or reached its end: handle every whole frame, in order.
# Before admission at most one greeting's worth is read (the rest stays in
# the system's buffers); the peer's first frame decides the admission.
# A frame may run a request that re-enters the event loop, where this
# procedure runs again for the same socket: frames are taken from the shared
# buffer one at a time, so they are handled in the order they arrived.
proc ::Net::Ipc::Readable {sock} {
    variable input
    variable admission
    variable maximumHeaderDigits
    variable maximumGreeting
    if {![info exists input($sock)]} {
        return
    }
    if {[info exists admission($sock)]} {
        set room [expr {$maximumHeaderDigits + 1 + $maximumGreeting - [string length $input($sock)]}]
        set failed [catch {read $sock [expr {max($room, 1)}]} data]
    } else {
        set failed [catch {read $sock} data]
    }
    if {$failed} {
        PeerEnded $sock "read failed: $data"
        return
    }
    append input($sock) $data
    set ended [eof $sock]
    while {[info exists input($sock)]} {
        set limit [expr {[info exists admission($sock)] ? $maximumGreeting : ""}]
        if {[catch {TakeFrame $sock message $limit} complete]} {
            DropSocket $sock "protocol error: $complete"
            return
        }
        if {!$complete} {
            break
        }
        if {[info exists admission($sock)]} {
            if {[catch {CheckGreeting $message} greeting]} {
                Refuse $sock $greeting
                return
            }
            after cancel [lindex $admission($sock) 3]
            unset admission($sock)
            Greeted $sock {*}$greeting
        } elseif {[catch {Dispatch $sock $message} problem]} {
            DropSocket $sock "protocol error: $problem"
            return
        }
    }
    if {$ended && [info exists input($sock)]} {
        PeerEnded $sock "the peer closed the connection"
    }
}

# Takes the first whole frame of the socket's buffer into `messageVar`: 1
# when there was one, 0 when more bytes are needed. A broken frame, or one
# whose payload is longer than `limit` bytes (when not empty), is an error.
proc ::Net::Ipc::TakeFrame {sock messageVar limit} {
    variable input
    variable maximumHeaderDigits
    upvar 1 $messageVar message
    set newline [string first \n $input($sock)]
    if {$newline < 0} {
        if {[string length $input($sock)] > $maximumHeaderDigits} {
            error "bad frame header"
        }
        return 0
    }
    set header [string range $input($sock) 0 [expr {$newline - 1}]]
    if {![string is digit -strict $header] || [string length $header] > $maximumHeaderDigits} {
        error "bad frame header"
    }
    set length [scan $header %lld]
    if {$limit ne "" && $length > $limit} {
        error "a frame of $length bytes where at most $limit are allowed"
    }
    set end [expr {$newline + $length}]
    if {[string length $input($sock)] <= $end} {
        return 0
    }
    set payload [string range $input($sock) [expr {$newline + 1}] $end]
    set input($sock) [string range $input($sock) [expr {$end + 1}] end]
    set message [encoding convertfrom utf-8 $payload]
    if {[catch {llength $message}]} {
        error "a message is not a list"
    }
    return 1
}

# Checks the first message of a socket not yet admitted: a greeting with the
# server's secret answers {MAJORNAME PID}; anything else is an error naming
# what was wrong (never echoing what the peer sent).
proc ::Net::Ipc::CheckGreeting {message} {
    if {[lindex $message 0] ne "HELLO" || [llength $message] != 4} {
        error "the first message was not a greeting"
    }
    lassign $message - majorName peer secret
    if {![SameSecret $secret $::Net::TcpIp::serverSecret]} {
        error "the greeting did not hold the right secret"
    }
    if {$majorName eq "" || ![string is integer -strict $peer]} {
        error "bad greeting"
    }
    return [list $majorName $peer]
}

# Whether the text `given` is the secret `expected` (never true for an
# empty one). Every byte is compared whatever differs first, so the time
# taken depends only on the lengths, which are no secret.
proc ::Net::Ipc::SameSecret {given expected} {
    set given [encoding convertto utf-8 $given]
    set expected [encoding convertto utf-8 $expected]
    if {$expected eq "" || [string length $given] != [string length $expected]} {
        return 0
    }
    binary scan $given cu* givenBytes
    binary scan $expected cu* expectedBytes
    set difference 0
    foreach a $givenBytes b $expectedBytes {
        set difference [expr {$difference | ($a ^ $b)}]
    }
    return [expr {$difference == 0}]
}

# Handles one message received on the admitted (or connecting) socket
# `sock`. A message that breaks the protocol is an error (the caller drops
# the socket).
proc ::Net::Ipc::Dispatch {sock message} {
    variable owner
    set connection $owner($sock)
    set kind [lindex $message 0]
    set sizes {WELCOME 2 CALL 3 RETURN 4 POST 2 STRING 3}
    if {![dict exists $sizes $kind] || [llength $message] != [dict get $sizes $kind]} {
        error "unexpected message \"[string range $kind 0 40]\""
    }
    switch -exact -- $kind {
        WELCOME {
            variable peerPid
            variable greeted
            lassign $message - peer
            if {![string is integer -strict $peer]} {
                error "bad welcome"
            }
            set peerPid($connection) $peer
            set greeted($connection) 1
            ::Utilities::CallbackListener::notify $connection CONNECTION_OPENED $peer
        }
        CALL {
            variable open
            lassign $message - id request
            if {![string is digit -strict $id]} {
                error "bad request id"
            }
            variable answering
            variable evaluating
            variable deferred
            incr answering($connection)
            set token [list $connection $id]
            lappend evaluating $token
            Nest $connection answer
            set answer [EvaluateClientCall $connection $request]
            Unnest $connection answer
            set evaluating [lrange $evaluating 0 end-1]
            if {[info exists answering($connection)] && [incr answering($connection) -1] == 0} {
                unset answering($connection)
            }
            if {[info exists deferred($token)]} {
                if {[lindex $deferred($token) 0] ne "answered"} {
                    # Answered later (answerDeferred), unless nobody is
                    # left to hear it.
                    if {[info exists open($connection)] && $open($connection)} {
                        set deferred($token) awaiting
                    } else {
                        unset deferred($token)
                    }
                    return
                }
                set answer [lrange $deferred($token) 1 2]
                unset deferred($token)
            }
            # The request may have closed the connection.
            if {[info exists open($connection)] && $open($connection)} {
                catch {Send $connection [list RETURN $id {*}$answer]}
            }
        }
        POST {
            EvaluateClientCall $connection [lindex $message 1]
        }
        RETURN {
            variable requests
            lassign $message - id code result
            if {$code ni {0 1}} {
                error "bad return code"
            }
            # Answers of aborted requests, and answers to other connections'
            # requests, are dropped.
            if {[info exists requests($id)] && [lindex $requests($id) 0] eq $connection} {
                Answer $id $code $result
            }
        }
        STRING {
            variable inStrings
            lassign $message - number text
            if {![string is integer -strict $number]} {
                error "bad string number"
            }
            dict set inStrings($connection) $number $text
        }
    }
}

# The greeting of a companion arrived on `sock`: make its connection,
# answer, announce it, hand it to a waiter and tell its listeners.
proc ::Net::Ipc::Greeted {sock majorName peer} {
    variable peerPid
    set connection [NewConnection $sock $majorName 1]
    set peerPid($connection) $peer
    if {[catch {Send $connection [list WELCOME [pid]]}]} {
        # Lost at once (and never announced).
        CloseConnection $connection
        return
    }
    Announce CREATED $connection
    HandToWaiter $connection
    ::Utilities::CallbackListener::notify $connection CONNECTION_OPENED $peer
}

# The socket broke the protocol: close it, and its connection; a socket not
# yet admitted is refused.
proc ::Net::Ipc::DropSocket {sock reason} {
    variable owner
    variable admission
    if {[info exists admission($sock)]} {
        Refuse $sock $reason
    } elseif {[info exists owner($sock)]} {
        ConnectionLost $owner($sock) $reason
    }
}

# The peer closed the socket, or it failed: close it, and its connection.
# A connecting end that had no WELCOME yet was refused by the server.
proc ::Net::Ipc::PeerEnded {sock reason} {
    variable owner
    variable greeted
    if {![info exists owner($sock)]} {
        return
    }
    set connection $owner($sock)
    if {$connection eq ""} {
        ForgetSocket $sock
        return
    }
    if {!$greeted($connection)} {
        set reason "the peer refused the connection"
    }
    ConnectionLost $connection $reason
}

# Forgets `sock` (its owner, input and admission timer) and closes it.
proc ::Net::Ipc::ForgetSocket {sock} {
    variable owner
    variable input
    variable admission
    if {[info exists admission($sock)]} {
        after cancel [lindex $admission($sock) 3]
        unset admission($sock)
    }
    unset -nocomplain owner($sock) input($sock)
    catch {close $sock}
}

# The connection ended without its holder closing it: the object stays,
# invalid, until it is closed.
proc ::Net::Ipc::ConnectionLost {connection reason} {
    Shut $connection $reason
}

# Closes an open connection: the socket goes, awaited answers fail, the
# listeners and the program are told. Nothing for a closed one.
proc ::Net::Ipc::Shut {connection reason} {
    variable open
    variable socket
    variable major
    variable connections
    variable held
    if {!$open($connection)} {
        return
    }
    set open($connection) 0
    set held($connection) {}
    ForgetSocket $socket($connection)
    set index [lsearch -exact $connections $connection]
    if {$index >= 0} {
        set connections [lreplace $connections $index $index]
    }
    FailRequests $connection "The connection to $major($connection) was closed."
    # The answers deferred on it have no one to go to.
    variable deferred
    foreach token [array names deferred] {
        if {[lindex $token 0] eq $connection && $deferred($token) eq "awaiting"} {
            unset deferred($token)
        }
    }
    ::Utilities::CallbackListener::notify $connection CONNECTION_CLOSED $reason
    Announce REMOVED $connection
}

# The holder closes the connection: shut it if open, then delete the object.
proc ::Net::Ipc::CloseConnection {connection} {
    variable async
    variable answers
    Shut $connection "closed"
    foreach id $async($connection) {
        unset -nocomplain answers($id)
    }
    foreach field {socket major open peerPid greeted waiting nesting held outStrings inStrings async announced
            scriptRequests} {
        variable $field
        unset -nocomplain ${field}($connection)
    }
    ::Utilities::CallbackListener::removeAllListeners $connection
    interp alias {} $connection {}
}

# Tells the program that `connection` was CREATED or REMOVED, when it
# listens; a connection that was never announced as created is not
# announced as removed. An error of the program's command becomes a
# background error.
proc ::Net::Ipc::Announce {what connection} {
    variable announced
    if {$what eq "CREATED"} {
        set announced($connection) 1
    } elseif {!$announced($connection)} {
        return
    }
    set command ::_tcl_net_ConnectionManager_CONNECTION_$what
    if {[llength [info commands $command]] == 0} {
        return
    }
    if {[catch {uplevel #0 [list $command $connection]} message]} {
        after 0 [list error $message]
    }
}

# ---- The connection manager ----------------------------------------------------

# The connection manager:
#   getConnections               the open connections, oldest first
#   peekConnection TYPE          the oldest open connection of the type, or
#                                empty
#   getCreateConnection TYPE     that connection, or else a new one
#   createNewConnection TYPE     a new connection of the type, made by the
#                                builder registered for it (an error when
#                                there is none, when it fails, or when it
#                                gives no open connection of the type)
#   registerBuilder TYPE COMMAND the builder of the type: COMMAND with the
#                                type appended returns a connection object
#   unregisterBuilder TYPE
proc ::Net::Ipc::connectionManager {method args} {
    variable connections
    variable builders
    set arity {getConnections 0 peekConnection 1 getCreateConnection 1 createNewConnection 1
        registerBuilder 2 unregisterBuilder 1}
    if {![dict exists $arity $method]} {
        return -code error "unknown method \"$method\": must be one of [join [lsort [dict keys $arity]] {, }]"
    }
    if {[llength $args] != [dict get $arity $method]} {
        return -code error "wrong # args for the connection manager's $method"
    }
    set type [lindex $args 0]
    switch -exact -- $method {
        getConnections {
            return $connections
        }
        peekConnection {
            return [PeekConnection $type]
        }
        getCreateConnection {
            set connection [PeekConnection $type]
            if {$connection ne ""} {
                return $connection
            }
            return [CreateConnection $type]
        }
        createNewConnection {
            return [CreateConnection $type]
        }
        registerBuilder {
            set builders($type) [lindex $args 1]
        }
        unregisterBuilder {
            unset -nocomplain builders($type)
        }
    }
    return
}

# The first open connection whose peer is of `type`, or "".
proc ::Net::Ipc::PeekConnection {type} {
    variable connections
    variable major
    foreach connection $connections {
        if {$major($connection) eq $type} {
            return $connection
        }
    }
    return ""
}

# Runs the connection builder registered for `type`; returns the open connection
# it made, an error when there is no builder or it made none of that type.
proc ::Net::Ipc::CreateConnection {type} {
    variable builders
    variable open
    variable major
    if {![info exists builders($type)]} {
        return -code error "There is no connection builder for \"$type\"."
    }
    set connection [uplevel #0 [list {*}$builders($type) $type]]
    if {![info exists open($connection)] || !$open($connection) || $major($connection) ne $type} {
        return -code error "The connection builder for \"$type\" gave no connection of that type."
    }
    return $connection
}

# ---- Waiting for a connection --------------------------------------------------

# Waits in the event loop until a companion connects as a connection of type
# `type` and returns its object. Only connections made after the wait began,
# and still open when it returns, count; when several waits for a type are
# under way the oldest is served first. After `timeout` milliseconds without one it raises the error "No
# connection of type <type> arrived within <timeout> ms.". Starts the server
# if needed.
proc ::Net::Ipc::waitForConnection {type timeout} {
    variable waiters
    variable lastWaiter
    variable waitOutcome
    variable open
    if {![string is wideinteger -strict $timeout] || $timeout < 0} {
        return -code error "The time-out must be a number of milliseconds, not \"$timeout\"."
    }
    ::Net::TcpIp::server getServerPort
    set deadline [expr {[clock milliseconds] + $timeout}]
    set connection ""
    # A connection that closes before the wait returns does not count.
    while {$connection eq "" || ![info exists open($connection)] || !$open($connection)} {
        set left [expr {$deadline - [clock milliseconds]}]
        if {$left < 0} {
            return -code error "No connection of type $type arrived within $timeout ms."
        }
        set token [incr lastWaiter]
        lappend waiters [list $token $type]
        set timer [after $left [list set ::Net::Ipc::waitOutcome($token) {}]]
        # Re-enters the event loop until a connection is handed over or the
        # time is up.
        vwait ::Net::Ipc::waitOutcome($token)
        after cancel $timer
        set index [lsearch -exact -index 0 $waiters $token]
        if {$index >= 0} {
            set waiters [lreplace $waiters $index $index]
        }
        set connection $waitOutcome($token)
        unset waitOutcome($token)
        if {$connection eq ""} {
            return -code error "No connection of type $type arrived within $timeout ms."
        }
    }
    return $connection
}

# Gives a new connection to the oldest wait for its type still without one.
proc ::Net::Ipc::HandToWaiter {connection} {
    variable waiters
    variable waitOutcome
    variable major
    foreach waiter $waiters {
        lassign $waiter token type
        if {$type eq $major($connection) && ![info exists waitOutcome($token)]} {
            set waitOutcome($token) $connection
            set index [lsearch -exact -index 0 $waiters $token]
            set waiters [lreplace $waiters $index $index]
            return
        }
    }
}
