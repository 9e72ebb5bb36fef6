# The description and the project's lists of the sample workspace
# (scripts/demo-workspace.sh):
#   tclsh8.6 scripts/demo-workspace.tcl PROJECT_DIRECTORY
# writes PROJECT_DIRECTORY/router.vp, a description packaging the design
# one_initiator of the project "router" into PROJECT_DIRECTORY/router_vp.exe,
# in the form the description document stores (one Tcl list a line), and
# sets the records Simulations (the runs PROJECT_DIRECTORY/runs/
# one_initiator and two_initiators) and VirtualPrototypes (the description)
# of PROJECT_DIRECTORY/router.v2p. Every path names its file through the
# project's folder, $PRJDIR, so that the workspace can be moved or copied
# whole. Each file is written beside its old self and renamed over it.
if {[llength $argv] != 1} {
    puts stderr "usage: tclsh8.6 demo-workspace.tcl PROJECT_DIRECTORY"
    exit 2
}
lassign $argv project

# Writes `text` into `file` whole: a temporary beside it, renamed over it.
proc writeWhole {file text} {
    set fd [open $file.new w]
    puts -nonewline $fd $text
    close $fd
    file rename -force -- $file.new $file
}

set description [file join $project router.vp]
set lines [list \
    [list for_windows 0] \
    [list project router] \
    [list top {$PRJDIR/designs/one_initiator.cpp}] \
    use_top \
    [list generate {$PRJDIR/router_vp.exe}]]
writeWhole $description [join $lines "\n"]\n

# The project file: a comment line, then one record per variable, each a Tcl
# list of a name and a value (a value may go on over several lines).
set file [file join $project router.v2p]
set fd [open $file r]
set text [read $fd]
close $fd
set values [dict create \
    Simulations [list {$PRJDIR/runs/one_initiator} {$PRJDIR/runs/two_initiators}] \
    VirtualPrototypes [list {$PRJDIR/router.vp}]]
set written {}
set record ""
foreach line [split [string trimright $text "\n"] "\n"] {
    if {$record eq "" && ([string match "#*" $line] || [string trim $line] eq "")} {
        lappend written $line
        continue
    }
    append record [expr {$record eq "" ? "" : "\n"}] $line
    if {![info complete $record]} continue
    set name [lindex $record 0]
    if {[dict exists $values $name]} {
        lappend written [list $name [dict get $values $name]]
        dict unset values $name
    } else {
        lappend written $record
    }
    set record ""
}
if {$record ne ""} {
    puts stderr "$file: the record beginning \"[string range $record 0 40]\" does not end"
    exit 1
}
dict for {name value} $values {
    lappend written [list $name $value]
}
writeWhole $file [join $written "\n"]\n
