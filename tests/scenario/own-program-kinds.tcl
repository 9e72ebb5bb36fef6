# The program of every kind a trace takes (the tests' kinds.cc: signals of
# SystemC's data types and of C++ scalars, ports and FIFOs of them,
# initiators bound to memories through TLM tracers and one bound directly)
# as the design of a project made by `v2_project create`
# (tests/scenario/own-program-traces.sh), through the main window's row
# menus, run by the program telva itself as its start-up script under a
# virtual X display:
#   1. the project given the run-time's include folder and TLM support, its
#      design built and stopped after elaboration;
#   2. the row menu's Trace Transactions and Untrace Transactions: greyed
#      out with the reason in the label while transactions are not
#      recorded, then (telva set enable-tsr 1 typed in the debugger line)
#      enabled on a socket's row only, "(of ports and sockets)" on a
#      signal's and a process's (pictures of the menu on a socket's row and
#      on a signal's: row-menu-socket.png, row-menu-signal.png);
#   3. Trace on what the run-time cannot record refused on the console and
#      the status line, nothing written to the transcript: a socket bound
#      to no tracer (either side), a signal of a type of the program's own
#      (a picture of the window then: trace-refused.png);
#   4. Trace on signals of SystemC's data types and on a port, on a FIFO,
#      on a socket on either side of a tracer and on a tracer's own socket,
#      Trace Transactions on another tracer's initiator, with
#      AccelerateAnalysis on; Continue to the program's end: the wave
#      database (its events stamped by their count once transactions are
#      recorded, the count's time in its track "<CT>") holds each signal's
#      and the FIFO's changes as the program records them, the analysis database each traced tracer's
#      transactions, as many as its initiator made (the program's counts
#      on the console), and none of the tracer left untraced.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file; V2_SCREENSHOT_DIR where the
# pictures go (none without it).

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 600

# The row of the design object at `path`, found through every folder of
# design objects.
proc designRow {path} {
    return [rowOfPath $path {Modules {Primitive Channels} Channels Fields Ports Exports Sockets
                             {Hierarchical Channels} Processes}]
}
# The Trace Transactions and Untrace Transactions entries of the row menu
# posted on `entry`: {STATE LABEL STATE LABEL}.
proc transactionEntries {entry} {
    set menu [$::view row_menu $entry]
    set found {}
    for {set i 0} {$i <= [$menu index end]} {incr i} {
        if {[$menu type $i] eq "command" &&
            [string match "*race Transactions*" [$menu entrycget $i -label]]} {
            lappend found [$menu entrycget $i -state] [$menu entrycget $i -label]
        }
    }
    return $found
}
# Posts the row menu on `entry` where the row is shown, takes the picture
# `name`, and takes the menu down.
proc menuPicture {entry name} {
    set tv [[treeView] component treeview]
    $tv see $entry
    update
    lassign [$tv bbox $entry] x y
    set menu [$::view row_menu $entry]
    tk_popup $menu [expr {[winfo rootx $tv] + $x + 40}] [expr {[winfo rooty $tv] + $y + 10}]
    picture $name
    $menu unpost
    update
}
# The program's record of `what` ("s_int5", "fill bytes") on the console,
# as "TIME:VALUE ..." in its order; a value equal to the one before it left
# out (a track shows no change there).
proc recordOf {what} {
    set record {}
    set last ""
    foreach line [split [console] \n] {
        if {[regexp {^(.*) ([0-9]+) (\S+)$} $line -> name time value] && $name eq $what &&
            $value ne $last} {
            lappend record $time:$value
            set last $value
        }
    }
    return $record
}
# The program's count of its initiator `name`'s transactions.
proc madeBy {name} {
    if {![regexp "\ntransactions $name (\[0-9\]+)\n" [console] -> count]} {
        error "the program did not count $name's transactions: [console]"
    }
    return $count
}
# The events of the track `name` of the run's wave database: {STAMP VALUE}
# pairs as v2_wave_db prints them.
proc eventsOf {name} {
    set file [file join [v $::sim SimulationDirectory] JYX_TELVA_SIM_history.data.wave_db]
    set events {}
    # The name reaches the tool through the environment: exec would take
    # "<CT>" for a redirection.
    set ::env(V2_TRACK) $name
    foreach line [split [exec sh -c {v2_wave_db dump "$0" --track "$V2_TRACK" --events} $file] \n] {
        if {[regexp {^    (-?[0-9]+) (.*)$} $line -> stamp value]} {
            lappend events $stamp $value
        }
    }
    return $events
}
# The time of the event counter `stamp`: a run that records transactions
# (enable-tsr) stamps its events with the count of events, and the track
# "<CT>" gives the time (hexadecimal ticks) from each count on.
proc timeOfStamp {stamp} {
    if {![info exists ::counterTimes]} {
        set ::counterTimes [eventsOf <CT>]
    }
    set time 0
    foreach {count ticks} $::counterTimes {
        if {$count > $stamp} {
            break
        }
        scan $ticks %llx time
    }
    return $time
}
# The track `name` of the run's wave database, after time 0, as "TIME:VALUE
# ..." where VALUE is what v2_wave_db prints after "bits " or "logic ", a
# number for the others.
proc trackOf {name} {
    set record {}
    foreach {stamp value} [eventsOf $name] {
        set time [timeOfStamp $stamp]
        if {$time <= 0 || ![regexp {^(?:bits |logic )?(\S+)$} $value -> value]} {
            continue
        }
        if {[string is xdigit $value] && [string length $value] == 8} {
            scan $value %x value
            if {$value >= 0x80000000} {
                set value [expr {$value - 0x100000000}]
            }
        }
        lappend record $time:$value
    }
    return $record
}
# The item count of the analysis database's socket track "PAIR BOTH @"; -1
# without one.
proc transactionsOf {pair} {
    set dump [exec v2_analog_db query tracks [v $::sim SimulationDirectory]]
    foreach line [split $dump \n] {
        set fields [split $line \t]
        if {[lindex $fields 0] eq "$pair BOTH @" &&
            [regexp {^([0-9]+) items$} [lindex $fields 2] -> items]} {
            return $items
        }
    }
    return -1
}

proc scenario {} {
    update

    step "the design built with the run-time's header and TLM support, stopped after elaboration" {
        set project [project]
        setv $project IncludePaths [list {$V2_RUNTIME_INCLUDE}]
        setv $project HasTLMSupport 1
        setv $project CompiledWithTLMSupport 1
        setv $project Designs [list {$PRJDIR/kinds.cc}]
        setv $::main AccelerateAnalysis 1
        simulateDesign {own: kinds}
        awaitElaboration 400
        if {![waitFor {[llength [[[treeView] component treeview] entry children 0]] > 0} 30]} {
            error "the design tree is empty"
        }
    }

    step "Trace Transactions: enabled on a socket's row once transactions are recorded" {
        set socket [designRow top.cpu2.socket]
        set off "transactions are not recorded: type telva set enable-tsr 1"
        foreach path {top.cpu2.socket top.s_uint12 top.gen.run} {
            check "the entries on $path before" [transactionEntries [designRow $path]] \
                [list disabled "Trace Transactions ($off)" disabled "Untrace Transactions ($off)"]
        }
        $::view console_command "telva set enable-tsr 1"
        if {![waitFor {[$::view enabled AddTlmTraceCommand]} 30]} {
            error "the command stays disabled: [console]"
        }
        check "on a socket" [transactionEntries $socket] \
            {normal {Trace Transactions} normal {Untrace Transactions}}
        foreach path {top.s_uint12 top.gen.run} {
            check "on $path" [transactionEntries [designRow $path]] \
                {disabled {Trace Transactions (of ports and sockets)} disabled {Untrace Transactions (of ports and sockets)}}
        }
        menuPicture $socket row-menu-socket.png
        menuPicture [designRow top.s_uint12] row-menu-signal.png
    }

    step "Trace on what cannot be recorded refused on the console and the status line" {
        set transcript [file join [v $::sim SimulationDirectory] JYX_TELVA_SIM_transcript.tcl]
        set before [expr {[file exists $transcript] ? [readFile $transcript] : ""}]
        foreach {path message} {
            top.dma.socket  "top.dma.socket cannot be recorded: a socket's transactions are recorded through a TLM tracer of the run-time library bound to it (target/runtime/recording/TlmTracer.h), and it is bound to none"
            top.dmem.socket "top.dmem.socket cannot be recorded: a socket's transactions are recorded through a TLM tracer of the run-time library bound to it (target/runtime/recording/TlmTracer.h), and it is bound to none"
            top.s_pixel     "top.s_pixel cannot be recorded: the run-time library records the value of a signal of a SystemC data type or of a C++ scalar, and Pixel is neither"
        } {
            $::view row_action [designRow $path] trace
            if {![waitFor {[string first $message [console]] >= 0} 30]} {
                error "trace on $path: the console says [console]"
            }
            check "the status line after $path" [string trim [v $::windowDocument ErrorMessage]] \
                $message
        }
        set after [expr {[file exists $transcript] ? [readFile $transcript] : ""}]
        check "the transcript" $after $before
        picture trace-refused.png
    }

    step "signals, a port, a FIFO and sockets traced: what the program records" {
        foreach path {top.s_int5 top.s_uint64 top.s_biguint65 top.s_bv70 top.use.bits
                      top.s_logic top.s_schar top.s_double top.bytes
                      top.mem0.socket top.cpu1.socket top.tracer3.target_socket} {
            $::view row_action [designRow $path] trace
        }
        $::view row_action [designRow top.cpu2.socket] tlm-trace
        continueToEnd "END time 200 ns" top.bytes
        foreach {record track} {
            s_int5 top.s_int5  s_uint64 top.s_uint64  s_biguint65 top.s_biguint65
            s_bv70 top.s_bv70  s_lv40 top.s_lv40  s_schar top.s_schar
            {fill bytes} top.bytes
        } {
            set expected [recordOf $record]
            if {[llength $expected] < 6} {
                error "the program's record of $record: $expected"
            }
            check "the track $track" [trackOf $track] $expected
        }
        # sc_logic's numbers are SystemC's 0, 1, Z, X.
        check "the track top.s_logic" \
            [lmap e [trackOf top.s_logic] {
                lassign [split $e :] t n
                set _ $t:[string index 01ZX $n]
            }] [recordOf s_logic]
        foreach {pair initiator} {
            top.tracer0=> cpu0  top.tracer1=> cpu1  top.tracer2=> cpu2  top.tracer3=> cpu3
        } {
            if {![waitFor "\[transactionsOf $pair\] == [madeBy $initiator]" 60]} {
                error "$pair: [transactionsOf $pair] transactions, $initiator made [madeBy $initiator]"
            }
        }
        check "the untraced tracer's transactions" [transactionsOf top.tracer4=>] -1
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

proc readFile {path} {
    set channel [open $path]
    set text [read $channel]
    close $channel
    return $text
}

atTopLevel scenario 200
