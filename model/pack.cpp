// Packing of the element and graphic entity tables before a save.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "model/modelfiles.h"

namespace model {

std::vector<int> packelements(Model& m) {
  const int slots = std::clamp(m.slotcount(), 0, m.elements.ubound0());

  std::vector<int> newnum(slots + 1, 0);
  int n = 0;
  for (int e = 1; e <= slots; ++e) {
    if (m.elements(e, 0) == 0) continue;
    newnum[e] = ++n;
    if (n == e) continue;
    for (int j = 0; j <= 4; ++j) m.elements(n, j) = m.elements(e, j);
    m.elemgroup[n] = m.elemgroup[e];
    m.elemrot[n] = m.elemrot[e];
    m.elemname[n] = std::move(m.elemname[e]);
    for (int end = 0; end <= 4; ++end)
      for (int d = 0; d <= 6; ++d) m.endrelease(n, end, d) = m.endrelease(e, end, d);
  }
  // Clear the slots given up.
  for (int e = n + 1; e <= slots; ++e) {
    for (int j = 0; j <= 4; ++j) m.elements(e, j) = 0;
    m.elemgroup[e] = 0;
    m.elemrot[e] = 0;
    m.elemname[e].clear();
    for (int end = 0; end <= 4; ++end)
      for (int d = 0; d <= 6; ++d) m.endrelease(e, end, d) = 0;
  }

  // Element loads: a load on an empty or missing slot is removed by moving
  // the last load of its case into its place (that load is examined in its
  // turn); slots are handled in ascending order. The others take the new
  // element number.
  const int nlc = std::min({m.loadcasecount(), m.loadnode.ubound0(), m.elemloads.ubound0()});
  for (int lc = 1; lc <= nlc; ++lc) {
    int count = std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0, m.elemloads.ubound1());
    auto doomed = [&](int elem) { return elem < 1 || elem > slots || newnum[elem] == 0; };
    std::map<int, std::set<int>> where;  // element to go -> its positions
    for (int j = 1; j <= count; ++j) {
      const int elem = static_cast<int>(m.elemloads(lc, j, 0));
      if (doomed(elem)) where[elem].insert(j);
    }
    for (auto& [elem, positions] : where) {
      while (!positions.empty()) {
        const int p = *positions.begin();
        positions.erase(positions.begin());
        if (p != count) {
          const int moved = static_cast<int>(m.elemloads(lc, count, 0));
          for (int k = 0; k <= 2; ++k) m.elemloads(lc, p, k) = m.elemloads(lc, count, k);
          if (doomed(moved)) {
            where[moved].erase(count);
            where[moved].insert(p);
          }
        }
        for (int k = 0; k <= 2; ++k) m.elemloads(lc, count, k) = 0;
        --count;
      }
    }
    for (int j = 1; j <= count; ++j) {
      const int elem = static_cast<int>(m.elemloads(lc, j, 0));
      m.elemloads(lc, j, 0) = static_cast<float>(newnum[elem]);
    }
    m.elemloads(lc, 0, 0) = static_cast<float>(count);
  }
  m.elements(0, 0) = n;
  return newnum;
}

void packgraphics(Model& m) {
  const int count = std::clamp(m.graphiccount(), 0, m.graphics.ubound0());
  std::vector<int> newnum(count + 1, 0);
  int n = 0;
  for (int g = 1; g <= count; ++g) {
    if (m.graphics(g, 0, 0) == 0) continue;
    newnum[g] = ++n;
    if (n == g) continue;
    for (int r = 0; r <= 3; ++r)
      for (int c = 0; c <= 3; ++c) m.graphics(n, r, c) = m.graphics(g, r, c);
  }
  for (int g = n + 1; g <= count; ++g)
    for (int r = 0; r <= 3; ++r)
      for (int c = 0; c <= 3; ++c) m.graphics(g, r, c) = 0;
  m.graphics(0, 0, 0) = static_cast<float>(n);

  const int patches = std::clamp(m.patchcount(), 0, m.patches.ubound0());
  for (int p = 1; p <= patches; ++p) {
    const int sides = std::clamp(m.patches(p, 0, 0), 0, m.patches.ubound1());
    for (int s = 1; s <= sides; ++s) {
      const int k = std::clamp(m.patches(p, s, 0), 0, m.patches.ubound2());
      for (int j = 1; j <= k; ++j) {
        int& ref = m.patches(p, s, j);
        // References to removed entities stay as they were.
        if (ref >= 1 && ref <= count && newnum[ref] != 0) ref = newnum[ref];
      }
    }
  }
}

}  // namespace model
