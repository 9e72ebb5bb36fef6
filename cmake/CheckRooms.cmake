# The `layers.rooms` test: the rooms of a folder include one another in one
# direction, except inside the knots written down in a list that may only
# shrink.
#
# A room is a header and its source of one base name (Session.h with
# Session.cc; a header or a source alone is a room too). Room A includes
# room B when a file of A includes B's header, written with the folder
# from src/ or tools/ ("simulation/B.h", "ui/design/B.h",
# "v2-simulate/B.h") or without it ("B.h"). A knot is a set of two or more
# rooms of one folder that all reach one another through such includes (a
# strongly connected set: two rooms that include each other, or a chain
# A -> B -> C -> A). Each knot is named with one of its cycles, one include
# for each arrow, e.g.
#
#   a knot of 3 rooms in src/m: A B C
#     cycle A -> B -> C -> A (A.cc includes "m/B.h", B.h includes "C.h",
#     C.cc includes "m/A.h")
#
# so that the models of a folder keep one direction: what ties two of them
# together goes up into a room above both, and what both need goes down
# into a small header below both.
#
#   cmake -DROOT=<project> [-DFOLDERS=<folder;...>] [-DKNOTS=<list file>] -P CheckRooms.cmake
#
# FOLDERS are folders of ROOT (e.g. "src/simulation"), each judged on its
# own, its subfolders not at all; without FOLDERS every folder under
# ROOT/src and ROOT/tools that holds a header or a source is judged. KNOTS
# names the list of the knots that stand today, one line a knot:
#
#   src/utl: Exception FixedWidth ...
#
# (the folder, a colon, its rooms; "#" starts a comment). The check fails
# on a knot that is not inside one listed knot of its folder (a new cycle,
# or a listed knot grown), and on a listed knot that is no longer whole (a
# room has left it, or it came apart): then the list is written again with
# what stands, so that it only ever shrinks. ROOT may be any tree of that
# shape: tests/layers/CheckRoomsTest.cmake plants cycles into small ones.
# A relative ROOT is taken from the current directory. A check that reads
# nothing fails: a ROOT that is no folder, or one (or FOLDERS) that holds no
# header or source to judge, is a fault, never "0 rooms" passed.
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED ROOT OR ROOT STREQUAL "")
  message(FATAL_ERROR "the rooms check needs -DROOT=<project>: the tree whose src/ and tools/ it judges")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "the rooms check reads nothing: ROOT ${ROOT} is no folder")
endif()

# The folders to judge.
if(NOT DEFINED FOLDERS OR FOLDERS STREQUAL "")
  set(FOLDERS)
  foreach(base IN ITEMS src tools)
    file(GLOB_RECURSE all RELATIVE ${ROOT} ${ROOT}/${base}/*.h ${ROOT}/${base}/*.cc)
    foreach(file IN LISTS all)
      get_filename_component(folder ${file} DIRECTORY)
      list(APPEND FOLDERS ${folder})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES FOLDERS)
  list(SORT FOLDERS)
endif()

if(NOT FOLDERS)
  message(FATAL_ERROR "the rooms check reads nothing: ${ROOT} holds no header or source "
                      "under src/ or tools/ (is ROOT the project's folder?)")
endif()

# The list of the knots that stand: listed_<i> holds the rooms of the i-th
# line, listed_folder_<i> its folder.
set(listed_count 0)
if(DEFINED KNOTS AND NOT KNOTS STREQUAL "")
  if(NOT EXISTS ${KNOTS})
    message(FATAL_ERROR "the list of knots ${KNOTS} does not exist")
  endif()
  file(STRINGS ${KNOTS} knot_lines)
  foreach(line IN LISTS knot_lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([^:]+):(.*)$")
      message(FATAL_ERROR "${KNOTS}: not \"folder: room room ...\": ${line}")
    endif()
    set(folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" rooms_text)
    string(REGEX REPLACE "[ \t]+" ";" rooms_listed "${rooms_text}")
    list(SORT rooms_listed)
    set(listed_${listed_count} ${rooms_listed})
    set(listed_folder_${listed_count} ${folder})
    math(EXPR listed_count "${listed_count} + 1")
  endforeach()
endif()

set(faults)
set(room_count 0)
set(knot_count 0)
set(pair_count 0)
set(knotted_folders)
set(found_lines)
foreach(folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    list(APPEND faults "${folder} is no folder")
    continue()
  endif()
  # The folder as includes name it: its path below src/ or tools/.
  string(REGEX REPLACE "^(src|tools)/" "" prefix ${folder})
  file(GLOB files RELATIVE ${ROOT}/${folder} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cc)
  list(SORT files)
  set(rooms)
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.(h|cc)$" "" room ${file})
    list(APPEND rooms ${room})
  endforeach()
  list(REMOVE_DUPLICATES rooms)
  list(LENGTH rooms n)
  math(EXPR room_count "${room_count} + ${n}")

  # The arrows: arrows_<A> lists the rooms A includes, and example_<A>_<B>
  # the first include that makes the arrow.
  foreach(room IN LISTS rooms)
    set(arrows_${room})
  endforeach()
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" prefix_pattern "${prefix}")
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.(h|cc)$" "" room ${file})
    file(STRINGS ${ROOT}/${folder}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      # (One MATCHES per if: a failed match clears CMAKE_MATCH_1.)
      if(included MATCHES "^${prefix_pattern}/([^/]+)\\.h$")
        set(target ${CMAKE_MATCH_1})
      elseif(included MATCHES "^([^/]+)\\.h$")
        set(target ${CMAKE_MATCH_1})
      else()
        continue()
      endif()
      if(target STREQUAL room OR NOT target IN_LIST rooms)
        continue()
      endif()
      if(NOT target IN_LIST arrows_${room})
        list(APPEND arrows_${room} ${target})
        set(example_${room}_${target} "${file} includes \"${included}\"")
      endif()
    endforeach()
  endforeach()

  # Two-way pairs, counted for the figures only.
  foreach(room IN LISTS rooms)
    foreach(target IN LISTS arrows_${room})
      if(room STRLESS target AND room IN_LIST arrows_${target})
        math(EXPR pair_count "${pair_count} + 1")
      endif()
    endforeach()
  endforeach()

  # What each room reaches (itself included): a walk over the arrows.
  foreach(room IN LISTS rooms)
    set(reach ${room})
    set(queue ${room})
    while(queue)
      list(POP_FRONT queue at)
      foreach(next IN LISTS arrows_${at})
        if(NOT next IN_LIST reach)
          list(APPEND reach ${next})
          list(APPEND queue ${next})
        endif()
      endforeach()
    endwhile()
    set(reach_${room} ${reach})
  endforeach()

  # The knots: the rooms that reach a room and that it reaches.
  set(placed)
  set(folder_knots 0)
  foreach(room IN LISTS rooms)
    if(room IN_LIST placed)
      continue()
    endif()
    set(knot)
    foreach(other IN LISTS reach_${room})
      if(room IN_LIST reach_${other})
        list(APPEND knot ${other})
      endif()
    endforeach()
    list(APPEND placed ${knot})
    list(LENGTH knot size)
    if(size LESS 2)
      continue()
    endif()
    list(SORT knot)
    math(EXPR knot_count "${knot_count} + 1")
    math(EXPR folder_knots "${folder_knots} + 1")
    list(JOIN knot " " knot_text)
    list(APPEND found_lines "${folder}: ${knot_text}")
    set(knot_id ${knot_count})
    set(found_${knot_id} ${knot})
    set(found_folder_${knot_id} ${folder})

    # One cycle through the knot's first room: the shortest way from it
    # back to it, over rooms of the knot.
    list(GET knot 0 first)
    set(parent_${first} "")
    set(seen ${first})
    set(queue ${first})
    set(last "")
    while(queue AND last STREQUAL "")
      list(POP_FRONT queue at)
      foreach(next IN LISTS arrows_${at})
        if(next STREQUAL first)
          set(last ${at})
          break()
        endif()
        if(next IN_LIST knot AND NOT next IN_LIST seen)
          list(APPEND seen ${next})
          list(APPEND queue ${next})
          set(parent_${next} ${at})
        endif()
      endforeach()
    endwhile()
    set(path ${last})
    set(at ${last})
    while(NOT at STREQUAL first)
      set(at ${parent_${at}})
      list(PREPEND path ${at})
    endwhile()
    list(APPEND path ${first})
    set(steps)
    set(reasons)
    set(from "")
    foreach(step IN LISTS path)
      if(NOT from STREQUAL "")
        list(APPEND reasons "${example_${from}_${step}}")
      endif()
      set(from ${step})
    endforeach()
    list(JOIN path " -> " steps)
    list(JOIN reasons ", " reasons_text)
    set(cycle_${knot_id} "cycle ${steps} (${reasons_text})")
  endforeach()
  if(folder_knots GREATER 0)
    list(APPEND knotted_folders ${folder})
  endif()
endforeach()

if(room_count EQUAL 0)
  list(JOIN FOLDERS ", " folders_text)
  message(FATAL_ERROR "the rooms check reads nothing: no header or source in ${folders_text} of ${ROOT}")
endif()

# Each knot found must lie inside a listed knot of its folder; each listed
# knot must still stand whole.
set(covered)
set(knot_ids)
if(knot_count GREATER 0)
  foreach(k RANGE 1 ${knot_count})
    list(APPEND knot_ids ${k})
  endforeach()
endif()
foreach(k IN LISTS knot_ids)
  set(inside -1)
  if(listed_count GREATER 0)
    math(EXPR last_listed "${listed_count} - 1")
    foreach(i RANGE 0 ${last_listed})
      if(NOT listed_folder_${i} STREQUAL found_folder_${k})
        continue()
      endif()
      set(all_in TRUE)
      foreach(room IN LISTS found_${k})
        if(NOT room IN_LIST listed_${i})
          set(all_in FALSE)
          break()
        endif()
      endforeach()
      if(all_in)
        set(inside ${i})
        break()
      endif()
    endforeach()
  endif()
  list(LENGTH found_${k} size)
  list(JOIN found_${k} " " knot_text)
  if(inside EQUAL -1)
    list(APPEND faults
         "a knot of ${size} rooms in ${found_folder_${k}}: ${knot_text}\n    ${cycle_${k}}")
  else()
    list(APPEND covered ${inside})
    if(NOT "${found_${k}}" STREQUAL "${listed_${inside}}")
      list(JOIN listed_${inside} " " listed_text)
      list(APPEND faults
           "a listed knot is smaller now: ${found_folder_${k}}: ${listed_text}\n    stands as: ${knot_text}; write it so in the list")
    endif()
  endif()
endforeach()
if(listed_count GREATER 0)
  math(EXPR last_listed "${listed_count} - 1")
  foreach(i RANGE 0 ${last_listed})
    if(NOT i IN_LIST covered)
      list(JOIN listed_${i} " " listed_text)
      list(APPEND faults
           "a listed knot is gone: ${listed_folder_${i}}: ${listed_text}\n    take it out of the list")
    endif()
  endforeach()
endif()

if(DEFINED WRITE_KNOTS)
  # What stands, as the list is written (for the first list, or to take a
  # mended knot out: cmake -DROOT=. -DKNOTS=... -DWRITE_KNOTS=out.txt -P ...).
  list(JOIN found_lines "\n" text)
  file(WRITE ${WRITE_KNOTS} "${text}\n")
endif()

list(LENGTH knotted_folders knotted)
if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${n} fault(s) of the rooms' one direction:\n  ${text}")
endif()
list(LENGTH FOLDERS folder_count)
message(STATUS "rooms: ${room_count} rooms in ${folder_count} folders; "
               "${knot_count} listed knots stand in ${knotted} folders "
               "(${pair_count} pairs of rooms that include each other); no other cycle")
