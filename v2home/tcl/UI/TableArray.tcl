# Package UI:TableArray: the table widget of a table array model (the
# program's document/tcl/TableArrayVariableModel.h): a Tktable bound to the
# model's array, with one title row (row -1) above the data, and the widget
# command the model expects.
#
#   ::UI::tableArray PATH ARRAY ?OPTION VALUE ...?
#       Makes the table PATH over the global array ARRAY (its cells
#       "<row>,<column>"), with Tktable's options, and writes PATH into the
#       element "_widget_" of ARRAY. Returns PATH.
#
# The widget command PATH answers Tktable's subcommands and, for the model:
#   PATH activate        (no index) activates the first data cell
#   PATH getMaxRow       the row index one past the last row: the model reads
#                        data rows from 0 below it

namespace eval ::UI::TableArray {}

proc ::UI::tableArray {path array args} {
    package require Tktable
    table $path -variable $array -roworigin -1 -titlerows 1 {*}$args
    # Tktable's own command, renamed; Tk deletes it with the widget.
    rename $path [::UI::TableArray::Widget $path]
    interp alias {} $path {} ::UI::TableArray::Dispatch $path
    bind $path <Destroy> [list ::UI::TableArray::Forget $path]
    set ${array}(_widget_) $path
    return $path
}

# The name of Tktable's command of the table PATH.
proc ::UI::TableArray::Widget {path} {
    return ::UI::TableArray::widget$path
}

# The widget command of the table PATH: activate without an index and
# getMaxRow here, every other subcommand to Tktable's command.
proc ::UI::TableArray::Dispatch {path subcommand args} {
    set widget [Widget $path]
    switch -- $subcommand {
        activate {
            if {[llength $args] == 0} {
                return [$widget activate origin]
            }
        }
        getMaxRow {
            return [expr {[$widget cget -rows] + [$widget cget -roworigin]}]
        }
    }
    return [$widget $subcommand {*}$args]
}

# Removes the widget command of a table being destroyed.
proc ::UI::TableArray::Forget {path} {
    if {[llength [interp alias {} $path]] > 0} {
        interp alias {} $path {}
    }
    return
}
