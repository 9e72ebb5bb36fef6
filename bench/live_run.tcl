# The start-up script of live_run_bench (LiveRunBench.cc): telva's main
# window on a copy of the sample project, driven as a user would.
#   1. Run > Simulate of one_initiator: the time from the menu entry to the
#      run's elaboration stop ("elaboration_stop SECONDS");
#   2. with V2_BENCH_ROWS=N (the project's memories made of N bytes), the
#      rows of ram0.bytes opened in the design tree (every group folder),
#      then a run of 100 ns: the time from the debugger's stop report (the
#      debugger's flags back to stopped) to the tree redrawn with the stop's
#      values, bytes[60] showing the 60 the program wrote there
#      ("stop_update SECONDS ROWS ANSWERED", ROWS the element rows open,
#      ANSWERED the time to the debugger's answer of the values' batch);
#      bytes[60] in view, bytes[240] (0x00 at the elaboration stop, then
#      written) out of it; bytes[240] brought into view after the stop must
#      show the stop's 0xf0, not the 0x00 it showed;
#   3. the work window's tab closed: the time to every process of the run
#      (the gdb shell, gdb, qemu) gone ("close SECONDS").
# Prints "FAILED WHY" and ends with status 1 on a failure.

source $::env(V2_TOP_LEVEL_SCRIPT)

proc bgerror {message} {
    puts "FAILED background error: $message"
    exit 7
}
after 600000 {
    puts "FAILED timed out"
    exit 3
}

set window [set [::Document::getModelVariableName [::Document::getMainDocument] \
                     CurrentTopWindowWidgetName]]
set rowsWanted [expr {[info exists ::env(V2_BENCH_ROWS)] ? $::env(V2_BENCH_ROWS) : 0}]

proc fail {why} {
    puts "FAILED $why"
    flush stdout
    exit 1
}
proc v {doc name} {
    return [set [::Document::getModelVariableName $doc $name]]
}
proc since {microseconds} {
    return [format %.4f [expr {([clock microseconds] - $microseconds) / 1e6}]]
}
# The debugger's flags {alive busy target ipc} of the run.
proc flags {} {
    return [v $::sim GdbStatusModel]
}
proc isStopped {} {
    return [expr {[flags] eq "1 0 1 0"}]
}

# ---- The design tree ------------------------------------------------------------

proc tree {} {
    return [[lindex [itcl::find objects -class ::v2::ui::design::DesignTreeView] end] \
                component treeview]
}
proc treeDocument {} {
    return [[lindex [itcl::find objects -class ::v2::ui::design::DesignTreeView] end] \
                cget -document]
}
proc label {entry} {
    return [[tree] entry cget $entry -label]
}
# Opens `entry` (a row or folder of the tree).
proc openEntry {entry} {
    ::Document::runCommand [treeDocument] OpenNodeCommand NodeArgument $entry
}
# The shown child of `entry` whose label matches `pattern`, opened first.
proc childOf {entry pattern} {
    openEntry $entry
    update
    foreach child [[tree] entry children $entry] {
        if {![string is true -strict [[tree] entry cget $child -hide]] &&
            [string match $pattern [label $child]]} {
            return $child
        }
    }
    fail "no row \"$pattern\" among [lmap c [[tree] entry children $entry] {label $c}]"
}
proc elementsListed {folder} {
    if {[llength [[tree] entry children $folder]] > 1} {
        return 1
    }
    ::Document::runCommand [treeDocument] CloseNodeCommand NodeArgument $folder
    openEntry $folder
    update
    return [expr {[llength [[tree] entry children $folder]] > 1}]
}
# Opens the container row `entry`, its "Fields" folder and every group
# folder below (bytes[0:99], ...); the entries of the elements, by index.
proc openElements {entry} {
    array set elements {}
    set others {}
    # The folder lists the elements once the container's size is read:
    # opened again until it does.
    set ::fields [childOf $entry Fields]
    if {![waitFor {[elementsListed $::fields]} 60]} {
        fail "the size of [label $entry] is not read"
    }
    set queue [list $::fields]
    while {[llength $queue] > 0} {
        set queue [lassign $queue next]
        openEntry $next
        update
        foreach child [[tree] entry children $next] {
            set text [label $child]
            if {[regexp {^bytes\[[0-9]+:[0-9]+\]} $text]} {
                lappend queue $child
            } elseif {[regexp {\[([0-9]+)\]} $text -> index]} {
                set elements($index) $child
            } else {
                lappend others $text
            }
        }
    }
    if {[array size elements] == 0} {
        fail "no elements below [label $entry]: [lrange $others 0 20]"
    }
    return [array get elements]
}

# The debugger's flags as they change, with their times.
# The stop report: the flags back to stopped once the run made them busy
# (an answer of the debugger while stopped writes them too).
proc stopReported {args} {
    lappend ::flagChanges [clock microseconds] [flags]
    if {[info exists ::armed] && [lindex [flags] 1] == 1} {
        set ::ran 1
    }
    if {![info exists ::stopReport] && [info exists ::ran] && [isStopped]} {
        set ::stopReport [clock microseconds]
    }
}

proc stopUpdate {} {
    set bytes [childOf [childOf [childOf [[tree] index root] ram0] Fields] bytes*]
    array set elements [openElements $bytes]
    set rows [array size elements]
    if {$rows != $::rowsWanted} {
        fail "$rows rows of ram0.bytes open, not $::rowsWanted: [label $bytes]"
    }
    update
    set ::watched $elements(60)
    set watched $::watched
    # The row of the program's fifth write (240) shows its value at the
    # elaboration stop; then the view goes to bytes[60], as a user looks at
    # the rows the run changes.
    set ::late $elements(240)
    [tree] see $::late
    if {![waitFor {[string match "*=0x00" [label $::late]]} 60 1]} {
        fail "bytes\[240\] shows no value at the elaboration stop: [label $::late]"
    }
    [tree] see $watched
    update
    if {[string match "*=0x3c" [label $watched]]} {
        fail "bytes\[60\] is 60 before the run: [label $watched]"
    }
    set tools [$::view component tools]
    $tools.runfor delete 0 end
    $tools.runfor insert 0 100
    $tools.unit set ns
    trace add variable [::Document::getModelVariableName $::sim GdbStatusModel] write stopReported
    if {![waitFor {[isStopped] && [$::view enabled RunForCommand]} 60 1]} {
        fail "no run: flags [flags]"
    }
    set ::armed 1
    $::view _menuEntry RunForCommand
    if {![waitFor {[info exists ::stopReport]} 120 1]} {
        fail "no stop after the run: flags [flags]"
    }
    if {![waitFor {[string match "*=0x3c" [label $::watched]] && [isStopped]} 60 1]} {
        fail "bytes\[60\] shows [label $watched] after the stop\
            ([[tree] entry cget $watched -data])"
    }
    update idletasks
    set updated [since $::stopReport]
    # The values' batch answered: the debugger idle again after the stop's
    # request.
    set answered -1
    set busy 0
    foreach {time flags} $::flagChanges {
        if {$time < $::stopReport} continue
        if {[lindex $flags 1] == 1} {
            set busy 1
        } elseif {$busy && $answered < 0} {
            set answered [format %.4f [expr {($time - $::stopReport) / 1e6}]]
        }
    }
    puts "stop_update $updated $rows $answered"
    flush stdout
    # A row out of view at a stop shows that stop's value once it comes
    # into view, never the one it showed before: bytes[240], 0x00 at the
    # elaboration stop, written at 40 ns, was out of view at this
    # stop.
    [tree] see $::late
    if {![waitFor {[string match "*=0xf0" [label $::late]] && [isStopped]} 60 1]} {
        fail "bytes\[240\] shows [label $::late] in view after the stop"
    }
}

proc measure {} {
    update
    set runMenu [[$::window component hull] cget -menu].run.simulate
    uplevel #0 [$runMenu cget -postcommand]
    set notebook [list $::window run_component_command notebook]
    set started [clock microseconds]
    $runMenu invoke {router: one_initiator}
    set ::tab [lindex [{*}$notebook get_tab_ids] end]
    set ::work [$::tab get_ID]
    set ::view [::v2::ui::mainwindow::simulation_view $::tab]
    if {![waitFor {![catch {::Document::getSubdocument $::work DocumentTypeSimulation} ::sim]} 300 1]
        || ![waitFor {[isStopped] && [llength [v $::sim CurrentStack]] > 0} 300 1]} {
        fail "no elaboration stop: [v $::work RunState]; console: [[$::tab console] get 1.0 end]"
    }
    puts "elaboration_stop [since $started]"
    flush stdout
    if {![string match "*The build is up to date.*" [[$::tab console] get 1.0 end]]} {
        fail "the build did not end: [[$::tab console] get 1.0 end]"
    }
    if {$::rowsWanted > 0} {
        stopUpdate
    }
    set pids [runProcesses]
    if {[llength $pids] < 3} {
        fail "the run has no shell, debugger and qemu: $pids"
    }
    set ::pids $pids
    set closing [clock microseconds]
    {*}$notebook close $::tab
    if {![waitFor {[llength [alive $::pids]] == 0} 30 1]} {
        fail "left running: [alive $::pids]"
    }
    puts "close [since $closing]"
    flush stdout
    exit 0
}

atTopLevel measure 200
