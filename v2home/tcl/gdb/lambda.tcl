# Package gdb:lambda, the address expressions' procedures on the debugger's
# side: the program's address expressions (src/lambda/Lambda.h) call them
# when they are evaluated through the debugger. Each answers an address, an
# unsigned 32-bit number; what cannot be computed is a Tcl error with the
# reason (an operation the machine does not run, gdb's text for memory it
# cannot read, no frame of the function), which the caller reports.
#
# Public procedures:
#   ::v2::compute_dwarf_expr_lambda INITIAL BYTES
#       the address the DWARF expression BYTES (a byte array) yields when
#       the debugger runs it with INITIAL on its stack: a member's or a base
#       class's location from its object's address, a global variable's
#       location from 0. No frame is involved: an operation on registers or
#       on the frame base is an error.
#   ::v2::compute_local_variable_lambda START END BYTES
#       the address of a local variable or parameter whose location
#       description is BYTES (one DWARF expression, or a 0 byte and a
#       location list) in the innermost frame of the function whose code is
#       [START, END), with that frame's registers and frame base.
#   ::v2::updating_signal
#       the address of the signal whose update the stopped program is in
#       (gdb:control's updating_signal), 0 when there is none: a signal's
#       value is then its new value.
#
# The first two run in the host's DWARF machine (telva_host/dwarf.py: gdb_dwarf_address
# and gdb_frame_address), which reads the stopped program through gdb.

namespace eval ::v2 {}
namespace eval ::gdb::lambda {}

proc ::v2::compute_dwarf_expr_lambda {initial bytes} {
    gdb_dwarf_address $initial $bytes
}

proc ::v2::compute_local_variable_lambda {start end bytes} {
    gdb_frame_address $start $end $bytes
}

proc ::v2::updating_signal {} {
    if {[info commands ::gdb::control::updating_signal] eq ""} {
        return 0
    }
    ::gdb::control::updating_signal
}
