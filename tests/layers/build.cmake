# One case of the Layers tests: builds the house of two floors (HOUSE) in
# WORK, lays the files of CASE over it and builds again, without a fresh
# configure. EXPECT is what the second build must say: it must stop.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${HOUSE}/ DESTINATION ${WORK}/source)
run(configure ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR}
    -D CMAKE_CXX_COMPILER=${CXX} -D FEA_CMAKE_DIR=${CMAKE_DIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the house does not configure:\n${out}")
endif()
run(build ${CMAKE_COMMAND} --build ${WORK}/build)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the house does not build as it stands:\n${out}")
endif()

# Written anew, so that the build sees them changed.
file(GLOB_RECURSE changed RELATIVE ${CASE} ${CASE}/*)
foreach(file IN LISTS changed)
  file(READ ${CASE}/${file} text)
  file(WRITE ${WORK}/source/${file} "${text}")
endforeach()
run(build ${CMAKE_COMMAND} --build ${WORK}/build)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the build went through")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the build stopped, but not with \"${EXPECT}\"")
endif()
