# Lists the test cases of a GoogleTest executable, one <Suite>.<Case> a
# line, for the CTest include file of v2_gtest_suites
# (cmake/V2Helpers.cmake). Run after each link of the executable:
#   cmake -DEXECUTABLE=<program> -DOUT=<file> -P V2ListSuites.cmake
# A suite line of --gtest_list_tests is its name and a dot, a parameterised
# one prefixed ("Modes/WaveDbRoundTrip."), a typed one followed by a
# comment; its case lines are indented, a parameterised case followed by a
# comment. A program that does not list, or lists no case, fails the build:
# its cases would otherwise never run.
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
file(STRINGS "${listing}" lines)
set(suite "")
set(cases "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    string(APPEND cases "${suite}.${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(cases STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} lists no test case")
endif()
file(REMOVE "${listing}")
file(WRITE "${OUT}" "${cases}")
