# Package gdb:spawned: the processes the simulated program spawned while it
# ran, told to the program at each stop.
#
# The run-time library keeps a table of the processes made since the
# debugger last read it (target/runtime/control/Spawned.h, telva_v2_spawned),
# filled before each of its own stops (a process breakpoint's stop is one
# of them). The program is never called here: a stop of gdb's own (a
# breakpoint, an interrupt) only reads the table, so a process spawned
# since the library's last stop is told at its next one.
# The table is read (the host's gdb_spawned, telva_host/spawned.py) and
# emptied, and its processes go to the
# program in one callback, before the stop's own report:
#     ::v2::simulation::update_dynamic_processes_callback RECORDS
# one record per process, written by ::gdb::spawned::Record only (the
# session reads it in src/simulation/DynamicProcessRecord.{h,cc}, which
# describes it):
#     {NAME TYPENAME ADDRESS TYPE 0 0 W0 W6 W1 W4 W5 W8 RECORD PARENT ID 0}
# NAME the last component of the SystemC name, PARENT the rest (the
# spawning process or module); no stack; the process's run-state record
# (RECORD, which its watch reads, and the words the session keeps). A
# process without a parent (spawned by sc_main between two runs) is left
# out.
#
# Public procedures:
#   ::gdb::spawned::report
#       reads and empties the table of the stopped program and posts the
#       callback when it held a process; nothing for a program without the
#       table. A process that did not fit is said once on standard error,
#       and so is a table the program damaged ("telva_gdb: the spawned
#       table is damaged: 0x7fffffff entries"; telva_host/spawned.py bounds
#       what is read): what could be read is told, the stop goes on.

pelmar_package_require gdb:control

namespace eval ::gdb::spawned {}

proc ::gdb::spawned::report {} {
    if {![gdb_program alive] || [gdb_program running]} {
        return
    }
    # The table's count of entries: read with the control's stop, or
    # (Spawned.h: offset 4, little-endian) in one memory read at the table's
    # address.
    set count [::gdb::control::stop_spawned_count]
    if {$count eq ""} {
        set table [::gdb::control::block_address telva_v2_spawned]
        if {$table eq "" || [catch {gdb_read_mem [expr {$table + 4}] 4} bytes] ||
            [binary scan $bytes iu count] != 1} {
            # No program, or one without the table.
            return
        }
    }
    if {$count == 0} {
        return
    }
    if {[catch {gdb_spawned take} taken]} {
        puts stderr "telva_gdb: the spawned table cannot be read: $taken"
        return
    }
    lassign $taken lost entries problems
    foreach problem $problems {
        puts stderr "telva_gdb: $problem"
    }
    if {$lost > 0} {
        puts stderr "telva_gdb: $lost spawned processes did not fit the program's table; they are not shown"
    }
    set records {}
    foreach entry $entries {
        set record [Record $entry]
        if {$record ne {}} {
            lappend records $record
        }
    }
    if {$records ne {}} {
        ::gdb::session::Notify ::v2::simulation::update_dynamic_processes_callback $records
    }
    return
}

proc ::gdb::spawned::Record {entry} {
    lassign $entry address type id typeName name record w0 w6 w1 w4 w5 w8
    set cut [string last . $name]
    if {$cut < 0} {
        # Spawned outside any process or module (by sc_main between two
        # runs): nowhere in the design to put it, and the program would end
        # the report at it.
        return {}
    }
    set parent [string range $name 0 [expr {$cut - 1}]]
    set base [string range $name [expr {$cut + 1}] end]
    return [list $base $typeName $address $type 0 0 \
        $w0 $w6 $w1 $w4 $w5 $w8 $record $parent $id 0]
}
