# Package gdb:kept_types: the types databases of programs imported before,
# kept in a folder of the tool's own, so that a later run of the same
# program in a new simulation directory takes a copy at its elaboration
# stop instead of importing its types again (gdb:intro).
#
# The folder is the one V2_TYPES_CACHE names in gdb's environment (none
# kept when it is unset or empty); it is made when missing, readable by its
# owner only. An entry is kept per program path: KEY.tdb, the database, and
# KEY.record, what it was made of: the program's path, size, time and
# checksum (CRC-32 of its content), the importer's path, size and time, and
# the database's size and checksum. A database is taken only when all of
# these are the program's and the importer's now and the copy made of it
# has the recorded size and checksum: a program built again, a new
# importer, or a kept database that is damaged, cut or being replaced is
# never taken (the stop imports anew, and keeps that import). At most
# MaxKept entries are kept: the least recently taken or kept go first.
#
# Public procedures:
#   ::gdb::kept_types::folder
#       the folder (V2_TYPES_CACHE); "" when none
#   ::gdb::kept_types::take EXECUTABLE IMPORTER TYPES
#       copies the kept database of EXECUTABLE imported by IMPORTER (the
#       importer's path) to TYPES, through a file of its own (TYPES.tmp.PID)
#       renamed onto TYPES: 1 when it did; 0 when none is kept, it is not
#       EXECUTABLE's now, or its copy is not whole (then nothing of this
#       call is left)
#   ::gdb::kept_types::keep EXECUTABLE IMPORTER TYPES
#       keeps a copy of TYPES as EXECUTABLE's database imported by
#       IMPORTER, in place of the one kept for EXECUTABLE's path before;
#       an error says why it could not (nothing half written is left)
#   ::gdb::kept_types::forget EXECUTABLE
#       removes what is kept for EXECUTABLE's path
#
# A record is a few lines, not a file of any size: one larger than
# MaxRecordBytes describes nothing (it is never read whole).

namespace eval ::gdb::kept_types {
    variable MaxRecordBytes 65536
    variable MaxKept 8
    variable StaleSeconds 600
    # Bytes read at a time while a file is copied or summed.
    variable Chunk 1048576
}

proc ::gdb::kept_types::folder {} {
    if {[info exists ::env(V2_TYPES_CACHE)]} {
        return $::env(V2_TYPES_CACHE)
    }
    return ""
}

proc ::gdb::kept_types::take {executable importer types} {
    set entry [Entry $executable]
    if {$entry eq "" || ![file isfile $entry.tdb] || ![file isfile $entry.record]} {
        return 0
    }
    set temporary $types.tmp.[pid]
    if {[catch {CopyIfCurrent $entry $executable $importer $temporary} copied] || !$copied} {
        catch {file delete -- $temporary}
        return 0
    }
    if {[catch {file rename -force -- $temporary $types}]} {
        catch {file delete -- $temporary}
        return 0
    }
    # Recently used: kept longest.
    catch {file mtime $entry.record [clock seconds]}
    return 1
}

# Copies the database of `entry` to `to` when its record describes
# `executable` and `importer` as they are now and the copy is the database
# recorded: 1; else 0.
proc ::gdb::kept_types::CopyIfCurrent {entry executable importer to} {
    set record [ReadRecord $entry.record]
    if {[dict get $record program] ne [Identity $executable]
        || [dict get $record importer] ne [Identity $importer 0]} {
        return 0
    }
    return [expr {[Copy $entry.tdb $to] eq [dict get $record database]}]
}

proc ::gdb::kept_types::keep {executable importer types} {
    set folder [folder]
    if {$folder eq ""} {
        return
    }
    if {![file isdirectory $folder]} {
        file mkdir $folder
        file attributes $folder -permissions 0700
    }
    set entry [Entry $executable]
    set record [dict create program [Identity $executable] importer [Identity $importer 0]]
    # The database first: a record names only a database that is there
    # whole. A reader between the two renames finds a record that does not
    # describe the database, and takes nothing.
    set temporary $entry.tmp.[pid]
    try {
        dict set record database [Copy $types $temporary.tdb]
        set channel [open $temporary.record w]
        try {
            puts $channel $record
        } finally {
            close $channel
        }
        file rename -force -- $temporary.tdb $entry.tdb
        file rename -force -- $temporary.record $entry.record
    } finally {
        file delete -- $temporary.tdb $temporary.record
    }
    Trim $folder
    return
}

proc ::gdb::kept_types::forget {executable} {
    set entry [Entry $executable]
    if {$entry ne ""} {
        file delete -- $entry.record $entry.tdb
    }
    return
}

# The entry of `executable`'s path in the folder (its files' path without
# their extension); "" when there is no folder. The name is a checksum of
# the path: two paths of one name share the entry, whose record tells them
# apart.
proc ::gdb::kept_types::Entry {executable} {
    set folder [folder]
    if {$folder eq ""} {
        return ""
    }
    set path [file normalize $executable]
    return [file join $folder [format types-%08x [zlib crc32 [encoding convertto utf-8 $path]]]]
}

# {PATH SIZE TIME CHECKSUM} of a file (a link followed), the checksum of
# its content left out (0) unless `summed`; an error when it is no file.
proc ::gdb::kept_types::Identity {path {summed 1}} {
    set path [file normalize $path]
    if {![file isfile $path]} {
        return -code error "$path is no file"
    }
    file stat $path stat
    set sum 0
    if {$summed} {
        set sum [lindex [Summed $path] 1]
    }
    return [list $path $stat(size) $stat(mtime) $sum]
}

# Copies the file `from` (never a link: its own file only) to `to`, a new
# file of this moment's time: {SIZE CHECKSUM} of the copy.
proc ::gdb::kept_types::Copy {from to} {
    if {[file type $from] ne "file"} {
        return -code error "$from is no file of its own"
    }
    file copy -force -- $from $to
    file mtime $to [clock seconds]
    return [Summed $to]
}

# {SIZE CHECKSUM} of the content of `path`.
proc ::gdb::kept_types::Summed {path} {
    variable Chunk
    set size 0
    set sum 0
    set in [open $path rb]
    try {
        while {1} {
            set bytes [read $in $Chunk]
            # A length, never a comparison with a text: that would make the
            # bytes a text of their own, several times slower.
            if {[string length $bytes] == 0} {
                break
            }
            set sum [zlib crc32 $bytes $sum]
            incr size [string length $bytes]
        }
    } finally {
        close $in
    }
    return [list $size $sum]
}

# The record of `path` as a dictionary with the keys program, importer and
# database; an error for one larger than MaxRecordBytes (of which no more
# than that is read) or one that is not such a dictionary.
proc ::gdb::kept_types::ReadRecord {path} {
    variable MaxRecordBytes
    set channel [open $path r]
    try {
        set text [read $channel [expr {$MaxRecordBytes + 1}]]
    } finally {
        close $channel
    }
    if {[string length $text] > $MaxRecordBytes} {
        return -code error "\"$path\" is larger than $MaxRecordBytes bytes"
    }
    if {[catch {dict size $text}] || ![dict exists $text program] ||
        ![dict exists $text importer] || ![dict exists $text database]} {
        return -code error "\"$path\" is no record of a kept database"
    }
    return $text
}

# Removes the entries beyond MaxKept, the least recently used first, and
# what a keep that ended with its process left (a copy under way is
# written to all the time: one untouched for StaleSeconds is no more).
proc ::gdb::kept_types::Trim {folder} {
    variable MaxKept
    variable StaleSeconds
    set now [clock seconds]
    foreach left [glob -nocomplain -types f -directory $folder types-*.tmp.*] {
        if {![catch {file mtime $left} time] && $now - $time > $StaleSeconds} {
            catch {file delete -- $left}
        }
    }
    set entries {}
    foreach record [glob -nocomplain -types f -directory $folder types-*.record] {
        if {![catch {file mtime $record} time]} {
            lappend entries [list $time [file rootname $record]]
        }
    }
    foreach entry [lrange [lsort -integer -decreasing -index 0 $entries] $MaxKept end] {
        file delete -- [lindex $entry 1].record [lindex $entry 1].tdb
    }
    return
}
