# Shared build helpers. Each folder owns its CMakeLists.txt; adding a folder needs no edit elsewhere.

set(KVZ3_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# GCC 12's -Wrestrict fires inside libstdc++ on every `"literal" + std::string` it inlines at -O2
# and above (GCC bug 105329, fixed in GCC 13): a false alarm in the library, not in our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KVZ3_WARNINGS -Wno-restrict)
endif()
if(KVZ3_WERROR)
  list(APPEND KVZ3_WARNINGS -Werror)
endif()

# Precompiled standard headers: parsing them was over a third of each compile. Only the standard
# library (and GoogleTest in tests) goes in, so our own headers are still parsed, and warned
# about, in every source as before. Building such a header costs as much as several sources, so
# the test programs share one, and so do the static libraries: a header per target cost more
# than it saved in the many targets of one to three sources.
# On in the test command's clang build. GCC 12 reports false array-bounds errors inside libstdc++'s
# string code once the headers come precompiled, so GCC builds go without.
option(KVZ3_PCH "Precompile the standard library headers of larger targets" OFF)
set(KVZ3_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <list> <map> <memory> <mutex> <optional> <set> <sstream>
  <string> <string_view> <thread> <unordered_map> <utility> <vector>)
if(KVZ3_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  message(STATUS "KVZ3_PCH is ignored with GCC ${CMAKE_CXX_COMPILER_VERSION}")
  set(KVZ3_PCH OFF)
endif()
if(KVZ3_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without a time stamp in the header the compiler cache can reuse objects built with it.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# Unity builds: each target's sources compiled in batches, so the shared headers are parsed once
# per batch instead of once per source. On in the test command; off by default, as a batch is
# recompiled whenever any of its sources changes. Sixteen sources a batch took a seventh less
# processor time than eight in the dialogs and controls libraries, and as little wall time.
option(KVZ3_UNITY "Compile each target's sources in batches" OFF)
set(KVZ3_UNITY_BATCH 16 CACHE STRING "Sources per batch of a unity build")
if(KVZ3_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KVZ3_UNITY_BATCH})
  # GCC takes a batched source for a header and warns about its classes using types of its own
  # anonymous namespace (test fixtures): a warning about headers shared between sources.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KVZ3_WARNINGS -Wno-subobject-linkage)
  endif()
endif()

# kvz3_pch(target [MIN n] [SHARE group] [headers...]): the standard headers, and any given,
# precompiled for a target with at least n (default 4) sources. With SHARE, the first target of
# the group builds the header and the others use it (the same headers, flags and kind of target:
# the compilers refuse a header built with other code-generation options).
function(kvz3_pch target)
  cmake_parse_arguments(A "" "MIN;SHARE" "" ${ARGN})
  if(NOT KVZ3_PCH)
    return()
  endif()
  if(NOT A_MIN)
    set(A_MIN 4)
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH srcs n)
  if(n LESS A_MIN)
    return()
  endif()
  if(A_SHARE)
    get_property(owner GLOBAL PROPERTY KVZ3_PCH_OWNER_${A_SHARE})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
      return()
    endif()
    set_property(GLOBAL PROPERTY KVZ3_PCH_OWNER_${A_SHARE} ${target})
  endif()
  # The each-source check precompiles the standard library alone: any other header there would
  # hide a source that forgot to include it, which the run command's build (no precompiled
  # headers) then stops at.
  if(KVZ3_SYNTAX_ONLY)
    set(A_UNPARSED_ARGUMENTS)
  endif()
  target_precompile_headers(${target} PRIVATE ${KVZ3_PCH_HEADERS} ${A_UNPARSED_ARGUMENTS})
endfunction()

# kvz3_warnings(target): warnings for our own code only.
function(kvz3_warnings target)
  target_compile_options(${target} PRIVATE ${KVZ3_WARNINGS})
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(kvz3_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kvz3_library(name [SHARED] DIRS d1 d2 ... [LIBS l1 ...] [PUBLIC_LIBS ...])
# Globs the .cpp/.h files of the given folders (relative to the current folder; "." for itself).
function(kvz3_library name)
  cmake_parse_arguments(A "SHARED;RECURSE" "" "DIRS;LIBS;PUBLIC_LIBS;EXCLUDE" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS .)
  endif()
  set(srcs)
  foreach(d ${A_DIRS})
    if(A_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    else()
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    endif()
    list(APPEND srcs ${found})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${x}")
  endforeach()
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_LIBS})
  kvz3_warnings(${name})
  if(A_SHARED)
    kvz3_pch(${name})
  else()
    kvz3_pch(${name} SHARE static_libraries)
  endif()
endfunction()

option(KVZ3_TEST_PER_SUITE "One test per GoogleTest suite instead of per case" OFF)

# The test command compiles the tests' own sources and the benchmarks (which it only runs for a
# moment) at -O0: optimising them was over half of its compile time, and the suite spends its
# processor time in the program's code, which the build type still optimises. Empty: as the
# build type says.
set(KVZ3_TEST_OPT "" CACHE STRING "Optimisation flag for the tests' and benchmarks' own sources")
# The test command's GCC build generates code for the program and for the test programs it runs
# there (KVZ3_BUILT_TESTS); the other test, benchmark and fuzz programs are only parsed, warnings
# as errors: their code is generated and run in the clang build.
option(KVZ3_PARSE_ONLY_TESTS "Only parse the test, benchmark and fuzz programs' sources (those programs do not link)" OFF)
set(KVZ3_BUILT_TESTS "" CACHE STRING "Test programs still built when KVZ3_PARSE_ONLY_TESTS is on")
function(kvz3_test_opt target)
  if(KVZ3_TEST_OPT AND NOT "FAST_CODE" IN_LIST ARGN)
    target_compile_options(${target} PRIVATE ${KVZ3_TEST_OPT})
  endif()
  if(KVZ3_PARSE_ONLY_TESTS AND NOT target IN_LIST KVZ3_BUILT_TESTS)
    target_compile_options(${target} PRIVATE -fsyntax-only)
  endif()
endfunction()

# kvz3_test(name SOURCES a.cpp b.cpp LIBS l1 l2): one GoogleTest program, its cases discovered
# at test time (not build time) and run offscreen: each case a test of its own, or with
# KVZ3_TEST_PER_SUITE (the test command) each suite, its cases in one process.
# FAST_CODE: a program whose own code does the heavy work (scanning the sources, comparing pictures
# pixel by pixel) keeps the build type's optimisation under KVZ3_TEST_OPT.
function(kvz3_test name)
  cmake_parse_arguments(A "FAST_CODE" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock kvz3_testmain)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KVZ3_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KVZ3_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  kvz3_warnings(${name})
  if(A_FAST_CODE)
    kvz3_test_opt(${name} FAST_CODE)
  else()
    kvz3_test_opt(${name})
  endif()
  # Qt's targets add -fPIC to whoever links them, and a header built for a position-independent
  # executable is refused there.
  # A header is shared only between programs of the same optimisation.
  set(group tests)
  if(A_LIBS MATCHES "Qt6::")
    string(APPEND group _qt)
  endif()
  if(A_FAST_CODE AND KVZ3_TEST_OPT)
    string(APPEND group _fast)
  endif()
  kvz3_pch(${name} MIN 1 SHARE ${group} <gtest/gtest.h> <gmock/gmock.h>)
  set(env "QT_QPA_PLATFORM=offscreen;KVZ3_TEST_ARTEFACTS=${CMAKE_BINARY_DIR}/artefacts")
  if(KVZ3_SANITIZE)
    # The leaks system libraries keep (a child under X loads D-Bus) are left out for a plain
    # `ctest` too, not only under the test command.
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/.ci/lsan.supp:print_suppressions=0")
  endif()
  if(KVZ3_TEST_PER_SUITE)
    # The same listing as GoogleTest's discovery, at test time, but a test per suite. The time
    # limit only ends a hung suite: five minutes a case, as a case that starts the program five
    # times took over two when two busy cores ran four suites and a build (about a minute alone).
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"if(EXISTS \"$<TARGET_FILE:${name}>\")
  if(NOT EXISTS \"${base}_tests.cmake\" OR NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${name}>\"
     OR NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"${base}_include.cmake\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/Kvz3SuiteTests.cmake\")
    kvz3_suite_tests(EXE [==[$<TARGET_FILE:${name}>]==] OUT [==[${base}_tests.cmake]==] PROGRAM ${name}
      WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] CASE_TIMEOUT 300 ENV [==[${env}]==])
  endif()
  include(\"${base}_tests.cmake\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120)
  endif()
endfunction()

# kvz3_bench(name SOURCES ... LIBS ...): a Google Benchmark program, run briefly by the test command.
function(kvz3_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  kvz3_warnings(${name})
  kvz3_test_opt(${name})
  set_property(GLOBAL APPEND PROPERTY KVZ3_BENCHES ${name})
endfunction()

# kvz3_fuzz(name SOURCES ... LIBS ...): a libFuzzer target with clang; with another compiler a
# driver that replays the files given on the command line, so the target still builds and runs.
function(kvz3_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  kvz3_warnings(${name})
  if(KVZ3_PARSE_ONLY_TESTS)
    target_compile_options(${name} PRIVATE -fsyntax-only)
  endif()
  set_property(GLOBAL APPEND PROPERTY KVZ3_FUZZERS ${name})
endfunction()

# kvz3_stock_library(name DIRS ... LIBS ...): a subsystem library of the main program.
function(kvz3_stock_library name)
  kvz3_library(${name} ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/stock)
  set_property(GLOBAL APPEND PROPERTY KVZ3_STOCK_LIBS ${name})
endfunction()
