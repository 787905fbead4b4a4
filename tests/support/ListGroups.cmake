# Lists the tests of a test program and writes a ctest file that runs each
# group of them (the tests of one fixture or suite) in one process:
# starting a program that loads the window toolkit costs more processor
# time than most single tests, so a process per test would spend most of
# the run starting programs. The program's own output names every test
# and its outcome.
#
#   cmake -D EXECUTABLE=... -D FOLDER=... -D WORKDIR=... -D OUTPUT=... [-D LONG=...] -P ListGroups.cmake
#
# A group is named FOLDER/SUITE (suite names repeat across programs).
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${EXECUTABLE} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  # A suite line: "Suite." (parameterised: "Prefix/Suite."), then its tests
  # indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
# The suites named in LONG (comma-separated FOLDER/SUITE) start first.
string(REPLACE "," ";" long "${LONG}")
set(text "")
foreach(suite IN LISTS suites)
  set(name "${FOLDER}/${suite}")
  if(name IN_LIST long)
    set(count_${suite} 1000)
  endif()
  string(APPEND text
    "add_test([=[${name}]=] ${EXECUTABLE} [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY ${WORKDIR}"
    " ENVIRONMENT QT_QPA_PLATFORM=offscreen COST ${count_${suite}})\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
