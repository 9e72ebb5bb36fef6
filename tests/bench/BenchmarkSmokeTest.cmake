# Tests of the benchmarks' smoke check (cmake/BenchmarkSmoke.cmake) on the
# fixture program tests/bench/SmokeFixtureBench.cc: a filter that runs a
# benchmark passes; one that matches nothing, one that runs a benchmark
# reporting an error and one whose program exits with a failure each fail
# with their message.
#
#   cmake -DCHECK=<project>/cmake/BenchmarkSmoke.cmake -DFIXTURE=<program> -DWORK=<scratch dir>
#         -P BenchmarkSmokeTest.cmake
cmake_minimum_required(VERSION 3.20)

# Each case: a name, the filter, and what the check's output must contain
# ("" when the check must pass).
set(cases
  "runs|^BM_Runs$|"
  "matches nothing|^BM_NoSuchBenchmark$|No benchmark matched the filter \"^BM_NoSuchBenchmark$\": nothing ran."
  "reports an error|^BM_ReportsAnError$|BM_ReportsAnError: planted error"
  "one of two reports an error|^BM_(Runs|ReportsAnError)$|BM_ReportsAnError: planted error"
  "exits with a failure|^BM_Exits$|failed (3)"
)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed 0)
foreach(case IN LISTS cases)
  # The filter may hold "|" itself: the name is the first field, the
  # expected text the last, the filter everything between.
  string(FIND "${case}" "|" first)
  string(FIND "${case}" "|" last REVERSE)
  string(SUBSTRING "${case}" 0 ${first} name)
  math(EXPR start "${first} + 1")
  math(EXPR length "${last} - ${start}")
  string(SUBSTRING "${case}" ${start} ${length} filter)
  math(EXPR start "${last} + 1")
  string(SUBSTRING "${case}" ${start} -1 expected)

  execute_process(
    COMMAND ${CMAKE_COMMAND} -DBENCHMARK=${FIXTURE} -DFILTER=${filter} -DOUT=${WORK}/report.json
            -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${name}: the check failed:\n${output}")
      set(failed 1)
    endif()
  else()
    # CMake wraps a long message at blanks (how far depends on the length of
    # the build's path): compare with every run of white space as one blank.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
    string(FIND "${flat}" "${expected}" at)
    if(status EQUAL 0)
      message(SEND_ERROR "${name}: the check passed:\n${output}")
      set(failed 1)
    elseif(at EQUAL -1)
      message(SEND_ERROR "${name}: the message lacks \"${expected}\":\n${output}")
      set(failed 1)
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "The smoke check misjudged a case.")
endif()
