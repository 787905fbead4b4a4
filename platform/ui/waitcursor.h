#pragma once
// Shows the wait cursor while the object lives; nested guards are fine, and
// the normal cursor returns on every way out of the command.
namespace pui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Number of wait cursors shown now (for tests).
int waitCursorDepth();

}  // namespace pui
