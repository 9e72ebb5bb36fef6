# Writes the golden design database file: a design top, one module "top",
# one port "clk" and one process "run", laid out byte by byte from the
# file's tables (src/design/DesignMemory.h, DesignRecords.h) and the
# indexed-memory image (src/storage/indexed_memory/IndexedMemory.h,
# IMHashtable.h), independently of the program's writer.
#
#   tclsh make_golden.tcl OUT.dgn
#
# Integers are 32-bit little-endian ("i" of binary format); the file is one
# gzip stream (zlib gzip).

proc word {v} { binary format i $v }
proc handle {pool slot} { expr {(($pool + 1) << 26) | $slot} }

# The program's string hash: the first four bytes as a little-endian word;
# from four bytes on, plus djb2 (5381, h * 33 + byte) of the rest.
proc stringHash {text} {
    binary scan $text cu* bytes
    set word 0
    set n [expr {min(4, [llength $bytes])}]
    for {set i 0} {$i < $n} {incr i} {
        set word [expr {$word | ([lindex $bytes $i] << (8 * $i))}]
    }
    if {$n < 4} { return $word }
    set h 5381
    foreach b [lrange $bytes 4 end] { set h [expr {($h * 33 + $b) & 0xFFFFFFFF}] }
    return [expr {($word + $h) & 0xFFFFFFFF}]
}

# Slots, as byte strings padded to their pool's size.
proc slot {bytes size} {
    set pad [expr {$size - [string length $bytes]}]
    if {$pad < 0} { error "record larger than its slot" }
    return "$bytes[string repeat \x00 $pad]"
}

# Pool 2 (16-byte slots): the short strings, then the hash-table entries.
# Pool 4 (32-byte slots): the string set's table record, the long string.
set strings {
    Design                {2 0 2}
    top                   {2 1 2}
    3Top                  {2 2 1}
    clk                   {2 3 2}
    run                   {2 4 2}
    N7sc_core5sc_inIbEE   {4 1 1}
}
foreach {text where} $strings {
    lassign $where pool slot refs
    set H($text) [handle $pool $slot]
    set hash($text) [stringHash $text]
    set record($pool,$slot) "[word $hash($text)][word $refs]$text\x00"
}
# Entries sorted by bucket (hash mod 13): each bucket's run is contiguous.
set order [lsort -integer -index 1 [lmap {text where} $strings {
    list $text [expr {$hash($text) % 13}]
}]]
set entrySlot 5
foreach item $order { set entry([lindex $item 0]) [handle 2 $entrySlot]; incr entrySlot }
set previous 0
set texts [lmap item $order {lindex $item 0}]
for {set i 0} {$i < [llength $texts]} {incr i} {
    set text [lindex $texts $i]
    set next [expr {$i + 1 < [llength $texts] ? $entry([lindex $texts [expr {$i + 1}]]) : 0}]
    set slot [expr {$entry($text) & 0x3FFFFFF}]
    set record(2,$slot) "[word $H($text)][word $hash($text)][word $next][word $previous]"
    set previous $entry($text)
}
# The directory: 13 cells (pool 6, 64-byte slots), each the first entry of
# its bucket's run.
set cells [lrepeat 13 0]
foreach item [lreverse $order] {
    lset cells [lindex $item 1] $entry([lindex $item 0])
}
set record(6,0) [binary format i* $cells]
# The table record: directory, first entry, readers, entries, physical
# cells, buckets, renormalizing (1 byte) and padding, prime index.
set record(4,0) "[word [handle 6 0]][word $entry([lindex $texts 0])][word 0][word 6][word 13][word 13]\x00\x00\x00\x00[word 0]"

# List nodes (pool 1, 8 bytes): element, next node.
set TOP [handle 10 0]
set MODULE [handle 10 1]
set PORT [handle 7 0]
set PROCESS [handle 8 0]
set record(1,0) "[word $MODULE][word 0]"
set record(1,1) "[word $PORT][word 0]"
set record(1,2) "[word $PROCESS][word 0]"
proc list1 {node} { return "[word $node][word $node]" }
proc empty {n} { string repeat \x00 [expr {8 * $n}] }

# Base record: kind, padding, identifier, base name, type name, field name,
# field struct name, instance name, address, parent.
proc base {kind id name type address parent} {
    global H
    set t [expr {$type eq "" ? 0 : $H($type)}]
    return "[binary format c $kind]\x00\x00\x00[word $id][word $H($name)][word $t][word 0][word 0][word $H($name)][word $address][word $parent]"
}
# Module fields from offset 36: 15 lists (ports ... MB dynamic processes),
# hierarchical channel, function name, sub-kind, two map words, registers,
# library, vendor, version.
proc module {lists subKind} {
    set bytes ""
    foreach l $lists { append bytes $l }
    append bytes [word 0] [word 0] [word $subKind] [word 0] [word 0] [empty 1] [word 0] [word 0] [word 0]
    return $bytes
}
# The design top: instantiated modules (the 8th list) holds the module.
set record(10,0) "[base 6 0 Design {} 0 0][module [list [empty 7] [list1 [handle 1 0]] [empty 7]] 1].\x00\x00\x00"
# The module: ports (1st list) and processes (14th list).
set record(10,1) "[base 1 1 top 3Top 0x1000 $TOP][module [list [list1 [handle 1 1]] [empty 12] [list1 [handle 1 2]] [empty 1]] 0]"
# The port: sub-kind 1 (input), four empty lists, no interface type name.
set record(7,0) "[base 0 2 clk N7sc_core5sc_inIbEE 0x1010 $MODULE][word 1][empty 4][word 0]"
# The process: thread (3), stack, running data, running-data address 0,
# identifier 0, no dynamic processes.
set record(8,0) "[base 5 3 run {} 0x1020 $MODULE][word 3][string repeat \x00 44][word 0][word 0][empty 1]"

# The image: the pool mask, each pool (count, size, slots, first free
# 0xFFFFFFFF), the string set, the byte-block set (none).
set sizes {1 8 2 16 4 32 6 64 7 96 8 128 10 256}
set counts {1 3 2 11 4 2 6 1 7 1 8 1 10 2}
set mask 0
foreach {pool size} $sizes { set mask [expr {$mask | (1 << $pool)}] }
set image [binary format w $mask]
foreach {pool size} $sizes {
    set count [dict get $counts $pool]
    append image [word $count] [word $size]
    for {set s 0} {$s < $count} {incr s} { append image [slot $record($pool,$s) $size] }
    append image [word 0xFFFFFFFF]
}
append image [word [handle 4 0]] [word 0]

set r 12345
set content "DMLV3590RS1[word $r]$image[word $TOP][word 4][word [expr {$r + 3590}]]"
set out [open [lindex $argv 0] wb]
puts -nonewline $out [zlib gzip $content]
close $out
