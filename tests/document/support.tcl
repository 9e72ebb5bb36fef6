# Helpers of the Tcl-level document tests (document.test, links.test), run by
# the document test entry (tests/document/entry/DocumentEntry.cc).

namespace eval ::test {
    variable log {}
    variable events {}
}

# Runs the event loop until `condition` holds, for at most `limit` ms.
proc waitFor {condition {limit 2000}} {
    set deadline [expr {[clock milliseconds] + $limit}]
    while {![uplevel #0 [list expr $condition]]} {
        if {[clock milliseconds] >= $deadline} {
            return 0
        }
        after 5 {set ::tick 1}
        vwait ::tick
    }
    return 1
}

# Lets the pending timers run: deferred commands, finalization, replay.
proc settle {} {
    waitFor {[lindex [test::state] 1] == 0 && [::Document::isReplayEnabled]}
    ::object::finalize_internal
}

# The commands logged since the last call (test commands append to ::test::log).
proc takeLog {} {
    set log $::test::log
    set ::test::log {}
    return $log
}

# The error message of a script.
proc failure {script} {
    if {![catch {uplevel 1 $script} message]} {
        return "no error"
    }
    return $message
}

# The model events logged since the last call (see test::listen).
proc takeEvents {} {
    set events $::test::events
    set ::test::events {}
    return $events
}
