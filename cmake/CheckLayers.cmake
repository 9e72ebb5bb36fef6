# The `layers` test: every #include "area/File.h" in src/ names a folder of
# its own library or of a library its DEPS reach, and a header includes no
# header of a later stage of its own library (the order of its DIRS). The
# build enforces the first rule only where a wrong arrow leaves a symbol
# undefined; this checks every include.
#
#   cmake -DTABLE=<build>/V2Libraries.cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
#
# The table comes from v2_check_areas (cmake/V2Helpers.cmake). Includes of
# folders that belong to no library (system and platform headers) are not
# looked at.
cmake_minimum_required(VERSION 3.20)
include(${TABLE})

# Each folder's library and its stage within it.
foreach(library IN LISTS V2_LIBRARIES)
  set(stage 0)
  foreach(dir IN LISTS V2_DIRS_${library})
    set(library_of_${dir} ${library})
    set(stage_of_${dir} ${stage})
    math(EXPR stage "${stage} + 1")
  endforeach()
endforeach()

set(faults)
set(count 0)
foreach(library IN LISTS V2_LIBRARIES)
  foreach(dir IN LISTS V2_DIRS_${library})
    file(GLOB files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cc)
    foreach(file IN LISTS files)
      math(EXPR count "${count} + 1")
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
        get_filename_component(folder ${included} DIRECTORY)
        if(NOT DEFINED library_of_${folder})
          continue()
        endif()
        set(owner ${library_of_${folder}})
        if(owner STREQUAL library)
          if(name MATCHES "\\.h$" AND stage_of_${folder} GREATER stage_of_${dir})
            list(APPEND faults
                 "src/${name} includes \"${included}\", of a later stage of ${library} (src/${folder})")
          endif()
        elseif(NOT owner IN_LIST V2_REACHES_${library})
          list(APPEND faults
               "src/${name} includes \"${included}\", but ${library} does not depend on ${owner}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${n} include(s) against the layers:\n  ${text}")
endif()
message(STATUS "layers: ${count} files of src/ include only what their libraries depend on")
