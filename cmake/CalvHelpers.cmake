# calv_add_module(<folder> [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#                 [EXCLUDE <regex>...])
#
# Adds the static library calv_<folder> from every .cpp/.c under the folder
# except tests/, bench/ and testing/, and its GoogleTest executable
# calv_<folder>_tests from every tests/ folder under it.  Test data is found
# from CALV_SOURCE_DIR (the repository root).  Includes are
# root-relative, so the repository root is the public include directory.
#
# Test suites are labelled by their name: suites beginning with "Gl" draw on a
# real EGL context (label gl), "Slow" ones run for a long time (label slow),
# everything else is a unit test (label unit).
function(calv_add_module folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE;TEST_DEPS" ${ARGN})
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
      calv_add_test_executable(${target}_tests SOURCES ${tests} DEPS ${target} ${ARG_TEST_DEPS})
      target_compile_definitions(${target}_tests PRIVATE
        CALV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    endif()
  endif()
endfunction()

# calv_add_test_executable(<target> SOURCES <files>... DEPS <targets>...)
function(calv_add_test_executable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE CALV_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(${target} ${common} TEST_FILTER "Gl*"
                       PROPERTIES LABELS gl TIMEOUT 300)
  gtest_discover_tests(${target} ${common} TEST_FILTER "Slow*"
                       PROPERTIES LABELS slow TIMEOUT 900)
  gtest_discover_tests(${target} ${common} TEST_FILTER "-Gl*:Slow*"
                       PROPERTIES LABELS unit TIMEOUT 120)
endfunction()
