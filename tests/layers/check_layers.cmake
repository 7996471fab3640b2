# The layering check: every quoted #include in the program's folders points down its layers or
# to a realization it may use, never up. Run as cmake -DSOURCE_DIR=<tree> -P check_layers.cmake;
# prints each include that breaks the table and fails when there is one.
#
# One row per folder (or single file): the folders, or single headers, its sources may include.
# A source takes the row of the longest folder or file that holds it, and may always include its
# own folder (an include without a folder is its own folder's too). A folder with sources that no row holds fails the check, so a new
# folder is added here with the layers it may use.
cmake_minimum_required(VERSION 3.20)

set(kLayers
  "app/main.cpp: app music screen platform hosts/terminal hosts/sdl hosts/window/display_available.h"
  "app/web_main.cpp: app screen platform hosts/web"
  "app: app music screen platform"
  "music: music screen platform"
  "screen: screen platform"
  "platform: platform"
  "hosts: platform hosts/text hosts/raster hosts/found hosts/module"
  "hosts/sdl: platform hosts/window hosts/player"
  "reader/web_main.cpp: reader app screen platform hosts/web"
  "reader: app screen platform hosts/text hosts/terminal hosts/sdl hosts/window/display_available.h"
  "board: reader app platform"
  "tools/art: platform/display.h screen/layout.h hosts/text hosts/raster"
  "tools/compose:"
  "tools/film: tools/art app screen platform hosts/test hosts/found hosts/raster")
# Folders that may include anything: they test, measure or fuzz the layers.
set(kFree tests bench fuzz)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<source tree> -P check_layers.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(keys "")
foreach(row IN LISTS kLayers)
  string(REGEX MATCH "^([^:]+): *(.*)$" matched "${row}")
  set(key "${CMAKE_MATCH_1}")
  string(REPLACE " " ";" "allowed_${key}" "${CMAKE_MATCH_2}")
  list(APPEND keys "${key}")
endforeach()

# The folders to look at: every top-level folder but the free ones, hidden ones and build trees
# (a CMake build folder, or a build* folder as the ignore list has it: ./dev.sh package builds a
# copy of the sources in one).
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(sources "")
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${entry} OR entry MATCHES "^\\." OR entry IN_LIST kFree
     OR entry MATCHES "^build" OR EXISTS ${SOURCE_DIR}/${entry}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${entry}/*.cpp ${SOURCE_DIR}/${entry}/*.h)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(faults 0)
set(edgeSources "")
foreach(source IN LISTS sources)
  set(row "")
  foreach(key IN LISTS keys)
    string(LENGTH "${key}" keyLength)
    string(LENGTH "${row}" rowLength)
    if((source STREQUAL key OR source MATCHES "^${key}/") AND keyLength GREATER rowLength)
      set(row "${key}")
    endif()
  endforeach()
  if(row STREQUAL "")
    message("${source}: no row of the layer table holds its folder")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  get_filename_component(sourceFolder "${source}" DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" matched "${line}")
    set(included "${CMAKE_MATCH_1}")
    get_filename_component(folder "${included}" DIRECTORY)
    if(NOT folder STREQUAL "" AND NOT folder STREQUAL sourceFolder)
      list(APPEND "edges_${sourceFolder}" "${folder}")
      list(APPEND edgeSources "${sourceFolder}")
    endif()
    if(folder STREQUAL "" OR folder STREQUAL sourceFolder OR folder IN_LIST "allowed_${row}"
       OR included IN_LIST "allowed_${row}")
      continue()
    endif()
    string(REPLACE ";" " " allowed "${allowed_${row}}")
    message("${source} includes ${included}: ${row} may include only ${allowed}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) against the layer table")
endif()
list(LENGTH sources count)
message("${count} sources, every include points down")
# The drawing of the tree: each folder and the folders its sources include.
list(REMOVE_DUPLICATES edgeSources)
list(SORT edgeSources)
foreach(from IN LISTS edgeSources)
  list(REMOVE_DUPLICATES "edges_${from}")
  list(SORT "edges_${from}")
  string(REPLACE ";" " " to "${edges_${from}}")
  message("  ${from} -> ${to}")
endforeach()
