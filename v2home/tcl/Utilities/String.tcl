# Package Utilities:String: text utilities for scripts.
#
#   ::Utilities::splitre TEXT RE   the pieces of TEXT between the matches of
#                                  the regular expression RE

# The pieces of `text` between successive matches of the Tcl regular
# expression `re`, in order, as a list; empty pieces are kept (a match at
# either end gives an empty first or last piece, adjacent matches an empty
# piece between them). A text without a match is one piece. A match of the
# empty text splits nothing further: the rest of the text is the last piece.
# An invalid expression is an error. This is the split the namespace paths
# are made with ('top..cpu' at "\.+" gives {top cpu}).
proc ::Utilities::splitre {text re} {
    set pieces {}
    set start 0
    set length [string length $text]
    while {$start <= $length
            && [regexp -start $start -indices -- $re $text match]} {
        lassign $match first last
        if {$last < $first} {
            break
        }
        lappend pieces [string range $text $start [expr {$first - 1}]]
        set start [expr {$last + 1}]
    }
    lappend pieces [string range $text $start end]
    return $pieces
}
