# Package v2:project: what the program's projects ask of the installation.
#
#   ::v2::project::find_packages
#       The names of the packages a project may link (its LinkPackages): the
#       pkg-config packages of the simulated program's machine, the files
#       NAME.pc in V2_PKG_CONFIG_LIBDIR (default the i386 multiarch directory
#       /usr/lib/i386-linux-gnu/pkgconfig, where Debian's i386 SystemC puts
#       systemc and tlm), sorted; empty when there is no such directory.
#
#   ::v2::project::recognize_schematics_h_file FILE
#       1 when FILE is a header the model builder generated from a
#       schematic: one of its first 20 lines is a comment beginning
#       "Generated from schematic" (any case); 0 otherwise, also when FILE
#       cannot be read.

namespace eval ::v2::project {}

proc ::v2::project::find_packages {} {
    set directory /usr/lib/i386-linux-gnu/pkgconfig
    if {[info exists ::env(V2_PKG_CONFIG_LIBDIR)] && $::env(V2_PKG_CONFIG_LIBDIR) ne ""} {
        set directory $::env(V2_PKG_CONFIG_LIBDIR)
    }
    set names {}
    foreach file [glob -nocomplain -types {f l} -directory $directory *.pc] {
        lappend names [file rootname [file tail $file]]
    }
    return [lsort -unique $names]
}

proc ::v2::project::recognize_schematics_h_file {file} {
    if {[catch {open $file r} channel]} {
        return 0
    }
    set found 0
    for {set line 0} {$line < 20 && [gets $channel text] >= 0} {incr line} {
        if {[regexp -nocase {^\s*(//|/\*|\*)\s*generated from schematic} $text]} {
            set found 1
            break
        }
    }
    close $channel
    return $found
}
