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
