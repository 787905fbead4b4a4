#include "editing/undo.h"

#include "editing/selection.h"
#include "model/undo.h"
#include "views/elementdata.h"

namespace editing {

void saveundo(model::Document& d, bool& snapon) {
  model::recordundo(d, "move");
  model::UndoRecord& u = d.undo;
  const model::Model& m = d.model;
  const int count = views::nodelimit(m);
  const int c = nodecount(d.selection);
  for (int i = 1; i <= c; ++i) {
    const int n = d.selection.selnodes[i];
    if (n < 1 || n > count) continue;
    u.nodes.push_back(n);
    u.x.push_back(m.nodes(0, n, 0));
    u.y.push_back(m.nodes(0, n, 1));
    u.z.push_back(m.nodes(0, n, 2));
  }
  snapon = false;
}

UndoResult undomove(model::Document& d, const std::function<void(bool restored)>& draw) {
  model::Selection& s = d.selection;
  if (!model::canundo(d)) {
    model::clearundo(d);
    return UndoResult::Nothing;
  }
  clearnodes(s);
  clearelems(s);
  if (d.undo.tables) {
    // A merge: the tables as they were, under their own numbers; the
    // selection named the merged ones.
    clearall(s);
    model::undo(d);
    if (draw) draw(true);
    return UndoResult::Restored;
  }
  const int count = views::nodelimit(d.model);
  for (int n : d.undo.nodes)
    if (n >= 1 && n <= count) appendnode(s, n);
  attachedelements(s, d.model);
  if (draw) draw(false);
  model::undo(d);
  if (draw) draw(true);
  clearnodes(s);
  clearelems(s);
  return UndoResult::Restored;
}

}  // namespace editing
