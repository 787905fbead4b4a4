#pragma once
// The single-level undo of an interactive move: the numbers and model
// coordinates of the selected nodes, taken at the first step of a move
// cycle. The snapshot has its own buffer and remembers the node numbering
// it was taken under: once nodes are renumbered, deleted, packed or merged
// (or another model is read) it names other nodes and is refused.
// Command-line moves take no snapshot. No Qt.
#include <cstdint>
#include <functional>
#include <vector>

#include "model/model.h"
#include "model/selection.h"

namespace editing {

struct MoveUndo {
  std::vector<int> node;  // node numbers, in selection order
  std::vector<float> x, y, z;
  bool enabled = true;          // Edit > "Undo" (enabled as the menu is built)
  std::uint64_t numbering = 0;  // m.numbering when the snapshot was taken
};

// Takes the snapshot of the selected nodes, enables Undo and clears snapon.
void saveundo(MoveUndo& u, const model::Model& m, const model::Selection& s, bool& snapon);

// Whether the snapshot still names the nodes it was taken of.
bool undovalid(const MoveUndo& u, const model::Model& m);

enum class UndoResult {
  Restored,  // the saved coordinates are back (nothing when the buffer is empty)
  Refused,   // the numbering changed since the snapshot: nothing was moved
};

// Edit > "Undo": the node list becomes the saved nodes and the element list
// the elements that use them; `draw(false)` is called to erase them where
// they are, the coordinates are restored, `draw(true)` draws them again;
// then both lists are emptied and Undo is disabled. Refused (lists emptied,
// Undo disabled, nothing moved or drawn) when the numbering changed. The
// caller ends the move cycle.
UndoResult undomove(MoveUndo& u, model::Model& m, model::Selection& s,
                    const std::function<void(bool restored)>& draw);

}  // namespace editing
