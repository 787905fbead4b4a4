#pragma once
// Checked access to the element and node tables for the element drawers:
// an element whose type, node count or node numbers lie outside the tables
// is not drawn (and never read out of range).
#include <algorithm>

#include "model/model.h"

namespace views {

// The element's type and node numbers when slot e holds a drawable element
// of one to four nodes, all of them inside the node table.
struct ElementNodes {
  int type = 0;
  int count = 0;     // 0: nothing to draw (empty slot or bad data)
  int node[5] = {};  // node[1..count]
};

using model::nodelimit;
using model::slotlimit;

inline ElementNodes elementnodes(const model::Model& m, int e, int nodelim) {
  ElementNodes r;
  if (e < 1 || e > m.elements.ubound0()) return r;
  const int t = m.elements(e, 0);
  if (t == 0) return r;
  const int k = m.typenodes(t);
  if (k < 1 || k > 4 || k > m.elements.ubound1()) return r;
  for (int i = 1; i <= k; ++i) {
    const int n = m.elements(e, i);
    if (n < 1 || n > nodelim) return r;
    r.node[i] = n;
  }
  r.type = t;
  r.count = k;
  return r;
}

inline int elementgroup(const model::Model& m, int e) {
  return e >= 0 && e < static_cast<int>(m.elemgroup.size()) ? m.elemgroup[e] : 0;
}

// Display colour of group g; black for a group outside the table.
inline int groupcolor(const model::Model& m, int g) {
  if (g < 0 || g >= static_cast<int>(m.groupfill.size())) return 0;
  const float c = m.groupfill[g];
  return c >= 0 && c <= 16777215.0f ? static_cast<int>(c) : 0;
}

}  // namespace views
