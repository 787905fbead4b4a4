#pragma once
// The undo of an interactive move, through the one undo entry point
// (model/undo.h): the first step of a move cycle records the numbers and
// model coordinates of the selected nodes; Edit > "Undo" puts them back.
// Command-line moves take no snapshot. No Qt.
#include <functional>

#include "model/document.h"

namespace editing {

// The snapshot of the selected nodes, taken while `snapon` is set (the
// first step of a move cycle); clears snapon.
void saveundo(model::Document& d, bool& snapon);

enum class UndoResult {
  Restored,  // the saved coordinates are back (nothing when no move was recorded)
  Refused,   // the numbering changed since the move: nothing was moved
};

// Edit > "Undo": the node list becomes the saved nodes and the element list
// the elements that use them; `draw(false)` is called to erase them where
// they are, the coordinates are restored, `draw(true)` draws them again;
// then both lists are emptied. Refused (lists emptied, nothing moved or
// drawn) when nodes were renumbered since the move. The record is gone
// afterwards; the caller ends the move cycle.
UndoResult undomove(model::Document& d, const std::function<void(bool restored)>& draw);

}  // namespace editing
