# Two programs of a user's own (tests/scenario/own-atm.sh: the tests'
# first.cc and atm.cc as the designs of one project made by `v2_project
# create`), driven by the program telva itself as its start-up script under
# a virtual X display; what the design tree and the Watches tab show
# compared with what gdb reads of the same program at the same stop
# (through the run's console: print, whatis) and with what the program
# counts:
#   1. Run > Simulate on the first project: the objects sc_main holds
#      itself stand in the top's folders, its clock and signal in "Primitive
#      Channels" with gdb's types and values, its tracer in "Hierarchical
#      Channels", the clock's methods in "Processes";
#   2. at the producer's third activation its member and the signal read
#      as gdb prints them, the same in their rows and the Watches tab, and
#      in hexadecimal in both once that radix is chosen for the row;
#   3. Run > Simulate on the model: the cpu's port cmd_in lists as many
#      values of its FIFO as the FIFO holds (none at the elaboration stop,
#      then one, then none again at top.sys.on_tick's stops), each as gdb
#      prints it;
#   4. the target's payload event queue stands in "Other" as an object of
#      the type gdb's whatis gives it, and the target's processes are its
#      own (its sockets' threads stand behind them);
#   5. at on_tick's later stops the logic-vector signal reads as its bits
#      (a Z every fourth request, as the program counts them) in its row
#      and the Watches tab, and a watched process shows its wait as its row
#      does (a picture of the Watches tab: V2_SCREENSHOT_DIR
#      own-atm-watches.png);
#   6. the run closed: nothing of it stays.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 900

# gdb's value of EXPRESSION in its natural format (FORMAT: "/x" for
# hexadecimal), the "$N = " taken off.
proc gdbPrint {expression {format ""}} {
    set answer [gdbSays "print$format $expression"]
    if {![regexp -line {^\$[0-9]+ = (.*)$} $answer -> value]} {
        error "gdb's $expression: $answer"
    }
    return $value
}
# gdb's whatis of EXPRESSION.
proc gdbType {expression} {
    set answer [string trim [gdbSays "whatis $expression"]]
    if {![regexp {^type = (.*)$} $answer -> type]} {
        error "gdb's whatis $expression: $answer"
    }
    return $type
}
# A row's name: its label before the first "=".
proc nameOf {label} {
    return [lindex [split $label =] 0]
}
# The labels of the rows below ENTRY.
proc labelsBelow {entry} {
    return [lmap row [rowsBelow $entry] {rowText $row}]
}
# The bits of an 8-bit sc_lv as gdb reads its first data and control
# words (SystemC's 0 1 Z X: the data bit plus twice the control bit).
proc gdbBits {value} {
    set data [gdbPrint "$value.m_data\[0\]"]
    set control [gdbPrint "$value.m_ctrl\[0\]"]
    set bits ""
    for {set bit 7} {$bit >= 0} {incr bit -1} {
        append bits [string index 01ZX [expr {(($data >> $bit) & 1) + 2 * (($control >> $bit) & 1)}]]
    }
    return $bits
}
# Whether ROW comes to show VALUE and the Watches tab shows PATH = VALUE.
proc showsEverywhere {what row path value} {
    [tv] see $row
    set ::shown [list $row $path $value]
    if {![waitFor {[valueOf [rowText [lindex $::shown 0]]] eq [lindex $::shown 2] &&
                   [watched [lindex $::shown 1]] eq [lindex $::shown 2]} 30]} {
        error "$what: the row [rowText $row], the Watches tab [watched $path], gdb $value"
    }
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate

    step "first: sc_main's clock, signal and tracer stand in the top's folders" {
        simulateDesign {own: first}
        awaitElaboration
        gdbSays "frame function sc_main"
        gdbSays {set $count = &count}
        gdbSays {set $prod = &prod}
        set root [[tv] index root]
        set top [lmap row [rowsBelow $root] {nameOf [rowText $row]}]
        foreach name {prod cons {Primitive Channels} {Hierarchical Channels} Processes} {
            if {$name ni $top} {
                error "the top lists $top"
            }
        }
        set ::channels [openRow {{Primitive Channels}}]
        set rows [rowsBelow $::channels]
        check "Primitive Channels" [lmap row $rows {nameOf [rowText $row]}] {clk count}
        if {![waitFor {[llength [lmap row [rowsBelow $::channels] {
                if {[string first = [rowText $row]] < 0} continue; set row}]] == 2} 30]} {
            error "the channels' rows without values: [labelsBelow $::channels]"
        }
        foreach row $rows {
            set name [nameOf [rowText $row]]
            check "the kind of $name" [column $row Kind] prim_channel
            check "the type of $name" [column $row Type] [gdbType $name]
        }
        check "count's row" [rowText [lindex $rows 1]] "count=[gdbPrint count.m_cur_val]"
        check "clk's row" [rowText [lindex $rows 0]] \
            "clk=[expr {[gdbPrint clk.m_cur_val] eq "true" ? 1 : 0}]"
        set tracer [openRow {{Hierarchical Channels} tracer*}]
        check "the tracer's kind" [column $tracer Kind] tlm_tracer
        check "the top's processes" \
            [lmap row [rowsBelow [openRow Processes]] {lindex [split [rowText $row] " "] 0}] \
            {clk_posedge_action_0 clk_negedge_action_0}
    }

    step "first: a number reads as gdb prints it in its row and the Watches tab, in the radix chosen" {
        $::view row_action [openRow {prod* Processes run*}] break
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $::sim BreakpointList]"
        }
        foreach i {1 2 3} {
            runAndWait ContinueCommand
        }
        set sent [openRow {prod* Fields sent*}]
        set count [openRow {{Primitive Channels} count*}]
        $::view row_action $sent watch
        $::view row_action $count watch
        set value [gdbPrint {$prod->sent}]
        check "the producer's writes" $value 2
        showsEverywhere "prod.sent" $sent prod.sent $value
        showsEverywhere "count" $count count [gdbPrint {$count->m_cur_val}]
        # The radix chosen for the row: the row and the tab follow.
        $::view row_action $sent radix-x
        showsEverywhere "prod.sent in hexadecimal" $sent prod.sent [gdbPrint {$prod->sent} /x]
    }

    step "first: the run closed" {
        closeRun
    }

    step "atm: the cpu's port lists the values its FIFO holds" {
        simulateDesign {own: atm}
        awaitElaboration
        gdbSays "frame function sc_main"
        gdbSays {set $top = &top}
        set ::fields [openRow {top sys* cpu* Ports cmd_in* Fields}]
        set ::fill {$top->sys.cmds.m_num_readable - $top->sys.cmds.m_num_read}
        $::view row_action [openRow {top sys* Processes on_tick*}] break
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $::sim BreakpointList]"
        }
        # At the elaboration stop, then at the first two activations of
        # top.sys.on_tick (30 ns, a value written; 31 ns, read).
        foreach stop {elaborated tick1 tick2} {
            if {$stop ne "elaborated"} {
                runAndWait ContinueCommand
            }
            set held [gdbPrint $::fill]
            set expected [list "num_available=$held"]
            for {set i 0} {$i < $held} {incr i} {
                lappend expected "element\[$i\]=[gdbPrint "\$top->sys.cmds.m_buf\[(\$top->sys.cmds.m_ri + $i) % \$top->sys.cmds.m_size\]"]"
            }
            if {![waitFor {[labelsBelow $::fields] eq $::expected} 30]} {
                error "$stop: cmd_in's fields [labelsBelow $::fields], gdb $expected"
            }
            check "$stop: the fill" $held [dict get {elaborated 0 tick1 1 tick2 0} $stop]
        }
    }

    step "atm: the payload event queue is an object of gdb's type; the target's processes its own" {
        set peq [openRow {top sys* sub* wrap* bank* mem* Other peq*}]
        check "the queue's kind" [column $peq Kind] object
        check "the queue's type" [column $peq Type] [gdbType {$top->sys.sub.wrap.bank.mem.peq}]
        check "the target's processes" \
            [lmap row [rowsBelow [openRow {top sys* sub* wrap* bank* mem* Processes}]] {
                lindex [split [nameOf [rowText $row]] " "] 0
            }] fec_0
    }

    step "atm: the status reads as its bits and a process as its wait, in its row and the Watches tab" {
        set status [openRow {top sys* sub* wrap* bank* {Primitive Channels} status*}]
        set probe [openRow {top sys* probe* Processes run*}]
        $::view row_action $status watch
        $::view row_action $probe watch
        # on_tick's activations 2, 6 and 8: 31, 91 and 121 ns, after the
        # first, third and fourth requests.
        set activation 2
        foreach wanted {2 6 8} {
            while {$activation < $wanted} {
                runAndWait ContinueCommand
                incr activation
            }
            set bits [gdbBits {$top->sys.sub.wrap.bank.status.m_cur_val}]
            set requests [gdbPrint {$top->sys.sub.wrap.bank.mem.requests}]
            set counted [binaryOf [expr {$requests & 0x7f}]]
            set counted [string repeat 0 [expr {8 - [string length $counted]}]]$counted
            if {$requests % 4 == 0} {
                set counted Z[string range $counted 1 end]
            }
            check "activation $wanted: the status against the requests ($requests)" $bits $counted
            showsEverywhere "activation $wanted: the status" $status top.sys.sub.wrap.bank.status $bits
            # The process: what its row shows after its name, in words.
            [tv] see $probe
            if {![waitFor {[string match "run waits for *" [rowText $::probe]] &&
                           "run [watched top.sys.probe.run]" eq [rowText $::probe]} 30]} {
                error "activation $wanted: the probe's row [rowText $probe],\
                    the Watches tab [watched top.sys.probe.run]"
            }
        }
        check "the last request" $requests 4
        [$::view component tabs] select [$::view component tabs].watches
        picture own-atm-watches.png
    }

    step "the run closed: nothing of it stays" {
        closeRun
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

# The binary digits of the number N.
proc binaryOf {n} {
    set digits ""
    while {$n > 0} {
        set digits [expr {$n & 1}]$digits
        set n [expr {$n >> 1}]
    }
    return [expr {$digits eq "" ? 0 : $digits}]
}

atTopLevel scenario 200
