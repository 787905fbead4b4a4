#pragma once
// Errors of the stress stages: a StageError with the error numbers the
// error display shows.
#include <string>

#include "solver/core/stage.h"

namespace solver::stress {

inline constexpr int kErrOverflow = 6;
inline constexpr int kErrSubscript = 9;
inline constexpr int kErrDivision = 11;
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrPastEnd = 62;
inline constexpr int kErrWrite = 75;  // path/file access error

inline StageError divisionbyzero(int line, const std::string& what) {
  return StageError(kErrDivision, line, "Division by zero: " + what);
}
inline StageError subscript(int line, const std::string& what) {
  return StageError(kErrSubscript, line, "Subscript out of range: " + what);
}

}  // namespace solver::stress
