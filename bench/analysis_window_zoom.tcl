# Timing of an analysis window after a zoom: from the zoom command to the
# idle window (the view texts, the long view values, the zoom history, the
# line recomputation, the 15 graph units redrawn and the three report
# tables refilled), with 50 objects shown on both sides, every graph unit
# shown and 800 points in the view. Then the read-out: a move of the
# pointer over each graph to its drawn legend values (the median and the
# largest of 40 moves over the graph with the most lines).
#
# Run by the analysis test entry under a virtual X display, in the
# optimised build, with V2_HOME naming the script library:
#   V2_HOME=v2home xvfb-run -a -s "-screen 0 1280x1024x24" \
#       build/tests/v2_ui_analysis_entry bench/analysis_window_zoom.tcl
# It writes two runs under $V2_BENCH_DIR (default a folder of its own
# process under $TMPDIR or /tmp),
# prints one line per zoom, the median wall time and the process's CPU time
# a zoom (every thread), and removes the runs. On a shared machine the wall
# time follows the load (`uptime`); the CPU time much less.
#
# The runs (ticks of 1 ns, 4 ms long, 2000 events or calls a track): twenty
# instances (ten with power, one with a sub-instance), ten socket pairs, ten
# attributes and a cache hit ratio track. The 50 objects added on both
# sides are the twenty instances, the twenty sockets and the ten
# attributes: the window asks for 590 lines, drawn by the power,
# throughput, latency, utilization and attribute units.

if {[info exists env(V2_BENCH_DIR)] && $env(V2_BENCH_DIR) ne ""} {
    set directory $env(V2_BENCH_DIR)
} else {
    set temporary [expr {[info exists env(TMPDIR)] && [string match /* $env(TMPDIR)]
                         ? $env(TMPDIR) : "/tmp"}]
    set directory [file join $temporary v2-window-bench-[pid]]
}
set runtime 4000000
set eventsPerTrack 2000

# The description of one run; `seed` varies the values between the runs.
proc design {seed} {
    global runtime eventsPerTrack
    expr {srand($seed)}
    set step [expr {$runtime / $eventsPerTrack}]
    set lines [list "resolution 1000000" "unit ns" "runtime $runtime" "instance top"]
    for {set i 0} {$i < 10} {incr i} {
        lappend lines "instance {top u$i}" "instance {top m$i}"
    }
    lappend lines "instance {top u0 core}"
    for {set i 0} {$i < 10} {incr i} {
        lappend lines "power {top u$i} overall"
        for {set t 0} {$t < $runtime} {incr t $step} {
            lappend lines "$t [format %.3f [expr {rand() * 5}]]"
        }
        lappend lines "attribute {top u$i load} int"
        for {set t 0} {$t < $runtime} {incr t $step} {
            lappend lines "$t [expr {int(rand() * 100)}]"
        }
        lappend lines "socket {top u$i isock} initiator {top p$i}"
        for {set t 0} {$t < $runtime} {incr t $step} {
            set duration [expr {1 + int(rand() * ($step - 1))}]
            lappend lines "$t $duration [expr {8 * (1 + int(rand() * 16))}] 1 \
                [expr {rand() < 0.5 ? "read" : "write"}]"
        }
        lappend lines "socket {top m$i tsock} target {top p$i}"
    }
    lappend lines "power {top u0 core} overall" "0 1"
    lappend lines "hitmiss {top cache hit_ratio}"
    for {set t 0} {$t < $runtime} {incr t $step} {
        lappend lines "$t [expr {rand() < 0.7 ? "hit" : "miss"}] read"
    }
    return [join $lines \n]
}

file delete -force $directory
file mkdir $directory
set runA [file join $directory a]
set runB [file join $directory b]
test::run $runA [design 1]
test::run $runB [design 2]

set objects {}
for {set i 0} {$i < 10} {incr i} {
    lappend objects [list top u$i] [list top m$i] [list top u$i load] \
        [list top u$i isock] [list top m$i tsock]
}
if {[llength $objects] != 50} {
    error "expected 50 objects, made [llength $objects]"
}

proc var {document name} {
    return [::Document::getModelVariableName $document $name]
}

# Runs the event loop until no deferred discharge is pending and nothing is
# left to do, as the window does on its own.
proc waitIdle {} {
    while 1 {
        update
        set pending 0
        foreach id [after info] {
            if {[string match *dischargeFlipFlop* [lindex [after info $id] 0]]} {
                set pending 1
            }
        }
        if {!$pending} {
            return
        }
        after 1
    }
}

::Document::runCommand [::Document::getMainDocument] OpenNewAnalysisWindowCommand \
    SimulationDirectory $runA SecondSimulationDirectory $runB
set w [test::window last]
set top [set [var $w WidgetName]]
wm geometry $top 900x900
waitIdle
test::objects add $w $objects 1
foreach flag {ShowPower ShowPowerDetailed1 ShowPowerDetailed2 ShowThroughputData
        ShowThroughputDataDetailed1 ShowThroughputDataDetailed2 ShowThroughputTransactions
        ShowThroughputTransactionsDetailed1 ShowThroughputTransactionsDetailed2 ShowLatency
        ShowArbitration ShowContention ShowHitMissRatio ShowUtilization ShowAttribute} {
    set [var $w $flag] 1
}
waitIdle
# 800 points: the widest graph is made 800 pixels wide; views of 800
# intervals of 1 us.
foreach unit {DocumentTypeAnalysisPower DocumentTypeAnalysisAttribute} {
    set [var [::Document::getSubdocument $w $unit] PlotWidth] 800
}
# The process's CPU time so far (all its threads, the line readers' too),
# in milliseconds, from /proc (10 ms steps; summed over the zooms).
proc cpuMilliseconds {} {
    set channel [open /proc/self/stat]
    set fields [split [lindex [split [read $channel] )] end]]
    close $channel
    # utime and stime, fields 14 and 15 of the line (11 and 12 after the
    # command's name), in ticks of 10 ms.
    return [expr {10 * ([lindex $fields 12] + [lindex $fields 13])}]
}

set views {{1000000 1800000} {2000000 2800000}}
::Document::runCommand $w SetZoomCommand StartTimeArg 1000000 EndTimeArg 1800000
waitIdle
set [var $w ViewIntervalTimeStr] "1 us"
waitIdle
set times {}
set cpu 0
for {set i 0} {$i < 12} {incr i} {
    lassign [lindex $views [expr {$i % 2}]] from to
    set cpuStart [cpuMilliseconds]
    set start [clock microseconds]
    ::Document::runCommand $w SetZoomCommand StartTimeArg $from EndTimeArg $to
    waitIdle
    set elapsed [expr {([clock microseconds] - $start) / 1000.0}]
    if {$i > 0} {
        incr cpu [expr {[cpuMilliseconds] - $cpuStart}]
    }
    set points [expr {([set [var $w LongViewEndTime]] - [set [var $w LongViewStartTime]]) /
                      [set [var $w LongViewIntervalTime]]}]
    set lines [llength [test::objects lines $w]]
    puts [format "zoom %2d  %-22s %4d points  %4d lines  %7.1f ms" $i \
              "[set [var $w ViewStartTimeStr]] - [set [var $w ViewEndTimeStr]]" $points $lines \
              $elapsed]
    # The first zoom reads the tracks from the file; the others find them
    # in the blocks' caches.
    if {$i > 0} {
        lappend times $elapsed
    }
}
set sorted [lsort -real $times]
puts [format "median %.1f ms, min %.1f ms, max %.1f ms over %d zooms (15 units, 50 objects on\
    both sides); CPU %.1f ms a zoom" [lindex $sorted [expr {[llength $sorted] / 2}]] \
          [lindex $sorted 0] [lindex $sorted end] [llength $sorted] \
          [expr {double($cpu) / [llength $sorted]}]]

# The read-out: pointer moves over each shown graph, each to its values
# drawn in the legend (the window's idle work done).
set view [lindex [itcl::find objects -class ::v2::ui::analysis::window::AnalysisWindow] 0]
set most ""
set mostLines -1
foreach unit {DocumentTypeAnalysisPower DocumentTypeAnalysisThroughputData
        DocumentTypeAnalysisThroughputTransactions DocumentTypeAnalysisLatency
        DocumentTypeAnalysisUtilization DocumentTypeAnalysisAttribute} {
    set graph [$view graphOf $unit]
    set lines [llength [$graph element show]]
    if {$lines > $mostLines} {
        set most $graph
        set mostLines $lines
    }
}
# Each graph on the screen in turn (the graphs scroll in their area).
set canvas [winfo parent [winfo parent [winfo parent $most]]]
$canvas yview moveto [expr {double([winfo y [winfo parent $most]]) /
                            [winfo height [winfo parent [winfo parent $most]]]}]
update
set left [$most extents leftmargin]
set width [$most extents plotwidth]
set y [expr {[$most extents topmargin] + 10}]
event generate $most <Enter> -x [expr {$left + 1}] -y $y
update
set moves {}
for {set i 0} {$i < 40} {incr i} {
    set x [expr {$left + 1 + ($i * 37) % ($width - 2)}]
    set start [clock microseconds]
    event generate $most <Motion> -x $x -y $y
    update idletasks
    lappend moves [expr {([clock microseconds] - $start) / 1000.0}]
}
set sorted [lsort -real $moves]
set values [lmap entry [$view legendOf $most] {lindex $entry 4}]
puts [format "read-out: median %.2f ms, max %.2f ms over %d pointer moves (%d lines in the\
    graph, %d values shown)" [lindex $sorted [expr {[llength $sorted] / 2}]] [lindex $sorted end] \
          [llength $sorted] $mostLines [llength [lsearch -all -not -exact $values ""]]]

::Document::runCommand $w DestroyAnalysisWindow
waitIdle
file delete -force $directory
exit 0
