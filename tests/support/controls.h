#pragma once
// The controls of a main window, for the window's tests: the window keeps
// them to itself and hands each part only its own group.
#include "shell/main.h"

namespace shell {
struct ControlsAccess {
  static Controls& of(Main& w) { return w; }
};
}  // namespace shell

inline shell::Controls& controls(shell::Main& w) { return shell::ControlsAccess::of(w); }
