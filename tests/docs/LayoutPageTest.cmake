# Tests of the layout page's writer (cmake/LayoutPage.cmake) on a small
# planted project: the tables it writes (folders in stage order, the
# namespace most headers open, the DEPS among the libraries, every
# namespace in the map), the check passing on the page just written and
# failing on a page that differs or is missing, and a template without its
# marker refused.
#
#   cmake -DPAGE=<project>/cmake/LayoutPage.cmake -DWORK=<scratch dir> -P LayoutPageTest.cmake
cmake_minimum_required(VERSION 3.20)

set(root ${WORK}/project)
file(REMOVE_RECURSE ${root})
# utl: two headers in one namespace chain (with a comment and a blank line
# between the openings), one that opens a nested namespace only after code
# (not part of its chain), one in another namespace, one anonymous.
file(WRITE ${root}/src/utl/A.h "#include <string>\n\nnamespace top {\n// the utilities\n\nnamespace utl {\nint a();\n}  // namespace utl\n}  // namespace top\n")
file(WRITE ${root}/src/utl/B.h "namespace top {\nnamespace utl {\nclass B;\nnamespace impl {\nint b();\n}  // namespace impl\n}  // namespace utl\n}  // namespace top\n")
file(WRITE ${root}/src/utl/C.h "namespace other::side {\nint c();\n}  // namespace other::side\n")
file(WRITE ${root}/src/utl/D.h "namespace {\nint d();\n}  // namespace\n")
# ui: a library in two stages; ui/later has sources only.
file(WRITE ${root}/src/ui/W.h "namespace top {\nnamespace ui {\nint w();\n}  // namespace ui\n}  // namespace top\n")
# A header that forward-declares a class of utl before opening its own
# namespace: utl's namespace is not ui's.
file(WRITE ${root}/src/ui/E.h "namespace top {\nnamespace utl {\nclass U;\n}  // namespace utl\nnamespace ui {\nint e(const utl::U&);\n}  // namespace ui\n}  // namespace top\n")
# A header that closes nested forward-declaration blocks before opening its
# own namespace: ui's, not "other".
file(WRITE ${root}/src/ui/F.h "namespace other {\nnamespace side {\nclass S;\n}  // namespace side\n}  // namespace other\n\nnamespace top {\nnamespace ui {\nint f(const other::side::S&);\n}  // namespace ui\n}  // namespace top\n")
file(WRITE ${root}/src/ui/later/L.cc "namespace top {\nnamespace ui {\nnamespace later {\nint l() { return 0; }\n}  // namespace later\n}  // namespace ui\n}  // namespace top\n")
file(WRITE ${root}/docs/layout.md.in "# Layout\n\nText written by hand.\n\n@LIBRARIES@\nThe end.\n")
set(table ${WORK}/table.cmake)
file(WRITE ${table} "set(V2_LIBRARIES v2_utl v2_ui)
set(V2_DIRS_v2_utl utl)
set(V2_REACHES_v2_utl )
set(V2_DEPS_v2_utl Threads::Threads)
set(V2_DIRS_v2_ui ui ui/later)
set(V2_REACHES_v2_ui v2_utl)
set(V2_DEPS_v2_ui v2_utl v2::tcl)
")

set(failed 0)
function(expect what)
  if(NOT (${ARGN}))
    message(SEND_ERROR "FAIL: ${what}")
    set(failed 1 PARENT_SCOPE)
  endif()
endfunction()

function(run_page out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=${root} ${ARGN} -P ${PAGE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out}_result ${result} PARENT_SCOPE)
  set(${out}_text "${text}" PARENT_SCOPE)
endfunction()

set(page ${WORK}/layout.md)
file(REMOVE ${page})
run_page(write -DOUT=${page})
expect("the page is written (${write_text})" write_result EQUAL 0)
file(READ ${page} text)
foreach(row
    "Text written by hand.\n\n## The libraries\n"
    "| `v2_utl` | `utl/` | `top::utl` |  |\n"
    "| `v2_ui` | `ui/`, `ui/later/` | `top::ui`, `top::ui::later` | `v2_utl` |\n"
    "| `other::side` | `utl/` | `v2_utl` |\n"
    "| `top::ui::later` | `ui/later/` | `v2_ui` |\n"
    "| `top::utl` | `utl/` | `v2_utl` |\n"
    "|\nThe end.\n")
  string(FIND "${text}" "${row}" at)
  string(REPLACE "\n" "\\n" shown "${row}")
  expect("the page holds \"${shown}\"" NOT at EQUAL -1)
endforeach()
foreach(absent "impl" "top::utl::impl" "Threads" "v2::tcl" "@LIBRARIES@" "| `top::utl` | `ui/` |"
               "| `other` |")
  string(FIND "${text}" "${absent}" at)
  expect("the page does not hold \"${absent}\"" at EQUAL -1)
endforeach()
# The map is sorted by namespace.
string(FIND "${text}" "## Namespaces" map)
string(SUBSTRING "${text}" ${map} -1 map)
string(FIND "${map}" "| `other::side` |" other)
string(FIND "${map}" "| `top::ui` |" ui)
string(FIND "${map}" "| `top::ui::later` |" later)
string(FIND "${map}" "| `top::utl` |" utl)
expect("the map is sorted by namespace" other LESS ui AND ui LESS later AND later LESS utl)

run_page(current -DCHECK=${page})
expect("the check passes on the page just written (${current_text})" current_result EQUAL 0)

# A hand edit of the page, a header in another namespace, a missing page:
# each fails the check, naming the page.
file(APPEND ${page} "edited\n")
run_page(edited -DCHECK=${page})
expect("an edited page fails the check" NOT edited_result EQUAL 0)
string(REGEX REPLACE "[ \t\n]+" " " flat "${edited_text}")
string(FIND "${flat}" "is not the page the build's libraries give" at)
expect("the failure says why: ${edited_text}" NOT at EQUAL -1)

run_page(write -DOUT=${page})
file(WRITE ${root}/src/ui/W.h "namespace moved {\nint w();\n}  // namespace moved\n")
run_page(stale -DCHECK=${page})
expect("a page older than the sources fails the check" NOT stale_result EQUAL 0)

run_page(missing -DCHECK=${WORK}/none.md)
expect("a missing page fails the check" NOT missing_result EQUAL 0)

# A relative root is read from the current directory: the page it writes
# is the one the absolute root gives. A root whose library folders hold no
# header writes no page of empty tables: refused, nothing written.
run_page(write -DOUT=${page})
execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=project
                        -DOUT=${WORK}/relative.md -P ${PAGE}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE text
                ERROR_VARIABLE text)
expect("a relative root writes the page (${text})" result EQUAL 0)
file(READ ${page} absolute_page)
set(relative_page "")
if(EXISTS ${WORK}/relative.md)
  file(READ ${WORK}/relative.md relative_page)
endif()
set(same FALSE)
if(relative_page STREQUAL absolute_page)
  set(same TRUE)
endif()
expect("a relative root's page is the absolute root's" same)
file(REMOVE_RECURSE ${WORK}/bare)
file(WRITE ${WORK}/bare/docs/layout.md.in "# Layout\n\n@LIBRARIES@\n")
file(MAKE_DIRECTORY ${WORK}/bare/src/utl)
execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=${WORK}/bare
                        -DOUT=${WORK}/bare.md -P ${PAGE}
                RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
string(REGEX REPLACE "[ \t\n]+" " " flat "${text}")
string(FIND "${flat}" "the layout page reads nothing" at)
expect("a root without headers is refused as reading nothing (${text})"
       NOT result EQUAL 0 AND NOT at EQUAL -1)
expect("no page is written from it" NOT EXISTS ${WORK}/bare.md)

file(WRITE ${root}/docs/layout.md.in "# Layout without its marker\n")
run_page(unmarked -DOUT=${WORK}/unmarked.md)
expect("a template without @LIBRARIES@ is refused" NOT unmarked_result EQUAL 0)
expect("nothing is written from it" NOT EXISTS ${WORK}/unmarked.md)

if(failed)
  message(FATAL_ERROR "layout page tests failed")
endif()
message(STATUS "layout.page.planted: tables, map and check as expected")
