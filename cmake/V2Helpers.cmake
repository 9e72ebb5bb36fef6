# Helpers that keep the dependency graph readable from the build files:
#
#   v2_library(NAME <target> DIRS <src-subdirs...> [DEPS <targets...>])
#     One static library per area: the .cc files of the given folders under
#     src/ (each folder alone; a subfolder is an area of its own or another
#     DIRS entry). Headers are included as "utl/String.h" etc. A new area is
#     one v2_library line naming the areas it uses in DEPS. With several
#     DIRS, their order is the order of the library's stages: a header of
#     one folder includes no header of a later folder.
#
#   v2_check_areas()
#     Called once after src/ (top-level CMakeLists.txt): fails the
#     configuration when a folder under src/ holds sources that no library
#     names, and writes the table of the libraries, their folders and every
#     library each one reaches through its DEPS, against which the `layers`
#     test checks the includes of src/, tools/, tests/ and bench/
#     (cmake/CheckLayers.cmake); `layers.planted` checks that check on small
#     planted trees (tests/layers/CheckLayersTest.cmake). `layers.rooms`
#     checks that the rooms (a header and its source) of every folder of
#     src/ and tools/ include one another in one direction, but for the
#     knots listed in cmake/RoomKnots.txt, a list that may only shrink
#     (cmake/CheckRooms.cmake; `layers.rooms.planted` on planted trees,
#     tests/layers/CheckRoomsTest.cmake). The same table,
#     with each library's own DEPS, writes the layout page docs/layout.md
#     (cmake/LayoutPage.cmake: target `layout-page`, test `layout.page`).
#
#   v2_test(NAME <target> DIRS <test-subdirs...> [DEPS <targets...>]
#           [OWN_PROCESS <Suite.Case|Suite.*>...] [ENVIRONMENT <VAR=value>...]
#           [TIMEOUT <seconds>])
#     One GoogleTest executable per test folder under tests/, each of its
#     test suites a CTest test (v2_gtest_suites, below). Helpers shared
#     between suites come from v2_test_support (tests/support/,
#     tests/CMakeLists.txt), which every test and fuzz target links; helpers
#     of one suite live beside it.
#
#   v2_gtest_suites(<target> PREFIX <name> [OWN_PROCESS <Suite.Case|Suite.*>...]
#                   [ENVIRONMENT <VAR=value>...] [FIXTURES <fixtures...>]
#                   [TIMEOUT <seconds>])
#     The cases of a GoogleTest executable as CTest tests, one per test
#     suite: <name>.<Suite> runs `<target> --gtest_filter=<Suite>.*`, so the
#     cases of a suite share one process (its start-up, the sanitizers'
#     run-time and the suite's fixtures are paid once, not once per case)
#     while suites run in parallel. The suites are listed by running the
#     executable after each link (cmake/V2ListSuites.cmake), in the build
#     rather than at each ctest start. A case that needs a fresh process (it
#     changes or expects a state of the whole process) is named in
#     OWN_PROCESS: it is the test <name>.<Suite.Case> of its own, and its
#     suite's test leaves it out; <Suite>.* there gives each case of the
#     suite a process of its own. One case or a subset: the executable
#     itself with --gtest_filter=<Suite.Case>.
#     TIMEOUT, when given, is the time limit of each of these tests (else
#     ctest's --timeout).
#
#   v2_compile_alone(<target> <sources...>)
#     Sources of <target> (paths from the top of the project) that a unity
#     build compiles on their own: each defines a file-local name (in an
#     anonymous namespace, or static) that another source of the target
#     defines too, so the two cannot share a translation unit.
#
#   v2_benchmark(NAME <target> SOURCES <files...> [DEPS <targets...>])
#     A Google Benchmark executable (built, never run by the test suite).
#
#   v2_fuzz_target(NAME <name> SOURCE <file> [DEPS <targets...>])
#     A fuzz target (tests/fuzz/FuzzTarget.h): always the test executable
#     fuzz_<name>_replay, which replays tests/fuzz/regressions/<name>/ and
#     the seeds; with V2_FUZZ also the libFuzzer executable fuzz_<name>.

function(v2_library)
  cmake_parse_arguments(ARG "" "NAME" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cc)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  else()  # header-only so far
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY V2_LIBRARIES ${ARG_NAME})
  set_property(GLOBAL PROPERTY V2_LIBRARY_DIRS_${ARG_NAME} ${ARG_DIRS})
endfunction()

# The directory's compile and link options without the sanitizers', into
# `compile_out` and `link_out`: for what the sanitizer build makes plain.
# Those are optimised as the optimised build is (-O2; the Debug build type
# leaves them at -O0): the types importer and the gdb module run in dozens
# of tests, an import of a SystemC program at -O0 taking several times its
# -O2 time.
function(v2_plain_options compile_out link_out)
  get_directory_property(compile COMPILE_OPTIONS)
  get_directory_property(link LINK_OPTIONS)
  list(FILTER compile EXCLUDE REGEX "sanitize")
  list(FILTER link EXCLUDE REGEX "sanitize")
  list(APPEND compile -O2)
  set(${compile_out} ${compile} PARENT_SCOPE)
  set(${link_out} ${link} PARENT_SCOPE)
endfunction()

# The v2_library targets that `target` reaches through its link libraries
# (aggregates and imported targets passed through), into `out`.
function(v2_reached target out)
  get_property(libraries GLOBAL PROPERTY V2_LIBRARIES)
  set(reached)
  set(queue ${target})
  set(seen)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST libraries AND NOT current STREQUAL target)
      list(APPEND reached ${current})
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

function(v2_check_areas)
  get_property(libraries GLOBAL PROPERTY V2_LIBRARIES)
  set(claimed)
  set(table "# Written by v2_check_areas (cmake/V2Helpers.cmake) for CheckLayers.cmake.\n")
  string(APPEND table "set(V2_LIBRARIES ${libraries})\n")
  foreach(library IN LISTS libraries)
    get_property(dirs GLOBAL PROPERTY V2_LIBRARY_DIRS_${library})
    v2_reached(${library} reached)
    list(APPEND claimed ${dirs})
    get_target_property(deps ${library} INTERFACE_LINK_LIBRARIES)
    if(NOT deps)
      set(deps)
    endif()
    string(APPEND table "set(V2_DIRS_${library} ${dirs})\nset(V2_REACHES_${library} ${reached})\n")
    string(APPEND table "set(V2_DEPS_${library} ${deps})\n")
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/*.cc ${PROJECT_SOURCE_DIR}/src/*.h)
  set(unclaimed)
  foreach(file IN LISTS files)
    get_filename_component(dir ${file} DIRECTORY)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR}/src ${dir})
    if(NOT dir IN_LIST claimed)
      list(APPEND unclaimed src/${dir})
    endif()
  endforeach()
  if(unclaimed)
    list(REMOVE_DUPLICATES unclaimed)
    message(FATAL_ERROR "No v2_library names these folders of sources: ${unclaimed}")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/V2Libraries.cmake "${table}")
  add_test(NAME layers
    COMMAND ${CMAKE_COMMAND} -DTABLE=${PROJECT_BINARY_DIR}/V2Libraries.cmake
            -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  add_custom_target(layout-page
    COMMAND ${CMAKE_COMMAND} -DTABLE=${PROJECT_BINARY_DIR}/V2Libraries.cmake
            -DROOT=${PROJECT_SOURCE_DIR} -DOUT=${PROJECT_SOURCE_DIR}/docs/layout.md
            -P ${PROJECT_SOURCE_DIR}/cmake/LayoutPage.cmake
    COMMENT "Writing docs/layout.md" VERBATIM)
  add_test(NAME layout.page
    COMMAND ${CMAKE_COMMAND} -DTABLE=${PROJECT_BINARY_DIR}/V2Libraries.cmake
            -DROOT=${PROJECT_SOURCE_DIR} -DCHECK=${PROJECT_SOURCE_DIR}/docs/layout.md
            -P ${PROJECT_SOURCE_DIR}/cmake/LayoutPage.cmake)
  add_test(NAME layers.planted
    COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
            -DWORK=${PROJECT_BINARY_DIR}/layers-planted
            -P ${PROJECT_SOURCE_DIR}/tests/layers/CheckLayersTest.cmake)
  add_test(NAME layers.rooms
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
            -DKNOTS=${PROJECT_SOURCE_DIR}/cmake/RoomKnots.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckRooms.cmake)
  add_test(NAME layers.rooms.planted
    COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckRooms.cmake
            -DWORK=${PROJECT_BINARY_DIR}/rooms-planted
            -P ${PROJECT_SOURCE_DIR}/tests/layers/CheckRoomsTest.cmake)
endfunction()

function(v2_compile_alone target)
  set(sources ${ARGN})
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(v2_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "DIRS;DEPS;OWN_PROCESS;ENVIRONMENT" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cc)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} v2_test_support
    GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(${ARG_NAME} REUSE_FROM v2_test_support)
  v2_gtest_suites(${ARG_NAME} PREFIX ${ARG_NAME} OWN_PROCESS ${ARG_OWN_PROCESS}
    ENVIRONMENT "V2_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${ARG_ENVIRONMENT}
    TIMEOUT ${ARG_TIMEOUT})
endfunction()

function(v2_gtest_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "OWN_PROCESS;ENVIRONMENT;FIXTURES" ${ARGN})
  set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.txt)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${cases_file}
    COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=$<TARGET_FILE:${target}> -DOUT=${cases_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/V2ListSuites.cmake
    VERBATIM)
  # The CTest include file, read when ctest starts: a test per listed suite,
  # and one per case named in OWN_PROCESS (bracket arguments keep paths and
  # values as they are).
  set(properties "WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]")
  if(ARG_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]")
  endif()
  if(ARG_FIXTURES)
    string(APPEND properties " FIXTURES_REQUIRED [==[${ARG_FIXTURES}]==]")
  endif()
  if(ARG_TIMEOUT)
    string(APPEND properties " TIMEOUT ${ARG_TIMEOUT}")
  endif()
  set(content
    "set(program [==[$<TARGET_FILE:${target}>]==])\n"
    "set(prefix [==[${ARG_PREFIX}]==])\n"
    "set(own [==[${ARG_OWN_PROCESS}]==])\n"
    "if(NOT EXISTS [==[${cases_file}]==])\n"
    "  add_test(\"\${prefix}_NOT_BUILT\" \"\${prefix}_NOT_BUILT\")\n"
    "  return()\n"
    "endif()\n"
    "file(STRINGS [==[${cases_file}]==] cases)\n"
    "set(suites \"\")\n"
    "foreach(case IN LISTS cases)\n"
    "  string(REGEX REPLACE \"\\\\..*\" \"\" suite \"\${case}\")\n"
    "  list(APPEND suites \"\${suite}\")\n"
    "endforeach()\n"
    "list(REMOVE_DUPLICATES suites)\n"
    "foreach(suite IN LISTS suites)\n"
    "  set(left_out \"\")\n"
    "  set(shared 0)\n"
    "  foreach(case IN LISTS cases)\n"
    "    string(FIND \"\${case}\" \"\${suite}.\" at)\n"
    "    if(NOT at EQUAL 0)\n"
    "      continue()\n"
    "    endif()\n"
    "    list(FIND own \"\${case}\" named)\n"
    "    list(FIND own \"\${suite}.*\" whole)\n"
    "    if(named GREATER -1 OR whole GREATER -1)\n"
    "      string(APPEND left_out \":\${case}\")\n"
    "      add_test(\"\${prefix}.\${case}\" \"\${program}\" \"--gtest_filter=\${case}\")\n"
    "      set_tests_properties(\"\${prefix}.\${case}\" PROPERTIES ${properties})\n"
    "    else()\n"
    "      set(shared 1)\n"
    "    endif()\n"
    "  endforeach()\n"
    "  if(NOT shared)\n"
    "    continue()\n"
    "  endif()\n"
    "  set(filter \"\${suite}.*\")\n"
    "  if(left_out)\n"
    "    string(SUBSTRING \"\${left_out}\" 1 -1 left_out)\n"
    "    string(APPEND filter \"-\${left_out}\")\n"
    "  endif()\n"
    "  add_test(\"\${prefix}.\${suite}\" \"\${program}\" \"--gtest_filter=\${filter}\")\n"
    "  set_tests_properties(\"\${prefix}.\${suite}\" PROPERTIES ${properties})\n"
    "endforeach()\n")
  string(CONCAT content ${content})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A Google Benchmark program, and its smoke test: bench.NAME runs it once on
# the cases SMOKE (a --benchmark_filter expression naming its smallest case)
# for the shortest time, so that a benchmark that no longer starts or runs
# fails the suite (label "bench"; ctest -L bench runs them alone). ENVIRONMENT
# and FIXTURES (required CTest fixtures) are the smoke test's own; a smoke
# test with FIXTURES runs gdb and qemu and has the live tests' time limit
# (V2_LIVE_TIMEOUT, tests/CMakeLists.txt).
function(v2_benchmark)
  cmake_parse_arguments(ARG "" "NAME;SMOKE" "SOURCES;DEPS;ENVIRONMENT;FIXTURES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  if(NOT ARG_SMOKE)
    message(FATAL_ERROR "benchmark ${ARG_NAME} names no SMOKE case")
  endif()
  # Fails unless a SMOKE case ran without an error (cmake/BenchmarkSmoke.cmake).
  add_test(NAME bench.${ARG_NAME}
    COMMAND ${CMAKE_COMMAND} -DBENCHMARK=$<TARGET_FILE:${ARG_NAME}> -DFILTER=${ARG_SMOKE}
            -DOUT=${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}-smoke.json
            -P ${PROJECT_SOURCE_DIR}/cmake/BenchmarkSmoke.cmake)
  set_tests_properties(bench.${ARG_NAME} PROPERTIES LABELS bench TIMEOUT 180)
  if(ARG_ENVIRONMENT)
    set_tests_properties(bench.${ARG_NAME} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_FIXTURES)
    # What needs the sample or the debuggee fixture runs gdb and qemu.
    set_tests_properties(bench.${ARG_NAME} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}"
      TIMEOUT ${V2_LIVE_TIMEOUT})
  endif()
endfunction()

function(v2_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;SOURCE" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  add_executable(fuzz_${ARG_NAME}_replay ${ARG_SOURCE} ${dir}/FuzzSupport.cc ${dir}/FuzzReplay.cc)
  target_include_directories(fuzz_${ARG_NAME}_replay PRIVATE ${dir})
  target_compile_definitions(fuzz_${ARG_NAME}_replay PRIVATE
    V2_FUZZ_REGRESSION_DIR="${dir}/regressions/${ARG_NAME}")
  target_link_libraries(fuzz_${ARG_NAME}_replay PRIVATE ${ARG_DEPS} v2_test_support GTest::gtest)
  target_precompile_headers(fuzz_${ARG_NAME}_replay REUSE_FROM v2_test_support)
  v2_gtest_suites(fuzz_${ARG_NAME}_replay PREFIX fuzz.${ARG_NAME})
  if(V2_FUZZ)
    add_executable(fuzz_${ARG_NAME} ${ARG_SOURCE} ${dir}/FuzzSupport.cc)
    target_include_directories(fuzz_${ARG_NAME} PRIVATE ${dir})
    target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_DEPS} v2_test_support)
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
