# Reads the files listed in FILES (one path a line) and stops with their
# lines that include a header through "..": a header is named by its
# folder from an include root, never by climbing out of one. Touches
# CHECKED when every include is sound.
file(STRINGS ${FILES} files)
set(climbing)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?\\.\\.[/>\"]")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND climbing "  ${file}: ${line}\n")
  endforeach()
endforeach()
if(climbing)
  file(REMOVE ${CHECKED})
  message(FATAL_ERROR "include a header by its folder, never through \"..\":\n${climbing}")
endif()
file(TOUCH ${CHECKED})
