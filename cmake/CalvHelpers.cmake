# calv_add_module(<folder> [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#                 [EXCLUDE <regex>...] [TEST_DEPS <targets>...]
#                 [TEST_PCH <headers>...])
#
# Adds the static library calv_<folder> from every .cpp/.c under the folder
# except tests/, bench/ and testing/, and its GoogleTest executable
# calv_<folder>_tests from every tests/ folder under it.  Test data is found
# from CALV_SOURCE_DIR (the repository root).  Includes are
# root-relative, so the repository root is the public include directory.
#
# TEST_PCH adds headers to the test executable's precompiled header; only
# third-party headers belong there (a project header in it would make every
# test of the module recompile when that header changes).
#
# Test suites are labelled by their name: suites beginning with "Gl" draw on a
# real EGL context (label gl), "Slow" ones run for a long time (label slow),
# everything else is a unit test (label unit).
function(calv_add_module folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE;TEST_DEPS;TEST_PCH" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(target calv_${name})
  set(dir ${CMAKE_SOURCE_DIR}/${folder})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.cc ${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "${dir}/(.*/)?(tests|bench|testing)/")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY CALV_MODULE_TARGETS ${target})

  if(CALV_BUILD_TESTS)
    # Tests live in any tests/ folder of the module, beside the code they test.
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER tests INCLUDE REGEX "${dir}/(.*/)?tests/")
    if(tests)
      calv_add_test_executable(${target}_tests SOURCES ${tests} DEPS ${target} ${ARG_TEST_DEPS}
                               PCH ${ARG_TEST_PCH})
    endif()
  endif()
endfunction()

# The headers every test executable precompiles: GoogleTest and the standard
# headers most tests include. Parsing them once per executable rather than once
# per test file is most of a test object's front-end time.
set(CALV_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <string>
  <thread> <unordered_map> <vector>)
# In RelWithDebInfo, test objects carry line tables only (-g1: backtraces keep
# their file and line) unless this is on; full debug information costs about a
# quarter of a test object's compile time.
option(CALV_TEST_FULL_DEBUG_INFO "Full debug information in test objects of optimised builds" OFF)

# calv_add_test_executable(<target> SOURCES <files>... DEPS <targets>...
#                          [PCH <headers>...])
function(calv_add_test_executable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PCH" ${ARGN})
  # CALV_SOURCE_DIR and CALV_TEST_OUTPUT_DIR come from one generated file, so
  # the test objects themselves hold no path of this clone (see CalvTestPaths.h).
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/CalvTestPaths.cpp.in ${paths} @ONLY)
  add_executable(${target} ${ARG_SOURCES} ${paths})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(NOT CALV_TEST_FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  # A precompiled header pays for itself from about three test files on.
  # The path header is named relative to the root in both forms, again so that
  # no command line or generated header holds this clone's path.
  list(LENGTH ARG_SOURCES count)
  if(count GREATER_EQUAL 3)
    target_precompile_headers(${target} PRIVATE [["cmake/CalvTestPaths.h"]] ${CALV_TEST_PCH_HEADERS} ${ARG_PCH})
    set_source_files_properties(${paths} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  else()
    target_compile_options(${target} PRIVATE -include cmake/CalvTestPaths.h)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(${target} ${common} TEST_FILTER "Gl*"
                       PROPERTIES LABELS gl TIMEOUT 300)
  gtest_discover_tests(${target} ${common} TEST_FILTER "Slow*"
                       PROPERTIES LABELS slow TIMEOUT 900)
  gtest_discover_tests(${target} ${common} TEST_FILTER "-Gl*:Slow*"
                       PROPERTIES LABELS unit TIMEOUT 120)
endfunction()
