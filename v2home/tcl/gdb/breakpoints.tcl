# Package gdb:breakpoints: the breakpoints of the debugger side, reported to
# the program as records, and set again from records.
#
# A record is a list of 16 positions (src/gdb/GdbBreakpoint.h reads 0, 1,
# 3, 5, 6, 13, 14 and 15; the others are written here and come back
# unchanged):
#
#   0  number          gdb's, or from 100001 for user-defined breakpoints
#   1  file            the full path of the first location's source
#   2  function        the first location's function
#   3  line            the first location's line (0 when none)
#   4  address         the first location's address ("0x...")
#   5  type            "breakpoint", "hw breakpoint", "watchpoint", "hw
#                      watchpoint", "read watchpoint", "acc watchpoint",
#                      "catchpoint" or "user defined"
#   6  enabled         1 or 0
#   7  hits            how often it was hit
#   8  condition       its condition (empty when none)
#   9  temporary       1 for a temporary breakpoint
#   10 ignore count
#   11 thread          -1 for every thread
#   12 pending         1 while no location is known
#   13 specification   the location (or watched expression) it was set
#                      with; "@SHOWN@PROCEDURE@DATA" for a user-defined one
#   14 function        the location text when it names a function, else
#                      FILE:LINE of the first location (empty when none)
#   15 master          -1 (no breakpoint is another's sub-breakpoint here)
#
# User-defined breakpoints (the program's own breakpoints on simulated time,
# processes, events, channels, elaboration and exit) are kept here, not in
# gdb: they are listed, enabled, disabled and deleted like gdb's. The run
# control (gdb:control) makes the enabled time ones (procedure
# ::v2::gdb::user_defined::time_breakpoint, data the ticks) stop the
# program. The process, event and primitive-channel ones are the user's
# records only: the program that drives this debugger resolves each in its
# design and tells the run control what the simulated program compares (an
# object's address, or the name of a process not made yet), with the
# record when a row sets it (::v2::gdb::user_defined_break), else as the
# differences of its lists once it heard of the record. The others stop
# nothing.
#
# Public procedures:
#   ::gdb::breakpoints::records
#       the records of every breakpoint, gdb's first
#   ::gdb::breakpoints::restore RECORDS
#       sets each record's breakpoint again; answers the records that
#       could not be set (kept for procede_restoring_breakpoints)
#   ::v2::gdb::set_breakpoint RECORD, ::v2::gdb::set_breakpoints RECORDS
#       the same for one record or a list; the records that could not be set
#       are kept too and answered
#   ::v2::gdb::procede_restoring_breakpoints
#       tries the kept records again (retry_pending); answers those still
#       not set
#   ::gdb::breakpoints::retry_pending
#       unless the program runs, tries the kept records again; when some
#       could be set now (a breakpoint in a library, once the program's
#       libraries are loaded), the program that drives this debugger is
#       told the records still kept
#       (::v2::simulation::update_pending_breakpoints RECORDS, posted).
#       Answers the records still kept; nothing is tried while the program
#       runs or without kept records
#   ::gdb::breakpoints::forget_pending
#       forgets the kept records (a new run brings its own)
#   gdb_set_bp_addr ADDRESS temp|normal
#       a breakpoint at the address (a number), temporary or not
#   ::gdb::breakpoints::user_defined_break TEXT
#       the debugger command "user_defined_break @SHOWN@PROCEDURE@DATA"
#   ::v2::gdb::user_defined_break TEXT KIND ADDRESSES NAMES
#       a breakpoint a row of the program sets, in one request: the record
#       TEXT (as user_defined_break's), and what the simulated program
#       compares, added to the run control's break set KIND (process, event
#       or channel; gdb:control's break_add): ADDRESSES, the object's address
#       (unsigned decimal) or none, and NAMES, the name of a process not made
#       yet. Nothing is kept or added when either is refused. Answers the
#       record's number
#   ::gdb::breakpoints::modify WORD NUMBERS
#       "enable", "disable" or "delete" of the breakpoints NUMBERS (a list;
#       empty: every breakpoint)

namespace eval ::gdb::breakpoints {
    # 1 while restore sets records: the run control hears of the
    # user-defined ones once, at the end (each hearing writes every break
    # time into the program).
    variable restoring 0
    # The user-defined breakpoints: number -> {specification enabled}.
    variable userDefined [dict create]
    variable lastUserDefined 100000
    # The records that could not be set yet.
    variable pending {}
    # gdb's commands by a record's type.
    variable setCommands {
        breakpoint break {hw breakpoint} hbreak watchpoint watch {hw watchpoint} watch
        {read watchpoint} rwatch {acc watchpoint} awatch
    }
}

namespace eval ::v2::gdb {}

proc ::gdb::breakpoints::records {} {
    variable userDefined
    set records [gdb_breakpoint_records]
    dict for {number entry} $userDefined {
        lassign $entry specification enabled
        lappend records [list $number "" "" 0 "" "user defined" $enabled 0 "" 0 0 -1 0 \
                             $specification "" -1]
    }
    return $records
}

proc ::gdb::breakpoints::restore {records} {
    variable pending
    variable restoring
    set failed {}
    set outer $restoring
    set restoring 1
    try {
        foreach record $records {
            if {[catch {SetRecord $record}]} {
                lappend failed $record
            }
        }
    } finally {
        set restoring $outer
    }
    if {!$outer} {
        ControlChanged
    }
    lappend pending {*}$failed
    return $failed
}

proc ::gdb::breakpoints::forget_pending {} {
    variable pending
    set pending {}
    return
}

proc ::v2::gdb::set_breakpoint {record} {
    return [::gdb::breakpoints::restore [list $record]]
}

proc ::v2::gdb::set_breakpoints {records} {
    return [::gdb::breakpoints::restore $records]
}

proc ::v2::gdb::procede_restoring_breakpoints {} {
    return [::gdb::breakpoints::retry_pending]
}

proc ::gdb::breakpoints::retry_pending {} {
    variable pending
    if {![llength $pending] || [gdb_program running]} {
        return $pending
    }
    set records $pending
    set pending {}
    set still [restore $records]
    if {[llength $still] != [llength $records]} {
        ::gdb::session::Notify ::v2::simulation::update_pending_breakpoints $still
    }
    return $still
}

# Sets the breakpoint of one record; an error when it cannot be set.
proc ::gdb::breakpoints::SetRecord {record} {
    variable setCommands
    lassign $record - file - line address type enabled - condition temporary ignore thread - \
        specification
    if {$type eq "user defined" && [string index $specification 0] eq "@"} {
        set number [user_defined_break $specification]
        if {$enabled ne "" && [string is false -strict $enabled]} {
            modify disable $number
        }
        return
    }
    if {![dict exists $setCommands $type]} {
        return -code error "A breakpoint of type \"$type\" cannot be set again."
    }
    set command [dict get $setCommands $type]
    if {$command eq "break" && [string is true -strict $temporary]} {
        set command tbreak
    }
    if {$specification eq ""} {
        if {$file ne "" && [string is integer -strict $line] && $line > 0} {
            set specification [GdbQuoted $file:$line]
        } elseif {$address ne ""} {
            set specification *$address
        } else {
            return -code error "The record names no location."
        }
    }
    # gdb may make the breakpoint and still fail to insert it now (a
    # program attached to, not yet relocated): the breakpoint is there and
    # gdb inserts it later; only one not made counts as not set. Each of
    # these commands makes one breakpoint, numbered after the last one made
    # (a look at the last number costs nothing, one at the whole list as
    # much as the list: restoring thousands of records).
    set before [LastNumber]
    set failed [catch {gdb_execute "$command $specification"} message]
    set number [LastNumber]
    if {$number == $before} {
        if {$failed} {
            return -code error $message
        }
        return -code error "No breakpoint was made at $specification."
    }
    # A breakpoint whose condition cannot be set yet (a name of a library
    # not loaded) goes again: the record is kept whole, and a later try
    # makes one breakpoint, not a second.
    if {[catch {
        if {$condition ne ""} {
            gdb_execute "condition $number $condition"
        }
        if {[string is integer -strict $ignore] && $ignore > 0} {
            gdb_execute "ignore $number $ignore"
        }
        if {[string is integer -strict $thread] && $thread > 0} {
            gdb_execute "condition $number \$_thread == $thread"
        }
        if {$enabled ne "" && [string is false -strict $enabled]} {
            gdb_execute "disable $number"
        }
    } message]} {
        catch {gdb_execute "delete $number"}
        return -code error $message
    }
    return $number
}

# The number of the breakpoint or watchpoint gdb made last (its $bpnum); 0
# before any.
proc ::gdb::breakpoints::LastNumber {} {
    if {[catch {gdb_eval_silent {$bpnum}} number] || ![string is integer -strict $number]} {
        return 0
    }
    return $number
}

# A text as one argument of gdb's location parser: in double quotes,
# backslashes and quotes escaped.
proc ::gdb::breakpoints::GdbQuoted {text} {
    return "\"[string map [list \\ \\\\ \" \\\"] $text]\""
}

proc gdb_set_bp_addr {address kind} {
    if {![regexp {^(0[xX][0-9a-fA-F]+|[0-9]+)$} $address]} {
        return -code error "\"$address\" is not an address."
    }
    switch -exact -- $kind {
        temp {
            gdb_execute "tbreak *$address"
        }
        normal {
            gdb_execute "break *$address"
        }
        default {
            return -code error "The kind must be temp or normal, not \"$kind\"."
        }
    }
    return
}

# The run control (gdb:control) acts on the user-defined breakpoints (once
# a restore is done, while it runs).
proc ::gdb::breakpoints::ControlChanged {} {
    variable restoring
    if {!$restoring && [namespace which ::gdb::control::breakpoints_changed] ne ""} {
        ::gdb::control::breakpoints_changed
    }
}

proc ::gdb::breakpoints::user_defined_break {text} {
    variable userDefined
    variable lastUserDefined
    CheckText $text
    set number [incr lastUserDefined]
    dict set userDefined $number [list $text 1]
    ::gdb::session::breakpoints_changed
    ControlChanged
    return $number
}

proc ::v2::gdb::user_defined_break {text kind addresses names} {
    ::gdb::breakpoints::CheckText $text
    if {[namespace which ::gdb::control::break_add] ne ""} {
        ::gdb::control::break_add $kind $addresses $names
    }
    return [::gdb::breakpoints::user_defined_break $text]
}

# An error unless `text` is a user-defined breakpoint's specification.
proc ::gdb::breakpoints::CheckText {text} {
    if {[string index $text 0] ne "@" || [llength [split $text @]] < 4} {
        return -code error "usage: user_defined_break @SHOWN@PROCEDURE@DATA"
    }
}

proc ::gdb::breakpoints::modify {word numbers} {
    variable userDefined
    if {$word eq "d"} {
        set word delete
    }
    set ours {}
    set gdbs {}
    foreach number [split [string trim $numbers]] {
        if {$number eq ""} {
            continue
        }
        if {[dict exists $userDefined $number]} {
            lappend ours $number
        } elseif {[regexp {^[0-9]+(\.[0-9]+)?$|^[0-9]+-[0-9]+$} $number]} {
            lappend gdbs $number
        } else {
            return -code error "\"$number\" is not a breakpoint number."
        }
    }
    set every [expr {[llength $ours] == 0 && [llength $gdbs] == 0}]
    if {$every} {
        set ours [dict keys $userDefined]
    }
    foreach number $ours {
        switch -exact -- $word {
            enable {
                dict set userDefined $number [list [lindex [dict get $userDefined $number] 0] 1]
            }
            disable {
                dict set userDefined $number [list [lindex [dict get $userDefined $number] 0] 0]
            }
            delete {
                dict unset userDefined $number
            }
        }
    }
    if {[llength $ours]} {
        ::gdb::session::breakpoints_changed
        ControlChanged
    }
    if {$every || [llength $gdbs]} {
        return [gdb_execute [string trimright "$word [join $gdbs]"]]
    }
    return ""
}
