# Stand-ins for the debugger commands of the installation's script library,
# in the call forms the address expressions use, answering from what the
# harness recorded of the stopped debugged program (facts.txt and its
# memory dumps) instead of from a live debugger:
#
#   gdb_read_mem ADDRESS COUNT          the COUNT bytes at ADDRESS, a byte
#                                       array; an error for memory outside
#                                       the dumps
#   gdb_eval_silent "*(long*)(A)" x     the signed 32-bit word at A; also
#   gdb_eval_silent "*(int*)(A)" x      "*(int*)"; other expressions are
#                                       errors
#   ::v2::compute_dwarf_expr_lambda INITIAL BYTES
#                                       the DWARF expression run with INITIAL
#                                       on its stack, over the dumps
#   ::v2::compute_local_variable_lambda START END BYTES
#                                       the location BYTES in the stopped
#                                       frame of the function [START, END)
#   ::v2::updating_signal               0: the fixture's stop is in no
#                                       signal's update
#
# The DWARF evaluator here is written apart from the program's calculator
# and knows only the operations the fixture's expressions use, so the two
# check each other against gdb's answers.
#
#   ::debuggee::load FACTS              reads a facts file (or
#                                       FACTS/facts.txt of a directory) and
#                                       its dumps; call it first. A memory
#                                       image made by hand is a facts file of
#                                       "dump START END FILE" records, FILE
#                                       relative to the facts file's folder
#                                       (the reader of the tools and C++
#                                       tests: src/debuggee/MemoryImage.h)

namespace eval ::v2 {}
namespace eval ::debuggee {
    variable dumps {}        ;# {start end bytes} per dump
    variable functions       ;# low,high -> frame-base bytes (binary)
    variable registers {}    ;# the stop's registers by DWARF number
    variable cfa 0
    array set functions {}
}

proc ::debuggee::load {facts} {
    variable dumps
    variable functions
    variable registers
    variable cfa
    set dumps {}
    set registers {}
    if {[file isdirectory $facts]} {
        set facts [file join $facts facts.txt]
    }
    set directory [file dirname $facts]
    set in [open $facts]
    set lines [split [read $in] \n]
    close $in
    foreach line $lines {
        switch -- [lindex $line 0] {
            dump {
                lassign $line - start end name
                set file [open [file join $directory $name] rb]
                set bytes [read $file]
                close $file
                if {[string length $bytes] < $end - $start} {
                    error "the dump $name is shorter than its range"
                }
                lappend dumps [list [expr {$start}] [expr {$end}] $bytes]
            }
            stop {
                set cfa [expr {[dict get [lrange $line 2 end] cfa]}]
            }
            reg {
                lappend registers [expr {[lindex $line 2]}]
            }
            function {
                set fields [lrange $line 2 end]
                set key [expr {[dict get $fields low]}],[expr {[dict get $fields high]}]
                set functions($key) [binary format H* [dict get $fields framebase]]
            }
        }
    }
}

proc gdb_read_mem {address count} {
    foreach dump $::debuggee::dumps {
        lassign $dump start end bytes
        if {$address >= $start && $address + $count <= $end} {
            set first [expr {$address - $start}]
            return [string range $bytes $first [expr {$first + $count - 1}]]
        }
    }
    error [format "Cannot access memory at address 0x%x" $address]
}

proc gdb_eval_silent {text format} {
    if {![regexp {^\*\((long|int)\*\)\(([0-9]+)\)$} $text - type address]} {
        error "No symbol table is loaded for \"$text\""
    }
    binary scan [gdb_read_mem $address 4] i value
    return $value
}

proc ::debuggee::word {address} {
    binary scan [gdb_read_mem $address 4] iu value
    return $value
}

# Reads a LEB128 number of `bytes` at `position`; sets the position past it.
proc ::debuggee::leb128 {bytes positionVar signed} {
    upvar 1 $positionVar position
    set value 0
    set shift 0
    while 1 {
        if {$position >= [string length $bytes]} { error "LEB128 number cut short" }
        binary scan [string index $bytes $position] cu byte
        incr position
        set value [expr {$value | (($byte & 0x7f) << $shift)}]
        incr shift 7
        if {!($byte & 0x80)} break
    }
    if {$signed && ($byte & 0x40)} { set value [expr {$value - (1 << $shift)}] }
    return $value
}

# The expression's value with `initial` on the stack; `frameBase` for
# DW_OP_fbreg.
proc ::debuggee::evaluate {bytes initial {frameBase 0}} {
    variable registers
    variable cfa
    set stack [list $initial]
    set position 0
    while {$position < [string length $bytes]} {
        binary scan [string index $bytes $position] cu op
        incr position
        if {$op >= 0x30 && $op <= 0x4f} {
            lappend stack [expr {$op - 0x30}]
            continue
        }
        if {$op >= 0x70 && $op <= 0x78} {
            set offset [leb128 $bytes position 1]
            lappend stack [expr {[lindex $registers [expr {$op - 0x70}]] + $offset}]
            continue
        }
        switch -- [format 0x%02x $op] {
            0x03 {
                binary scan [string range $bytes $position [expr {$position + 3}]] iu value
                incr position 4
                lappend stack $value
            }
            0x06 { lset stack end [word [lindex $stack end]] }
            0x10 { lappend stack [leb128 $bytes position 0] }
            0x11 { lappend stack [leb128 $bytes position 1] }
            0x12 { lappend stack [lindex $stack end] }
            0x13 { set stack [lrange $stack 0 end-1] }
            0x1c - 0x1e - 0x22 {
                set right [lindex $stack end]
                set left [lindex $stack end-1]
                set stack [lrange $stack 0 end-2]
                lappend stack [expr {$op == 0x1c ? $left - $right
                                     : $op == 0x1e ? $left * $right : $left + $right}]
            }
            0x23 { lset stack end [expr {[lindex $stack end] + [leb128 $bytes position 0]}] }
            0x91 { lappend stack [expr {$frameBase + [leb128 $bytes position 1]}] }
            0x9c { lappend stack $cfa }
            default { error [format "unsupported DWARF operation 0x%02x" $op] }
        }
    }
    return [expr {[lindex $stack end] & 0xffffffff}]
}

proc ::v2::compute_dwarf_expr_lambda {initial bytes} {
    ::debuggee::evaluate $bytes $initial
}

proc ::v2::updating_signal {} {
    return 0
}

proc ::v2::compute_local_variable_lambda {start end bytes} {
    set key $start,$end
    if {![info exists ::debuggee::functions($key)]} {
        error [format "No frame of the function at 0x%x" $start]
    }
    set frameBase [::debuggee::evaluate $::debuggee::functions($key) 0]
    ::debuggee::evaluate $bytes 0 $frameBase
}
