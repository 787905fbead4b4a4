#include "model/undo.h"

#include <algorithm>

namespace model {

void recordundo(Document& d, const std::string& what) {
  d.undo = UndoRecord{};
  d.undo.what = what;
  d.undo.numbering = d.model.numbering;
}

bool canundo(const Document& d) {
  return !d.undo.what.empty() && d.undo.numbering == d.model.numbering;
}

bool undo(Document& d) {
  if (!canundo(d)) {
    clearundo(d);
    return false;
  }
  // A move: the nodes back where they were.
  Model& m = d.model;
  const int count = nodelimit(m);
  const UndoRecord& u = d.undo;
  for (std::size_t i = 0; i < u.nodes.size(); ++i) {
    const int n = u.nodes[i];
    if (n < 1 || n > count) continue;
    m.nodes(0, n, 0) = u.x[i];
    m.nodes(0, n, 1) = u.y[i];
    m.nodes(0, n, 2) = u.z[i];
  }
  clearundo(d);
  return true;
}

void clearundo(Document& d) { d.undo = UndoRecord{}; }

}  // namespace model
