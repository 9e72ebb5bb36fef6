# The `layers.rooms` test: no two rooms of one folder include each other.
#
# A room is a header and its source of one base name (Session.h with
# Session.cc; a header or a source alone is a room too). Room A includes
# room B when a file of A includes B's header, written with the folder
# ("simulation/B.h") or without it ("B.h"). Two rooms that include each
# other are reported once, with one include each way, e.g.
#
#   rooms that include each other: src/simulation/A, src/simulation/B
#     (A.cc includes "simulation/B.h", B.cc includes "simulation/A.h")
#
# so that the models of a folder keep one direction: what ties two of them
# together goes up into a room above both, and what both need goes down
# into a small header below both.
#
#   cmake -DROOT=<project> -DFOLDERS=<folder;...> -P CheckRooms.cmake
#
# FOLDERS are folders of ROOT/src/ (e.g. "simulation"); each is judged on
# its own, its subfolders not at all. ROOT may be any tree of that shape:
# tests/layers/CheckRoomsTest.cmake plants pairs into small ones.
cmake_minimum_required(VERSION 3.20)

set(faults)
set(count 0)
foreach(folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY ${ROOT}/src/${folder})
    list(APPEND faults "src/${folder} is no folder")
    continue()
  endif()
  file(GLOB files RELATIVE ${ROOT}/src/${folder} ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cc)
  list(SORT files)
  set(rooms)
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.(h|cc)$" "" room ${file})
    list(APPEND rooms ${room})
  endforeach()
  list(REMOVE_DUPLICATES rooms)
  list(LENGTH rooms n)
  math(EXPR count "${count} + ${n}")
  # The arrows: arrow_<A> lists the rooms A includes, and example_<A>_<B>
  # the first include that makes the arrow.
  foreach(room IN LISTS rooms)
    set(arrows_${room})
  endforeach()
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.(h|cc)$" "" room ${file})
    file(STRINGS ${ROOT}/src/${folder}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      # (One MATCHES per if: a failed match clears CMAKE_MATCH_1.)
      if(included MATCHES "^${folder}/([^/]+)\\.h$")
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
  foreach(room IN LISTS rooms)
    foreach(target IN LISTS arrows_${room})
      # Each pair once: from the room that sorts first.
      if(room STRLESS target AND room IN_LIST arrows_${target})
        list(APPEND faults
             "rooms that include each other: src/${folder}/${room}, src/${folder}/${target} (${example_${room}_${target}}, ${example_${target}_${room}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${n} pair(s) of rooms against one direction:\n  ${text}")
endif()
list(JOIN FOLDERS ", " text)
message(STATUS "rooms: no two of the ${count} rooms of src/${text} include each other")
