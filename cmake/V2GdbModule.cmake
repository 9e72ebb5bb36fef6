# A module loaded into gdb: a Tcl package of the program that the debugger
# side's Tcl (v2home/tcl/gdb/tcl_host.py, hosted in gdb's Python) loads with
# `load lib/lib<NAME>.so <Package>`.
#
#   v2_gdb_module(NAME <target> ENTRY_HEADER <headers...> ENTRY <init functions...>
#                 ROOT <library> LIBRARIES <libraries...> [EXCLUDE <regex>])
#
# NAME         the module (build/lib/lib<NAME>.so)
# ENTRY_HEADER the headers declaring the packages' init functions ("area/File.h")
# ENTRY        the packages' init functions (Name_Init, one per package the
#              module holds): a generated unit refers to them, so that the
#              static libraries give the module the packages and whatever
#              they reach
# ROOT         the library that holds the package
# LIBRARIES    every library the package reaches (compiled position-independent)
# EXCLUDE      sources of those libraries the package does not need (a regular
#              expression over their paths), left out of the sanitizer
#              build's copy
#
# Nothing sanitized may load into gdb: gdb has no sanitizer runtime, and gdb
# with the sanitizer's runtime preloaded deadlocks. So the sanitizer builds
# (V2_SANITIZE, V2_TSAN) compile the module's sources once more without the
# sanitizer options, into object files of their own; the fuzzing build
# makes no module.
function(v2_gdb_module)
  cmake_parse_arguments(ARG "" "NAME;ROOT;EXCLUDE" "LIBRARIES;ENTRY_HEADER;ENTRY" ${ARGN})
  set(entry ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_module.cc)
  set(entry_text "// Generated: pulls the package entries into the module.\n")
  foreach(header ${ARG_ENTRY_HEADER})
    string(APPEND entry_text "#include \"${header}\"\n")
  endforeach()
  foreach(init ${ARG_ENTRY})
    string(APPEND entry_text "extern \"C\" int (*const ${init}_entry)(Tcl_Interp*) = ${init};\n")
  endforeach()
  file(WRITE ${entry} "${entry_text}")
  if(NOT V2_SANITIZE AND NOT V2_FUZZ AND NOT V2_TSAN)
    foreach(lib ${ARG_LIBRARIES})
      set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endforeach()
    add_library(${ARG_NAME} MODULE ${entry})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_ROOT})
    set_target_properties(${ARG_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  elseif((V2_SANITIZE OR V2_TSAN) AND NOT V2_FUZZ)
    v2_plain_options(plain_options plain_link_options)
    set(plain_objects)
    foreach(lib ${ARG_LIBRARIES})
      get_target_property(lib_sources ${lib} SOURCES)
      if(ARG_EXCLUDE)
        list(FILTER lib_sources EXCLUDE REGEX "${ARG_EXCLUDE}")
      endif()
      add_library(${lib}_unsanitized OBJECT EXCLUDE_FROM_ALL ${lib_sources})
      set_target_properties(${lib}_unsanitized PROPERTIES POSITION_INDEPENDENT_CODE ON
                            COMPILE_OPTIONS "${plain_options}")
      target_include_directories(${lib}_unsanitized PRIVATE ${PROJECT_SOURCE_DIR}/src)
      target_link_libraries(${lib}_unsanitized PRIVATE v2::tcl)
      list(APPEND plain_objects $<TARGET_OBJECTS:${lib}_unsanitized>)
    endforeach()
    add_library(${ARG_NAME} MODULE ${entry} ${plain_objects})
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PRIVATE v2::tcl ZLIB::ZLIB v2::deflate Threads::Threads
                          ${CMAKE_DL_LIBS})
    set_target_properties(${ARG_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
                          COMPILE_OPTIONS "${plain_options}" LINK_OPTIONS "-Wl,--no-undefined")
  endif()
endfunction()
