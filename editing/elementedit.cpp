#include "editing/elementedit.h"

#include <algorithm>

#include "editing/selection.h"

namespace editing {

int elementtypecode(const model::Model& m, const std::string& text) {
  int code = 0;
  const int last = std::min(m.neltypes, static_cast<int>(m.eltypename.size()) - 1);
  for (int t = 1; t <= last; ++t)
    if (m.eltypename[t] == text) code = t;
  return code;
}

int groupcode(const model::Model& m, const std::string& text) {
  int code = 0;
  const int last = std::min(m.groupcount(), static_cast<int>(m.groupname.size()) - 1);
  for (int g = 1; g <= last; ++g)
    if (m.groupname[g] == text) code = g;
  return code;
}

NodeSketch nodesketch(int nodes) {
  switch (nodes) {
    case 4: return NodeSketch::Quadrilateral;
    case 3: return NodeSketch::Triangle;
    case 2: return NodeSketch::Line;
    default: return NodeSketch::None;
  }
}

void turnnodes(int* nodes, int k) {
  if (k > 1) std::rotate(nodes, nodes + 1, nodes + k);
}

void mirrornodes(int* nodes, int k) {
  std::reverse(nodes, nodes + k);
  turnnodes(nodes, k);
  turnnodes(nodes, k);
}

namespace {

template <class Key>
std::vector<int> distinct(const model::Selection& s, Key key) {
  std::vector<int> found;
  for (int i = 1; i <= elemcount(s); ++i) {
    const int v = key(s.selelems[i]);
    if (std::find(found.begin(), found.end(), v) == found.end()) found.push_back(v);
  }
  return found;
}

bool live(const model::Model& m, int e) { return e >= 1 && e <= m.slotcount() && m.elements(e, 0) > 0; }

}  // namespace

std::vector<int> selectedtypes(const model::Model& m, const model::Selection& s) {
  return distinct(s, [&](int e) { return live(m, e) ? m.elements(e, 0) : 0; });
}

std::vector<int> selectedgroups(const model::Model& m, const model::Selection& s) {
  return distinct(s, [&](int e) { return live(m, e) ? m.elemgroup[e] : 0; });
}

ModifyOutcome modifyelements(model::Model& m, const model::Selection& s, const ElementChange& c) {
  auto matches = [&](int e) {
    return live(m, e) && (c.crittype == 0 || m.elements(e, 0) == c.crittype) &&
           (c.critgroup == 0 || m.elemgroup[e] == c.critgroup);
  };
  if (c.newtype != 0) {
    const int k = m.typenodes(c.newtype);
    if (c.crittype > 0 && m.typenodes(c.crittype) != k) return ModifyOutcome::NotCompatible;
    for (int i = 1; i <= elemcount(s); ++i) {
      const int e = s.selelems[i];
      if (matches(e) && m.typenodes(m.elements(e, 0)) != k) return ModifyOutcome::NotCompatible;
    }
  }
  bool changed = false;
  for (int i = 1; i <= elemcount(s); ++i) {
    const int e = s.selelems[i];
    if (!matches(e)) continue;
    const int k = std::min(m.typenodes(m.elements(e, 0)), m.elements.ubound1());
    if (c.newtype != 0) m.elements(e, 0) = c.newtype;
    if (c.newgroup != 0) m.elemgroup[e] = c.newgroup;
    if (c.axis == AxisChange::Turn) turnnodes(&m.elements(e, 1), k);
    if (c.axis == AxisChange::Mirror) {
      mirrornodes(&m.elements(e, 1), k);
      m.elemrot[e] = -m.elemrot[e];
    }
    changed = true;
  }
  if (changed) m.modelchanged = 1;
  return ModifyOutcome::Modified;
}

}  // namespace editing
