# The analysis viewer timed: run by bench/ViewerBench.cc (see
# scripts/bench-viewer.sh) as
#   viewer_bench viewer.tcl RUN_A RUN_B TRACKS LAUNCHED
# with LAUNCHED the wall-clock microseconds at which the program was
# started. Prints one line per stage: its name and its microseconds.
lassign $argv runA runB tracks launched
set now [clock microseconds]

# Runs the event loop until the deferred command queue is idle, then once
# more for the drawing that the last changes asked for.
proc idle {} {
    while {[bench::charged]} {
        after 1 {set ::tick 1}
        vwait ::tick
    }
    update
}
proc stage {name microseconds} {
    puts [format "%-44s %9d us" $name $microseconds]
}
proc since {start} {
    return [expr {[clock microseconds] - $start}]
}
proc setv {doc name value} {
    set [::Document::getModelVariableName $doc $name] $value
}

stage "launch to script (Tcl, Tk, packages, main doc)" [expr {$now - $launched}]

set start [clock microseconds]
bench::open $runA
bench::open $runB
set open [since $start]
stage "open both runs" $open

set start [clock microseconds]
pelmar_package_require v2:ui:analysis:window:AnalysisWindow
::Document::runCommand [::Document::getMainDocument] OpenNewAnalysisWindowCommand \
    SimulationDirectory $runA SecondSimulationDirectory $runB
set w [bench::last]
idle
stage "window built, shown and settled" [since $start]

# Every track of both runs added: the window colours them, requests their
# lines (average, maximum and minimum), computes and draws them.
set start [clock microseconds]
set added {}
for {set k 0} {$k < $tracks} {incr k} {
    lappend added [list top track$k]
}
setv $w ShowAttribute 1
setv $w AddedObjectsAccumulated $added
setv $w DescriptorList $added
idle
set lines [since $start]
# The first computation reads the runs cold and cannot be timed apart from
# the window's own work: the database part counts all of that stage (an
# upper bound). The same lines computed again show the warm computation.
bench::request $w [list $runA {top track0} 6]
set compute [bench::compute $w]
stage "lines requested, computed and drawn" $lines
stage "database part (open + that stage, at most)" [expr {$open + $lines}]
stage "the same [expr {6 * $tracks}] lines computed again" $compute
stage "LAUNCH TO DRAWN WINDOW" [since $launched]

# A zoom: the command, the view texts into the long values, the
# recomputation and the drawing.
foreach command {ZoomInCommand ZoomInCommand ZoomOutCommand} {
    set start [clock microseconds]
    ::Document::runCommand $w $command
    idle
    stage "ZOOM TO REDRAWN WINDOW ($command)" [since $start]
}
# The computation's share of a zoom: the same view computed again.
bench::request $w [list $runA {top track0} 6]
stage "of which the line computation" [bench::compute $w]
exit 0
