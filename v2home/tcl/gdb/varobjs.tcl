# Package gdb:varobjs: variable objects, the program's watched expressions,
# kept by the host (telva_host/varobjs.py, gdb_varobj) and reported at every stop.
#
# A node's record (src/gdb/VarObj.h reads the positions):
#   {NAME EXPRESSION FORMAT VALUE {OK ERROR} HASCHILDREN CHILDCOUNT ADDRESS TYPE}
# VALUE is gdb's text of the value in FORMAT ("natural", "hexadecimal",
# "decimal", "octal" or "binary"); OK 1, or 0 with ERROR saying why it cannot
# be read; HASCHILDREN and CHILDCOUNT count the components (a structure's
# fields and base classes, an array's elements, a pointer's target "*"; at
# most 1000); ADDRESS is the value's address (0 when it has none); TYPE its
# type. A child's NAME is its parent's, ".", and its component.
#
# Public procedures:
#   ::v2::gdb::v2_entry::add_varobj_request REQUEST
#       REQUEST {NAME EXPRESSION FORMAT EXTRA}: a root, evaluated in the
#       selected frame; the program hears of its value at once when the
#       program is stopped, else at the next stop
#   ::v2::gdb::delete_varobjs NAMES
#       forgets the variable objects NAMES (and their children)
#   ::v2::gdb::get_varobj_children NAME
#       the records of NAME's children (from now on reported as well)
#   ::gdb::varobjs::report
#       sends the changes since the last report: ::gdb::update_varobjs with
#       {NAME REPLY} per changed root, REPLY -1 when the root cannot be read
#       now, else the records of the nodes that changed

namespace eval ::gdb::varobjs {}
namespace eval ::v2::gdb::v2_entry {}

proc ::v2::gdb::v2_entry::add_varobj_request {request} {
    lassign $request name expression format
    if {$name eq ""} {
        return -code error "A variable object needs a name."
    }
    gdb_varobj create $name $expression $format
    if {!$::gdb::session::starting && [gdb_program alive] && ![gdb_program running]} {
        ::gdb::varobjs::report
    }
    return
}

proc ::v2::gdb::delete_varobjs {names} {
    gdb_varobj delete {*}$names
    return
}

proc ::v2::gdb::get_varobj_children {name} {
    return [gdb_varobj children $name]
}

proc ::gdb::varobjs::report {} {
    set updates [gdb_varobj updates]
    if {[llength $updates] > 0} {
        ::gdb::session::Notify ::gdb::update_varobjs {*}$updates
    }
}
