# Package Application:ApiInterpreter: the interpreter in which the program's
# Tcl API runs the users' commands, named for `interp eval`.
#
#   ::jyx_telva_get_api_interpreter
#       the path of that interpreter: the main interpreter, {} (an empty
#       path, which `interp eval {} ...` reads as the interpreter itself)

proc ::jyx_telva_get_api_interpreter {} {
    return {}
}
