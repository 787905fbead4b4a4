#include "editing/undo.h"

#include "editing/selection.h"
#include "views/elementdata.h"

namespace editing {

void saveundo(MoveUndo& u, const model::Model& m, const model::Selection& s, bool& snapon) {
  u.enabled = true;
  u.node.clear();
  u.x.clear();
  u.y.clear();
  u.z.clear();
  const int count = views::nodelimit(m);
  const int c = nodecount(s);
  for (int i = 1; i <= c; ++i) {
    const int n = s.selnodes[i];
    if (n < 1 || n > count) continue;
    u.node.push_back(n);
    u.x.push_back(m.nodes(0, n, 0));
    u.y.push_back(m.nodes(0, n, 1));
    u.z.push_back(m.nodes(0, n, 2));
  }
  u.numbering = m.numbering;
  snapon = false;
}

bool undovalid(const MoveUndo& u, const model::Model& m) {
  return u.node.empty() || u.numbering == m.numbering;
}

UndoResult undomove(MoveUndo& u, model::Model& m, model::Selection& s,
                    const std::function<void(bool restored)>& draw) {
  u.enabled = false;
  clearnodes(s);
  clearelems(s);
  if (!undovalid(u, m)) {
    u.node.clear();
    return UndoResult::Refused;
  }
  const int count = views::nodelimit(m);
  for (int n : u.node)
    if (n >= 1 && n <= count) appendnode(s, n);
  attachedelements(s, m);
  if (draw) draw(false);
  for (std::size_t i = 0; i < u.node.size(); ++i) {
    const int n = u.node[i];
    if (n < 1 || n > count) continue;
    m.nodes(0, n, 0) = u.x[i];
    m.nodes(0, n, 1) = u.y[i];
    m.nodes(0, n, 2) = u.z[i];
  }
  if (draw) draw(true);
  clearnodes(s);
  clearelems(s);
  return UndoResult::Restored;
}

}  // namespace editing
