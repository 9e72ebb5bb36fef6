# An analysis window that follows a live run from before its first traced
# value, run by the program telva itself as its start-up script
# (V2_TCL_STARTUP_FILE) on a copy of the sample workspace's project
# (tests/scenario/live-simulate.sh), under a virtual X display:
#   1. one_initiator simulated through Run > Simulate, stopped after
#      elaboration: nothing traced, no analysis database;
#   2. Simulation > Analysis opened there: the window says the run has no
#      analysis data yet (neither "not a simulation run" nor damage), its
#      run time 0;
#   3. cpu.socket traced from its row, the run continued to its end: the
#      same window, as the converter writes the database, takes the run's
#      time (160 ns, as the console's "end time 160 ns"), says nothing is
#      wrong, and its socket report shows the transactions of cpu's socket
#      pair, as many as the finished run's database holds (16, read with
#      v2_analog_db);
#   4. the tab closed: every process of the run gone.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise (3 when the whole took more
# than V2_SCENARIO_LIMIT seconds, 480 unless set).

source [file join [file dirname [info script]] .. support top-level.tcl]

source [file join [file dirname [info script]] steps.tcl]
endOnFailure 480

# The cell `key` of the socket report's row of `descriptor` in `window`
# ("none" without the row).
proc socketReportCell {window descriptor key} {
    set table [::Document::getSubdocument $window DocumentTypeReportTable]
    set tree [::Document::getModelVariableName $table Tree]
    set run [file normalize [v $window A_SimPath]]
    set node [$tree findchild 0 [list $run $descriptor]]
    if {$node eq "" || $node < 0} {
        return none
    }
    return [$tree get $node $key -]
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate
    set ::noData {No analysis data yet: the run has written no\
        "JYX_TELVA_SIM_history.data.analysis.analog" so far}

    step "one_initiator simulated: stopped after elaboration, nothing traced" {
        # The menu lists the designs as it is posted.
        uplevel #0 [$runMenu cget -postcommand]
        set ::elaborationsBefore $::elaborationsSeen
        $runMenu invoke {router: one_initiator}
        set ::tab [lindex [$window run_component_command notebook get_tab_ids] end]
        set ::work [$tab get_ID]
        set ::view [::v2::ui::mainwindow::simulation_view $tab]
        awaitElaboration
        set ::directory [v $work SimulationDirectory]
        set database [file join $directory JYX_TELVA_SIM_history.data.analysis.analog]
        if {[file exists $database]} {
            error "the run has an analysis database before anything was traced"
        }
    }

    step "the analysis window before the first traced value: no data yet" {
        set ::analysis [openAnalysis]
        if {![waitFor {[v $::analysis A_SimMessage] eq $::noData} 30]} {
            error "the window says \"[v $analysis A_SimMessage]\""
        }
        check "the run time" [v $analysis TotalRuntimeInViewResolution] 0
    }

    step "traced and run to its end: the window follows the run" {
        $view row_action [openRow {cpu Sockets socket}] trace
        choose $view ContinueCommand
        if {![waitFor {[lindex [flags] 2] == 0} 300]} {
            error "the program did not end: flags [flags]"
        }
        if {![waitFor {[string match "*end time 160 ns*" [[$::tab console] get 1.0 end]]} 30]} {
            error "the program's end is not on the console"
        }
        if {![waitFor {[v $::analysis TotalRuntimeStr] eq "160 ns"} 60]} {
            error "the window's run time is [v $analysis TotalRuntimeStr]\
                ([v $analysis A_SimMessage])"
        }
        check "the window's message" [v $analysis A_SimMessage] ""
        # The finished run's database, read with its own reader.
        set tracks [exec v2_analog_db query tracks $::directory]
        if {![regexp {# run time (\d+) ticks} $tracks -> ticks] ||
            ![regexp {cpu_tracer=> BOTH @\tsocket\t(\d+) items} $tracks -> items]} {
            error "the run's analysis database: $tracks"
        }
        check "the database's transactions" $items 16
        check "the window's run time in ticks" [v $analysis TotalRuntimeInViewResolution] $ticks
        # The socket pair's row in the window's socket report: its count.
        set descriptor [list cpu_tracer=>]
        if {[socketReportCell $analysis $descriptor count] eq "none"} {
            setv $analysis AddedObjectsAccumulated [list $descriptor]
            setv $analysis DescriptorList [list $descriptor]
        }
        if {![waitFor {[socketReportCell $::analysis $descriptor count] ni {none - ""}} 60]} {
            error "the socket report shows no count:\
                [socketReportCell $analysis $descriptor count]"
        }
        set lines [exec v2_analog_db query lines $::directory transaction-count 0 $ticks 1 \
                       $descriptor]
        puts "the window's count: [socketReportCell $analysis $descriptor count];\
            the database's: $lines"
        if {![regexp {^0 \d+ ([0-9.]+)\s*$} $lines -> count]} {
            error "the database's count: $lines"
        }
        check "the window's transactions" \
            [expr {double([socketReportCell $analysis $descriptor count])}] [expr {double($count)}]
    }

    step "the tab closed: every process of the run gone" {
        set pids [runProcesses]
        $window run_component_command notebook close $tab
        if {![waitFor {[llength [alive $::pids]] == 0} 20]} {
            error "left running: [alive $pids]"
        }
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
