# Tests of the `layers.rooms` check (cmake/CheckRooms.cmake) on planted
# trees: a small folder whose rooms keep one direction passes; each case
# plants one include into a copy of it and expects the check to fail naming
# the pair it closes (or, for an include that closes none, to pass).
#
#   cmake -DCHECK=<project>/cmake/CheckRooms.cmake -DWORK=<scratch dir> -P CheckRoomsTest.cmake
cmake_minimum_required(VERSION 3.20)

# The sound folder m: Top over Model over Base (Base a header alone), and a
# folder o beside it with a header named as a room of m.
set(sound_files
  "src/m/Base.h|"
  "src/m/Model.h|#include \"m/Base.h\""
  "src/m/Model.cc|#include \"m/Model.h\"\n#include <vector>"
  "src/m/Top.h|#include \"m/Model.h\""
  "src/m/Top.cc|#include \"m/Top.h\"\n#include \"Base.h\""
  "src/o/Model.h|"
  "src/o/Top.h|"
)

# Each case: a name, the file that gets one more include, that include and
# what the check's message must contain ("" when it must pass).
set(cases
  "sound|||"
  "two sources include each other|src/m/Model.cc|m/Top.h|rooms that include each other: src/m/Model, src/m/Top (Model.cc includes \"m/Top.h\", Top.h includes \"m/Model.h\")"
  "an include without the folder|src/m/Model.cc|Top.h|rooms that include each other: src/m/Model, src/m/Top (Model.cc includes \"Top.h\", Top.h includes \"m/Model.h\")"
  "a header alone includes back|src/m/Base.h|m/Top.h|rooms that include each other: src/m/Base, src/m/Top (Base.h includes \"m/Top.h\", Top.cc includes \"Base.h\")"
  "a header alone and the room over it|src/m/Base.h|m/Model.h|rooms that include each other: src/m/Base, src/m/Model"
  "a room includes its own header|src/m/Top.cc|m/Top.h|"
  "another folder's header of the same name|src/m/Model.cc|o/Top.h|"
)

set(failed 0)
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 planted)
  list(GET parts 2 include)
  list(GET parts 3 expected)
  math(EXPR number "${number} + 1")
  set(root ${WORK}/case-${number})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS sound_files)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    if(path STREQUAL planted)
      string(APPEND text "\n#include \"${include}\"")
    endif()
    file(WRITE ${root}/${path} "${text}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DFOLDERS=m -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check fails on a folder of one direction:\n${out}")
      set(failed 1)
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passes with \"${include}\" planted in ${planted}")
    set(failed 1)
  else()
    string(FIND "${flat}" "${expected}" at)
    string(FIND "${flat}" "1 pair(s) of rooms" one)
    if(at EQUAL -1 OR one EQUAL -1)
      message(SEND_ERROR "${name}: the check does not name exactly \"${expected}\":\n${out}")
      set(failed 1)
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the rooms check does not hold on its planted trees")
endif()
message(STATUS "rooms: ${number} planted folders judged as expected")
