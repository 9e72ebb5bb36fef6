# Tcl 8.6, Tk 8.6 and BLT 2.5.
#
# Tcl through its stubs table.
#
# Defines the imported interface target `v2::tcl`: the include directory of
# tcl.h, the compile definition USE_TCL_STUBS, and the link line the stubs
# need: the stubs archive first, then the shared library (a few entry points,
# such as Tcl_FindExecutable and Tcl_CreateInterp, are not in the stubs table
# and come from the shared library).
#
# Libraries linking these targets publicly (v2_tcl) pass all of it on.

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

# Tk 8.6 through its stubs table: `v2::tk` adds tk.h, USE_TK_STUBS and the
# stubs archive before the shared library (Tk_MainEx and Tk_Init are not in
# the stubs table). It links v2::tcl after itself: the Tk stubs archive calls
# into the Tcl stubs table.
find_path(V2_TK_INCLUDE_DIR tk.h
  PATHS /usr/include/tcl8.6 /usr/local/include/tcl8.6
  PATH_SUFFIXES tcl8.6 tk8.6)
find_library(V2_TK_STUB_LIBRARY NAMES tkstub8.6 tkstub86)
find_library(V2_TK_LIBRARY NAMES tk8.6 tk86)
find_package_handle_standard_args(V2Tk
  REQUIRED_VARS V2_TK_INCLUDE_DIR V2_TK_STUB_LIBRARY V2_TK_LIBRARY)

if(NOT TARGET v2::tk)
  add_library(v2::tk INTERFACE IMPORTED)
  target_include_directories(v2::tk INTERFACE ${V2_TK_INCLUDE_DIR})
  target_compile_definitions(v2::tk INTERFACE USE_TK_STUBS)
  target_link_libraries(v2::tk INTERFACE ${V2_TK_STUB_LIBRARY} ${V2_TK_LIBRARY} v2::tcl)
endif()

# BLT 2.5, linked directly (its stubs table does not work): `v2::blt` adds
# blt.h and the shared library, before Tk and Tcl.
find_path(V2_BLT_INCLUDE_DIR blt.h PATHS /usr/include /usr/local/include)
find_library(V2_BLT_LIBRARY NAMES BLT.2.5 BLT)
find_package_handle_standard_args(V2Blt
  REQUIRED_VARS V2_BLT_INCLUDE_DIR V2_BLT_LIBRARY)

if(NOT TARGET v2::blt)
  add_library(v2::blt INTERFACE IMPORTED)
  target_include_directories(v2::blt INTERFACE ${V2_BLT_INCLUDE_DIR})
  target_link_libraries(v2::blt INTERFACE ${V2_BLT_LIBRARY} v2::tk)
endif()
