# Package Document:File: a document's values in a file, and back again
# (the program's read and write document commands call these).
#
# A document file is UTF-8 text: the line "# telva document file", then one
# line per value, a Tcl list of two elements: the interface path of a model
# variable, as ::Document::getModelVariableName takes it, and the value.
#
#   # telva document file
#   Title {Main window}
#   {Settings Zoom} 2
#
#   ::Document::writeDocumentFile FILE DOCID DATALIST
#       Writes the values of the interface paths in DATALIST (a list; empty:
#       every model of the document's own, in the order of
#       ::Document::getInterfaceNames) of document DOCID into FILE, through
#       a temporary file renamed over FILE: FILE holds the old or the new
#       content, never a part. Returns 1 when written; 0 when the file could
#       not be written (the reason is left in ::Document::fileError). An
#       unknown document or a path that names no model variable is an error,
#       and nothing is written.
#   ::Document::readDocumentFile FILE DOCID ?SUBDOCID TAG ONLYSUB?
#       Sets the values of FILE into document DOCID. With SUBDOCID above 0,
#       a path whose first element is TAG is followed from document SUBDOCID
#       with the rest of the path; with ONLYSUB true only such paths are
#       read. Returns 1 when every value was set; 0 when FILE cannot be read,
#       is no document file or is damaged (a line that is not a list of two
#       elements: nothing is set), or when a value was refused or names no
#       variable (the others are set). The reason is left in
#       ::Document::fileError.
#
# A project file (a FILE ending in ".v2p") has a format of its own: the line
# "# telva project file", then one record per saved value, a Tcl list of two
# elements, the variable's name and its value; a record whose value holds a
# line end goes on over the following lines until it is a complete list.
#
#   # telva project file
#   ProjectName {Router demo}
#   Files {Sources {src/memory.cpp src/router.cpp} {Public Headers} include/bus.h}
#   AlwaysCompileInCPPMode 1
#
# Written, DATALIST is the project's ProjectDataList: each entry a variable
# name, alone or followed by "list" or "pairlist" (the kind of its value);
# an entry that names no variable of the document (IsUseDefaultLibraryPath)
# is left out. Read, nothing of the file is evaluated: each record is taken
# as a list. Only a regular file of at most projectFileLimit bytes (16 MiB)
# is read: a pipe, a device or a larger file sets nothing (0; "not a regular
# file (a fifo)", "larger than 16777216 bytes (its size is N bytes)"), and
# neither does a Designs record of more than projectDesignsLimit (1000)
# designs (each design gets a document of its own). A file that is empty,
# is not a project file, holds binary data or a record that is not a name
# and a value or does not end sets nothing (0). Before any value is set,
# the document's IsLoading is set to 1 when it has one, so that the
# project's save link takes the values read for the loading they are and
# does not write them back. A record naming no variable of the document is
# skipped; a value a variable refuses makes the answer 0 and ends the
# reading (the values before it are set; a long value is named by its first
# 200 characters). The reason is "Cannot read project file FILE: line N:
# WHAT" in ::Document::fileError.

namespace eval ::Document {
    variable fileHeader "# telva document file"
    variable projectFileHeader "# telva project file"
    # The largest project file read, in bytes, and the most designs a
    # project may list.
    variable projectFileLimit [expr {16 * 1024 * 1024}]
    variable projectDesignsLimit 1000
    variable fileError ""
}

# Whether FILE is a project file (its name ends in ".v2p").
proc ::Document::IsProjectFile {fileName} {
    return [string match *.v2p $fileName]
}

# Writes TEXT into FILE through a temporary file renamed over it; 1 when
# written, 0 with the reason in fileError.
proc ::Document::WriteWhole {fileName text} {
    variable fileError
    set temporary $fileName.tmp[pid]
    if {[catch {
        set channel [open $temporary w]
        fconfigure $channel -encoding utf-8
        puts -nonewline $channel $text
        close $channel
        file rename -force $temporary $fileName
    } message]} {
        catch {close $channel}
        catch {file delete $temporary}
        set fileError "Cannot write $fileName: $message"
        return 0
    }
    return 1
}

# The project file of document DOCID: the values of the entries of DATALIST
# (see the top of the file); 1 when written.
proc ::Document::WriteProjectFile {fileName docID dataList} {
    variable projectFileHeader
    set text $projectFileHeader\n
    foreach entry $dataList {
        set name [lindex $entry 0]
        if {[catch {::Document::getModelVariableName $docID $name} variable]
                || ![info exists $variable] || [array exists $variable]} {
            continue
        }
        append text [list $name [set $variable]] \n
    }
    return [::Document::WriteWhole $fileName $text]
}

# Reads project file FILE into document DOCID (see the top of the file).
# Nothing is set unless every record is sound; a value a variable refuses
# stops the reading there. The reason, in fileError, names the file and the
# line: "Cannot read project file FILE: line N: WHAT".
proc ::Document::ReadProjectFile {fileName docID} {
    variable projectFileHeader
    variable projectFileLimit
    variable projectDesignsLimit
    variable fileError
    set cannot "Cannot read project file $fileName"
    # Only a regular file of at most projectFileLimit bytes is read: a pipe
    # or a device would never end (or never begin). The file is opened
    # without waiting for a writer and read no further than one byte past
    # the limit, so a file swapped for one of them after the test is
    # refused all the same.
    if {[catch {file stat $fileName status} message]} {
        set fileError "$cannot: $message"
        return 0
    }
    if {$status(type) ne "file"} {
        set fileError "$cannot: not a regular file (a $status(type))"
        return 0
    }
    set tooLarge "$cannot: larger than $projectFileLimit bytes"
    if {$status(size) > $projectFileLimit} {
        set fileError "$tooLarge (its size is $status(size) bytes)"
        return 0
    }
    if {[catch {
        set channel [open $fileName {RDONLY NONBLOCK}]
        fconfigure $channel -encoding utf-8 -blocking 0
        set text [read $channel [expr {$projectFileLimit + 1}]]
        close $channel
    } message]} {
        catch {close $channel}
        set fileError "$cannot: $message"
        return 0
    }
    if {[string length $text] > $projectFileLimit} {
        set fileError $tooLarge
        return 0
    }
    if {$text eq ""} {
        set fileError "$cannot: line 1: the file is empty"
        return 0
    }
    # Text only: a control character other than a tab or a line end is
    # binary data, never a value. The line of the first one is found here,
    # once for the whole text (asked line by line, each line would keep a
    # copy of its characters), and reported when the reading gets there.
    set binaryLine 0
    if {[regexp -indices {[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]} $text binary]} {
        set binaryLine [expr {1 + [regexp -all \n [string range $text 0 [lindex $binary 0]]]}]
    }
    set lines [split $text \n]
    unset text
    if {[lindex $lines 0] ne $projectFileHeader} {
        set fileError "$cannot: line 1: not a project file (its first line is not\
            \"$projectFileHeader\")"
        return 0
    }
    set records {}
    set record ""
    set number 1
    set first 2
    # Each line is let go once read (with what reading it made of it).
    set lineCount [llength $lines]
    while {$number < $lineCount} {
        set line [lindex $lines $number]
        lset lines $number {}
        incr number
        if {$number == $binaryLine} {
            set fileError "$cannot: line $number: binary data, not text"
            return 0
        }
        if {$record eq ""} {
            if {[string trim $line] eq ""} {
                continue
            }
            set record $line
            set first $number
        } else {
            append record \n $line
        }
        if {![info complete $record]} {
            continue
        }
        if {[catch {llength $record} count] || $count != 2} {
            set fileError "$cannot: line $first: the record is not a name and a value"
            return 0
        }
        # Each design gets a document of its own as the value is set: their
        # number is bounded, so that memory stays bounded by the file.
        if {[lindex $record 0] eq "Designs"
                && [catch {llength [lindex $record 1]} designs] == 0
                && $designs > $projectDesignsLimit} {
            set fileError "$cannot: line $first: Designs: $designs designs, more than\
                $projectDesignsLimit"
            return 0
        }
        # A record naming no variable of the document is skipped (kept, a
        # file of many would cost memory for nothing).
        if {![catch {::Document::getModelVariableName $docID [lindex $record 0]} variable]
                && [info exists $variable]} {
            lappend records $first $variable {*}$record
        }
        set record ""
    }
    unset lines
    if {$record ne ""} {
        set fileError "$cannot: line $first: the record does not end"
        return 0
    }
    if {![catch {::Document::getModelVariableName $docID IsLoading} loading]
            && [info exists $loading]} {
        set $loading 1
    }
    foreach {line variable name value} $records {
        if {[catch {set $variable $value}]} {
            # A long value is named by its beginning.
            if {[string length $value] > 200} {
                set value [string range $value 0 199]...
            }
            set fileError "$cannot: line $line: $name: the value \"$value\" is refused"
            return 0
        }
    }
    return 1
}

proc ::Document::writeDocumentFile {fileName docID dataList} {
    variable fileHeader
    variable fileError ""
    if {[::Document::IsProjectFile $fileName]} {
        return [::Document::WriteProjectFile $fileName $docID $dataList]
    }
    if {[llength $dataList] == 0} {
        foreach name [::Document::getInterfaceNames $docID] {
            if {[::Document::isOwnModelName $docID $name]} {
                lappend dataList [list $name]
            }
        }
    }
    set text $fileHeader\n
    foreach path $dataList {
        set variable [::Document::getModelVariableName $docID $path]
        if {![info exists $variable] || [array exists $variable]} {
            return -code error "\"$path\" names no model variable of document $docID"
        }
        append text [list $path [set $variable]] \n
    }
    return [::Document::WriteWhole $fileName $text]
}

proc ::Document::readDocumentFile {fileName docID {subDocID 0} {tag ""} {onlySub 0}} {
    variable fileHeader
    variable fileError ""
    if {[::Document::IsProjectFile $fileName]} {
        return [::Document::ReadProjectFile $fileName $docID]
    }
    if {[catch {
        set channel [open $fileName r]
        fconfigure $channel -encoding utf-8
        set text [read $channel]
        close $channel
    } message]} {
        catch {close $channel}
        set fileError "Cannot read $fileName: $message"
        return 0
    }
    set lines [split $text \n]
    if {[lindex $lines 0] ne $fileHeader} {
        set fileError "$fileName is not a document file"
        return 0
    }
    set values {}
    set number 1
    foreach line [lrange $lines 1 end] {
        incr number
        if {[string trim $line] eq ""} {
            continue
        }
        if {[catch {llength $line} count] || $count != 2} {
            set fileError "$fileName is damaged: line $number is not a path and a value"
            return 0
        }
        lappend values {*}$line
    }
    set complete 1
    foreach {path value} $values {
        set document $docID
        if {$subDocID > 0 && [lindex $path 0] eq $tag && [llength $path] > 1} {
            set document $subDocID
            set path [lrange $path 1 end]
        } elseif {$onlySub} {
            continue
        }
        if {[catch {
            set variable [::Document::getModelVariableName $document $path]
            set $variable $value
        } message]} {
            set fileError "$fileName: $path: $message"
            set complete 0
        }
    }
    return $complete
}
