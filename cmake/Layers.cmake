# One library per folder, each seeing only the headers of its own folder
# and of the libraries it links.
#
#   fea_library(NAME FOLDERS dir... [LINKS lib...] [EXCLUDE regex])
#
# builds the static library NAME from the sources of the folders (less the
# files that EXCLUDE matches) and gives
# it an include root of its own in the build tree, `layers/NAME`, which
# holds a link to each of its folders and nothing else. Only that root goes
# on the include path, passed on to whatever links NAME; the source tree
# itself is on no include path. So a file sees "views/layout.h" only when
# its library is `views` or links it, directly or through the layers in
# between, and an include of a folder further up the layer order stops the
# compile with "No such file or directory".
#
# Two holes are closed at every build:
# - a header that no source of its library includes would never be
#   compiled with the library's include path: every header is compiled in
#   its library, by a probe source of the library that includes them all;
# - an include that walks through ".." ("../post/x.h", "views/../post/x.h")
#   would step out of the include roots into the source tree: the
#   library's files are read before it builds, and such an include stops
#   the build (cmake/CheckSources.cmake, which also holds pi to one
#   spelling, in the test programs too: fea_check_sources).
set(FEA_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckSources.cmake)

# The files of TARGET (the sources given) are read again whenever one
# changes, before TARGET builds, and a line that breaks a rule of
# cmake/CheckSources.cmake stops the build.
function(fea_check_sources target)
  set(checked ${CMAKE_BINARY_DIR}/headerprobes/${target}.checked)
  set(listing ${CMAKE_BINARY_DIR}/headerprobes/${target}.files)
  string(REPLACE ";" "\n" listed "${ARGN}")
  file(CONFIGURE OUTPUT ${listing} CONTENT "${listed}\n")
  add_custom_command(OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} -D FILES=${listing} -D CHECKED=${checked} -P ${FEA_CHECK_SOURCES}
    DEPENDS ${ARGN} ${listing} ${FEA_CHECK_SOURCES}
    COMMENT "Checking the sources of ${target}"
    VERBATIM)
  add_custom_target(${target}_sources DEPENDS ${checked})
  add_dependencies(${target} ${target}_sources)
endfunction()

function(fea_library name)
  cmake_parse_arguments(arg "" "EXCLUDE" "FOLDERS;LINKS" ${ARGN})
  fea_glob(sources ${arg_FOLDERS})
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()

  # One probe source that includes every header of the library.
  set(probe ${CMAKE_BINARY_DIR}/headerprobes/${name}.cpp)
  set(included "// Every header of ${name}, compiled in ${name}.\n")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR} ${file})
      string(APPEND included "#include \"${header}\"\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${probe} CONTENT "${included}")
  set_source_files_properties(${probe} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)

  add_library(${name} STATIC ${sources} ${probe} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/empty.cpp)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  foreach(dir IN LISTS arg_FOLDERS)
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  if(arg_LINKS)
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
  endif()

  fea_check_sources(${name} ${sources})
endfunction()
