# Lists the test suites of a GoogleTest executable, one name per line, for
# the CTest include file of v2_gtest_suites (cmake/V2Helpers.cmake). Run
# after each link of the executable:
#   cmake -DEXECUTABLE=<program> -DOUT=<file> -P V2ListSuites.cmake
# A suite line of --gtest_list_tests is its name and a dot, a parameterised
# one prefixed ("Modes/WaveDbRoundTrip."), a typed one followed by a
# comment; case lines are indented. A program that does not list, or lists
# no suite, fails the build: its cases would otherwise never run.
cmake_minimum_required(VERSION 3.20)
foreach(variable EXECUTABLE OUT)
  if(NOT ${variable})
    message(FATAL_ERROR "V2ListSuites.cmake: ${variable} not given")
  endif()
endforeach()

set(listing "${OUT}.listing")
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  OUTPUT_FILE "${listing}" ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  file(READ "${listing}" output)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${output}${errors}")
endif()
file(STRINGS "${listing}" lines REGEX "^[A-Za-z0-9_/]+\\.( |$)")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "\\..*" "" suite "${line}")
  string(APPEND suites "${suite}\n")
endforeach()
if(suites STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite")
endif()
file(REMOVE "${listing}")
file(WRITE "${OUT}" "${suites}")
