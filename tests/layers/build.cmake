# The house cases of the Layers tests: builds the house of two floors
# (HOUSE) in WORK once; then, for each case of CASES (comma-separated; its
# files in CASES_DIR/<case>), lays the case's files over the house and
# builds again, without a fresh configure: that build must stop, saying
# EXPECT_<case>. Between the cases the house is put back and must build.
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

string(REPLACE "," ";" cases "${CASES}")
set(failed "")
set(first TRUE)
foreach(case IN LISTS cases)
  # The house as it stands (again, after the case before) builds.
  if(NOT first)
    lay(${HOUSE})
  endif()
  set(first FALSE)
  run(${CMAKE_COMMAND} --build ${WORK}/build)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "before ${case}: the house does not build as it stands:\n${out}")
  endif()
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
