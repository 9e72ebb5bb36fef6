# Tests of the `layers.rooms` check (cmake/CheckRooms.cmake) on planted
# trees: small folders whose rooms keep one direction pass; each case
# plants one include into a copy of them (and may list knots) and expects
# the check to fail with a message that names the knot and a cycle through
# it (or, for an include that closes none, to pass).
#
#   cmake -DCHECK=<project>/cmake/CheckRooms.cmake -DWORK=<scratch dir> -P CheckRoomsTest.cmake
cmake_minimum_required(VERSION 3.20)

# The sound tree: in src/m, Top over Model over Base (Base a header alone);
# a folder src/o beside it with a header named as a room of m; a nested
# folder src/n/deep with Up over Down; a tool's folder tools/v2-t with Main
# over Lib; the three-room chain A -> B -> C in src/c.
set(sound_files
  "src/m/Base.h|"
  "src/m/Model.h|#include \"m/Base.h\""
  "src/m/Model.cc|#include \"m/Model.h\"\n#include <vector>"
  "src/m/Top.h|#include \"m/Model.h\""
  "src/m/Top.cc|#include \"m/Top.h\"\n#include \"Base.h\""
  "src/o/Model.h|"
  "src/o/Top.h|"
  "src/n/deep/Down.h|"
  "src/n/deep/Up.cc|#include \"n/deep/Down.h\""
  "tools/v2-t/Lib.h|"
  "tools/v2-t/Main.cc|#include \"v2-t/Lib.h\""
  "src/c/A.cc|#include \"c/B.h\""
  "src/c/B.h|#include \"C.h\""
  "src/c/C.h|"
)

# Each case: a name; the file that gets one more include and that include
# (none when empty); the list of knots ("" for none, "\n" between lines);
# and what the check's message must contain ("" when it must pass).
set(cases
  "sound||||"
  "two sources include each other|src/m/Model.cc|m/Top.h||a knot of 2 rooms in src/m: Model Top cycle Model -> Top -> Model (Model.cc includes \"m/Top.h\", Top.h includes \"m/Model.h\")"
  "an include without the folder|src/m/Model.cc|Top.h||a knot of 2 rooms in src/m: Model Top cycle Model -> Top -> Model (Model.cc includes \"Top.h\", Top.h includes \"m/Model.h\")"
  "a header alone includes back|src/m/Base.h|m/Top.h||a knot of 3 rooms in src/m: Base Model Top cycle Base -> Top -> Base (Base.h includes \"m/Top.h\", Top.cc includes \"Base.h\")"
  "a room includes its own header|src/m/Top.cc|m/Top.h||"
  "another folder's header of the same name|src/m/Model.cc|o/Top.h||"
  "a cycle of three rooms|src/c/C.h|c/A.h||a knot of 3 rooms in src/c: A B C cycle A -> B -> C -> A (A.cc includes \"c/B.h\", B.h includes \"C.h\", C.h includes \"c/A.h\")"
  "a nested folder|src/n/deep/Down.h|n/deep/Up.h||a knot of 2 rooms in src/n/deep: Down Up cycle Down -> Up -> Down"
  "a nested folder's header named from its parent|src/n/deep/Down.h|deep/Up.h||"
  "a tool's folder|tools/v2-t/Lib.h|v2-t/Main.h||a knot of 2 rooms in tools/v2-t: Lib Main cycle Lib -> Main -> Lib"
  "a listed knot|src/c/C.h|c/A.h|src/c: A B C|"
  "a listed knot grown|src/c/C.h|c/A.h|src/c: B C|a knot of 3 rooms in src/c: A B C cycle A -> B -> C -> A"
  "a listed knot in another folder|src/c/C.h|c/A.h|src/m: A B C|a knot of 3 rooms in src/c: A B C"
  "a listed knot smaller now|src/c/C.h|c/B.h|src/c: A B C|a listed knot is smaller now: src/c: A B C stands as: B C"
  "a listed knot gone|||src/c: A B C|a listed knot is gone: src/c: A B C"
  "a list line without its folder|||A B C|not \"folder: room room ...\": A B C"
)

set(failed 0)
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 planted)
  list(GET parts 2 include)
  list(GET parts 3 knots)
  list(GET parts 4 expected)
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
  file(WRITE ${root}/knots.txt "# planted\n${knots}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DKNOTS=${root}/knots.txt -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check fails on a tree of one direction:\n${out}")
      set(failed 1)
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passes with \"${include}\" planted in ${planted} and the knots \"${knots}\"")
    set(failed 1)
  else()
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: the check does not say \"${expected}\":\n${out}")
      set(failed 1)
    endif()
  endif()
endforeach()

# The whole tree is judged without FOLDERS: a knot in any folder of src/ or
# tools/ is found, and FOLDERS narrows the judgement to the folders named.
set(root ${WORK}/narrowed)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/src/c/A.h "#include \"c/B.h\"\n")
file(WRITE ${root}/src/c/B.h "#include \"c/A.h\"\n")
file(WRITE ${root}/src/m/Top.h "\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DFOLDERS=src/m -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(SEND_ERROR "FOLDERS=src/m judges a folder it does not name:\n${out}")
  set(failed 1)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(SEND_ERROR "the whole tree passes with a knot in src/c:\n${out}")
  set(failed 1)
endif()


# The root as given: a relative one is read from the current directory (the
# sound tree passes having read its rooms, the narrowed tree's knot is
# found and written into a relative knots file); a root, or FOLDERS, that
# holds nothing to read fails, never passes having judged no room. Each
# row: a name, the current directory, the words given, and what the check
# must say (its status line when it passes, else its fault).
file(REMOVE_RECURSE ${WORK}/empty ${WORK}/bare ${WORK}/narrowed/written.txt)
file(MAKE_DIRECTORY ${WORK}/empty ${WORK}/bare/src/x)
file(WRITE ${WORK}/bare/src/x/README "no header, no source\n")
set(roots
  "relative, the sound tree|${WORK}/case-1|-DROOT=.|PASS rooms: 12 rooms in 5 folders"
  "relative, a knot written|${WORK}|-DROOT=narrowed,-DWRITE_KNOTS=narrowed/written.txt|a knot of 2 rooms in src/c: A B"
  "an empty folder|${WORK}|-DROOT=${WORK}/empty|the rooms check reads nothing: ${WORK}/empty holds no header or source under src/ or tools/"
  "no such folder|${WORK}|-DROOT=${WORK}/missing|the rooms check reads nothing: ROOT ${WORK}/missing is no folder"
  "no root|${WORK}||the rooms check needs -DROOT=<project>"
  "folders without a source|${WORK}|-DROOT=${WORK}/bare,-DFOLDERS=src/x|the rooms check reads nothing: no header or source in src/x"
)
include(${CMAKE_CURRENT_LIST_DIR}/CheckRootTable.cmake)
check_root_table(${CHECK} "${roots}")
file(READ ${WORK}/narrowed/written.txt written)
if(NOT written STREQUAL "src/c: A B\n")
  message(SEND_ERROR "the knots written from a relative root are \"${written}\", not src/c: A B")
  set(failed 1)
endif()

if(failed)
  message(FATAL_ERROR "the rooms check does not hold on its planted trees")
endif()
message(STATUS "rooms: ${number} planted trees, the narrowed judgement and the roots as given as expected")
