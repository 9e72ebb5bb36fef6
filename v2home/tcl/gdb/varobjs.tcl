# Package gdb:varobjs: variable objects, the program's watched expressions,
# kept by the host (telva_host/varobjs.py, gdb_varobj) and reported at every stop.
#
# A node's record is written by the host (telva_host/varobjs.py,
# VarObjects, which describes it) and read by the program
# (src/gdb/VarObj.h); this package passes it on unchanged.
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
