# The tests' hostile program in its window mode (tests/scenario/
# hostile-window.sh: a project made by `v2_project create`), driven by the
# program telva itself as its start-up script under a virtual X display:
#   1. Run > Simulate: it stops after elaboration;
#   2. top.deep (100 vectors of 100 vectors of 100 ints) watched from its
#      row: the Watches tab shows it cut, "<the value is too large to print
#      whole; watch its parts> " and at most 64 KiB of gdb's print of it,
#      ending "...", and neither telva nor gdb grows by more than a bound
#      meanwhile;
#   3. after 15 ns top.fifo (4 places, its fill damaged by the program to
#      read 1000000000) watched from its row: the Watches tab and its
#      element rows say "<the FIFO's fill is damaged: 1000000000 values
#      for 4 places>";
#   4. lines without an end on the program's output, each shown while the
#      run goes on: 1 MiB (stop at 15 ns), 4 MiB (25 ns), 64 MiB (35 ns),
#      then a progress bar of 100000 counts after carriage returns, 1 MiB
#      of bytes of any value and a last line (45 ns): each console line
#      holds at most the console's length of characters and a cut one ends
#      with the mark that counts the rest; a turn of the event loop never
#      adds more to the console than its share (16384 characters, 2048
#      lines, and marks; two shares in a turn of the test's own timer),
#      and the longest wait between two turns is
#      printed (and must stay under 10 s: it was 38 s for the 1 MiB line,
#      and the window never came back for 4 MiB);
#   5. a command of 1 MB typed at "Debugger command:": echoed and answered
#      on the console, cut likewise; one of 2 MiB refused at once, saying
#      so;
#   6. a second Run > Simulate of the same design refused while the run
#      holds its directory ("... is in use by another run"), and
#      v2_simulate on that directory alike; the run untouched;
#   7. Restart with Arguments `it's` refused at once, the program going on
#      and its arguments kept as they were;
#   8. a FIFO at the run's progress file: the restarted program says so
#      and does not wait on it, and while it spins the window says so once
#      and its event loop goes on turning; Stop stops it;
#   9. the tab closed: every process of the run gone.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_HOSTILE_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 900

proc console {} {
    return [$::tab console]
}
# The console's line `line` (a text index's line number).
proc consoleLine {line} {
    return [[console] get $line.0 "$line.0 lineend"]
}
# The number of the console's last line that holds text.
proc lastLine {} {
    set last [expr {int([[console] index end-1c])}]
    if {$last > 1 && [consoleLine $last] eq ""} {
        incr last -1
    }
    return $last
}
# The peak of memory (VmHWM, kB) of the process `pid`; 0 when it is gone.
proc peakKb {pid} {
    if {[catch {open /proc/$pid/status r} fd]} {
        return 0
    }
    set status [read $fd]
    close $fd
    if {![regexp {VmHWM:\s+([0-9]+) kB} $status -> kb]} {
        return 0
    }
    return $kb
}
# The run's gdb: the process of the run's named so.
proc gdbPid {} {
    foreach pid [runProcesses] {
        if {![catch {open /proc/$pid/comm r} fd]} {
            set name [string trim [read $fd]]
            close $fd
            if {$name eq "gdb"} {
                return $pid
            }
        }
    }
    error "no gdb among [runProcesses]"
}

# ---- The event loop's turns ------------------------------------------------------------
#
# A timer of its own marks the turns: each time it fires it takes the
# longest wait since the last one and the characters the console was given
# meanwhile (an execution trace on its widget counts what each insert
# adds).
set turnGap 0
set turnChars 0
set turnLast [clock milliseconds]
set turnAdded 0
proc turnTick {} {
    set now [clock milliseconds]
    set ::turnGap [expr {max($::turnGap, $now - $::turnLast)}]
    set ::turnChars [expr {max($::turnChars, $::turnAdded)}]
    set ::turnLast $now
    set ::turnAdded 0
    after 1 turnTick
}
proc turnInsert {command args} {
    if {[lindex $command 1] eq "insert"} {
        foreach {text tags} [lrange $command 3 end] {
            incr ::turnAdded [string length $text]
        }
    }
}
proc turnsFrom {} {
    set ::turnGap 0
    set ::turnChars 0
    set ::turnLast [clock milliseconds]
    set ::turnAdded 0
}
# Fails when the console took more than its share in a turn (with the
# marks of the lines it cut) or the event loop waited 10 s; prints the
# longest wait. The timer's turn can hold two of the console's: the
# log's reader shows its piece's first share at once, and the console's
# own next share may come in the same pass of the timers.
proc turnsChecked {what} {
    puts "$what: the longest wait between two turns [expr {$::turnGap}] ms,\
        the most characters one turn added $::turnChars"
    if {$::turnChars > 2 * (16384 + 128)} {
        error "$what: a turn added $::turnChars characters to the console"
    }
    if {$::turnGap > 10000} {
        error "$what: the event loop waited $::turnGap ms"
    }
}

# ---- The console's lines ---------------------------------------------------------------

# The count of the mark that ends console line `line` ("" when none).
proc cutCount {line} {
    if {[regexp { \[([0-9]+) characters cut\]$} [consoleLine $line] -> count]} {
        return $count
    }
    return ""
}
# The number of the console line that begins with `head`; "" when none.
# Whether the console holds `text` anywhere.
proc consoleHas {text} {
    return [expr {[[console] search -exact -- $text 1.0 end] ne ""}]
}
proc lineOf {head} {
    set found [[console] search -backwards -exact -- $head end 1.0]
    if {$found eq "" || [lindex [split $found .] 1] ne "0"} {
        return ""
    }
    return [lindex [split $found .] 0]
}
# Waits until the line that begins with `head` ends with a mark of at least
# `least` characters cut: the console took the whole line.
proc waitForCut {head least seconds} {
    if {![waitFor "\[set ::line \[lineOf [list $head]\]\] ne {} &&
                   \[cutCount \$::line\] ne {} && \[cutCount \$::line\] >= $least" $seconds]} {
        set line [lineOf $head]
        error "no line \"$head\" cut by $least: [expr {$line eq "" ? "none" :
            "[string range [consoleLine $line] 0 40]...[string range [consoleLine $line] end-40 end]"}]"
    }
    return $::line
}
# Fails when a console line holds more than its length, or a cut line
# other than its first part and the mark that counts the rest.
proc linesBounded {} {
    set width [$::tab cget -consolelinechars]
    set console [console]
    set last [expr {int([$console index end])}]
    for {set line 1} {$line < $last} {incr line} {
        set text [consoleLine $line]
        set count [cutCount $line]
        set kept [string length $text]
        if {$count ne ""} {
            set kept [expr {$kept - [string length " \[$count characters cut\]"]}]
            if {$kept != $width} {
                error "line $line keeps $kept characters before its mark, the console $width"
            }
        } elseif {$kept > $width} {
            error "line $line holds $kept characters, the console $width"
        }
    }
}

# What the Watches tab shows of top.deep: the note, and gdb's print of its
# first values (outside the steps' bodies: its braces are text).
set tooLarge "<the value is too large to print whole; watch its parts> "
set deepHead "std::vector of length 100, capacity 100 = {std::vector of length 100,\
    capacity 100 = {std::vector of length 100, capacity 100 = {0, 0, "

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate

    step "Run > Simulate: it stops after elaboration" {
        setv [project] Designs [list {$PRJDIR/top.cpp}]
        simulateDesign {hostile: top}
        awaitElaboration
        trace add execution [console] enter turnInsert
        turnTick
    }

    step "a whole value too large to print is cut, said so, in bounded time and memory" {
        # The row found first: the design and its types load with it.
        set deep [rowOfPath top.deep]
        set telvaPeak [peakKb [pid]]
        set gdbPeak [peakKb [gdbPid]]
        $::view row_action $deep watch
        if {![waitFor {[string match "<*" [watched top.deep]]} 60]} {
            error "top.deep: [string range [watched top.deep] 0 200]"
        }
        set value [watched top.deep]
        set note $::tooLarge
        if {[string first $note$::deepHead $value] != 0 || [string range $value end-2 end] ne "..."} {
            error "top.deep: [string range $value 0 300] ... [string range $value end-40 end]"
        }
        if {[string length $value] > 65536 + [string length $note] + 3} {
            error "top.deep: [string length $value] characters"
        }
        # Before: gdb grew by 87 MB and telva by 254 MB for the value.
        set grown [list [expr {([peakKb [pid]] - $telvaPeak) / 1024}] \
                       [expr {([peakKb [gdbPid]] - $gdbPeak) / 1024}]]
        puts "the watch of top.deep: telva and gdb grew by $grown MB"
        if {[lindex $grown 0] > 64 || [lindex $grown 1] > 64} {
            error "telva and gdb grew by $grown MB"
        }
    }

    step "after 15 ns: the damaged fill of top.fifo is said, and the 1 MiB line is cut" {
        turnsFrom
        $::view configure -runFor 15 -runForUnit ns
        runAndWait RunForCommand
        $::view row_action [rowOfPath top.fifo] watch
        set damage "<the FIFO's fill is damaged: 1000000000 values for 4 places>"
        if {![waitFor "\[watched top.fifo\] eq [list $damage]" 60]} {
            error "top.fifo: [watched top.fifo]"
        }
        # Its element rows say it too.
        openFifoRow top.fifo
        set ::fifoDamage "element\[3\]=$damage"
        if {![waitFor {$::fifoDamage in [fifoLabels]} 60]} {
            error "the FIFO's rows: [fifoLabels]"
        }
        waitForCut "hostile: 1 MiB:aaaa" [expr {[string length "hostile: 1 MiB:"] + (1 << 20) -
                                              [$::tab cget -consolelinechars]}] 60
        turnsChecked "1 MiB"
    }

    foreach {time size letter} {25 4 b 35 64 c} {
        step "at $time ns: the $size MiB line is cut and the window answers" [string map \
            [list TIME $time SIZE $size LETTER $letter] {
            turnsFrom
            $::view configure -runFor 10 -runForUnit ns
            runAndWait RunForCommand
            set line [waitForCut "hostile: SIZE MiB:LETTERLETTER" \
                          [expr {[string length "hostile: SIZE MiB:"] + (SIZE << 20) -
                                 [$::tab cget -consolelinechars]}] 60]
            turnsChecked "SIZE MiB"
            linesBounded
        }]
    }

    step "at 45 ns: a progress bar, bytes of any value and the last line" {
        turnsFrom
        $::view configure -runFor 10 -runForUnit ns
        runAndWait RunForCommand
        if {![waitFor {[lineOf "hostile: printed"] ne ""} 120]} {
            error "no last line: [consoleLine [lastLine]]"
        }
        turnsChecked "progress and bytes"
        linesBounded
        set progress [lineOf "hostile: progress:"]
        if {$progress eq "" || [cutCount $progress] eq ""} {
            error "the progress bar's line is not cut"
        }
    }

    step "a command of 1 MB typed: echoed and answered, cut; one of 2 MiB refused" {
        turnsFrom
        # Typed: the entry shows it, then what its Return runs.
        $::view configure -typed "print [string repeat a 1000000]"
        update
        $::view _typed
        if {![waitFor {[lineOf "No symbol \"aaaa"] ne ""} 120]} {
            error "no answer: [consoleLine [lastLine]]"
        }
        set echo [lineOf "> print aaaa"]
        if {$echo eq "" || [cutCount $echo] != 1000008 - [$::tab cget -consolelinechars]} {
            error "the echo: [expr {$echo eq "" ? "none" : [string range [consoleLine $echo] end-40 end]}]"
        }
        turnsChecked "1 MB command"
        linesBounded
        $::view configure -typed "print [string repeat a [expr {2 << 20}]]"
        update
        $::view _typed
        set refusal "the debugger command is longer than 1 MiB ([expr {(2 << 20) + 6}] bytes)"
        if {![waitFor "\[lineOf [list $refusal]\] ne {}" 30]} {
            error "no refusal: [consoleLine [lastLine]]"
        }
    }

    step "a second Simulate of the design is refused while the run holds its directory" {
        set first [list $::tab $::work $::view $::sim]
        set gdb [gdbPid]
        set directory [v $::work SimulationDirectory]
        simulateDesign {hostile: top}
        set second $::tab
        set secondWork $::work
        lassign $first ::tab ::work ::view ::sim
        if {![waitFor {[v $secondWork RunState] eq "failed"} 300]} {
            error "the second run: [v $secondWork RunState]"
        }
        set refusal "the run of top did not start: the simulation directory $directory is in use\
            by another run"
        if {[string first $refusal [[$second console] get 1.0 end]] < 0} {
            error "the second console: [[$second console] get 1.0 end]"
        }
        $::window run_component_command notebook close $second
        # v2_simulate refuses it alike.
        if {![catch {exec env V2_SIMULATE_DIRECTORY=$directory v2_simulate run /bin/true \
                         /dev/null 2>@1} said]} {
            error "v2_simulate ran in the window's directory: $said"
        }
        check "v2_simulate" [lindex [split $said \n] 0] \
            "v2_simulate: the simulation directory $directory is in use by another run"
        # The first run as it was: its debugger, stopped.
        check "the debugger" [gdbPid] $gdb
        if {![isStopped]} {
            error "the first run: flags [flags]"
        }
    }

    step "Restart with Arguments that cannot be split is refused before anything stops" {
        set gdb [gdbPid]
        set before [v $::sim CommandLineArgs]
        set kept [file join [v $::work SimulationDirectory] JYX_TELVA_SIM_CommandLineArgs]
        set keptBefore [expr {[file exists $kept] ? [file size $kept] : -1}]
        check "the restart" [$::view restart_with_arguments "it's"] 0
        set said "The program's arguments cannot be read (No closing quotation): it's; the run\
            goes on with its arguments unchanged"
        if {![waitFor "\[consoleHas [list $said]\]" 30]} {
            error "no refusal: [consoleLine [lastLine]]"
        }
        ::Document::dischargeFlipFlop
        check "the arguments" [v $::sim CommandLineArgs] $before
        check "the kept arguments" [expr {[file exists $kept] ? [file size $kept] : -1}] $keptBefore
        check "the debugger" [gdbPid] $gdb
        if {![isStopped]} {
            error "the run: flags [flags]"
        }
    }

    step "a FIFO at the run's progress file: neither the program nor the window waits on it" {
        set progress [file join [v $::work SimulationDirectory] JYX_TELVA_SIM_progress]
        file delete -- $progress
        exec mkfifo $progress
        # The program spins from 10 ns on: the window reads the progress
        # file while it runs.
        set ::elaborationsBefore $::elaborationsSeen
        check "the restart" [$::view restart_with_arguments spin] 1
        set said "telva: the run's progress file $progress is a FIFO, not a regular file: the\
            run's progress is not written"
        if {![waitFor "\[consoleHas [list $said]\]" 300]} {
            error "the run-time said nothing: [consoleLine [lastLine]]"
        }
        awaitElaboration
        turnsFrom
        choose $::view ContinueCommand
        if {![waitFor {[consoleHas "hostile: spinning"]} 120]} {
            error "the program does not spin: [consoleLine [lastLine]]"
        }
        set refused "the run's progress is not shown while the program runs: $progress is a FIFO,\
            not a regular file"
        if {![waitFor "\[consoleHas [list $refused]\]" 60]} {
            error "the window said nothing: [consoleLine [lastLine]]"
        }
        turnsChecked "a FIFO at the progress file"
        runAndWait SendSIGINTCommand
        file delete -- $progress
    }

    step "the run closed promptly: nothing of it stays" {
        closeRun
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
