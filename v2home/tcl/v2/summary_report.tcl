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
# Bounds, so that what a file costs stays a small multiple of its size
# bound whatever its shape: a line or command is at most 1 MiB of text, a key has
# at most 4096 pairs, and a file at most 262144 pairs in all and as many
# keys. The file is
# read a line at a time (never split whole: 64 MiB of line ends would be
# 64 million values).
#
# The file comes from a directory the user opened, so it is never run as a
# script of this interpreter: each command is evaluated, as a list, in a
# safe child interpreter that has no command but the two above (all others
# hidden, every namespace deleted).
#
# ::v2::summary_data::collect_summary_data FILE ?MAXKEYS?
#     Reads FILE and returns a flat list KEY PAIRS KEY PAIRS ..., one key
#     once, in the order of their first command, and leaves the file's unit
#     in ::v2::summary_data::time_units (unset when the file gives none). A
#     missing FILE answers the empty list. A FILE that is not a regular
#     file, cannot be read, is larger than 64 MiB, is not UTF-8, holds
#     anything but the commands above, more than MAXKEYS keys (when given:
#     a summary names objects of its run, so the caller gives the number of
#     objects its database holds), a number word longer than 64 characters
#     or more than the bounds above is an error naming it (and the line),
#     and nothing of it is returned.

namespace eval ::v2::summary_data {
    # ::v2::summary_data::time_units: set by collect_summary_data when the
    # file gives a unit.

    # The state of the file being read: its unit, and its pairs by key.
    variable Unit
    variable Pairs
    # The units and the line limit of a command.
    variable Units {fs ps ns us ms s}
    variable MaxCommandLines 64
    # The bounds of a file: its size, and a number word's length (checked
    # before the word is read as a number, whose check takes time growing
    # faster than its length).
    variable MaxFileBytes [expr {64 << 20}]
    variable MaxNumberLength 64
    # The bounds of a command's text, of a key's pairs and of all pairs.
    variable MaxCommandBytes [expr {1 << 20}]
    variable MaxKeyPairs 4096
    variable MaxPairs 262144
    # The pairs taken so far.
    variable PairCount 0
    # The bytes read at a time.
    variable BlockBytes 65536
    # A line of ASCII text that is neither blank nor a comment (what
    # `string trimleft` leaves begins with a character other than "#").
    variable Significant {^[ \t\v\f\r\x00]*[^ \t\v\f\r\x00#\n]}
    # The keys a file may give (collect_summary_data's MAXKEYS; -1: any).
    variable MaxKeys -1
}

# Reads a summary file (see the top of this file). Returns the flat list of
# keys and pairs; sets or unsets ::v2::summary_data::time_units.
proc ::v2::summary_data::collect_summary_data {file {maxKeys -1}} {
    variable time_units
    variable Unit
    variable Pairs
    variable MaxCommandLines
    variable MaxCommandBytes
    variable MaxFileBytes
    variable MaxKeys
    variable PairCount
    variable BlockBytes
    variable Significant
    unset -nocomplain time_units
    if {![file exists $file]} {
        return {}
    }
    if {![file isfile $file]} {
        return -code error "\"$file\" is not a regular file"
    }
    if {[file size $file] > $MaxFileBytes} {
        return -code error "\"$file\" is larger than [expr {$MaxFileBytes >> 20}] MiB\
            ([file size $file] bytes)"
    }
    if {[catch {open $file rb} channel]} {
        return -code error "Cannot read \"$file\": $channel"
    }
    set MaxKeys $maxKeys
    unset -nocomplain Unit
    set Pairs [dict create]
    set PairCount 0
    set child [MakeInterpreter]
    try {
        set number 0
        set bytes 0
        set command ""
        # Blocks of the file, split into lines; `pending` the start of a
        # line the block did not end.
        set pending ""
        set more 1
        while {$more} {
            if {[catch {read $channel $BlockBytes} block]} {
                return -code error "Cannot read \"$file\": $block"
            }
            # Should the file grow under the reader.
            if {[incr bytes [string length $block]] > $MaxFileBytes} {
                return -code error "\"$file\" is larger than [expr {$MaxFileBytes >> 20}] MiB"
            }
            if {$block eq ""} {
                set more 0
                set lines [list $pending]
            } elseif {$command eq "" && [string is ascii $pending$block]
                    && ![regexp -line $Significant $pending$block]} {
                # A block of comment and blank lines, counted at once: a
                # file of comments costs no command per line. Of its lines
                # only the first, which `pending` began, can be too long.
                set end [string first \n $block]
                if {$end < 0} {
                    set end [string length $block]
                }
                if {[string length $pending] + $end > $MaxCommandBytes} {
                    return -code error "$file:[expr {$number + 1}]: a line longer than\
                        [expr {$MaxCommandBytes >> 20}] MiB"
                }
                incr number [expr {[string length $block]
                    - [string length [string map {\n {}} $block]]}]
                if {$end < [string length $block]} {
                    set pending [string range $block [string last \n $block]+1 end]
                } else {
                    append pending $block
                }
                continue
            } else {
                set lines [split $pending$block \n]
                set pending [lindex $lines end]
                set lines [lrange $lines 0 end-1]
                if {[string length $pending] > $MaxCommandBytes} {
                    return -code error "$file:[expr {$number + [llength $lines] + 1}]: a\
                        line longer than [expr {$MaxCommandBytes >> 20}] MiB"
                }
            }
            foreach line $lines {
                incr number
                if {[string length $line] > $MaxCommandBytes} {
                    return -code error "$file:$number: a line longer than\
                        [expr {$MaxCommandBytes >> 20}] MiB"
                }
                if {![string is ascii $line]} {
                    set line [Decode $file $number $line]
                }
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
                if {[string length $command] > $MaxCommandBytes} {
                    return -code error "$file:$first: a command longer than\
                        [expr {$MaxCommandBytes >> 20}] MiB"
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
        }
        if {$command ne ""} {
            return -code error "$file:$first: not a list of words (or a brace or quote left open)"
        }
    } finally {
        close $channel
        interp delete $child
    }
    if {[info exists Unit]} {
        set time_units $Unit
    }
    set result $Pairs
    set Pairs [dict create]
    return $result
}

# The text of a line's bytes (line `number` of `file`), which must be
# UTF-8: an error naming the file and the line when they are not (Tcl's own
# decoder would take such bytes as Latin-1 without a word).
proc ::v2::summary_data::Decode {file number bytes} {
    if {![string is ascii $bytes]} {
        if {![regexp {^(?:[\x00-\x7f]|[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf]{2}|\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2})*$} $bytes]} {
            return -code error "$file:$number: not UTF-8 text"
        }
    }
    return [encoding convertfrom utf-8 $bytes]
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
    variable MaxKeys
    variable MaxNumberLength
    variable MaxKeyPairs
    variable MaxPairs
    variable PairCount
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
    set count [llength $pairs]
    set before [expr {[dict exists $Pairs $key] ? [llength [dict get $Pairs $key]] : 0}]
    if {$before + $count > $MaxKeyPairs} {
        return -code error "more than $MaxKeyPairs pairs for [Quote $key]"
    }
    if {$PairCount + $count > $MaxPairs} {
        return -code error "more than $MaxPairs pairs in all"
    }
    if {$before == 0 && ![dict exists $Pairs $key] && [dict size $Pairs] >= $MaxPairs} {
        return -code error "more than $MaxPairs design objects"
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
            if {[string length $number] > $MaxNumberLength
                    || ![string is double -strict $number]} {
                return -code error "the value of [Quote [lindex $pair 0]] of [Quote $key]\
                    is not a number or a list of numbers"
            }
        }
    }
    if {$MaxKeys >= 0 && ![dict exists $Pairs $key] && [dict size $Pairs] >= $MaxKeys} {
        return -code error "more design objects than the run has ($MaxKeys)"
    }
    dict lappend Pairs $key {*}$pairs
    incr PairCount $count
    return
}
