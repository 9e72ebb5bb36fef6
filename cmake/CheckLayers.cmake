# The `layers` test: every #include "folder/File.h" of the project stays
# within what its tree may use.
#
#   tree            may include
#   src/            src/ only: a folder of its own library or of a library
#                   its DEPS reach; a header no header of a later stage of
#                   its own library (the order of its DIRS); src/ui only
#                   from src/ui itself and the programs above it
#                   (src/programs)
#   tools/<tool>/   src/, tools/common/ and its own folder
#   tests/          src/, tools/ and tests/
#   bench/          src/, tools/, tests/ and bench/
#   target/runtime/ target/runtime/ only: the simulated program's run-time
#                   library is built for another machine (32-bit, over
#                   SystemC) and shares no header with the program; nothing
#                   in src/ or tools/ includes it
#   target/minitar_client/
#                   target/minitar_client/ only: the client library of
#                   packages is built for the packages' machines (i386 and
#                   x86-64, in C) and shares no header with the program;
#                   nothing in src/ or tools/ includes it
#
# And no two folders of src/ include each other, through any chain of
# includes of their headers and sources (a folder and the folders below it,
# such as access and access/trace, count as one area and are not compared).
# One arrow is known and not counted until it is taken out: the sources of
# the code handles make container handles (systemc/code -> systemc/containers),
# whose headers derive from code handles.
#
# The build enforces the library rule only where a wrong arrow leaves a
# symbol undefined, and the trees not at all where an include directory
# happens to be shared; this checks every include.
#
#   cmake -DTABLE=<build>/V2Libraries.cmake -DROOT=<project> -P CheckLayers.cmake
#
# The table comes from v2_check_areas (cmake/V2Helpers.cmake). An include is
# found as the compiler finds it: a path that names a file in one of the
# trees belongs to that tree (src/ first); a path found in none (system and
# platform headers, the same folder) is not looked at. ROOT may be any tree
# of that shape: tests/layers/CheckLayersTest.cmake plants faults in small
# ones. A relative ROOT is taken from the current directory. A check that
# reads nothing fails: a ROOT that is no folder or holds no src/, a table
# without libraries, or no file read at all.
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED TABLE OR NOT EXISTS "${TABLE}")
  message(FATAL_ERROR "the layers check needs -DTABLE=<build>/V2Libraries.cmake, the build's "
                      "library table (\"${TABLE}\" is no file)")
endif()
include(${TABLE})
if(NOT ROOT AND SOURCE_DIR)  # the call of before: -DSOURCE_DIR=<project>/src
  get_filename_component(ROOT ${SOURCE_DIR} DIRECTORY)
endif()
if(NOT DEFINED ROOT OR ROOT STREQUAL "")
  message(FATAL_ERROR "the layers check needs -DROOT=<project>: the tree whose includes it judges")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}/src")
  message(FATAL_ERROR "the layers check reads nothing: ${ROOT} has no folder src/ "
                      "(is ROOT the project's folder?)")
endif()
if(NOT V2_LIBRARIES)
  message(FATAL_ERROR "the layers check reads nothing: the table ${TABLE} lists no library")
endif()
set(trees src tools tests bench target/runtime target/minitar_client)

# Each folder's library and its stage within it.
foreach(library IN LISTS V2_LIBRARIES)
  set(stage 0)
  foreach(dir IN LISTS V2_DIRS_${library})
    set(library_of_${dir} ${library})
    set(stage_of_${dir} ${stage})
    math(EXPR stage "${stage} + 1")
  endforeach()
endforeach()

# The tree that holds `included` (a path as written in the include), into
# `out`: the first of `trees` with that file, or "" for none.
function(_tree_of included out)
  foreach(tree IN LISTS trees)
    if(EXISTS ${ROOT}/${tree}/${included} AND NOT IS_DIRECTORY ${ROOT}/${tree}/${included})
      set(${out} ${tree} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The includes with a folder in `file`, into `out`.
function(_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  set(result)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    list(APPEND result ${included})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(faults)
set(count 0)
set(known_arrows "systemc/code>systemc/containers")

# src/: the libraries and their stages.
foreach(library IN LISTS V2_LIBRARIES)
  foreach(dir IN LISTS V2_DIRS_${library})
    file(GLOB files ${ROOT}/src/${dir}/*.h ${ROOT}/src/${dir}/*.cc)
    foreach(file IN LISTS files)
      math(EXPR count "${count} + 1")
      file(RELATIVE_PATH name ${ROOT}/src ${file})
      _includes(${file} includes)
      foreach(included IN LISTS includes)
        _tree_of(${included} tree)
        if(tree AND NOT tree STREQUAL "src")
          list(APPEND faults "src/${name} includes \"${included}\", from ${tree}/: src/ includes only src/")
          continue()
        endif()
        get_filename_component(folder ${included} DIRECTORY)
        if(NOT DEFINED library_of_${folder})
          continue()
        endif()
        if(NOT folder STREQUAL dir AND NOT folder MATCHES "^${dir}/" AND NOT dir MATCHES "^${folder}/"
           AND NOT "${dir}>${folder}" IN_LIST known_arrows)
          list(APPEND arrows_${dir} ${folder})
          if(NOT "src/${folder}" IN_LIST arrow_example_${dir})
            list(APPEND arrow_example_${dir} "src/${folder}" "${name}")
          endif()
        endif()
        if(folder MATCHES "^ui(/|$)" AND NOT dir MATCHES "^(ui|programs)(/|$)")
          list(APPEND faults
               "src/${name} includes \"${included}\": only src/ui and src/programs include src/ui")
        endif()
        set(owner ${library_of_${folder}})
        if(owner STREQUAL library)
          if(name MATCHES "\\.h$" AND stage_of_${folder} GREATER stage_of_${dir})
            list(APPEND faults
                 "src/${name} includes \"${included}\", of a later stage of ${library} (src/${folder})")
          endif()
        elseif(NOT owner IN_LIST V2_REACHES_${library})
          list(APPEND faults
               "src/${name} includes \"${included}\", but ${library} does not depend on ${owner}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

# Folders that include each other: the folders each folder reaches through
# its arrows; a folder that reaches one that reaches it back closes a cycle,
# reported once with every folder on it.
set(folders)
foreach(library IN LISTS V2_LIBRARIES)
  list(APPEND folders ${V2_DIRS_${library}})
endforeach()
foreach(folder IN LISTS folders)
  if(arrows_${folder})
    list(REMOVE_DUPLICATES arrows_${folder})
  endif()
  set(reach_${folder})
  set(frontier ${arrows_${folder}})
  while(frontier)
    list(POP_FRONT frontier next)
    if(NOT next IN_LIST reach_${folder})
      list(APPEND reach_${folder} ${next})
      list(APPEND frontier ${arrows_${next}})
    endif()
  endwhile()
endforeach()
set(on_cycle)
foreach(folder IN LISTS folders)
  if(NOT folder IN_LIST reach_${folder} OR folder IN_LIST on_cycle)
    continue()
  endif()
  set(members)
  set(arrows)
  foreach(other IN LISTS folders)
    if(other IN_LIST reach_${folder} AND folder IN_LIST reach_${other})
      list(APPEND members src/${other})
      list(APPEND on_cycle ${other})
      # One include of each arrow from this member to another member.
      set(examples ${arrow_example_${other}})
      while(examples)
        list(POP_FRONT examples target name)
        string(REGEX REPLACE "^src/" "" target_folder ${target})
        if(target_folder IN_LIST reach_${folder} AND folder IN_LIST reach_${target_folder})
          list(APPEND arrows "src/${name} -> ${target}")
        endif()
      endwhile()
    endif()
  endforeach()
  list(JOIN members ", " text)
  list(JOIN arrows ", " arrow_text)
  list(APPEND faults "folders that include each other: ${text} (through ${arrow_text})")
endforeach()

# tools/, tests/ and bench/: which trees each may reach.
foreach(top tools tests bench)
  file(GLOB_RECURSE files ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cc)
  foreach(file IN LISTS files)
    math(EXPR count "${count} + 1")
    file(RELATIVE_PATH name ${ROOT} ${file})
    _includes(${file} includes)
    foreach(included IN LISTS includes)
      _tree_of(${included} tree)
      if(NOT tree OR tree STREQUAL "src")
        continue()
      endif()
      if(top STREQUAL "tools")
        # Its own folder (tools/<tool>/...) and tools/common/.
        string(REGEX REPLACE "^tools/([^/]+)/.*$" "\\1" own "${name}")
        if(tree STREQUAL "tools" AND (included MATCHES "^common/" OR included MATCHES "^${own}/"))
          continue()
        endif()
        list(APPEND faults
             "${name} includes \"${included}\", from ${tree}/: a tool includes src/, tools/common/ and its own folder")
      elseif(top STREQUAL "tests" AND tree STREQUAL "bench")
        list(APPEND faults
             "${name} includes \"${included}\", from bench/: tests include src/, tools/ and tests/")
      endif()
    endforeach()
  endforeach()
endforeach()

# target/runtime/ and target/minitar_client/: their own headers only.
foreach(own target/runtime target/minitar_client)
  if(own STREQUAL "target/runtime")
    set(what "the run-time library")
  else()
    set(what "the packages' client library")
  endif()
  file(GLOB_RECURSE files ${ROOT}/${own}/*.h ${ROOT}/${own}/*.cc ${ROOT}/${own}/*.c)
  foreach(file IN LISTS files)
    math(EXPR count "${count} + 1")
    file(RELATIVE_PATH name ${ROOT} ${file})
    _includes(${file} includes)
    foreach(included IN LISTS includes)
      if(EXISTS ${ROOT}/${own}/${included} AND NOT IS_DIRECTORY ${ROOT}/${own}/${included})
        continue()
      endif()
      _tree_of(${included} tree)
      if(tree)
        list(APPEND faults
             "${name} includes \"${included}\", from ${tree}/: ${what} includes only ${own}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "the layers check reads nothing: no header or source of the table's "
                      "folders, tools/, tests/ or bench/ in ${ROOT}")
endif()
if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${n} include(s) against the layers:\n  ${text}")
endif()
message(STATUS "layers: ${count} files of src/, tools/, tests/, bench/, target/runtime/ and target/minitar_client/ include only what their layers allow; no two folders of src/ include each other")
