# Package UI:FullPath: the full paths of files that projects name, with
# environment references, relative to the working directory or to the
# directories the user searches.
#
#   ::UI::get_realfullpathname DOCUMENT ARRAY NAME
#       The full path of NAME: the one recorded for it by
#       update_request_fullpathname under DOCUMENT when there is one, else
#       NAME with its references $VAR, ${VAR} and $(VAR) replaced from the
#       global array ARRAY (normally "::env"; an unknown name stays as
#       written), made absolute against $PWD (the working directory when PWD
#       is unset), when that file exists. Empty when it does not.
#
#   ::UI::update_request_fullpathname DOCUMENT NAME FULLPATH
#       Records FULLPATH as the full path of NAME under DOCUMENT. Returns
#       nothing.
#
#   ::UI::search_realfullpathname DOCUMENT NAME
#       The first existing file DIRECTORY/TAIL, TAIL the last element of
#       NAME, for DIRECTORY in the list held by the document's variable
#       "SearchDirList" (none when the document has no such variable), as a
#       normalized path; empty when none exists.

namespace eval ::UI::FullPath {
    # (DOCUMENT,NAME) -> the full path recorded for NAME.
    variable recorded
    array set recorded {}
}

proc ::UI::get_realfullpathname {document array name} {
    variable ::UI::FullPath::recorded
    if {[info exists recorded($document,$name)] && [file exists $recorded($document,$name)]} {
        return $recorded($document,$name)
    }
    set path [::UI::FullPath::Substitute $array $name]
    if {$path eq ""} {
        return ""
    }
    if {[file pathtype $path] ne "absolute"} {
        set directory [expr {[info exists ::env(PWD)] ? $::env(PWD) : [pwd]}]
        set path [file join $directory $path]
    }
    if {![file exists $path]} {
        return ""
    }
    return [file normalize $path]
}

proc ::UI::update_request_fullpathname {document name fullPath} {
    set ::UI::FullPath::recorded($document,$name) $fullPath
    return
}

proc ::UI::search_realfullpathname {document name} {
    set variable ::document::Document${document}::Model_SearchDirList
    if {$name eq "" || ![info exists $variable]} {
        return ""
    }
    foreach directory [set $variable] {
        set path [file join $directory [file tail $name]]
        if {[file exists $path]} {
            return [file normalize $path]
        }
    }
    return ""
}

# NAME with its references to the global array ARRAY replaced.
proc ::UI::FullPath::Substitute {array name} {
    upvar #0 $array values
    set out ""
    while {[regexp -indices {\$(?:\(([A-Za-z0-9_]+)\)|\{([A-Za-z0-9_]+)\}|([A-Za-z0-9_]+))} \
            $name whole inParentheses inBraces bare]} {
        append out [string range $name 0 [expr {[lindex $whole 0] - 1}]]
        set key ""
        foreach part [list $inParentheses $inBraces $bare] {
            if {[lindex $part 0] >= 0} {
                set key [string range $name {*}$part]
            }
        }
        if {[info exists values($key)]} {
            append out $values($key)
        } else {
            append out [string range $name {*}$whole]
        }
        set name [string range $name [expr {[lindex $whole 1] + 1}] end]
    }
    return $out$name
}
