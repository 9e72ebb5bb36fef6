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
#     planted trees (tests/layers/CheckLayersTest.cmake).
#
#   v2_test(NAME <target> DIRS <test-subdirs...> [DEPS <targets...>])
#     One GoogleTest executable per test folder under tests/, each test case
#     registered with CTest. Helpers shared between suites come from
#     v2_test_support (tests/support/, tests/CMakeLists.txt), which every
#     test and fuzz target links; helpers of one suite live beside it.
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

# The v2_library targets that `target` reaches through its link libraries
# (aggregates and imported targets passed through), into `out`.
function(_v2_reached target out)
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
    _v2_reached(${library} reached)
    list(APPEND claimed ${dirs})
    string(APPEND table "set(V2_DIRS_${library} ${dirs})\nset(V2_REACHES_${library} ${reached})\n")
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
  add_test(NAME layers.planted
    COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
            -DWORK=${PROJECT_BINARY_DIR}/layers-planted
            -P ${PROJECT_SOURCE_DIR}/tests/layers/CheckLayersTest.cmake)
endfunction()

function(v2_test)
  cmake_parse_arguments(ARG "" "NAME" "DIRS;DEPS" ${ARGN})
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
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "V2_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A Google Benchmark program, and its smoke test: bench.NAME runs it once on
# the cases SMOKE (a --benchmark_filter expression naming its smallest case)
# for the shortest time, so that a benchmark that no longer starts or runs
# fails the suite (label "bench"; ctest -L bench runs them alone). ENVIRONMENT
# and FIXTURES (required CTest fixtures) are the smoke test's own.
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
    set_tests_properties(bench.${ARG_NAME} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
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
  gtest_discover_tests(fuzz_${ARG_NAME}_replay
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "fuzz.${ARG_NAME}."
    DISCOVERY_TIMEOUT 60)
  if(V2_FUZZ)
    add_executable(fuzz_${ARG_NAME} ${ARG_SOURCE} ${dir}/FuzzSupport.cc)
    target_include_directories(fuzz_${ARG_NAME} PRIVATE ${dir})
    target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_DEPS} v2_test_support)
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
