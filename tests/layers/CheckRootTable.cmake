# The table of roots both planted-tree checks are run on: each row is
# "name|current directory|words given to the check, comma-separated|what
# the check must say" (its status line, marked "PASS ", when it must pass,
# else its fault). Included by CheckLayersTest.cmake and
# CheckRoomsTest.cmake; sets `failed` when a row does not hold.
function(check_root_table check rows)
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" parts "${row}")
    list(GET parts 0 name)
    list(GET parts 1 directory)
    list(GET parts 2 words)
    list(GET parts 3 expected)
    string(REPLACE "," ";" words "${words}")
    execute_process(COMMAND ${CMAKE_COMMAND} ${words} -P ${check}
                    WORKING_DIRECTORY ${directory}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
    set(passes FALSE)
    if(expected MATCHES "^PASS (.*)$")
      set(passes TRUE)
      set(expected "${CMAKE_MATCH_1}")
    endif()
    string(FIND "${flat}" "${expected}" at)
    if(passes AND NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check fails with ${words} in ${directory}:\n${out}")
      set(failed 1 PARENT_SCOPE)
    elseif(NOT passes AND result EQUAL 0)
      message(SEND_ERROR "${name}: the check passes with ${words} in ${directory}:\n${out}")
      set(failed 1 PARENT_SCOPE)
    elseif(at EQUAL -1)
      message(SEND_ERROR "${name}: the check does not say \"${expected}\":\n${out}")
      set(failed 1 PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
