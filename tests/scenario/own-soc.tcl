# A system on a chip of a user's own (tests/scenario/own-soc.sh: the tests'
# soc.cc as the design of a project made by `v2_project create`), driven by
# the program telva itself as its start-up script under a virtual X
# display, at the window's first size; what each stop shows compared with
# what gdb reads of the same program at the same stop (through the run's
# console: gdb's print, whatis, ptype, info variables and bt):
#   1. Run > Simulate: the elaboration stop; the Stack tab begins at the
#      program's or SystemC's first frame, selected, and lists the frames
#      gdb's bt lists (bt -no-filters still lists the run-time's);
#   2. the "Global Variables" folder lists the program's globals alone
#      (gdb's info variables of its source), each with its type as gdb's
#      whatis names it, an array's elements as elements of their type;
#   3. the globals' rows show their values as gdb prints them at every
#      stop, the folder opened after a stop and before the next;
#   4. a method's rows show its parameters' types (gdb's ptype of the
#      method) and no value;
#   5. an sc_mutex and an sc_semaphore show the owner's name ("free") and
#      the count, in their rows and the Watches tab, as gdb reads them;
#      Break on It on them is refused on the console, saying what it takes;
#   6. at router.a's stop back from its wait (it holds the mutex): the
#      stack from SystemC's wait down to the program's thread, an array of
#      256 bytes in its row and the Watches tab as gdb's print/x shows it
#      (pictures of the tree and the Watches tab: V2_SCREENSHOT_DIR
#      own-soc-tree.png, own-soc-watches.png);
#   7. at the method top.mon.react's stop before it runs, the Stack tab
#      begins with Monitor::react at the line the console names, selected,
#      its source shown; choosing the frame of sc_main selects it in gdb;
#   8. the breakpoints of an event and a channel listed as "event
#      top.mon.done" and "channel top.flag", and their stops named so on
#      the console ("Event breakpoint top.mon.done, time 14 ns, delta N");
#   9. a member and a global array of a struct of an anonymous namespace
#      (top.mon.seen, g_seen): the member's value whole in its row and the
#      Watches tab, its fields' rows, the array's elements and their
#      fields, each as gdb prints it;
#  10. the run closed: nothing of it stays.
# Each step prints "ok STEP" or "FAILED STEP: WHY"; the program ends with
# status 0 when every step passed, 1 otherwise.
#
# Environment: V2_OWN_PROJECT the project file.

source [file join [file dirname [info script]] .. support top-level.tcl]
source [file join [file dirname [info script]] steps.tcl]
endOnFailure 600

# gdb's values of EXPRESSION (`$top` is sc_main's top module, kept at the
# elaboration stop): its natural print and its print/x, the "$N = " taken
# off. A global of the program's source is read in sc_main's frame (the
# threads' stacks have none of it).
proc gdbValues {expression} {
    if {[string match g_* $expression] || [string match *::g_* $expression]} {
        gdbSays "frame function sc_main"
    }
    set values {}
    foreach format {"" /x} {
        # gdb may warn first (a class it finds no RTTI symbol of).
        set answer [gdbSays "print$format $expression"]
        if {![regexp -line {^\$[0-9]+ = (.*)$} $answer -> value]} {
            error "gdb's $expression: $answer"
        }
        lappend values $value
    }
    return $values
}
# The text of the std::string EXPRESSION as gdb reads it (the console's gdb
# prints the string's parts: its characters' pointer is read).
proc gdbString {expression} {
    set printed [lindex [gdbValues "$expression._M_dataplus._M_p"] 0]
    if {![regexp {"(.*)"$} $printed -> text]} {
        error "gdb's $expression: $printed"
    }
    return $text
}
# gdb's whatis of EXPRESSION in sc_main's frame (the program's source).
proc gdbType {expression} {
    gdbSays "frame function sc_main"
    set answer [string trim [gdbSays "whatis $expression"]]
    if {![regexp {^type = (.*)$} $answer -> type]} {
        error "gdb's whatis $expression: $answer"
    }
    return $type
}
# The line of the design's source that holds "line-mark: MARK".
proc lineOf {mark} {
    set source [file join [file dirname $::env(V2_OWN_PROJECT)] soc.cpp]
    set number 0
    foreach line [split [exec cat $source] \n] {
        incr number
        if {[string first "line-mark: $mark" $line] >= 0} {
            return $number
        }
    }
    error "no line marked $mark in $source"
}
proc label {entry} {
    return [rowText $entry]
}
# A row's name: its label before the first "="; an array's name without
# its range.
proc nameOf {label} {
    regsub {\[[0-9]+:[0-9]+\]$} [lindex [split $label =] 0] "" name
    return $name
}
# The rows of a structure's fields: those of its Fields folder.
proc fieldRows {entry} {
    set below [rowsBelow $entry]
    set folder [lsearch -exact [lmap row $below {label $row}] Fields]
    if {$folder < 0} {
        error "no Fields below [label $entry]: [lmap row $below {label $row}]"
    }
    return [rowsBelow [lindex $below $folder]]
}
# Waits until the rows below ENTRY (brought into view) show values; an
# error naming the rows still without one.
proc waitForValues {entry} {
    [tv] see [lindex [[tv] entry children $entry] end]
    set script "\[llength \[lmap e \[\[tv\] entry children $entry\] {if {\[string first = \[label \$e\]\] >= 0} continue; set e}\]\] == 0"
    if {![waitFor $script 30]} {
        error "rows without a value: [lmap e [[tv] entry children $entry] {label $e}]"
    }
}
# An error unless ROW comes to show one of gdb's values of EXPRESSION (the
# value of an earlier stop stays drawn until the stop's arrives).
proc checkRow {what row expression} {
    set gdb [gdbValues $expression]
    if {![waitFor "\[valueOf \[label $row\]\] in [list $gdb]" 30]} {
        error "$what: the row [label $row], gdb prints $gdb"
    }
}
# Whether a Stack tab line or a frame names the run-time library.
proc runtimeFrame {text} {
    return [regexp {telva_v2_|_jyx_telva_v2::|Control\.cc|ProcessBreaks\.cc|WaitStarts\.cc} $text]
}
# The functions of the frames gdb's bt lists (its own numbers, the
# frame filter's choice).
proc gdbFrames {line} {
    set functions {}
    foreach frame [split [gdbSays $line] \n] {
        if {[regexp {^#[0-9]+ +(?:0x[0-9a-f]+ in )?(.+?)(?: \(.*)?$} $frame -> function]} {
            lappend functions $function
        }
    }
    return $functions
}
# The functions of the Stack tab's lines ("#N  FUNCTION FILE:LINE").
proc stackFunctions {} {
    set functions {}
    foreach frame [$::view frames] {
        regexp {^#[0-9]+ +(.+?)(?: [^ ]+:[0-9]+)?$} [string trimright $frame] -> function
        lappend functions $function
    }
    return $functions
}

proc scenario {} {
    update
    set ::runMenu [[$::window component hull] cget -menu].run.simulate

    step "Run > Simulate: the Stack tab begins at the program's or SystemC's frame" {
        setv [project] Designs [list {$PRJDIR/soc.cpp}]
        simulateDesign {own: soc}
        awaitElaboration
        if {![waitFor {[llength [$::view frames]] > 0} 30]} {
            error "the Stack tab is empty"
        }
        set frames [$::view frames]
        foreach frame $frames {
            if {[runtimeFrame $frame]} {
                error "the Stack tab shows the run-time's frame $frame: $frames"
            }
        }
        if {![string match "#0  sc_core::*" [lindex $frames 0]]} {
            error "the Stack tab begins with [lindex $frames 0]"
        }
        check "the selected frame" [v $::sim CurrentStackLevel] 0
        check "the Stack tab's frames against gdb's bt" [stackFunctions] [gdbFrames bt]
        if {![runtimeFrame [lindex [gdbFrames "bt -no-filters"] 0]]} {
            error "bt -no-filters: [gdbFrames {bt -no-filters}]"
        }
        # gdb looks at the frame the tab selects.
        if {[lindex [gdbFrames frame] 0] ne [lindex [stackFunctions] 0]} {
            error "gdb's frame is [gdbFrames frame]"
        }
        gdbSays "frame function sc_main"
        gdbSays {set $top = &top}
    }

    step "Global Variables lists the program's globals, typed as gdb's whatis types them" {
        set ::globals [openRow {{Global Variables}}]
        set rows [rowsBelow $::globals]
        # gdb's globals of the program's source.
        set expected {}
        set inSource 0
        foreach line [split [gdbSays "info variables -n g_"] \n] {
            if {[regexp {^File (.*):$} $line -> file]} {
                set inSource [expr {[file tail $file] eq "soc.cpp"}]
            } elseif {$inSource && [regexp {^[0-9]+:\s} $line]} {
                # "35:	short g_table[4];": the declarator's name.
                regsub {(\[[0-9]+\])*;$} [string trim $line] "" declaration
                regsub -all {\(anonymous namespace\)::} $declaration "" declaration
                lappend expected [lindex $declaration end]
            }
        }
        set names [lmap row $rows {nameOf [label $row]}]
        check "the globals" [lsort $names] [lsort $expected]
        foreach row $rows {
            set name [nameOf [label $row]]
            check "the kind of $name" [column $row Kind] variable
            check "the type of $name" [column $row Type] [gdbType $name]
        }
        set table [lindex $rows [lsearch -exact $names g_table]]
        foreach element [rowsBelow $table] {
            check "the kind of [label $element]" [column $element Kind] element
            check "the type of [label $element]" [column $element Type] [gdbType g_table\[0\]]
        }
    }

    step "the globals' rows show their values as gdb prints them at every stop" {
        waitForValues $::globals
        foreach row [[tv] entry children $::globals] {
            checkRow "at the elaboration" $row [nameOf [label $row]]
        }
        # Closed and opened again before the next stop, which the run for 5
        # ns makes: the rows ask at that stop.
        ::Document::runCommand [[treeView] cget -document] CloseNodeCommand NodeArgument $::globals
        update
        ::Document::runCommand [[treeView] cget -document] OpenNodeCommand NodeArgument $::globals
        update
        $::view configure -runFor 5
        runAndWait RunForCommand
        waitForValues $::globals
        foreach row [[tv] entry children $::globals] {
            checkRow "at 5 ns" $row [nameOf [label $row]]
        }
        if {[valueOf [label [lindex [[tv] entry children $::globals] 0]]] in {0 0x0}} {
            error "g_ticks did not count: [label [lindex [[tv] entry children $::globals] 0]]"
        }
    }

    step "a method's rows show its parameters' types and no value" {
        # gdb: "type = int (const Monitor * const, int, char)".
        foreach {method names} {react* {this} scaled* {this factor unit}} {
            set row [openRow [list top mon* Methods $method]]
            set parameters {}
            set types {}
            foreach child [rowsBelow $row] {
                foreach grandchild [concat $child [rowsBelow $child]] {
                    if {[string first = [label $grandchild]] >= 0} {
                        error "a row of [label $row] shows a value: [label $grandchild]"
                    }
                    if {[column $grandchild Kind] eq "parameter"} {
                        lappend parameters [label $grandchild]
                        lappend types [column $grandchild Type]
                    }
                }
            }
            check "the parameters of [label $row]" $parameters $names
            set function [expr {$method eq "react*" ? "Monitor::react" : "Monitor::scaled"}]
            regexp {\((.*)\)$} [string trim [gdbSays "ptype $function"]] -> list
            # A parameter's own const is no part of the function's type.
            check "the types of [label $row]'s parameters" \
                [lmap type $types {regsub { const$} $type ""}] \
                [lmap type [split [string map {", " ,} $list] ,] {regsub { const$} $type ""}]
        }
    }

    step "a mutex and a semaphore show what they hold; Break on It on them is refused" {
        set ::mutex [openRow {top fabric* router* Channels mtx*}]
        set ::semaphore [openRow {top cluster* Channels slots*}]
        foreach {row expression} [list $::mutex top.fabric.router.mtx.m_owner \
                                      $::semaphore top.cluster.slots.m_value] {
            $::view row_action $row watch
        }
        [tv] see $::mutex
        waitFor {[string first = [label $::mutex]] >= 0 && [string first = [label $::semaphore]] >= 0} 30
        if {[string match {* 0x0} [lindex [gdbValues {$top->fabric.router.mtx.m_owner}] 0]]} {
            set owner free
        } else {
            set owner [gdbString {$top->fabric.router.mtx.m_owner->m_name}]
        }
        check "the mutex's row" [label $::mutex] "mtx=$owner"
        checkRow "the semaphore's row" $::semaphore {$top->cluster.slots.m_value}
        foreach {path what} {top.fabric.router.mtx mutex top.cluster.slots semaphore} {
            set row [expr {$what eq "mutex" ? $::mutex : $::semaphore}]
            $::view row_action $row break
            set message "$path is a $what: break stops at processes, events and channels that update"
            if {![waitFor "\[string first [list $message] \[console\]\] >= 0" 30]} {
                error "Break on $path: the console says [console]"
            }
        }
        check "the breakpoints" [llength [v $::sim BreakpointList]] 0
    }

    step "back from router.a's wait: SystemC's wait on the stack, the mutex taken, 256 bytes" {
        $::view row_action [openRow {top fabric* router* Processes a*}] break
        if {![waitFor {[llength [v $::sim BreakpointList]] == 1} 30]} {
            error "no breakpoint: [v $::sim BreakpointList]"
        }
        # An activation that comes back from the wait router.a began holding
        # the mutex (the line marked "a wait").
        set wait [lineOf "a wait"]
        for {set i 0} {$i < 4} {incr i} {
            runAndWait ContinueCommand
            if {[lsearch -glob [$::view frames] "*Router::a soc.cpp:$wait"] >= 0} {
                break
            }
        }
        set frames [$::view frames]
        if {![string match "#0  sc_core::wait*" [lindex $frames 0]]} {
            error "the Stack tab begins with [lindex $frames 0]: $frames"
        }
        if {[lsearch -glob $frames "*Router::a soc.cpp:$wait"] < 0} {
            error "the Stack tab has no frame of Router::a at $wait: $frames"
        }
        check "the Stack tab's frames against gdb's bt" [stackFunctions] [gdbFrames bt]
        # The array's row, and its watch in the Watches tab.
        set data [openRow {top fabric* mem?0:1? mem_0* Fields data*}]
        $::view row_action $data watch
        [tv] see $data
        set expression {((Memory*)$top->fabric.mem.vec_._M_impl._M_start[0])->data}
        if {![waitFor {[string first = [label $data]] >= 0} 30]} {
            error "the array's row: [label $data]"
        }
        checkRow "the array's row" $data $expression
        set gdb [gdbValues $expression]
        if {![string match "*<repeats 140 times>*" [lindex $gdb 1]]} {
            error "gdb's array: $gdb"
        }
        if {![waitFor "\[watched top.fabric.mem_0.data\] in [list $gdb]" 30]} {
            error "the Watches tab: [watched top.fabric.mem_0.data], gdb: $gdb"
        }
        # The mutex is router.a's, the semaphore's count gdb's.
        set owner [gdbString {$top->fabric.router.mtx.m_owner->m_name}]
        if {![waitFor "\[watched top.fabric.router.mtx\] eq {$owner}" 30]} {
            error "the mutex: [watched top.fabric.router.mtx], gdb: $owner"
        }
        check "the mutex's owner" $owner top.fabric.router.a
        check "the mutex's row" [label $::mutex] "mtx=top.fabric.router.a"
        if {[watched top.cluster.slots] ni [gdbValues {$top->cluster.slots.m_value}]} {
            error "the semaphore: [watched top.cluster.slots]"
        }
        [$::view component tabs] select [$::view component tabs].watches
        [tv] see $data
        picture own-soc-watches.png
        [tv] see [lindex [[tv] entry children $::globals] end]
        [tv] see $::globals
        [$::view component tabs] select [$::view component tabs].stack
        picture own-soc-tree.png
    }

    step "a method's stop: the Stack tab begins with its function, at the console's line" {
        [$::view component tabs].breakpoints.list selection set 0
        choose $::view DeleteGdbBreakpointsCommand
        waitFor {[llength [v $::sim BreakpointList]] == 0} 30
        $::view row_action [openRow {top mon* Processes react*}] break
        waitFor {[llength [v $::sim BreakpointList]] == 1} 30
        runAndWait ContinueCommand
        set pattern {Process top\.mon\.react, Monitor::react\(\) at ([^\n]*):([0-9]+)\n}
        if {![waitFor "\[regexp [list $pattern] \[console\]\]" 30]} {
            error "the console: [string range [console] end-400 end]"
        }
        regexp $pattern [console] -> file line
        set frames [$::view frames]
        check "the Stack tab's first frame" [lindex $frames 0] "#0  Monitor::react soc.cpp:$line"
        check "the selected frame" [v $::sim CurrentStackLevel] 0
        check "the file and line shown" [v $::sim CurrentFileAndLine] [list $file $line]
        # The frame of sc_main chosen: gdb looks at it.
        set main [lsearch -glob $frames "*sc_main *"]
        [$::view component tabs].stack.list selection clear 0 end
        [$::view component tabs].stack.list selection set $main
        event generate [$::view component tabs].stack.list <<ListboxSelect>>
        if {![waitFor {[lindex [gdbFrames frame] 0] eq "sc_main"} 30]} {
            error "gdb's frame after choosing sc_main: [gdbSays frame]"
        }
    }

    step "an event's and a channel's stops are named as the Breakpoints tab names them" {
        [$::view component tabs].breakpoints.list selection set 0
        choose $::view DeleteGdbBreakpointsCommand
        waitFor {[llength [v $::sim BreakpointList]] == 0} 30
        $::view row_action [openRow {top mon* Events done*}] break
        $::view row_action [openRow {top {Primitive Channels} flag*}] break
        if {![waitFor {[llength [$::view breakpoints]] == 2} 30]} {
            error "the Breakpoints tab: [$::view breakpoints]"
        }
        foreach {listed label} {"event top.mon.done" "Event breakpoint top.mon.done"
                                 "channel top.flag" "Channel breakpoint top.flag"} {
            if {[lsearch -glob [$::view breakpoints] "*$listed*"] < 0} {
                error "the Breakpoints tab: [$::view breakpoints]"
            }
            runAndWait ContinueCommand
            lassign [v $::sim CurrentTime] ticks delta
            set text "$label, time [expr {$ticks / 1000}] ns, delta $delta"
            if {![waitFor "\[string first [list \n$text\n] \[console\]\] >= 0" 30]} {
                error "the console does not say \"$text\": [string range [console] end-400 end]"
            }
        }
    }

    step "a member and a global of a type of an anonymous namespace read whole and by fields" {
        # top.mon.seen (Seen, in an anonymous namespace): its row, its
        # fields' rows and its line in the Watches tab.
        set seen [openRow {top mon* Fields seen*}]
        $::view row_action $seen watch
        [tv] see $seen
        checkRow "the member's row" $seen {$top->mon.seen}
        set gdb [gdbValues {$top->mon.seen}]
        if {![string match "{count = *, self = 0x*}" [lindex $gdb 0]]} {
            error "gdb's top.mon.seen: $gdb"
        }
        if {![waitFor "\[watched top.mon.seen\] in [list $gdb]" 30]} {
            error "the Watches tab: [watched top.mon.seen], gdb: $gdb"
        }
        set fields [fieldRows $seen]
        check "the member's fields" [lmap row $fields {nameOf [label $row]}] {count self}
        foreach row $fields {
            checkRow "the member's field [label $row]" $row "\$top->mon.seen.[nameOf [label $row]]"
        }
        # g_seen, an array of Seen: its elements and their fields.
        set elements [rowsBelow [openRow {{Global Variables} g_seen*}]]
        check "g_seen's elements" [llength $elements] 2
        foreach element $elements {
            if {![regexp {\[([0-9]+)\]} [label $element] -> index]} {
                error "an element's row: [label $element]"
            }
            checkRow "g_seen\[$index\]'s row" $element "g_seen\[$index\]"
            foreach row [fieldRows $element] {
                set name [nameOf [label $row]]
                checkRow "g_seen\[$index\].$name's row" $row "g_seen\[$index\].$name"
            }
        }
    }

    step "the run closed: nothing of it stays" {
        closeRun
    }

    puts "failures $::failures"
    flush stdout
    exit [expr {$::failures == 0 ? 0 : 1}]
}

atTopLevel scenario 200
