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
# An include that climbs out of the file's folder ("../post/x.h") would
# step past the include roots: the configure step refuses it.
function(fea_library name)
  cmake_parse_arguments(arg "" "EXCLUDE" "FOLDERS;LINKS" ${ARGN})
  fea_glob(sources ${arg_FOLDERS})
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  foreach(file IN LISTS sources)
    file(STRINGS ${file} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
    if(climbing)
      message(FATAL_ERROR "${file}: include a header by its folder, not by \"../\": ${climbing}")
    endif()
  endforeach()
  add_library(${name} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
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
endfunction()
