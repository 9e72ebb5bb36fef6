# Entry of the installation's script library. The program sources this file
# at start-up, once its Tcl and Tk packages are loaded; everything else of
# the library is loaded on demand with pelmar_package_require.

namespace eval ::pelmar {
    # The installation home: two levels above this file (tcl/Basics).
    variable home [file dirname [file dirname [file dirname [file normalize [info script]]]]]
    # Name -> 1 for every package that has been (or is being) loaded.
    variable loaded
    array set loaded {}
}

# Loads the script-library package `name` once. A package named A:B:C is the
# script tcl/A/B/C.tcl under the installation home, sourced at global level.
# Returns nothing. An unknown or malformed name is an error, and so is an
# error of the script, after which the package counts as not loaded.
proc pelmar_package_require {name} {
    if {[info exists ::pelmar::loaded($name)]} {
        return
    }
    if {![regexp {^[A-Za-z0-9_]+(:[A-Za-z0-9_]+)*$} $name]} {
        return -code error "Invalid package name \"$name\""
    }
    set file [file join $::pelmar::home tcl {*}[split $name :]].tcl
    if {![file readable $file]} {
        return -code error "Unknown package $name: there is no readable $file"
    }
    # Marked first, so that packages requiring each other load once.
    set ::pelmar::loaded($name) 1
    if {[catch {uplevel #0 [list source $file]} message options]} {
        unset ::pelmar::loaded($name)
        return -options $options $message
    }
    return
}

namespace eval ::Utilities {}

# The micro sign of the units the windows show ("bytes/\u00b5s", "10 \u00b5s");
# the program starts it as "u".
set ::LETTER_MU \u00b5

# The library's interface: the rows of tcl/Basics/interface.tcl, each a list
# {name package interpreter state} (the columns are described there), in
# the file's order. Reads the file each time; an error of the file is an
# error here.
proc ::pelmar::interfaceTable {} {
    namespace eval ::pelmar::table {
        variable rows {}
        proc called {name package {interpreter viewer} {state ready}} {
            variable rows
            lappend rows [list $name $package $interpreter $state]
            return
        }
    }
    try {
        namespace eval ::pelmar::table \
            [list source [file join $::pelmar::home tcl Basics interface.tcl]]
        return $::pelmar::table::rows
    } finally {
        namespace delete ::pelmar::table
    }
}

# Every name that the viewer's interpreter calls is indexed with the package
# that defines it: the first call loads the package (Tcl's auto_index, used
# by `unknown`; global procedures are indexed without a leading "::", as
# auto_load looks them up). The entry's own procedures and the packages not
# written yet are left out.
foreach row [::pelmar::interfaceTable] {
    lassign $row procedure package interpreter state
    if {$interpreter eq "viewer" && $state eq "ready" && $package ne "Basics:init"} {
        set ::auto_index($procedure) [list pelmar_package_require $package]
    }
}
unset row procedure package interpreter state

# The installation's programs (the online-help program among them) are found
# through PATH.
apply {{} {
    set bin [file join $::pelmar::home bin]
    if {![info exists ::env(PATH)] || $::env(PATH) eq ""} {
        set ::env(PATH) $bin
    } elseif {$bin ni [split $::env(PATH) :]} {
        set ::env(PATH) $bin:$::env(PATH)
    }
}}
