# Package Utilities:Make: texts for the generated make files and the names
# their rules give to what they build.
#
#   ::Utilities::escapeForMake TEXT
#       TEXT as make text, for a make file's assignment or a variable given
#       on make's command line (never for a shell): a shell-style reference
#       $NAME (letters, digits, "_") becomes $(NAME); $(...), ${...} and $$
#       stay; any other "$" becomes $$; "#" becomes $(v2_hash), a line end
#       $(v2_newline), and a backslash ending the text is followed by
#       $(v2_empty) so that it continues no line (the three are defined by
#       make/preMakefile). Returns the escaped text.
#
#   ::Utilities::extendedEscapeForMake TEXT
#       TEXT as a make value that a recipe hands to the shell as one word
#       (a preprocessor definition's value): quoted for the shell unless it
#       is one plain word, escaped as escapeForMake does, blanks and tabs
#       written $(v2_space) and $(v2_tab) so that make's word functions keep
#       it whole. Returns the result.
#
#   ::Utilities::doubleDollarsEscapeForMake TEXT
#       TEXT taken literally by make: every "$" doubled, "#", line ends and
#       a final backslash as escapeForMake writes them.
#
#   ::Utilities::flattenFilename NAME
#       NAME usable as one file name: every character other than a letter,
#       a digit, ".", "_", "+" and "-" becomes "_".
#
#   ::Utilities::objectFileFromCFile FILE
#       The object file the make rules compile the source FILE to: its name
#       without directory and extension, then ".o" (src/top.cpp: top.o).
#
#   ::Utilities::exeFileFromCFile FILE
#   ::Utilities::wpExeFileFromCFile FILE
#   ::Utilities::vpExeFileFromCFile FILE
#       The executable of the design whose sc_main is in FILE: the name
#       without directory and extension (top), and the names of its
#       work-package and virtual-prototype executables (top_wp, top_vp).

namespace eval ::Utilities {}

proc ::Utilities::escapeForMake {text} {
    return [EscapeDollars $text 1 0]
}

proc ::Utilities::extendedEscapeForMake {text} {
    if {![regexp {^[A-Za-z0-9_@%+=:,./-]+$} $text]} {
        set text '[string map {' '"'"'} $text]'
    }
    return [EscapeDollars $text 1 1]
}

proc ::Utilities::doubleDollarsEscapeForMake {text} {
    return [EscapeDollars $text 0 0]
}

proc ::Utilities::flattenFilename {name} {
    regsub -all {[^A-Za-z0-9._+-]} $name _ name
    return $name
}

proc ::Utilities::objectFileFromCFile {file} {
    return [file rootname [file tail $file]].o
}

proc ::Utilities::exeFileFromCFile {file} {
    return [file rootname [file tail $file]]
}

proc ::Utilities::wpExeFileFromCFile {file} {
    return [file rootname [file tail $file]]_wp
}

proc ::Utilities::vpExeFileFromCFile {file} {
    return [file rootname [file tail $file]]_vp
}

# TEXT with "#", line ends and a final backslash escaped; "$" kept as make
# references when KEEPREFERENCES (escapeForMake's rule), else doubled; with
# PROTECTBLANKS, blanks and tabs outside make references written
# $(v2_space) and $(v2_tab).
proc ::Utilities::EscapeDollars {text keepReferences protectBlanks} {
    set out ""
    set depth 0
    set length [string length $text]
    for {set i 0} {$i < $length} {incr i} {
        # The run of ordinary characters up to the next one that matters is
        # copied whole (a project's make file escapes thousands of paths).
        if {![regexp -indices -start $i {[$#\n\\)\} \t]} $text special]} {
            append out [string range $text $i end]
            break
        }
        set next [lindex $special 0]
        if {$next > $i} {
            append out [string range $text $i [expr {$next - 1}]]
            set i $next
        }
        set c [string index $text $i]
        switch -- $c {
            "\$" {
                set next [string index $text [expr {$i + 1}]]
                if {!$keepReferences} {
                    append out {$$}
                } elseif {$next eq "(" || $next eq "\{"} {
                    append out "\$$next"
                    incr depth
                    incr i
                } elseif {$next eq "\$"} {
                    append out {$$}
                    incr i
                } elseif {[regexp {^[A-Za-z0-9_]+} [string range $text [expr {$i + 1}] end] name]} {
                    append out "\$($name)"
                    incr i [string length $name]
                } else {
                    append out {$$}
                }
            }
            "#" {
                append out {$(v2_hash)}
            }
            "\n" {
                append out {$(v2_newline)}
            }
            "\\" {
                append out "\\"
                if {$i == $length - 1} {
                    append out {$(v2_empty)}
                }
            }
            ")" - "\}" {
                append out $c
                if {$depth > 0} {
                    incr depth -1
                }
            }
            " " - "\t" {
                if {$protectBlanks && $depth == 0} {
                    append out [expr {$c eq " " ? {$(v2_space)} : {$(v2_tab)}}]
                } else {
                    append out $c
                }
            }
            default {
                append out $c
            }
        }
    }
    return $out
}
