# Package gdb:build_types: the types database a project's build made for a
# program, taken at the program's elaboration stop in place of an import
# (gdb:intro), which is the longest part of a first stop.
#
# The build (make/postMakefile) imports its first design's executable into
# the types database BUILD/PROJECT.tdb and then writes the executable's path,
# as make named it, into BUILD/PROJECT.tdb.program. Such a database is the
# one of EXECUTABLE when it lies in EXECUTABLE's folder, its record names a
# file of EXECUTABLE's name, and EXECUTABLE is not newer than it (a program
# linked again after the import, or a record left by an import that failed,
# is never taken: the stop imports anew).
#
# Public procedures:
#   ::gdb::build_types::find EXECUTABLE
#       the path of the build's database of EXECUTABLE; "" when none
#   ::gdb::build_types::take EXECUTABLE TYPES
#       copies that database's content (a symbolic link is followed, never
#       copied as a link) to TYPES, through a file of its own (TYPES.tmp.PID)
#       renamed onto TYPES: 1 when it did; 0 when there is none or the copy
#       failed (then nothing of this call is left). Whether the copy can be
#       read is for its reader to find: gdb:intro imports anew when not.
#
# A record is a path, not a file of any size: one larger than MaxRecordBytes
# names nothing (it is never read whole).

namespace eval ::gdb::build_types {
    variable MaxRecordBytes 65536
}

proc ::gdb::build_types::find {executable} {
    if {![file isfile $executable]} {
        return ""
    }
    set folder [file dirname $executable]
    foreach record [glob -nocomplain -types f -directory $folder *.tdb.program] {
        set database [file rootname $record]
        if {![file isfile $database] || [catch {ReadRecord $record} named]
            || [file tail $named] ne [file tail $executable]
            || [file mtime $executable] > [file mtime $database]} {
            continue
        }
        return $database
    }
    return ""
}

proc ::gdb::build_types::take {executable types} {
    set database [find $executable]
    if {$database eq ""} {
        return 0
    }
    set temporary $types.tmp.[pid]
    if {[catch {
        CopyContent $database $temporary
        file rename -force -- $temporary $types
    }]} {
        catch {file delete -- $temporary}
        return 0
    }
    return 1
}

# The path a record holds: its first line; an error for a record larger
# than MaxRecordBytes, of which no more than that is read.
proc ::gdb::build_types::ReadRecord {record} {
    variable MaxRecordBytes
    if {[file size $record] > $MaxRecordBytes} {
        return -code error "\"$record\" is larger than $MaxRecordBytes bytes"
    }
    set channel [open $record r]
    try {
        set text [read $channel [expr {$MaxRecordBytes + 1}]]
    } finally {
        close $channel
    }
    if {[string length $text] > $MaxRecordBytes} {
        return -code error "\"$record\" is larger than $MaxRecordBytes bytes"
    }
    return [lindex [split $text \n] 0]
}

# Writes the bytes of `from` (a link followed) into a new file `to`.
proc ::gdb::build_types::CopyContent {from to} {
    set in [open $from rb]
    try {
        set out [open $to {WRONLY CREAT TRUNC BINARY}]
        try {
            fcopy $in $out
        } finally {
            close $out
        }
    } finally {
        close $in
    }
}
