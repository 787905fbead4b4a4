#pragma once
// The names the tables, the dialogs and the report give to the degrees of
// freedom, the load directions and the load-case types.
#include <array>

namespace model {

// Constraint and load directions by code 1..6 (entry 0 names none).
inline constexpr std::array<const char*, 7> kDofLabels = {"", "DX", "DY", "DZ", "RX", "RY", "RZ"};
inline constexpr std::array<const char*, 7> kLoadDofLabels = {"", "FX", "FY", "FZ", "MX", "MY", "MZ"};

// The categories of the load-case types: applied (type 0), acceleration
// (1..6), wave (7), wind (8), buoyancy (9).
inline constexpr std::array<const char*, 5> kLoadCaseCategories = {
    "Applied loads", "Acceleration loads", "Wave Loads", "Wind Loads", "Buoyancy Loads"};
// The load-case types 0..9 by name.
inline constexpr std::array<const char*, 10> kLoadCaseTypes = {
    "Applied loads", "Acc x", "Acc y", "Acc z", "Acc rx", "Acc ry", "Acc rz", "Waveload", "Wind load",
    "Buoyancy load"};

}  // namespace model
