# Package gdb:control: run control of a SystemC program built with the
# run-time library's control (target/runtime/control/Control.h), seen from the
# debugger.
#
# The program stops for the debugger in one function,
# telva_v2_control_stop, after filling telva_v2_control_state (reason,
# time, delta, process); the debugger asks through
# telva_v2_control_request, written with gdb's "set var" while the program
# is stopped. Here: the debugger's one internal breakpoint on that
# function, the time breakpoints the program's scripts place (run for a
# time, timed actions), the steps, the timing model and the logical current
# process.
#
# Public procedures:
#   ::gdb::control::available
#       1 when the loaded program has the control (its request block)
#   ::gdb::control::program_loaded
#       a program was made (gdb:start): the internal breakpoint, the
#       requests of this debugger written again
#   ::gdb::control::resume ?STEP?
#       writes the requests (STEP 1: the next delta cycle, 2: the next time
#       step) and continues the program
#   ::gdb::control::run_for
#       the same for the window's run for a time, whose time (the one
#       the program's scripts added last, add_time) stops nothing more once
#       another stop ended the run, until it is removed or run for again
#   The enabled user-defined time breakpoints of gdb:breakpoints (procedure
#   ending in time_breakpoint, data the time in ticks) are break times too,
#   and a stop at one is reported.
#   The user-defined process, event and primitive-channel breakpoints of
#   gdb:breakpoints are the user's records, kept for listing: what the
#   program compares comes from the program that drives this debugger,
#   which resolves each of them in its design once, as the break sets
#   below. The session's break sets (::gdb::control::break_set, from the
#   simulated program's ::pelmar_sc::update_breakpoints_on_*, and
#   ::gdb::control::break_add, with the record a row sets) stop the program:
#   its enabled times are break times, its enabled process addresses (the
#   design's: the process object's address) stop the program when SystemC
#   hands the processor to that process (the program compares each
#   activation with its process block, telva_v2_control_process_breaks:
#   addresses, names and the step to the next process, written here when
#   they change; the stop is reported with that process current, reason
#   "process"), its event addresses and primitive channel addresses are
#   event watches (kinds 1 and 3); the names of the process breakpoints
#   whose process is not made yet stop at a process of that name (the
#   program keys the names itself). The sets belong to one program: a
#   program made again starts with none (its objects lie elsewhere; the
#   session sends the new ones).
#   ::gdb::control::break_set KIND REMOVED ADDED CHANGES ?NAMES?
#       KIND time, process, event or channel; REMOVED and ADDED lists of
#       unsigned decimal numbers, CHANGES pairs of such a number and a flag
#       (a change of a number not in the set adds it); NAMES (processes
#       only) replaces the names waiting for their process. A word that is
#       no unsigned number is an error and changes nothing. The program
#       hears of the sets at once: while it runs, at a quiet stop (when
#       what it holds changes).
#   ::gdb::control::break_add KIND ADDRESSES NAMES
#       adds to a break set: ADDRESSES (unsigned decimal numbers) enabled,
#       and NAMES (processes only) to the names waiting for their process;
#       the program hears of it with the record that comes with it
#       (::v2::gdb::user_defined_break, gdb:breakpoints). A word that is no
#       unsigned number is an error and changes nothing
#   ::gdb::control::break_sets
#       the sets: a dict of KIND -> {NUMBER FLAG ...}, and "names" -> NAMES
#   ::gdb::control::step_process
#       runs the program to the next process SystemC starts (a quiet stop
#       arms it while the program runs)
#   ::gdb::control::enter_process ?FOLLOW?
#       a step from a stop before a process's activation: runs the program
#       to where that process enters its own code (its function, or where a
#       thread resumes after its wait, or the function a thread runs first:
#       its own, or the one a spawned process's object holds); 0 when the
#       stop is no such one. With FOLLOW (a gdb command line: "step",
#       "next", "until", "finish") the entry is quiet and FOLLOW runs from
#       there, so that the step goes where gdb's would from the line the
#       stop showed
#   ::gdb::control::step_begins LINE
#       a user's step begins (LINE: step, next, until, advance or finish;
#       "-place" for ::v2::gdb::v2_entry::until):
#       a process breakpoint on the process that steps one line (step,
#       next or until without a word), met as that process goes on within
#       the line (its wait returns, in the line's code or in a call it
#       makes), does not end it: the program runs on to where the frame
#       the step began in goes on, and LINE runs again from there, so that
#       the step ends where gdb's own would (stepi and nexti end there). A
#       step over more than a line (finish, until or advance to a place,
#       the run to a line) ends at any breakpoint, that one included, as
#       gdb's own does
#   ::gdb::control::add_time TICKS / remove_time TICKS
#       a time breakpoint of the program's scripts (counted: two adds need
#       two removes)
#   ::gdb::control::add_action ID TICKS SCRIPT / remove_action ID
#       a timed action: when the program reaches TICKS, SCRIPT (a user's
#       script, from the simulation's `schedule`) runs in the simulation's
#       public interpreter (::v2::simulation::public_eval_and_return_action
#       of the program that drives this debugger, waited for), and the
#       trace requests it made there come back and run at once in the
#       debuggee's interpreter, so that they apply from that time. Without
#       a program SCRIPT runs in the debuggee's interpreter. The actions
#       run from the event loop; the program then goes on unless another
#       breakpoint stops it there, whose stop is reported after them
#   ::gdb::control::set_timing_model 0|1
#       LT (0) or AT (1) from the program's next step on
#   ::gdb::control::handle_stop
#       gdb stopped the program: 1 when the stop is not to be reported now
#       (the control's own: the program goes on; or timed actions are due,
#       which run first and then report the stop or let the program go
#       on), else 0 (the stop is reported). Its last stop:
#       ::gdb::control::last_stop
#   ::gdb::control::last_stop
#       {REASON TIME DELTA PROCESS} of the control's last stop (empty
#       before one); REASON "process" for a stop as a process starts,
#       "event" for an event watch (PROCESS empty: the program's own
#       watching process runs)
#   ::gdb::control::before_entry
#       1 while the program stands at the control's process stop (before
#       that process's own code goes on), else 0
#   ::gdb::control::reported_stop
#       the same of the stop the program last heard of, when it was the
#       control's; empty when it was gdb's own (a
#       breakpoint, a step, an interrupt) or nothing was reported yet
#   ::gdb::control::own_stop_progress
#       the same words for a stop that was not the control's: the
#       simulation's time where gdb stopped the program, no position; empty
#       before the program has a simulation
#   ::gdb::control::progress ?-again?
#       the words of the program's progress report for the stop just
#       reported ({TIME DELTA} TIMING_MODEL ATTRIBUTE_UPDATES POSITION: the
#       stop's time, "LT" or "AT", none, the recording position below, or
#       "" when the run records nothing); empty when that stop was not the
#       control's or was reported already (-again: the last stop's of the
#       control, also when reported)
#   ::gdb::control::now
#       {TIME DELTA PROCESS} of the stopped program at any stop: the
#       simulation's time in ticks, its delta count and the process running
#       (empty outside one); {0 0 {}} before SystemC made its simulation;
#       empty when they cannot be read (SystemC's symbols not known yet)
#   ::gdb::control::recording_position
#       the stopped program's recording position: the length in
#       uncompressed bytes of the run's binary script once its recorder
#       wrote out what was recorded up to the last stop (0 while nothing is
#       recorded, or for a program without the field)
#   ::gdb::control::stop_spawned_count
#       the spawned table's count of entries as the control's stop the
#       program stands at found it, read with the stop, once (gdb:spawned
#       empties the table when it reads it); empty when it was not read so
#       (another stop, a program without the field, asked already)
#   ::gdb::control::last_event
#       {TIME DELTA} of the last event the stopped program's recording
#       holds (a value or a transaction's edge; target/runtime/recording/
#       Recording.h); empty while nothing is recorded, or for a program
#       without the block
#   ::gdb::control::actual_process
#       the SystemC name of the process the stopped program runs (as
#       gdb_current_process): at a process stop of the control that the
#       program has not left, the process the control stopped for, read
#       with the stop; otherwise read through the simulation context
#   ::gdb::control::updating_signal
#       the signal whose update the stopped program is in (the run-time's
#       telva_v2_control_updating: the whole object's address), read after
#       an event stop of the control; 0 at any other stop, while the
#       program runs, or for a program without the word. Its value is then
#       the new one (m_new_val), which the update is about to make current
#   ::gdb::control::block_address NAME
#       the address of the run-time's block NAME (telva_v2_control_state,
#       telva_v2_spawned, ...) in the loaded program, worked out once per
#       program made; empty when the program has none
#   ::gdb::control::run_settings
#       what the stopped program's run-time read from its environment as it
#       started: a dict of V2_SIMULATION_DIRECTORY and
#       V2SimulationInvocationId (empty when unset) and the V2_HAS_*
#       switches (1 when "1", else 0), in the state block's order
#   ::gdb::control::calling
#       1 while the control's own call into the stopped program runs (the
#       pause of its slice, as it resumes); gdb serves events meanwhile. A
#       SIGINT the program receives meanwhile is reported after the call,
#       which goes on (gdb_program call)
#   ::gdb::control::after_call SCRIPT
#       while calling: SCRIPT is evaluated from the event loop once the call
#       is over (a deferred stop's script, the window's Stop)
#   ::gdb::control::from_debuggee OPERATION WORD...
#       the requests of the simulated program's scripts (the debuggee's
#       interpreter reaches it as ::pelmar_sc::debugger)
#   ::v2::switch_to_lt_model, ::v2::switch_to_at_model
#   ::v2::gdb::switch_to_process PROCESS DATA
#       the logical current process: the process object at PROCESS (0: the
#       actual one again); until the program is set going again
#       (::gdb::control::forget_process_choice, from the lines that set it
#       going), the stack reports and the typed stack commands show that
#       process's stack (gdb_process_view); DATA (its run-state record) is
#       not read

pelmar_package_require gdb:intro

namespace eval ::gdb::control {
    # Time breakpoints: TICKS -> count.
    variable times [dict create]
    # The time added last, the time a run for a time runs to while it runs
    # ("" when none runs), and that of a run for a time that another stop
    # ended ("" when none): once spent, it stops nothing until it is
    # removed or run for again (run_for).
    variable lastAdded ""
    variable runFor ""
    variable spentRunFor ""
    # Timed actions: ID -> {TICKS SCRIPT}.
    variable actions [dict create]
    # 0 LT, 1 AT.
    variable timingModel 0
    # The reasons of the state block, by number ("nodelta": a step to the
    # next delta cycle that found none pending, read as a delta step's stop
    # that ran nothing).
    variable reasons {
        none elaborated time delta timestep end software event start process exit nodelta
    }
    # The most time breakpoints the request block holds.
    variable capacity 256
    # The most event watches the watch block holds.
    variable watchCapacity 64
    # The bytes the process block's names take at most.
    variable namesSize 16384
    # 1 while the control's own call into the program runs (its pause);
    # the scripts that wait for its end to stop the program.
    variable calling 0
    variable afterCall {}
    # The longest process name read at a stop, its NUL included: the host's
    # bound of a SystemC name (telva_host/elf.py, C_STRING_LIMIT). A name
    # grows with the design's depth: two bytes a level of one-letter
    # modules, 20 KB at 10,000 levels.
    variable nameLimit 1048576
}

# The state that belongs to the program made last: what the debugger knows
# of it and wrote into it. Set as the package loads and again for each
# program made.
proc ::gdb::control::Reset {} {
    # {REASON TIME DELTA PROCESS} of the last stop at the hook.
    variable lastStop {}
    # The same of the last stop reported, when it was the control's.
    variable reportedStop {}
    # The control's count of its stops when it last stopped.
    variable stopsSeen 0
    # The watches last written into the program ({KIND KEY} each).
    variable watchesWritten {}
    # 1 while a step to the next process is asked for.
    variable processStep 0
    # What was last written into the process block: {ADDRESSES NAMES STEP}.
    variable processBreaksWritten {{} {} 0}
    # Whether the program has the process block: 1, 0, or "" (not asked).
    variable processBlock ""
    # The address of the program's state block; "" until read.
    variable stateAddress ""
    # The run-time's blocks' addresses: NAME -> address ("" for none), for
    # the program made last.
    variable blockAddresses [dict create]
    # The recording position the state block held at the control's last
    # stop (offset 68, read with the stop).
    variable stopPosition 0
    # What the control's last stop was made for at an event stop: {KIND
    # NAME} (Control.h's telva_v2_control_watched: 1 an event, 3 a
    # channel); empty at another stop or when the program does not say.
    variable stopWatched {}
    # 1 when the control's last stop was a delta step's that found no delta
    # cycle pending (nothing ran).
    variable stopRanNothing 0
    # The spawned table's count and {LAST_EVENT} the state block held at
    # the control's last stop; "" when its block had none (version 1).
    variable stopSpawned ""
    variable stopLastEvent ""
    # The stop count of gdb:session at which the control's last stop was
    # read ("" before one): the program still stands there while it is
    # the count of the last stop.
    variable stopSeenAt ""
    # Whether the loaded program has the control: 1, 0, or "" (not asked).
    variable hasControl ""
    # What was last written into the request block: {TIMES MODEL}; empty
    # after a program is made.
    variable requestsWritten {}
    # 1 while a step written into the request block may not be taken yet.
    variable stepWritten 0
    # 1 when the next resume must end the slice at its delta cycle.
    variable pauseDue 0
    # Whether the program has the watch block: 1, 0, or "" (not asked yet).
    variable watchBlock ""
    # The count of the control's stops at the last progress report.
    variable progressStops 0
    # The session's break sets: KIND -> dict NUMBER -> FLAG.
    variable breakSets [dict create time {} process {} event {} channel {}]
    # The SystemC names of process breakpoints waiting for their process.
    variable waitingNames {}
    # While a user's step (step, next, until, advance, finish) runs: its
    # line and the process it began in.
    variable stepLine ""
    variable stepProcess ""
    # The line that goes on from the quiet entry breakpoint once it is
    # reached; "" when none.
    variable afterEntry ""
}
::gdb::control::Reset

namespace eval ::v2 {}
namespace eval ::v2::gdb {}

proc ::gdb::control::available {} {
    variable hasControl
    if {$hasControl eq ""} {
        set hasControl [expr {![catch {gdb_eval_silent &telva_v2_control_request}]}]
    }
    return $hasControl
}

# The program's slice must end at the current delta cycle before the
# program goes on (something it reads at a slice's start changed: the trace
# marks); the next resume pauses it.
proc ::gdb::control::slice_changed {} {
    variable pauseDue
    set pauseDue 1
}

proc ::gdb::control::program_loaded {} {
    # The new program's context and names are its own; its process block
    # starts empty.
    Reset
    gdb_dispatch forget
    if {![available]} {
        return
    }
    # The program stops itself with its trap when it has one: no breakpoint
    # is then inserted and removed around each stop, each of which makes
    # qemu's gdbstub drop all its translated code. Otherwise the hook's
    # breakpoint, internal: gdb lists it nowhere, the program's breakpoint
    # list neither. One only: a program made again in this gdb keeps the
    # earlier one, disabled while the program traps.
    set trap [block_address telva_v2_control_trap]
    if {$trap ne "" && ![catch {gdb_write_mem $trap [binary format iu 1]}]} {
        gdb_execute "python if 'telva_control_hook' in globals() and\
            telva_control_hook.is_valid(): telva_control_hook.enabled = False"
    } else {
        gdb_execute "python telva_control_hook = telva_control_hook if\
            'telva_control_hook' in globals() and telva_control_hook.is_valid() else\
            gdb.Breakpoint('telva_v2_control_stop', internal=True);\
            telva_control_hook.enabled = True"
    }
    # The user's event and process breakpoints from the first slice on.
    WriteWatches
    return
}

proc ::gdb::control::run_settings {} {
    if {![available]} {
        return -code error "The program has no run-time control."
    }
    set settings [dict create]
    foreach {name field} {
        V2_SIMULATION_DIRECTORY simulation_directory V2SimulationInvocationId invocation_id
    } {
        dict set settings $name [gdb_c_string telva_v2_control_state.$field]
    }
    set switches [gdb_eval_silent telva_v2_control_state.switches]
    set bit 1
    foreach name {
        V2_HAS_DELTAS V2_HAS_COUNTERS V2_HAS_MEM_PROFILING V2_HAS_EVENT_DEBUG V2_HAS_STACK_LOG
        V2_HAS_LITTLE_ENDIAN V2_HAS_REMOVE_LEADING_ZEROES
    } {
        dict set settings $name [expr {($switches & $bit) != 0}]
        set bit [expr {$bit << 1}]
    }
    return $settings
}

# Writes `value` into the program's `field` of the request block.
proc ::gdb::control::Set {field value} {
    gdb_execute "set var telva_v2_control_request.$field = $value"
}

# Writes this debugger's requests into the stopped program: the time
# breakpoints (sorted, at most `capacity`: the earliest) and the timing
# model. Two arguments are [Requests] and [Watches] as the caller just
# worked them out.
proc ::gdb::control::write_requests {args} {
    variable requestsWritten
    if {![available]} {
        return
    }
    if {[llength $args] == 2} {
        lassign $args wanted watches
    } else {
        set wanted [Requests]
        set watches [Watches]
    }
    if {$wanted ne $requestsWritten} {
        lassign $wanted all timingModel
        set i 0
        foreach time $all {
            Set "break_times\[$i\]" $time
            incr i
        }
        Set break_count $i
        Set timing_model $timingModel
        set requestsWritten $wanted
    }
    WriteWatches $watches
    return
}

# The requests the program is to hold: {TIMES MODEL}, the break times
# (sorted, at most `capacity`: the earliest) and the timing model.
proc ::gdb::control::Requests {} {
    variable times
    variable actions
    variable timingModel
    variable capacity
    variable spentRunFor
    set all [concat [UserTimes] [Enabled time]]
    dict for {time count} $times {
        # A run for a time that another stop ended stops nothing more.
        if {$time ne $spentRunFor || $count > 1} {
            lappend all $time
        }
    }
    dict for {id action} $actions {
        lappend all [lindex $action 0]
    }
    set all [lsort -integer -unique $all]
    if {[llength $all] > $capacity} {
        puts stderr "telva_gdb: [llength $all] time breakpoints, only the first $capacity kept"
        set all [lrange $all 0 [expr {$capacity - 1}]]
    }
    return [list $all $timingModel]
}

# Whether the program's blocks hold other requests than those it is to
# hold (the break times, the timing model, the event watches): `wanted`
# and `watches` are [Requests] and [Watches].
proc ::gdb::control::RequestsChanged {wanted watches} {
    variable requestsWritten
    variable watchesWritten
    return [expr {$wanted ne $requestsWritten || $watches ne $watchesWritten}]
}

# The watches of the enabled event and channel breakpoints and the process
# block, each written when it changed. An argument is [Watches] as the
# caller just worked it out.
proc ::gdb::control::WriteWatches {args} {
    variable watchesWritten
    set watches [expr {[llength $args] == 1 ? [lindex $args 0] : [Watches]}]
    if {$watches ne $watchesWritten && [WatchBlock]} {
        set i 0
        foreach watch $watches {
            lassign $watch kind key
            gdb_execute "set var telva_v2_control_watch.kinds\[$i\] = $kind"
            gdb_execute "set var telva_v2_control_watch.keys\[$i\] = $key"
            incr i
        }
        gdb_execute "set var telva_v2_control_watch.count = $i"
        # At a stop inside a delta cycle the program reads them at its next
        # trigger or update (a run-time without the count reads them at its
        # next slice).
        catch {gdb_execute "set var telva_v2_control_watch.changes =\
            telva_v2_control_watch.changes + 1"}
        set watchesWritten $watches
    }
    WriteProcessBreaks
    return
}

# The watches of the enabled event and channel addresses of the break
# sets: {KIND KEY} each, sorted, at most `watchCapacity`.
proc ::gdb::control::Watches {} {
    variable watchCapacity
    set watches {}
    foreach address [Enabled event] {
        lappend watches [list 1 $address]
    }
    foreach address [Enabled channel] {
        lappend watches [list 3 $address]
    }
    set watches [lsort -unique $watches]
    if {[llength $watches] > $watchCapacity} {
        puts stderr "telva_gdb: [llength $watches] event watches, only the first $watchCapacity kept"
        set watches [lrange $watches 0 [expr {$watchCapacity - 1}]]
    }
    return $watches
}

# Whether the program has the watch block (a program linked with an older
# run-time has not: its event breakpoints stop nothing, said once).
proc ::gdb::control::WatchBlock {} {
    variable watchBlock
    if {$watchBlock eq ""} {
        set watchBlock [expr {![catch {gdb_eval_silent &telva_v2_control_watch}]}]
        if {!$watchBlock} {
            puts stderr "telva_gdb: the program's run-time has no event watches"
        }
    }
    return $watchBlock
}

# The process block's contents: {ADDRESSES NAMES STEP}, the enabled
# process addresses of the session's set and the names waiting for their
# process (each list sorted, at most `capacity`, the names at most
# `namesSize` bytes with their NULs), and 1 while a step to the next
# process is asked for.
proc ::gdb::control::ProcessBreaks {} {
    variable processStep
    variable waitingNames
    variable capacity
    variable namesSize
    set names [lsort -unique $waitingNames]
    set addresses [lsort -integer -unique [Enabled process]]
    foreach kind {addresses names} {
        if {[llength [set $kind]] > $capacity} {
            puts stderr "telva_gdb: [llength [set $kind]] process breakpoints, only the first\
                $capacity kept"
            set $kind [lrange [set $kind] 0 [expr {$capacity - 1}]]
        }
    }
    set bytes 0
    set kept {}
    foreach name $names {
        incr bytes [expr {[string length [encoding convertto utf-8 $name]] + 1}]
        if {$bytes > $namesSize} {
            puts stderr "telva_gdb: the names of process breakpoints exceed $namesSize bytes,\
                only the first [llength $kept] kept"
            break
        }
        lappend kept $name
    }
    return [list $addresses $kept [expr {$processStep ? 1 : 0}]]
}

# Writes the process block when its contents changed; its count of changes
# last, so that the program reads the whole of it. The names go in one
# write of their bytes at offset 1040 (Control.h), each followed by a NUL.
proc ::gdb::control::WriteProcessBreaks {} {
    variable processBreaksWritten
    set wanted [ProcessBreaks]
    if {$wanted eq $processBreaksWritten || ![ProcessBlock]} {
        return
    }
    lassign $wanted addresses names step
    set block telva_v2_control_process_breaks
    set i 0
    foreach address $addresses {
        gdb_execute "set var $block.addresses\[$i\] = $address"
        incr i
    }
    gdb_execute "set var $block.address_count = $i"
    if {[llength $names]} {
        set bytes ""
        foreach name $names {
            append bytes [encoding convertto utf-8 $name] "\0"
        }
        gdb_write_mem [expr {[block_address $block] + 1040}] $bytes
    }
    gdb_execute "set var $block.name_count = [llength $names]"
    gdb_execute "set var $block.step = $step"
    gdb_execute "set var $block.changes = $block.changes + 1"
    set processBreaksWritten $wanted
}

# Whether the program has the process block (a program linked with an
# older run-time has not: its process breakpoints stop nothing, said once).
proc ::gdb::control::ProcessBlock {} {
    variable processBlock
    if {$processBlock eq ""} {
        set processBlock [expr {![catch {gdb_eval_silent &telva_v2_control_process_breaks}]}]
        if {!$processBlock} {
            puts stderr "telva_gdb: the program's run-time has no process breakpoints"
        }
    }
    return $processBlock
}

proc ::gdb::control::now {} {
    if {![gdb_program alive] || [gdb_program running]} {
        return {}
    }
    if {[catch {gdb_dispatch now} now]} {
        return {}
    }
    return $now
}

# An unsigned decimal number in its plain form (no leading zeros); an error
# for any other word.
proc ::gdb::control::Unsigned {word} {
    if {![regexp {^[0-9]+$} $word]} {
        return -code error "A breakpoint's time or address is an unsigned number, not \"$word\"."
    }
    set word [string trimleft $word 0]
    if {$word eq ""} {
        return 0
    }
    return $word
}

proc ::gdb::control::break_set {kind removed added changes {names {}}} {
    variable breakSets
    variable waitingNames
    if {![dict exists $breakSets $kind]} {
        return -code error "Unknown kind of breakpoint: $kind"
    }
    if {[llength $changes] % 2 != 0} {
        return -code error "The changes of breakpoints are pairs of a number and a flag."
    }
    set set [dict get $breakSets $kind]
    foreach word $removed {
        dict unset set [Unsigned $word]
    }
    foreach word $added {
        dict set set [Unsigned $word] 1
    }
    foreach {word flag} $changes {
        if {![string is boolean -strict $flag]} {
            return -code error "A breakpoint's flag is 1 or 0, not \"$flag\"."
        }
        dict set set [Unsigned $word] [expr {$flag ? 1 : 0}]
    }
    dict set breakSets $kind $set
    if {$kind eq "process"} {
        set waitingNames [lsort -unique $names]
    }
    SetsChanged
    return
}

# The session's break sets changed: the program hears of it now when
# stopped; while it runs, at a quiet stop made for it when its blocks would
# change. The session tells the sets after the debugger told it of the
# records, which may be after a run command set the program going: the next
# resume may never come, or come after the breakpoint's activation.
proc ::gdb::control::SetsChanged {} {
    variable processBreaksWritten
    if {![gdb_program alive] || ![gdb_program running]} {
        Changed
        return
    }
    if {[available] && ([RequestsChanged [Requests] [Watches]] ||
                        [ProcessBreaks] ne $processBreaksWritten)} {
        ::v2::gdb::stop_and_eval_and_keep_state ::gdb::control::Changed
    }
    return
}

proc ::gdb::control::break_add {kind addresses names} {
    variable breakSets
    variable waitingNames
    if {![dict exists $breakSets $kind]} {
        return -code error "Unknown kind of breakpoint: $kind"
    }
    set numbers [lmap word $addresses {Unsigned $word}]
    set set [dict get $breakSets $kind]
    foreach number $numbers {
        dict set set $number 1
    }
    dict set breakSets $kind $set
    if {$kind eq "process"} {
        set waitingNames [lsort -unique [concat $waitingNames $names]]
    }
    return
}

proc ::gdb::control::break_sets {} {
    variable breakSets
    variable waitingNames
    return [dict merge $breakSets [dict create names $waitingNames]]
}

# The enabled numbers of one break set; times only those the request block
# can hold (below 2^63: all bits set is no time).
proc ::gdb::control::Enabled {kind} {
    variable breakSets
    set found {}
    dict for {number flag} [dict get $breakSets $kind] {
        if {$flag && ($kind ne "time" || $number <= 0x7FFFFFFFFFFFFFFF)} {
            lappend found $number
        }
    }
    return $found
}

# The user's breakpoints changed: the program hears of it now when stopped,
# else at its next resume.
proc ::gdb::control::breakpoints_changed {} {
    Changed
}

proc ::gdb::control::step_process {} {
    if {[gdb_program running]} {
        ::v2::gdb::stop_and_eval_and_keep_state ::gdb::control::ArmProcessStep
        return
    }
    ArmProcessStep
    return [resume]
}

proc ::gdb::control::ArmProcessStep {} {
    variable processStep
    set processStep 1
    if {[available]} {
        WriteWatches
    }
    return
}

# The times (ticks, the data of the record) of the enabled user-defined
# time breakpoints of gdb:breakpoints.
proc ::gdb::control::UserTimes {} {
    set found {}
    if {![info exists ::gdb::breakpoints::userDefined]} {
        return $found
    }
    dict for {number breakpoint} $::gdb::breakpoints::userDefined {
        lassign $breakpoint specification enabled
        set fields [split $specification @]
        set data [lindex $fields 3]
        if {$enabled && [string match *time_breakpoint [lindex $fields 2]] &&
            [string is wideinteger -strict $data] && $data >= 0} {
            lappend found $data
        }
    }
    return $found
}

# 1 from the program's exit stop until the program goes on from it unseen
# (a driver that sees gdb idle meanwhile has no stop to report), else 0.
proc ::gdb::control::going_on {} {
    variable goingOn
    return [expr {[info exists goingOn] && $goingOn}]
}

proc ::gdb::control::resume {{step 0}} {
    variable stepWritten
    variable pauseDue
    if {[available]} {
        # Nothing new for the program (a plain continue from a process's
        # stop, say): its slice goes on as it was, without a pause.
        set wanted [Requests]
        set watches [Watches]
        if {$step != 0 || $pauseDue || [RequestsChanged $wanted $watches]} {
            Pause
        }
        write_requests $wanted $watches
        if {$step != 0 || $stepWritten} {
            Set step $step
            set stepWritten [expr {$step != 0}]
        }
    }
    return [::gdb::commands::Resume cont]
}

# A stop inside a slice of the program's run (a process runs): the slice
# ends at the end of the current delta cycle, so that the requests written
# now apply from there rather than from the slice's end.
proc ::gdb::control::Pause {} {
    variable pauseDue
    variable calling
    variable afterCall
    set pauseDue 0
    if {![catch {gdb_eval_silent telva_v2_control_state.in_slice} inSlice] && $inSlice == 1} {
        # gdb serves its events while the call runs, ours too: a script
        # that wants the program stopped then waits for the call's end
        # (an interrupt would abandon the call), and asks again from the
        # event loop.
        # A SIGINT that reaches the program meanwhile is reported after the
        # call, which goes on (gdb_program call); the window's Stop asked
        # for meanwhile stops the program once it runs again.
        set calling 1
        try {
            gdb_program call "call (void)telva_v2_control_pause()"
        } finally {
            set calling 0
            set scripts $afterCall
            set afterCall {}
            foreach script $scripts {
                after 0 $script
            }
        }
    }
}

proc ::gdb::control::calling {} {
    variable calling
    return $calling
}

# Evaluates `script` once the run control's call into the program ended
# (from the event loop; the program may run again by then).
proc ::gdb::control::after_call {script} {
    variable afterCall
    lappend afterCall $script
}

# A step asked for while the program runs: written at a quiet stop, the
# program goes on.
proc ::gdb::control::step {step} {
    if {[gdb_program running]} {
        ::v2::gdb::stop_and_eval_and_keep_state [list ::gdb::control::StepAtQuietStop $step]
        return
    }
    return [resume $step]
}

proc ::gdb::control::StepAtQuietStop {step} {
    variable stepWritten
    Pause
    Set step $step
    set stepWritten [expr {$step != 0}]
}

proc ::gdb::control::Ticks {ticks} {
    if {![string is wideinteger -strict $ticks] || $ticks < 0} {
        return -code error "A time is a number of ticks, not \"$ticks\"."
    }
    return [expr {wide($ticks)}]
}

# Writes the requests now when the program is stopped; a running program
# gets them at its next stop (resume writes them).
proc ::gdb::control::Changed {} {
    if {[gdb_program alive] && ![gdb_program running]} {
        # Stopped inside a slice (a process, or a quiet stop while the
        # program runs): the slice ends at its delta cycle's end, so that a
        # new break time or watch is not passed by.
        if {![available]} {
            return
        }
        set wanted [Requests]
        set watches [Watches]
        if {[RequestsChanged $wanted $watches]} {
            Pause
        }
        write_requests $wanted $watches
    }
}

proc ::gdb::control::add_time {ticks} {
    variable times
    variable lastAdded
    set ticks [Ticks $ticks]
    dict incr times $ticks
    set lastAdded $ticks
    Changed
    return
}

proc ::gdb::control::remove_time {ticks} {
    variable times
    variable spentRunFor
    set ticks [Ticks $ticks]
    if {![dict exists $times $ticks]} {
        return
    }
    if {$ticks eq $spentRunFor} {
        set spentRunFor ""
    }
    if {[dict get $times $ticks] > 1} {
        dict incr times $ticks -1
    } else {
        dict unset times $ticks
    }
    Changed
    return
}

proc ::gdb::control::add_action {id ticks script} {
    variable actions
    dict set actions $id [list [Ticks $ticks] $script]
    Changed
    return
}

proc ::gdb::control::remove_action {id} {
    variable actions
    dict unset actions $id
    Changed
    return
}

proc ::gdb::control::set_timing_model {model} {
    variable timingModel
    set timingModel [expr {$model ? 1 : 0}]
    if {![gdb_program alive]} {
        return
    }
    if {[gdb_program running]} {
        ::v2::gdb::stop_and_eval_and_keep_state \
            [list ::gdb::control::Set timing_model $timingModel]
    } elseif {[available]} {
        Set timing_model $timingModel
    }
    return
}

proc ::gdb::control::block_address {name} {
    variable blockAddresses
    if {![dict exists $blockAddresses $name]} {
        # The name is the run-time's own, never a user's text.
        if {[catch {gdb_eval_silent "(unsigned long)&$name"} address] ||
            ![string is wideinteger -strict $address] || $address <= 0} {
            set address ""
        }
        dict set blockAddresses $name $address
    }
    return [dict get $blockAddresses $name]
}

proc ::gdb::control::updating_signal {} {
    variable lastStop
    # Only an event stop is made in a signal's update; the word reads null
    # again as soon as the program left that stop.
    if {[lindex $lastStop 0] ne "event" || ![available] || ![gdb_program alive] ||
        [gdb_program running]} {
        return 0
    }
    set address [block_address telva_v2_control_updating]
    if {$address eq "" || [catch {gdb_read_mem $address 4} bytes] ||
        [binary scan $bytes iu signal] != 1} {
        return 0
    }
    return $signal
}

# The state block's recording position (Control.h: offset 68, 64 bits,
# little-endian), read in one memory read at the block's address.
proc ::gdb::control::recording_position {} {
    if {![available]} {
        return 0
    }
    set address [block_address telva_v2_control_state]
    if {$address eq "" || [catch {gdb_read_mem [expr {$address + 68}] 8} bytes] ||
        [binary scan $bytes wu position] != 1} {
        return 0
    }
    return $position
}

# The recording's last event in one memory read (Recording.h: 0 time, 8
# delta, 16 recorded; little-endian).
proc ::gdb::control::last_event {} {
    variable stopLastEvent
    if {[AtReadStop] && $stopLastEvent ne ""} {
        return [lindex $stopLastEvent 0]
    }
    set address [block_address telva_v2_last_event]
    if {$address eq "" || [catch {gdb_read_mem $address 20} bytes] ||
        [binary scan $bytes wuwuiu time delta recorded] != 3 || $recorded != 1} {
        return {}
    }
    return [list $time $delta]
}

# The NUL-terminated text at `address` of the stopped program: one memory
# read up to the end of its page (at most 256 bytes; the page of its first
# byte is mapped), the bounded read of a C string (nameLimit bytes) for a
# longer one. An error when it cannot be read or has no end within the
# bound: the program may have overwritten the pointer.
proc ::gdb::control::CString {address} {
    variable nameLimit
    set count [expr {min(256, 4096 - ($address % 4096))}]
    if {![catch {gdb_read_mem $address $count} bytes]} {
        set end [string first \0 $bytes]
        if {$end >= 0} {
            return [encoding convertfrom utf-8 [string range $bytes 0 [expr {$end - 1}]]]
        }
    }
    return [gdb_c_string "(const char*)$address" $nameLimit]
}

# gdb:session's count of the program's stops; empty without the session.
proc ::gdb::control::SessionStops {} {
    if {[info exists ::gdb::session::stopCount]} {
        return $::gdb::session::stopCount
    }
    return ""
}

proc ::gdb::control::actual_process {} {
    variable lastStop
    if {[AtReadStop] && [lindex $lastStop 0] eq "process" && [gdb_program alive]} {
        set name [lindex $lastStop 3]
        # The run-time's own processes (its event watches) are none of the
        # design's.
        return [expr {[string match telva_v2_* $name] ? "" : $name}]
    }
    return [gdb_current_process]
}

proc ::gdb::control::last_stop {} {
    variable lastStop
    return $lastStop
}

proc ::gdb::control::before_entry {} {
    variable lastStop
    return [expr {[AtReadStop] && [lindex $lastStop 0] eq "process" && [gdb_program alive]}]
}

# Reads the state block after a stop; empty when the stop is not in the
# hook. The whole block in one read (Control.h: 0 version, 4 reason, 8
# time, 16 delta, 24 the actual process's name, 28 stops, 68 the
# recording position, 76 the spawned table's count, 80 the last event, 100
# the name; little-endian); the first 76 bytes of a version 1 block, then
# the name.
proc ::gdb::control::ReadStop {} {
    variable reasons
    variable stopsSeen
    variable stateAddress
    variable stopPosition
    variable stopSpawned
    variable stopLastEvent
    if {![available]} {
        return {}
    }
    if {$stateAddress eq ""} {
        set stateAddress [block_address telva_v2_control_state]
        if {$stateAddress eq ""} {
            return {}
        }
    }
    # The control counts its stops: a count that moved is a stop of its own
    # (gdb's stop in the hook lies past its prologue, not at its address).
    if {([catch {gdb_read_mem $stateAddress 228} bytes] &&
         [catch {gdb_read_mem $stateAddress 76} bytes]) ||
        [binary scan $bytes iuiuwuwuiuiux36wu version reason time delta name stops \
             position] != 7 || $stops == $stopsSeen} {
        return {}
    }
    set stopsSeen $stops
    set stopPosition $position
    set reason [lindex $reasons $reason]
    variable stopRanNothing [expr {$reason eq "nodelta"}]
    if {$stopRanNothing} {
        set reason delta
    }
    set stopSpawned ""
    set stopLastEvent ""
    set process ""
    if {$version >= 2 && [binary scan $bytes @76iuwuwuiua128 spawned eventTime eventDelta \
                              recorded kept] == 5} {
        set stopSpawned $spawned
        # One element: the last event, or none while nothing is recorded.
        set stopLastEvent [list [expr {$recorded == 1 ? [list $eventTime $eventDelta] : {}}]]
        set kept [string range $kept 0 [expr {[string first \0 $kept] - 1}]]
        if {$kept ne ""} {
            set process [encoding convertfrom utf-8 $kept]
            set name 0
        }
    }
    if {$name != 0 && [catch {set process [CString $name]}]} {
        # What else the stop says is told; the name is not.
        puts stderr "telva_gdb: the run-time's process name is unreadable"
    }
    variable stopWatched {}
    if {$reason eq "event"} {
        set stopWatched [Watched]
    }
    return [list $reason $time $delta $process]
}

# What the event stop the program stands at was made for: {KIND NAME}, read
# in one memory read (Control.h's telva_v2_control_watched: 0 kind, 4 the
# name's address; little-endian) and the name as the process name is read;
# empty when the program has no such block or it cannot be read.
proc ::gdb::control::Watched {} {
    set address [block_address telva_v2_control_watched]
    if {$address eq "" || [catch {gdb_read_mem $address 8} bytes] ||
        [binary scan $bytes iuiu kind name] != 2 || $kind ni {1 3} || $name == 0 ||
        [catch {CString $name} text]} {
        return {}
    }
    return [list $kind $text]
}

# Whether the control's stop read last is where the program still stands.
proc ::gdb::control::AtReadStop {} {
    variable stopSeenAt
    return [expr {$stopSeenAt ne "" && $stopSeenAt == [SessionStops]}]
}

proc ::gdb::control::stop_spawned_count {} {
    variable stopSpawned
    set count [expr {[AtReadStop] ? $stopSpawned : ""}]
    set stopSpawned ""
    return $count
}

# The text gdb prints for a C string at `address` ("0x... \"top.p\""),
# without the address and quotes.
proc ::gdb::control::ProcessName {address} {
    set printed [gdb_eval_silent "(const char*)$address"]
    if {![regexp {"(.*)"} $printed -> name]} {
        return ""
    }
    return $name
}

proc ::gdb::control::handle_stop {} {
    set quiet [HandleStop]
    if {!$quiet} {
        RunEnded
    }
    return $quiet
}

proc ::gdb::control::run_for {} {
    variable times
    variable lastAdded
    variable runFor
    variable spentRunFor
    # The window's run for a time added its time last (or, running to the
    # same time again, added none: the time added last is that one).
    set runFor [expr {$lastAdded ne "" && [dict exists $times $lastAdded] ? $lastAdded : ""}]
    if {$runFor eq $spentRunFor} {
        set spentRunFor ""
    }
    return [resume]
}

# A stop is reported: the run command that ran up to it is over. A run for
# a time that another stop ended leaves no breakpoint at its time, as
# gdb's until leaves none at its place: a later run passes that time.
proc ::gdb::control::RunEnded {} {
    variable runFor
    variable spentRunFor
    if {$runFor eq ""} {
        return
    }
    set spentRunFor $runFor
    set runFor ""
    if {[available] && [gdb_program alive] && ![gdb_program running]} {
        # The slice the program runs ends at that time all the same, and
        # goes on there without a stop.
        write_requests
    }
}

proc ::gdb::control::HandleStop {} {
    variable lastStop
    variable reportedStop
    variable actions
    variable times
    variable processStep
    variable stepLine
    variable stepProcess
    variable afterEntry
    # The step that ran up to this stop, and what was to follow the quiet
    # entry of a process: both end here unless the stop goes on with them.
    set step $stepLine
    set stepLine ""
    set follow $afterEntry
    set afterEntry ""
    set stop [ReadStop]
    set reporting [::gdb::intro::stopped [lindex $stop 0]]
    if {$stop eq ""} {
        if {$follow ne "" && ![catch {gdb_process_entry hit} hit] && $hit} {
            # The process entered its own code: the step goes on there.
            set ::gdb::session::stepping 1
            after 0 [list ::gdb::control::StepOn $follow]
            return 1
        }
        set processStep 0
        set reportedStop {}
        return 0
    }
    set lastStop $stop
    variable stopSeenAt [SessionStops]
    lassign $stop reason time
    if {$reason eq "process" && [LineStep $step] && [lindex $stop 3] ne "" &&
        [lindex $stop 3] eq $stepProcess} {
        # A process breakpoint on the process that steps one line, met as
        # the process goes on within that line (its wait returns, in the
        # line's own code or in a call the line makes): the line's step is
        # not over, as gdb's own step and next go on over the wait. The
        # program runs to where the frame the step began in goes on (the
        # return from the call that waited), and the step goes on from
        # there; one instruction's step ends there.
        # Only a thread that goes on where it waited ("*ADDRESS" in its own
        # code): the next activation of a method, or a thread's first run,
        # is a stop of its own, as gdb's breakpoint on the function is. A
        # step over more than a line (finish, until or advance to a place,
        # the run to a line) ends at the breakpoint's hit, as gdb's own ends
        # at any breakpoint it meets.
        set instruction [expr {[string trim $step] in {stepi si nexti ni}}]
        set how [expr {$instruction ? {step} : {quiet step}}]
        if {![catch {gdb_process_entry break {*}$how} location] &&
            [string match {\**} $location]} {
            if {!$instruction} {
                set afterEntry $step
            }
            # Still the step's while the program runs there: a second wait
            # in that call is passed over the same way.
            set stepLine $step
            set ::gdb::session::stepping 1
            after 0 ::gdb::control::resume
            return 1
        }
        catch {gdb_process_entry forget}
    }
    if {$reason eq "elaborated" && ![StopAfterElaboration]} {
        # The run-time stopped for the design only: the program goes on
        # unseen, after the report of the elaboration when there is one.
        if {$reporting} {
            set ::gdb::intro::resumeAfterReport 1
        } else {
            after 0 ::gdb::control::resume
        }
        return 1
    }
    if {$reason eq "start"} {
        # Asked for to set something up at the start: the program goes on
        # unseen.
        after 0 ::gdb::control::resume
        return 1
    }
    if {$reason eq "exit"} {
        # The program ends: the time its simulation ended at is told (the
        # run shows it after the end), and the program goes on to its end
        # unseen. No position: nothing was recorded since the last stop.
        variable timingModel
        ::gdb::session::Notify ::v2::simulation::update_callback \
            [lrange $stop 1 2] [expr {$timingModel ? "AT" : "LT"}] {} {}
        # Until it goes on, a driver that sees gdb idle asks going_on.
        variable goingOn 1
        after 0 {
            set ::gdb::control::goingOn 0
            ::gdb::control::resume
        }
        return 1
    }
    # A stop of the program ends a step to the next process. A process stop
    # took it: the program cleared it in its block, which now holds no
    # step, so that the next step to a process writes it again.
    set processStep 0
    if {$reason eq "process"} {
        variable processBreaksWritten
        lset processBreaksWritten 2 0
    }
    if {$reason ne "time"} {
        set reportedStop $stop
        ConsoleStop $stop
        return 0
    }
    set due {}
    dict for {id action} $actions {
        if {[lindex $action 0] == $time} {
            lappend due $id [lindex $action 1]
        }
    }
    if {$due eq {}} {
        set reportedStop $stop
        ConsoleStop $stop
        return 0
    }
    foreach {id script} $due {
        dict unset actions $id
    }
    # Only timed actions were due: the program goes on unseen once they ran.
    set report [expr {[dict exists $times $time] || $time in [UserTimes] ||
                      $time in [Enabled time]}]
    if {$report} {
        # The stop is reported once they ran.
        set reportedStop $stop
    }
    after 0 [list ::gdb::control::RunActions $due $report]
    return 1
}

# The labels of the control's stops on gdb's console, by reason.
namespace eval ::gdb::control {
    variable consoleLabels {
        elaborated "Elaboration done" time "Time breakpoint" delta "Delta cycle step"
        timestep "Time step" end "Simulation ended" software "Software instruction"
        event "Event breakpoint" start "Start"
    }
}

# gdb's console shows a stop of the control's as gdb shows a breakpoint's
# (gdb's own report of the trap is held back, telva_host/output.py): a
# process stop with the process's name and where the process stands in
# its own code ("Process top.p.run, Module::run (this=0x...) at FILE:LINE"
# and the line), an event or channel stop with the breakpoint's kind and
# object ("Channel breakpoint top.flag, time 14 ns, delta 23"), any other
# with its label, time and delta cycle ("Time breakpoint, time 20 ns,
# delta 3"); a step to the next delta cycle that found none pending says
# so ("No delta cycle is pending at 65 ns").
proc ::gdb::control::ConsoleStop {stop} {
    variable consoleLabels
    variable stopWatched
    lassign $stop reason time delta process
    if {$reason eq "process"} {
        set place ""
        catch {set place [gdb_process_entry where]}
        set text "\nProcess $process"
        if {$place ne ""} {
            append text ", [string trimright $place \n]"
        }
    } else {
        set label [expr {[dict exists $consoleLabels $reason] ?
                         [dict get $consoleLabels $reason] : "Stopped"}]
        if {$reason eq "event" && $stopWatched ne ""} {
            # Named as the Breakpoints tab names the breakpoint ("channel
            # top.flag").
            lassign $stopWatched kind name
            set label "[expr {$kind == 3 ? "Channel" : "Event"}] breakpoint $name"
        }
        set text "\n$label, time [TimeText $time], delta $delta"
    }
    variable stopRanNothing
    if {$reason eq "delta" && $stopRanNothing} {
        # The step ran nothing: the program stands where it stood.
        set text "\nNo delta cycle is pending at [TimeText $time]"
    }
    catch {
        puts stdout $text
        flush stdout
    }
}

# `ticks` of the stopped program's time base as a time with the largest
# unit that counts it whole ("20 ns"); the ticks themselves when the base
# cannot be read.
proc ::gdb::control::TimeText {ticks} {
    if {[catch {gdb_eval_silent telva_v2_control_state.time_resolution} resolution] ||
        ![string is wideinteger -strict $resolution] || $resolution <= 0 ||
        ![string is wideinteger -strict $ticks]} {
        return "$ticks ticks"
    }
    set femtoseconds [expr {$ticks * $resolution}]
    if {$femtoseconds == 0} {
        return "0 s"
    }
    foreach {unit size} {s 1000000000000000 ms 1000000000000 us 1000000000 ns 1000000
                         ps 1000 fs 1} {
        if {$femtoseconds % $size == 0} {
            return "[expr {$femtoseconds / $size}] $unit"
        }
    }
}

# Runs the timed actions `due` ({ID SCRIPT ...}) at a stop, from the event
# loop (each may wait for the program); then the stop is reported
# (`report` 1) or the program goes on.
proc ::gdb::control::RunActions {due report} {
    foreach {id script} $due {
        if {[catch {RunAction $script} message]} {
            puts stderr "telva_gdb: the timed action $id failed: $message"
        }
    }
    if {$report} {
        variable reportedStop
        ConsoleStop $reportedStop
        ::gdb::session::report_stop
    } elseif {[gdb_program alive] && ![gdb_program running]} {
        resume
    }
}

# One timed action's script: evaluated by the program that drives this
# debugger in the simulation's public interpreter, the trace requests it
# answers then run in the debuggee's interpreter; without that program the
# script runs in the debuggee's interpreter itself.
proc ::gdb::control::RunAction {script} {
    set child [::gdb::conversation::interpreter]
    set connection [::gdb::session::program]
    if {$connection eq ""} {
        return [$child eval $script]
    }
    set requests [$connection call [list ::v2::simulation::public_eval_and_return_action $script]]
    return [$child eval $requests]
}

proc ::gdb::control::reported_stop {} {
    variable reportedStop
    return $reportedStop
}

# Whether the program's environment asks for the stop after elaboration.
# A program we did not start (its environment unknown: attached to by
# someone else's script) keeps every stop: nothing resumes it behind its
# driver's back.
proc ::gdb::control::StopAfterElaboration {} {
    set environment [::gdb::intro::program_start_environment]
    if {$environment eq ""} {
        return 1
    }
    return [expr {[dict exists $environment V2_STOP_AFTER_ELABORATION] &&
                  [dict get $environment V2_STOP_AFTER_ELABORATION] eq "1"}]
}

proc ::gdb::control::progress {{again ""}} {
    variable lastStop
    variable stopsSeen
    variable progressStops
    # Only a stop of the control's since the last report (or again).
    if {$lastStop eq "" || ($again ne "-again" && $progressStops == $stopsSeen)} {
        return {}
    }
    set progressStops $stopsSeen
    lassign $lastStop reason time delta
    variable timingModel
    # A run that records nothing has no position for the converter. The
    # position is the one the state block held at that stop (the run-time
    # writes it at its stops only).
    variable stopPosition
    set position $stopPosition
    if {$position == 0} {
        set position ""
    }
    return [list [list $time $delta] [expr {$timingModel ? "AT" : "LT"}] {} $position]
}

# The progress report of a stop that was not the control's: the
# simulation's time and delta where the program stands, no update, no
# position; empty before the program has a simulation.
proc ::gdb::control::own_stop_progress {} {
    variable timingModel
    set now [now]
    if {[llength $now] < 2} {
        return {}
    }
    return [list [lrange $now 0 1] [expr {$timingModel ? "AT" : "LT"}] {} ""]
}

# A request of the simulated program's scripts (package pelmar_sc:control,
# in the debuggee's interpreter): OPERATION add_time, remove_time,
# add_action, remove_action, break_set or report, and its words.
proc ::gdb::control::from_debuggee {operation args} {
    switch -exact -- $operation {
        add_time - remove_time - add_action - remove_action - break_set {
            return [$operation {*}$args]
        }
        report {
            # The program's state told again (the update of the simulation).
            if {[gdb_program alive] && ![gdb_program running]} {
                ::gdb::session::report_status
            }
            return
        }
        default {
            return -code error "Unknown request of the simulated program: $operation"
        }
    }
}

proc ::v2::switch_to_lt_model {} {
    ::gdb::control::set_timing_model 0
}

proc ::v2::switch_to_at_model {} {
    ::gdb::control::set_timing_model 1
}

proc ::v2::gdb::switch_to_process {process data} {
    if {![string is wideinteger -strict $process] || $process == 0} {
        set ::gdb::session::logicalProcess ""
        catch {gdb_process_view choose 0}
        ::gdb::control::ReportChoice
        return
    }
    # The stack shown and the stack commands typed are that process's; its
    # name read at its offsets.
    set name ""
    catch {set name [gdb_process_view choose $process]}
    if {$name eq ""} {
        catch {
            set name [::gdb::control::ProcessName [gdb_eval_silent \
                "(long)((sc_core::sc_object*)$process)->m_name._M_dataplus._M_p"]]
        }
    }
    set ::gdb::session::logicalProcess $name
    ::gdb::control::ReportChoice
    return
}

# The program is set going: the stack looked at was the chosen process's at
# the stop that ends now; the next stop shows the stack where the program
# stops (the logical process's name stays until another is chosen).
proc ::gdb::control::forget_process_choice {} {
    catch {gdb_process_view choose 0}
}

# A choice of the process to look at, made while the program is stopped
# and known as stopped, is reported at once (its stack and name); one made
# at a quiet stop shows with the next stop.
proc ::gdb::control::ReportChoice {} {
    if {!$::gdb::session::busy && [gdb_program alive] && ![gdb_program running]} {
        ::gdb::session::report_status
    }
}

# A step or next from a stop before a process's activation (a process
# breakpoint's, or a step to the next process) would run the scheduler's
# switch and the whole activation: the program runs instead until that
# process enters its own code -- where a thread resumes after its wait, or
# the function of a method or of a thread that has not run yet -- and,
# without `follow`, stops there; with it, `follow` runs from there (the
# place is the one the stop showed on the console: the step goes where
# gdb's goes from that line). Answers 0, doing nothing, when the last stop
# is no such one or the place cannot be told.
proc ::gdb::control::enter_process {{follow ""}} {
    variable reportedStop
    variable afterEntry
    if {[lindex $reportedStop 0] ne "process" || ![gdb_program alive] ||
        [gdb_program running]} {
        return 0
    }
    set how [expr {$follow eq "" ? {} : {quiet}}]
    if {[catch {gdb_process_entry break {*}$how} location] || $location eq ""} {
        return 0
    }
    resume
    if {$follow ne ""} {
        set afterEntry $follow
        set ::gdb::session::stepping 1
    }
    return 1
}

# A user's step (a gdb command line that ends by itself, or "-place" for
# the run to a place) begins: its line, the process it begins in and its
# frame are kept while it runs.
proc ::gdb::control::step_begins {line} {
    variable stepLine
    variable stepProcess
    set stepProcess ""
    catch {set stepProcess [gdb_current_process]}
    catch {gdb_process_entry begin}
    set stepLine $line
}

# Whether the step `line` (step_begins) steps one line or one
# instruction: step, next or until without a word, stepi, nexti.
proc ::gdb::control::LineStep {line} {
    return [expr {[regexp {^\s*(\S+)\s*$} $line -> word] &&
                  $word in {step s next n until u stepi si nexti ni}}]
}

# The step `line` goes on where the process is back in its own code (or,
# from a process stop, finishes there); when it cannot, the stop there is
# reported.
proc ::gdb::control::StepOn {line} {
    if {![gdb_program alive] || [gdb_program running]} {
        return
    }
    if {[catch {::gdb::commands::Resume $line} message]} {
        puts stderr "telva_gdb: $message"
        ::gdb::session::report_stop
    }
}
