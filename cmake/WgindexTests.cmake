# Registers the test programs of one folder with CTest.
#
#   wgindex_add_tests([PREFIX prefix]
#                     LIBS target...
#                     [SOURCES file...]
#                     [DEFINITIONS NAME=value...]
#                     [DEPENDS target...]
#                     [TEST_PREFIX text]
#                     [EVALUATION gtest-filter])
#
# Every *_test.cpp in the calling folder becomes one test program, named
# <prefix>_<file> (the bare file name without PREFIX), built from that file and
# SOURCES, linked with LIBS and GoogleTest's main, compiled with DEFINITIONS,
# and built after the DEPENDS targets (the programs a test runs as processes).
# Each of its cases is a CTest test of its own, named as gtest names it, after
# TEST_PREFIX when one is given.
#
# Cases matching the EVALUATION filter (gtest's syntax: patterns joined by
# ':') carry the label "evaluation": they measure the accuracy of a method over
# many synthetic cases rather than check behaviour, and a sanitizer pass leaves
# them out with `ctest -LE evaluation`.

find_package(GTest REQUIRED)
include(GoogleTest)

function(wgindex_add_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;TEST_PREFIX;EVALUATION" "LIBS;SOURCES;DEFINITIONS;DEPENDS")
  # The program ends a run on a floating-point trap with its own report and
  # status, so AddressSanitizer must leave SIGFPE alone. Its leak check stays on.
  set(environment "ASAN_OPTIONS=handle_sigfpe=0")
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    if(arg_PREFIX)
      set(name ${arg_PREFIX}_${name})
    endif()
    add_executable(${name} ${source} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
    if(arg_DEPENDS)
      add_dependencies(${name} ${arg_DEPENDS})
    endif()
    # The cases' own names: a parameterised case is named by its name
    # generator, not by a print of its parameter.
    set(discovery NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
    if(arg_TEST_PREFIX)
      list(APPEND discovery TEST_PREFIX ${arg_TEST_PREFIX})
    endif()
    if(arg_EVALUATION)
      gtest_discover_tests(${name} ${discovery} TEST_FILTER "-${arg_EVALUATION}"
        PROPERTIES ENVIRONMENT "${environment}")
      gtest_discover_tests(${name} ${discovery} TEST_FILTER "${arg_EVALUATION}"
        PROPERTIES ENVIRONMENT "${environment}" LABELS evaluation)
    else()
      gtest_discover_tests(${name} ${discovery} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endforeach()
endfunction()
