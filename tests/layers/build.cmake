# The house cases of the Layers tests: builds the house of two floors
# (HOUSE) in WORK once; then, for each case of CASES (comma-separated; its
# files in CASES_DIR/<case>), puts the house back, lays the case's files
# over it and builds again, without a fresh configure: that build must
# stop, saying EXPECT_<case>. A case's build starts from the house with
# that case's files alone, so what stops it is the case.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Writes the files of folder `from` that differ from those in WORK/source
# over them, each anew, so that the build sees them changed.
function(lay from)
  file(GLOB_RECURSE files RELATIVE ${from} ${from}/*)
  foreach(file IN LISTS files)
    file(READ ${from}/${file} text)
    set(now "")
    if(EXISTS ${WORK}/source/${file})
      file(READ ${WORK}/source/${file} now)
    endif()
    if(NOT now STREQUAL text)
      file(WRITE ${WORK}/source/${file} "${text}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${HOUSE}/ DESTINATION ${WORK}/source)
run(${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR}
    -D CMAKE_CXX_COMPILER=${CXX} -D FEA_CMAKE_DIR=${CMAKE_DIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the house does not configure:\n${out}")
endif()

# The house as it stands builds.
run(${CMAKE_COMMAND} --build ${WORK}/build)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the house does not build as it stands:\n${out}")
endif()

string(REPLACE "," ";" cases "${CASES}")
set(failed "")
foreach(case IN LISTS cases)
  lay(${HOUSE})
  lay(${CASES_DIR}/${case})
  run(${CMAKE_COMMAND} --build ${WORK}/build)
  message("${case}:\n${out}")
  if(rc EQUAL 0)
    string(APPEND failed "${case}: the build went through\n")
  elseif(NOT out MATCHES "${EXPECT_${case}}")
    string(APPEND failed "${case}: the build stopped, but not with \"${EXPECT_${case}}\"\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
