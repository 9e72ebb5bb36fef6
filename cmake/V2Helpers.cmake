# Two helpers keep the dependency graph readable from the build files:
#
#   v2_library(NAME <target> DIRS <src-subdirs...> [DEPS <targets...>])
#     One static library per subsystem, made of every .cc file in the given
#     folders under src/ (each folder alone: a subfolder is another DIRS
#     entry or a library of its own). Headers are included as "utl/String.h"
#     etc.
#
#   v2_test(NAME <target> DIRS <test-subdirs...> [DEPS <targets...>])
#     One GoogleTest executable per test folder under tests/, each test case
#     registered with CTest. Test-only helpers live beside the tests.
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
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "V2_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

function(v2_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(v2_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;SOURCE" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  add_executable(fuzz_${ARG_NAME}_replay ${ARG_SOURCE} ${dir}/FuzzSupport.cc ${dir}/FuzzReplay.cc)
  target_include_directories(fuzz_${ARG_NAME}_replay PRIVATE ${dir})
  target_compile_definitions(fuzz_${ARG_NAME}_replay PRIVATE
    V2_FUZZ_REGRESSION_DIR="${dir}/regressions/${ARG_NAME}")
  target_link_libraries(fuzz_${ARG_NAME}_replay PRIVATE ${ARG_DEPS} GTest::gtest)
  gtest_discover_tests(fuzz_${ARG_NAME}_replay
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "fuzz.${ARG_NAME}."
    DISCOVERY_TIMEOUT 60)
  if(V2_FUZZ)
    add_executable(fuzz_${ARG_NAME} ${ARG_SOURCE} ${dir}/FuzzSupport.cc)
    target_include_directories(fuzz_${ARG_NAME} PRIVATE ${dir})
    target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_DEPS})
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
