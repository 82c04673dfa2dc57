# Helpers shared by every folder.
find_package(PkgConfig REQUIRED)

# dv_library(<name> [ROOMS] [DEPS <targets...>]): a static library of every .cpp in the
# calling folder (ROOMS: and in its sub-folders), with src/ as the include root.
function(dv_library name)
  cmake_parse_arguments(A "ROOMS" "" "DEPS" ${ARGN})
  if(A_ROOMS)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# dv_write_if_changed(<file> <text>): writes a file the build generates only
# when its text changes, so that a configure rebuilds nothing that uses it.
function(dv_write_if_changed file text)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()

# dv_test_code(<target>): test code is compiled without optimisation. Most of a
# test object's cost is the optimiser working over sanitizer checks in code that
# runs a few times; the libraries under test keep the tree's -O1.
function(dv_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# dv_test(<name> [DISPLAY] [DISPLAY_ALONE <suites...>|ALL] [DEPS <targets...>]): one
# GoogleTest program of every .cpp in the calling folder, registered with CTest.
# DISPLAY: its tests use the one X display, but only through their own windows
# and surfaces, so they share it with each other. DISPLAY_ALONE: the tests of
# these suites (ALL: every test) drive the display as a whole (input through
# XTest or xdotool, focus, the pointer, a window manager, the clipboard, reading
# the screen back), so they have it to themselves: no other display test runs
# beside them. A display resource of DV_DISPLAY_SLOTS slots, which a sharing
# test takes one of and a test alone takes all of, makes that lock.
find_package(GTest REQUIRED)
include(GoogleTest)

# Test sources are compiled a few at a time as one translation unit: most of a
# test object's cost is gtest, gmock and the game's headers, parsed and their
# inline code emitted once per unit. The unit files include their sources by a
# path relative to their own folder, so they read the same in every clone and
# the compiler cache reuses their objects (CMake's UNITY_BUILD writes absolute
# paths). Sources are grouped in sorted order; a unit file is rewritten only
# when its text changes, so a configure rebuilds nothing.
set(DV_TEST_UNITY_SIZE 8 CACHE STRING "Test sources compiled together as one unit (1: one object per source)")

# dv_unity_sources(<name> <out var> <sources...>): the unit files of a program.
function(dv_unity_sources name out_var)
  set(srcs ${ARGN})
  list(SORT srcs)
  list(LENGTH srcs count)
  if(DV_TEST_UNITY_SIZE LESS_EQUAL 1 OR count LESS_EQUAL 1)
    set(${out_var} ${srcs} PARENT_SCOPE)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_units)
  file(MAKE_DIRECTORY ${dir})
  set(units "")
  set(text "")
  set(in_unit 0)
  set(index 0)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR in_unit "${in_unit} + 1")
    math(EXPR index "${index} + 1")
    if(in_unit EQUAL DV_TEST_UNITY_SIZE OR index EQUAL count)
      list(LENGTH units n)
      set(unit ${dir}/unit_${n}.cpp)
      dv_write_if_changed(${unit} "${text}")
      list(APPEND units ${unit})
      set(text "")
      set(in_unit 0)
    endif()
  endforeach()
  # Units left from a larger program or unit size would only confuse a reader.
  file(GLOB stale ${dir}/unit_*.cpp)
  list(REMOVE_ITEM stale ${units})
  if(stale)
    file(REMOVE ${stale})
  endif()
  set(${out_var} ${units} PARENT_SCOPE)
endfunction()

set(DV_DISPLAY_SLOTS 64)
file(WRITE ${CMAKE_BINARY_DIR}/display-resources.json
  "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"x11_display\": [{\"id\": \"0\", \"slots\": ${DV_DISPLAY_SLOTS}}]}]}\n")
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/display-resources.json)
function(dv_test name)
  cmake_parse_arguments(A "DISPLAY" "" "DEPS;DISPLAY_ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet")
    return()
  endif()
  dv_unity_sources(${name} units ${srcs})
  add_executable(${name} ${units})
  # In a unit each source is an included file, where g++ warns about a test
  # class deriving from a fixture in an anonymous namespace.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests find the source and build folders at run time (support/paths.h): a
  # folder compiled into an object would miss the cache in every fresh clone.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  dv_test_code(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  if(A_DISPLAY OR A_DISPLAY_ALONE)
    set(share "set_tests_properties(\${t} PROPERTIES RESOURCE_GROUPS x11_display:1)")
    set(alone "set_tests_properties(\${t} PROPERTIES RESOURCE_LOCK x11-display RESOURCE_GROUPS x11_display:${DV_DISPLAY_SLOTS})")
    if(A_DISPLAY_ALONE STREQUAL "ALL")
      set(share "${alone}")
    elseif(A_DISPLAY_ALONE)
      list(JOIN A_DISPLAY_ALONE "|" suites)
      set(share "if(t MATCHES \"^([^/]*/)?(${suites})[.]\")\n    ${alone}\n  else()\n    ${share}\n  endif()")
    endif()
    set(lock_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_display_lock.cmake)
    file(WRITE ${lock_file} "foreach(t IN LISTS ${name}_TESTS)\n  ${share}\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_file})
  endif()
endfunction()

# Add every immediate sub-folder of the calling folder that has a CMakeLists.txt.
macro(dv_add_subfolders)
  cmake_parse_arguments(_S "" "" "EXCEPT" ${ARGN})
  file(GLOB _subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _subs)
  foreach(_d ${_subs})
    get_filename_component(_n ${_d} NAME)
    if(IS_DIRECTORY ${_d} AND EXISTS ${_d}/CMakeLists.txt AND NOT _n IN_LIST _S_EXCEPT)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()
