# Helpers of the analysis window's tcltest scripts, sourced by each of them:
# settling the deferred command queue, document variables, windows opened
# and closed the program's way, and a window's view.

# Runs the event loop until the deferred command queue is idle.
proc settle {} {
    for {set i 0} {$i < 5000} {incr i} {
        update
        if {![test::charged]} {
            return
        }
        after 2 {set ::tick 1}
        vwait ::tick
    }
    error "the deferred command queue did not settle"
}

# Gives the toplevel TOP the size GEOMETRY (WIDTHxHEIGHT) and runs the event
# loop until it has it and its children are laid out again; an error when
# it never comes (the minute only ends a wait that would not).
proc resize {top geometry} {
    wm geometry $top $geometry
    set deadline [expr {[clock milliseconds] + 60000}]
    while {"[winfo width $top]x[winfo height $top]" ne $geometry} {
        if {[clock milliseconds] > $deadline} {
            error "$top did not take the size $geometry"
        }
        after 2 {set ::tick 1}
        vwait ::tick
        update
    }
    update
}

# The value of a document variable, and a write of it.
proc v {doc name} {
    return [set [::Document::getModelVariableName $doc $name]]
}
proc setv {doc name value} {
    set [::Document::getModelVariableName $doc $name] $value
}

# Opens a window with the main document's command (key/value arguments),
# lets it settle and answers its document identifier.
proc openWindow {args} {
    ::Document::runCommand [::Document::getMainDocument] OpenNewAnalysisWindowCommand {*}$args
    settle
    return [test::window last]
}

# Closes the windows given (one already gone is skipped) and settles.
proc closeWindow {args} {
    foreach window $args {
        catch {::Document::runCommand $window DestroyAnalysisWindow}
    }
    settle
}

# The view: its three texts and three long values.
proc view {window} {
    list [v $window ViewStartTimeStr] [v $window ViewEndTimeStr] [v $window ViewIntervalTimeStr] \
        [v $window LongViewStartTime] [v $window LongViewEndTime] [v $window LongViewIntervalTime]
}
