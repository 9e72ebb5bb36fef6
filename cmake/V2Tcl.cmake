# Tcl 8.6 through its stubs table.
#
# Defines the imported interface target `v2::tcl`: the include directory of
# tcl.h, the compile definition USE_TCL_STUBS, and the link line the stubs
# need: the stubs archive first, then the shared library (a few entry points,
# such as Tcl_FindExecutable and Tcl_CreateInterp, are not in the stubs table
# and come from the shared library).
#
# Libraries linking v2::tcl publicly (v2_tcl) pass all of it on. Tk and the
# other packages get their own targets here when they are needed.

find_path(V2_TCL_INCLUDE_DIR tcl.h
  PATHS /usr/include/tcl8.6 /usr/local/include/tcl8.6
  PATH_SUFFIXES tcl8.6)
find_library(V2_TCL_STUB_LIBRARY NAMES tclstub8.6 tclstub86)
find_library(V2_TCL_LIBRARY NAMES tcl8.6 tcl86)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(V2Tcl
  REQUIRED_VARS V2_TCL_INCLUDE_DIR V2_TCL_STUB_LIBRARY V2_TCL_LIBRARY)

if(NOT TARGET v2::tcl)
  add_library(v2::tcl INTERFACE IMPORTED)
  target_include_directories(v2::tcl INTERFACE ${V2_TCL_INCLUDE_DIR})
  target_compile_definitions(v2::tcl INTERFACE USE_TCL_STUBS)
  target_link_libraries(v2::tcl INTERFACE ${V2_TCL_STUB_LIBRARY} ${V2_TCL_LIBRARY} ${CMAKE_DL_LIBS})
endif()
