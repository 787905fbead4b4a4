#pragma once
// The pictures of the element symbols (spring, gap, link), normal and
// selected, from the program data files "symbol-spring.xpm",
// "symbol-spring-selected.xpm", "symbol-gap.xpm", ... in the program folder.
#include <filesystem>

#include "views/viewstate.h"

namespace views {

// Loads the six pictures into the view state; returns how many were found.
// A missing picture stays empty, and its symbol is not painted.
int loadsymbolpictures(ViewState& s, const std::filesystem::path& folder);

}  // namespace views
