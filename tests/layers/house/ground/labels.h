#pragma once

// No source of its library includes this header.
constexpr int groundlabel = 2;

// Pi as the files of a format have always held it, the one number of pi
// written out; and pi's digits in a text and in this comment, 3.14159.
inline constexpr double kFilePi = 3.14159265358979;
inline constexpr const char* kQuarterTurnText = "1.5707963267949";
