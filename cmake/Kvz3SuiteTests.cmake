# Run by ctest before the tests (included from each test program's test list): one test per
# GoogleTest suite of the program, "<program>:<suite>", which runs the suite's cases in one
# process. Most cases take less time than the start of a sanitized Qt process, so a case per
# process spent most of the test stage starting and ending processes.
#
# kvz3_suite_tests(EXE <path> OUT <file> PROGRAM <name> WORKDIR <dir> CASE_TIMEOUT <s> ENV <list>)
function(kvz3_suite_tests)
  cmake_parse_arguments(A "" "EXE;OUT;PROGRAM;WORKDIR;CASE_TIMEOUT" "ENV" ${ARGN})
  execute_process(COMMAND "${A_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${A_WORKDIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${A_EXE} failed (${rc}):\n${listing}\n${errors}")
  endif()
  set(script "")
  set(suite "")
  set(cases 0)
  string(REPLACE "\n" ";" lines "${listing}")
  # A suite line is "Suite." (maybe followed by "  # TypeParam = ..."), its cases are indented.
  foreach(line IN LISTS lines ITEMS "END.")
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(next "${CMAKE_MATCH_1}")
      if(NOT suite STREQUAL "" AND cases GREATER 0 AND NOT suite MATCHES "^DISABLED_")
        math(EXPR timeout "${A_CASE_TIMEOUT} * ${cases}")
        set(test "${A_PROGRAM}:${suite}")
        string(APPEND script
          "add_test([==[${test}]==] [==[${A_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${A_WORKDIR}]==]"
          " TIMEOUT ${timeout} ENVIRONMENT [==[${A_ENV}]==])\n")
      endif()
      set(suite "${next}")
      set(cases 0)
    elseif(line MATCHES "^  [^ #]")
      math(EXPR cases "${cases} + 1")
    endif()
  endforeach()
  file(WRITE "${A_OUT}" "${script}")
endfunction()
