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

namespace eval ::Document {
    variable fileHeader "# telva document file"
    variable fileError ""
}

proc ::Document::writeDocumentFile {fileName docID dataList} {
    variable fileHeader
    variable fileError ""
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

proc ::Document::readDocumentFile {fileName docID {subDocID 0} {tag ""} {onlySub 0}} {
    variable fileHeader
    variable fileError ""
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
