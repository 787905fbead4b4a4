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

// The normal pointer while the object lives, over a wait cursor shown by
// the command: for a message or dialog that waits for the user.
class NormalCursor {
 public:
  NormalCursor();
  ~NormalCursor();
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;

 private:
  bool pushed_ = false;
};

// Number of wait cursors shown now (for tests).
int waitCursorDepth();

}  // namespace pui
