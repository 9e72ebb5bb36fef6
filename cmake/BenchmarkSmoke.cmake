# The smoke run of one benchmark program (the tests bench.<name> that
# v2_benchmark registers): its SMOKE cases once, timing nothing, and a
# failure unless they really ran. Google Benchmark exits 0 when its filter
# matches nothing and when a benchmark gives up with SkipWithError, so the
# exit status alone would let a smoke test pass having run nothing.
#
#   cmake -DBENCHMARK=<program> -DFILTER=<regex> -DOUT=<report.json> -P BenchmarkSmoke.cmake
#
# The run passes when the program exits 0 and its JSON report (OUT, written
# anew) lists at least one benchmark and none that reported an error. The
# program's own output goes through unchanged.
cmake_minimum_required(VERSION 3.20)

foreach(variable BENCHMARK FILTER OUT)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "BenchmarkSmoke.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE "${OUT}")
# The program judges no time against its bounds (bench/SmokeRun.h).
set(ENV{V2_BENCHMARK_SMOKE} 1)
execute_process(
  COMMAND "${BENCHMARK}" "--benchmark_filter=${FILTER}" --benchmark_min_time=0
          "--benchmark_out=${OUT}" --benchmark_out_format=json
  RESULT_VARIABLE status)
if(NOT "${status}" STREQUAL "0")
  message(FATAL_ERROR "The benchmark program ${BENCHMARK} failed (${status}).")
endif()

# When the filter matches nothing, the program leaves the report empty (or
# writes none at all).
set(nothing "No benchmark matched the filter \"${FILTER}\": nothing ran.")
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "${nothing} (no report was written)")
endif()
file(READ "${OUT}" report)
if(report MATCHES "^[ \t\r\n]*$")
  message(FATAL_ERROR "${nothing}")
endif()
string(JSON count ERROR_VARIABLE error LENGTH "${report}" benchmarks)
if(NOT error STREQUAL "NOTFOUND")
  message(FATAL_ERROR "The benchmark report ${OUT} cannot be read: ${error}")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "${nothing}")
endif()

set(failures)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${report}" benchmarks ${i} name)
  # The member is there only for a benchmark that reported an error.
  string(JSON failed ERROR_VARIABLE absent GET "${report}" benchmarks ${i} error_occurred)
  if(absent STREQUAL "NOTFOUND" AND failed)
    string(JSON why ERROR_VARIABLE absent GET "${report}" benchmarks ${i} error_message)
    list(APPEND failures "${name}: ${why}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "Benchmarks reported errors:\n  ${failures}")
endif()
message(STATUS "${count} benchmark runs, no errors.")
