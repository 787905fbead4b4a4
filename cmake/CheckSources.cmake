# Reads the files listed in FILES (one path a line) and stops with their
# lines that break a rule of the sources, each named with its file:
# - an include through "..": a header is named by its folder from an
#   include root, never by climbing out of one;
# - pi spelt otherwise than std::numbers::pi (<numbers>): the macros of
#   <cmath>, which the standard does not have, or pi computed from an
#   inverse cosine or tangent.
# Touches CHECKED when every file keeps the rules.
file(STRINGS ${FILES} files)
set(word "(^|[^A-Za-z0-9_])")
set(end "([^A-Za-z0-9_]|$)")
set(one "[ \t]*\\([ \t]*1(\\.0*)?[ \t]*\\)")
set(rules
  "climbing|^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?\\.\\.[/>\"]"
  "pi|${word}M_(PI|PI_2|PI_4|1_PI|2_PI|2_SQRTPI)${end}"
  "pi|${word}acos[ \t]*\\([ \t]*-[ \t]*1(\\.0*)?[ \t]*\\)"
  "pi|${word}4[ \t]*\\*[ \t]*(std::)?atan${one}"
  "pi|${word}atan${one}[ \t]*\\*[ \t]*4${end}")
set(climbing)
set(pi)
foreach(file IN LISTS files)
  foreach(rule IN LISTS rules)
    string(REGEX MATCH "^([a-z]+)\\|(.*)$" parts "${rule}")
    set(kind ${CMAKE_MATCH_1})
    file(STRINGS ${file} lines REGEX "${CMAKE_MATCH_2}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND ${kind} "  ${file}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
set(said)
if(climbing)
  string(APPEND said "include a header by its folder, never through \"..\":\n${climbing}")
endif()
if(pi)
  string(APPEND said "spell pi std::numbers::pi (from <numbers>):\n${pi}")
endif()
if(said)
  file(REMOVE ${CHECKED})
  message(FATAL_ERROR "${said}")
endif()
file(TOUCH ${CHECKED})
