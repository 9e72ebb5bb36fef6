# Tests of the `layers` check (cmake/CheckLayers.cmake) on planted trees: a
# small sound project passes; each case plants one include into a copy of
# it and expects the check to fail naming that include (or, for an include
# the layers allow, to pass).
#
#   cmake -DCHECK=<project>/cmake/CheckLayers.cmake -DWORK=<scratch dir> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.20)

# The sound tree: five libraries (utl; design over utl; ui over both, with
# later stages ui/later, ui/more and ui/third; report over ui; the program p over
# ui), a tools common part and one tool, the test support and one test, a
# benchmark with a helper folder, the run-time library with a folder of its
# own.
set(sound_files
  "src/utl/U.h|"
  "src/utl/U.cc|#include \"utl/U.h\""
  "src/design/D.h|#include \"utl/U.h\""
  "src/ui/W.h|#include \"design/D.h\""
  "src/ui/W.cc|#include \"ui/W.h\""
  "src/ui/later/L.h|#include \"ui/W.h\""
  "src/ui/later/L.cc|#include \"ui/later/L.h\""
  "src/ui/more/M.h|#include \"ui/later/L.h\""
  "src/ui/third/T.h|#include \"ui/more/M.h\""
  "src/report/R.h|#include \"design/D.h\""
  "src/programs/p/P.cc|#include \"ui/more/M.h\""
  "tools/common/C.h|#include \"utl/U.h\""
  "tools/t/T.h|"
  "tools/t/T.cc|#include \"common/C.h\"\n#include \"t/T.h\"\n#include \"ui/W.h\""
  "tools/other/O.h|"
  "tests/support/S.h|"
  "tests/t/TTest.cc|#include \"support/S.h\"\n#include \"t/T.h\"\n#include \"common/C.h\"\n#include \"utl/U.h\""
  "bench/helpers/H.h|"
  "bench/B.cc|#include \"support/S.h\"\n#include \"helpers/H.h\"\n#include \"t/T.h\""
  "target/runtime/r/R.h|"
  "target/runtime/R.cc|#include \"r/R.h\""
)
set(table "set(V2_LIBRARIES v2_utl v2_design v2_ui v2_report v2_p)
set(V2_DIRS_v2_utl utl)
set(V2_REACHES_v2_utl )
set(V2_DIRS_v2_design design)
set(V2_REACHES_v2_design v2_utl)
set(V2_DIRS_v2_ui ui ui/later ui/more ui/third)
set(V2_REACHES_v2_ui v2_design v2_utl)
set(V2_DIRS_v2_report report)
set(V2_REACHES_v2_report v2_ui v2_design v2_utl)
set(V2_DIRS_v2_p programs/p)
set(V2_REACHES_v2_p v2_ui v2_design v2_utl)
")

# Each case: a name, the file that gets one more include, that include,
# what the check's message must contain ("" for a sound tree) and, where
# the include breaks more than one rule, how many faults it makes (1 when
# not given).
set(cases
  "sound|||"
  "tool includes test code|tools/t/T.cc|support/S.h|tools/t/T.cc includes \"support/S.h\", from tests/"
  "tool includes another tool|tools/t/T.cc|other/O.h|tools/t/T.cc includes \"other/O.h\", from tools/"
  "design includes ui|src/design/D.h|ui/W.h|src/design/D.h includes \"ui/W.h\", but v2_design does not depend on v2_ui|3"
  "src includes a tool|src/utl/U.cc|common/C.h|src/utl/U.cc includes \"common/C.h\", from tools/"
  "src includes test code|src/ui/W.h|support/S.h|src/ui/W.h includes \"support/S.h\", from tests/"
  "test includes a benchmark|tests/t/TTest.cc|helpers/H.h|tests/t/TTest.cc includes \"helpers/H.h\", from bench/"
  "run-time library includes src|target/runtime/R.cc|utl/U.h|target/runtime/R.cc includes \"utl/U.h\", from src/: the run-time library includes only target/runtime/"
  "src includes the run-time library|src/utl/U.cc|r/R.h|src/utl/U.cc includes \"r/R.h\", from target/runtime/"
  "tool includes the run-time library|tools/t/T.cc|r/R.h|tools/t/T.cc includes \"r/R.h\", from target/runtime/"
  "header of an earlier stage includes a later one|src/ui/W.h|ui/later/L.h|of a later stage of v2_ui (src/ui/later)"
  "library above ui includes ui|src/report/R.h|ui/W.h|src/report/R.h includes \"ui/W.h\": only src/ui and src/programs include src/ui"
  "two folders include each other|src/ui/later/L.cc|ui/more/M.h|folders that include each other: src/ui/later, src/ui/more (through src/ui/later/L.cc -> src/ui/more, src/ui/more/M.h -> src/ui/later)"
  "three folders include each other|src/ui/later/L.cc|ui/third/T.h|folders that include each other: src/ui/later, src/ui/more, src/ui/third (through src/ui/later/L.cc -> src/ui/third, src/ui/more/M.h -> src/ui/later, src/ui/third/T.h -> src/ui/more)"
  "a folder includes a folder below it and back|src/ui/W.cc|ui/more/M.h||"
)

set(failed 0)
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 planted)
  list(GET parts 2 include)
  list(GET parts 3 expected)
  set(faults 1)
  list(LENGTH parts n)
  if(n GREATER 4)
    list(GET parts 4 faults)
  endif()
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
  file(WRITE ${root}/table.cmake "${table}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${root}/table.cmake -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check fails on a sound tree:\n${out}")
      set(failed 1)
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passes with \"${include}\" planted in ${planted}")
    set(failed 1)
  else()
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: the check's message does not say \"${expected}\":\n${out}")
      set(failed 1)
    endif()
    string(FIND "${flat}" "${faults} include(s) against the layers" one)
    if(one EQUAL -1)
      message(SEND_ERROR "${name}: not exactly the planted include's ${faults} fault(s) are reported:\n${out}")
      set(failed 1)
    endif()
  endif()
endforeach()

# The root as given: a relative one is read from the current directory (the
# sound tree passes having read its 21 files; the tree of the second case
# fails naming its planted include); a root that holds nothing to read
# fails, never passes having judged no file. Each row: a name, the current
# directory, the words given (TABLE and ROOT), and what the check must say
# (its status line when it passes, else its fault).
file(REMOVE_RECURSE ${WORK}/empty ${WORK}/bare)
file(MAKE_DIRECTORY ${WORK}/empty ${WORK}/bare/src ${WORK}/bare/tools)
file(WRITE ${WORK}/bare/src/README "no header, no source\n")
set(table "-DTABLE=${WORK}/case-1/table.cmake")
set(roots
  "relative, the sound tree|${WORK}/case-1|${table},-DROOT=.|PASS layers: 21 files of src/"
  "relative, a planted include|${WORK}|${table},-DROOT=case-2|tools/t/T.cc includes \"support/S.h\", from tests/"
  "an empty folder|${WORK}|${table},-DROOT=${WORK}/empty|the layers check reads nothing: ${WORK}/empty has no folder src/"
  "no such folder|${WORK}|${table},-DROOT=${WORK}/missing|the layers check reads nothing: ${WORK}/missing has no folder src/"
  "folders without a source|${WORK}|${table},-DROOT=${WORK}/bare|the layers check reads nothing: no header or source"
)
include(${CMAKE_CURRENT_LIST_DIR}/CheckRootTable.cmake)
check_root_table(${CHECK} "${roots}")

if(failed)
  message(FATAL_ERROR "the layers check does not hold on its planted trees")
endif()
message(STATUS "layers: ${number} planted trees and the roots as given judged as expected")
