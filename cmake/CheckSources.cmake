# Reads the files listed in FILES (one path a line) and stops with their
# lines that break a rule of the sources, each named with its file:
# - an include through "..": a header is named by its folder from an
#   include root, never by climbing out of one;
# - pi spelt otherwise than std::numbers::pi (<numbers>): the macros of
#   <cmath>, which the standard does not have, pi computed from an inverse
#   cosine or tangent, or a number of the code written out in six digits
#   or more of pi or of a simple multiple of it (3.14159, 1.5707963267948966,
#   0.785398, 57.2958, ...), outside strings and comments. The one
#   exception is the pi of the model files, model::kFilePi, which the files
#   have always been written with.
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
# The first six significant digits of pi, 2 pi, pi / 2, pi / 3, pi / 4,
# pi / 6, pi / 8, 3 pi / 2, 2 pi / 3, 3 pi / 4, 4 pi, pi^2, pi / 180,
# 180 / pi, 1 / pi and 2 / pi, cut or rounded, as a number of the code
# begins with them.
set(pidigits "3\\.14159|6\\.2831[89]|1\\.5707[9]|1\\.57080|1\\.0471[9]|1\\.04720|0?\\.785398|0?\\.52359[89]"
  "|0?\\.392699|4\\.7123[89]|2\\.09439|2\\.09440|2\\.35619|12\\.566[34]|9\\.86960|0?\\.017453[23]"
  "|57\\.295[78]|0?\\.318309|0?\\.318310|0?\\.636619|0?\\.636620")
string(CONCAT pidigits ${pidigits})
set(piliteral "(^|[^A-Za-z0-9_.])(${pidigits})[0-9]*([fFlL]?([^A-Za-z0-9_.]|$))")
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
  # Numbers of pi: the code of each line without its strings, characters
  # and comments.
  file(STRINGS ${file} lines REGEX "${piliteral}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
    string(REGEX REPLACE "'([^'\\\\]|\\\\.)*'" "''" code "${code}")
    string(REGEX REPLACE "/\\*.*\\*/" "" code "${code}")
    string(REGEX REPLACE "//.*$" "" code "${code}")
    if(code MATCHES "^[ \t]*\\*" OR code MATCHES "(^|[^A-Za-z0-9_])kFilePi[ \t]*=" OR NOT code MATCHES "${piliteral}")
      continue()
    endif()
    string(STRIP "${line}" line)
    string(APPEND pi "  ${file}: ${line}\n")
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
