# Package v2:summary_report: the summary a simulation leaves in its
# directory, read for the analysis window's summary tables.
#
# THE SUMMARY FILE "JYX_TELVA_SIM_summary.tcl" (written by the simulation
# side; the sample-data tool writes it too). Text in UTF-8, one command a
# line; blank lines and lines whose first non-blank character is "#" are
# comments. A command is a Tcl list of words, taken literally (no
# substitution of any kind: "$", "[" and "\" mean what they mean in a list);
# a command continues on the next lines while its braces or quotes are open,
# for at most 64 lines. Two commands exist:
#
#   time_units UNIT      at most once: the time unit of the values below,
#                        one of fs, ps, ns, us, ms and s
#   summary KEY PAIRS    the summary of the design object KEY (its
#                        descriptor's elements joined by ".", the last one's
#                        first word), PAIRS a list of {name value}, each
#                        value a number or a list of numbers. The names the
#                        summary tables show:
#                          latency        {L}: mean call duration, time units
#                          data           D: bytes per time unit
#                          throughput     T: calls per time unit
#                          utilization    U: busy time in percent
#                          overall_power, dynamic_power, clock_power,
#                          leakage_power  {P}: the module's power
#                          attribute      {MIN AVERAGE MAX} of an attribute,
#                                         {PERCENT} of a hit/miss ratio
#                        any other name is shown as it is. A key given again
#                        adds its pairs to those given before.
#
# The file comes from a directory the user opened, so it is never run as a
# script of this interpreter: each command is evaluated, as a list, in a
# safe child interpreter that has no command but the two above (all others
# hidden, every namespace deleted).
#
# ::v2::summary_data::collect_summary_data FILE
#     Reads FILE and returns a flat list KEY PAIRS KEY PAIRS ..., one key
#     once, in the order of their first command, and leaves the file's unit
#     in ::v2::summary_data::time_units (unset when the file gives none). A
#     missing FILE answers the empty list. A FILE that is not a regular
#     file, cannot be read, or holds anything but the commands above is an
#     error naming it (and the line), and nothing of it is returned.

namespace eval ::v2::summary_data {
    # ::v2::summary_data::time_units: set by collect_summary_data when the
    # file gives a unit.

    # The state of the file being read: its unit, and its pairs by key.
    variable Unit
    variable Pairs
    # The units and the line limit of a command.
    variable Units {fs ps ns us ms s}
    variable MaxCommandLines 64
}

# Reads a summary file (see the top of this file). Returns the flat list of
# keys and pairs; sets or unsets ::v2::summary_data::time_units.
proc ::v2::summary_data::collect_summary_data {file} {
    variable time_units
    variable Unit
    variable Pairs
    variable MaxCommandLines
    unset -nocomplain time_units
    if {![file exists $file]} {
        return {}
    }
    if {![file isfile $file]} {
        return -code error "\"$file\" is not a regular file"
    }
    if {[catch {open $file r} channel]} {
        return -code error "Cannot read \"$file\": $channel"
    }
    try {
        fconfigure $channel -encoding utf-8
        set text [read $channel]
    } on error {message} {
        return -code error "Cannot read \"$file\": $message"
    } finally {
        close $channel
    }

    unset -nocomplain Unit
    set Pairs [dict create]
    set child [MakeInterpreter]
    try {
        set number 0
        set command ""
        foreach line [split $text \n] {
            incr number
            if {$command eq ""} {
                set trimmed [string trimleft $line]
                if {$trimmed eq "" || [string index $trimmed 0] eq "#"} {
                    continue
                }
                set first $number
                set command $line
            } else {
                append command \n $line
            }
            if {![string is list $command]} {
                if {$number - $first + 1 >= $MaxCommandLines} {
                    return -code error "$file:$first: not a list of words\
                        (or open for more than $MaxCommandLines lines)"
                }
                continue
            }
            # A new list without a text form: evaluated word by word,
            # nothing substituted.
            if {[catch {interp eval $child [lrange $command 0 end]} message]} {
                return -code error "$file:$first: $message"
            }
            set command ""
        }
        if {$command ne ""} {
            return -code error "$file:$first: not a list of words (or a brace or quote left open)"
        }
    } finally {
        interp delete $child
    }
    if {[info exists Unit]} {
        set time_units $Unit
    }
    set result $Pairs
    set Pairs [dict create]
    return $result
}

# A safe interpreter whose only commands are time_units and summary.
proc ::v2::summary_data::MakeInterpreter {} {
    set child [interp create -safe]
    foreach command [interp eval $child {info commands}] {
        interp hide $child $command
    }
    # The hidden ensembles still find their subcommands here.
    set namespaces [interp invokehidden $child namespace children ::]
    if {[llength $namespaces] > 0} {
        interp invokehidden $child namespace delete {*}$namespaces
    }
    interp alias $child time_units {} ::v2::summary_data::TimeUnitsCommand
    interp alias $child summary {} ::v2::summary_data::SummaryCommand
    return $child
}

# An argument as error messages quote it: at most 60 characters.
proc ::v2::summary_data::Quote {text} {
    if {[string length $text] > 60} {
        set text "[string range $text 0 56]..."
    }
    return "\"$text\""
}

# The file's "time_units UNIT".
proc ::v2::summary_data::TimeUnitsCommand {args} {
    variable Unit
    variable Units
    if {[llength $args] != 1} {
        return -code error "\"time_units\" takes one unit ([join $Units {, }])"
    }
    set unit [lindex $args 0]
    if {$unit ni $Units} {
        return -code error "unknown time unit [Quote $unit] ([join $Units {, }])"
    }
    if {[info exists Unit]} {
        return -code error "the time unit is given twice"
    }
    set Unit $unit
    return
}

# The file's "summary KEY PAIRS".
proc ::v2::summary_data::SummaryCommand {args} {
    variable Pairs
    if {[llength $args] != 2} {
        return -code error "\"summary\" takes a design object's path and a list of {name value}"
    }
    lassign $args key pairs
    if {$key eq ""} {
        return -code error "\"summary\" has an empty design object path"
    }
    if {![string is list $pairs]} {
        return -code error "the pairs of [Quote $key] are not a list"
    }
    foreach pair $pairs {
        if {![string is list $pair] || [llength $pair] != 2} {
            return -code error "[Quote $pair] of [Quote $key] is not a {name value} pair"
        }
        set value [lindex $pair 1]
        if {![string is list $value] || [llength $value] == 0} {
            return -code error "the value of [Quote [lindex $pair 0]] of [Quote $key]\
                is not a number or a list of numbers"
        }
        foreach number $value {
            if {![string is double -strict $number]} {
                return -code error "the value of [Quote [lindex $pair 0]] of [Quote $key]\
                    is not a number or a list of numbers"
            }
        }
    }
    dict lappend Pairs $key {*}$pairs
    return
}
