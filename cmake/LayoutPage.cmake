# The layout page (docs/layout.md): the hand-written text of
# docs/layout.md.in with, in place of its line "@LIBRARIES@", the tables made
# from the build's library table (the V2Libraries.cmake that v2_check_areas
# writes): each library of src/ in the build's order with its folders, the
# namespace its headers declare and the libraries its DEPS name; then the
# namespaces with their folders and libraries.
#
#   cmake -DTABLE=<build>/V2Libraries.cmake -DROOT=<project> -DOUT=<file> -P LayoutPage.cmake
#       writes the page to OUT (the target `layout-page` writes docs/layout.md)
#   cmake -DTABLE=... -DROOT=<project> -DCHECK=<file> -P LayoutPage.cmake
#       fails unless FILE holds the page as it would be written (the test
#       `layout.page`)
#
# A folder's namespace is the chain of named namespaces a header opens
# before anything else at the start of a line (`namespace a {` then
# `namespace b {` gives a::b; a namespace that only forward-declares
# classes is left out); the folder's is the one most of its headers
# open (its sources' where it has no header), and every other one its
# headers open follows in brackets. A relative ROOT is taken from the
# current directory; a table without libraries, or a ROOT whose library
# folders open no namespace at all, is a page made of nothing and fails.
cmake_minimum_required(VERSION 3.20)
include(${TABLE})
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT V2_LIBRARIES)
  message(FATAL_ERROR "the layout page reads nothing: the table ${TABLE} lists no library")
endif()

# The namespace chain `file` opens first, into `out` ("" for none).
function(_namespace_of file out)
  # Lines that start with code: a namespace opening, or anything else (which
  # ends a chain). Comments, preprocessor lines, indented and empty lines
  # are left out.
  # A namespace that holds only forward declarations (`namespace b {`,
  # `class C;`, `}`), or only such namespaces, is closed again and not
  # counted; forward declarations followed by anything else (a namespace
  # opening too) end the chain as other code does.
  file(STRINGS ${file} lines REGEX "^[^ \t/#*]")
  set(chain)
  set(declared FALSE)
  set(closed FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace ([A-Za-z_][A-Za-z_0-9:]*) \\{$")
      if(declared)
        break()
      endif()
      list(APPEND chain ${CMAKE_MATCH_1})
      set(closed FALSE)
    elseif(chain AND line MATCHES "^(class|struct) [A-Za-z_][A-Za-z_0-9]*;$")
      set(declared TRUE)
    elseif(chain AND (declared OR closed) AND line MATCHES "^}")
      list(POP_BACK chain)
      set(declared FALSE)
      set(closed TRUE)
    elseif(chain)
      break()
    endif()
  endforeach()
  list(JOIN chain "::" joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# The namespaces of src/`dir`, the most frequent first, into `out`.
function(_namespaces_of dir out)
  file(GLOB files ${ROOT}/src/${dir}/*.h)
  if(NOT files)
    file(GLOB files ${ROOT}/src/${dir}/*.cc)
  endif()
  set(names)
  foreach(file IN LISTS files)
    _namespace_of(${file} name)
    if(name)
      list(APPEND names ${name})
      if(NOT DEFINED count_${name})
        set(count_${name} 0)
      endif()
      math(EXPR count_${name} "${count_${name}} + 1")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  # Most frequent first; equal counts by name (the list is sorted first and
  # each pass keeps the first of the largest).
  list(SORT names)
  set(sorted)
  while(names)
    set(best "")
    set(best_count 0)
    foreach(name IN LISTS names)
      if(count_${name} GREATER best_count)
        set(best ${name})
        set(best_count ${count_${name}})
      endif()
    endforeach()
    list(APPEND sorted ${best})
    list(REMOVE_ITEM names ${best})
  endwhile()
  set(${out} ${sorted} PARENT_SCOPE)
endfunction()

set(libraries_table "| library | folders of `src/`, in stage order | namespace | its DEPS among the libraries |\n")
string(APPEND libraries_table "|---|---|---|---|\n")
set(namespace_rows)
foreach(library IN LISTS V2_LIBRARIES)
  set(folders)
  set(namespaces)
  foreach(dir IN LISTS V2_DIRS_${library})
    list(APPEND folders "`${dir}/`")
    _namespaces_of(${dir} names)
    if(names)
      list(GET names 0 main)
      list(APPEND namespaces "`${main}`")
    else()
      list(APPEND namespaces "(none)")
    endif()
    foreach(name IN LISTS names)
      # "namespace!folder!library", sorted below by namespace then folder
      # ("!" sorts before the characters of names, so a::b before a::b::c).
      list(APPEND namespace_rows "${name}!${dir}!${library}")
    endforeach()
  endforeach()
  set(uses)
  foreach(dep IN LISTS V2_DEPS_${library})
    if(dep IN_LIST V2_LIBRARIES)
      list(APPEND uses "`${dep}`")
    endif()
  endforeach()
  list(JOIN folders ", " folders)
  list(JOIN namespaces ", " namespaces)
  list(JOIN uses ", " uses)
  string(APPEND libraries_table "| `${library}` | ${folders} | ${namespaces} | ${uses} |\n")
endforeach()

if(NOT namespace_rows)
  message(FATAL_ERROR "the layout page reads nothing: no header of the table's folders in "
                      "${ROOT}/src opens a namespace (is ROOT the project's folder?)")
endif()
list(SORT namespace_rows)
set(namespaces_table "| namespace | folder of `src/` | library |\n|---|---|---|\n")
foreach(row IN LISTS namespace_rows)
  string(REPLACE "!" ";" parts "${row}")
  list(GET parts 0 name)
  list(GET parts 1 dir)
  list(GET parts 2 library)
  string(APPEND namespaces_table "| `${name}` | `${dir}/` | `${library}` |\n")
endforeach()

set(generated "## The libraries\n\n")
string(APPEND generated "Lower first: a library names only libraries above it. A folder's namespace is the one most of\n")
string(APPEND generated "its headers open; the next table lists every one.\n\n")
string(APPEND generated "${libraries_table}\n## Namespaces, folders and libraries\n\n${namespaces_table}")

file(READ ${ROOT}/docs/layout.md.in text)
string(FIND "${text}" "@LIBRARIES@\n" at)
if(at LESS 0)
  message(FATAL_ERROR "docs/layout.md.in has no line @LIBRARIES@")
endif()
string(REPLACE "@LIBRARIES@\n" "${generated}" page "${text}")
set(page "<!-- Written by cmake/LayoutPage.cmake from docs/layout.md.in and the build's library table:\n     edit those, then `cmake --build <build> --target layout-page`. -->\n${page}")

if(DEFINED OUT)
  file(WRITE ${OUT} "${page}")
elseif(DEFINED CHECK)
  if(EXISTS ${CHECK})
    file(READ ${CHECK} committed)
  else()
    set(committed "")
  endif()
  if(NOT committed STREQUAL page)
    message(FATAL_ERROR "${CHECK} is not the page the build's libraries give: "
                        "cmake --build <build> --target layout-page rewrites it")
  endif()
  message(STATUS "layout page: ${CHECK} is current")
else()
  message(FATAL_ERROR "LayoutPage.cmake: give OUT or CHECK")
endif()
