#pragma once
// The undo of a move, through the one undo entry point (model/undo.h): the
// first step of a move cycle with the mouse, and every move of the
// selection typed on the command line, records the numbers and model
// coordinates of the selected nodes; Edit > "Undo" puts them back. No Qt.
#include <functional>

#include "model/document.h"

namespace editing {

// The snapshot of the selected nodes, taken while `snapon` is set (the
// first step of a move cycle); clears snapon.
void saveundo(model::Document& d, bool& snapon);

enum class UndoResult {
  Restored,  // the saved coordinates are back
  Nothing,   // no move recorded, or the numbering changed since: nothing done
};

// Edit > "Undo": the node list becomes the saved nodes and the element list
// the elements that use them; `draw(false)` is called to erase them where
// they are, the coordinates are restored, `draw(true)` draws them again;
// then both lists are emptied and the record is gone; the caller ends the
// move cycle. With nothing to undo (no record, or nodes renumbered since
// the move, which drops the record) nothing is moved, drawn or deselected.
// The undo of a merge (model::recordtables) puts the tables back, empties
// the selection and calls `draw(true)`: the views are to be drawn anew.
UndoResult undomove(model::Document& d, const std::function<void(bool restored)>& draw);

}  // namespace editing
