#include "model/renumber.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace model {

std::vector<int> renumberorder(const Model& m) {
  const int n = nodelimit(m);
  std::vector<int> newnum(n + 1, 0);
  if (n <= 0) return newnum;
  auto x = [&](int i) { return m.nodes(0, i, 0); };
  auto y = [&](int i) { return m.nodes(0, i, 1); };
  auto z = [&](int i) { return m.nodes(0, i, 2); };
  // The nodes in the order of their coordinates (x, then y, then z); the
  // numbering is a function of where the nodes are, not of their numbers,
  // so a model renumbered once keeps its numbers at every later save.
  std::vector<int> bycoords(n);
  std::iota(bycoords.begin(), bycoords.end(), 1);
  auto below = [&](int a, int b) {
    if (x(a) != x(b)) return x(a) < x(b);
    if (y(a) != y(b)) return y(a) < y(b);
    return z(a) < z(b);
  };
  std::stable_sort(bycoords.begin(), bycoords.end(), below);

  // Reference point: the last node met, in that order, whose coordinates
  // are all at least those of the current point (the origin at the start).
  float rx = 0, ry = 0, rz = 0;
  for (int i : bycoords) {
    if (x(i) >= rx && y(i) >= ry && z(i) >= rz) {
      rx = x(i);
      ry = y(i);
      rz = z(i);
    }
  }

  // Distances, held in single precision as the per-node work values are.
  std::vector<float> dist(n + 1);
  for (int i = 1; i <= n; ++i) {
    const double dx = double(x(i)) - rx, dy = double(y(i)) - ry, dz = double(z(i)) - rz;
    dist[i] = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  }

  // Decreasing distance; among equal distances the larger coordinates
  // first; nodes at the same place keep their order.
  std::vector<int> order = std::move(bycoords);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (dist[a] != dist[b]) return dist[a] > dist[b];
    if (below(b, a)) return true;
    if (below(a, b)) return false;
    return a < b;
  });
  for (int k = 0; k < n; ++k) newnum[order[k]] = k + 1;
  return newnum;
}

void renumbernodes(Document& d) {
  Model& m = d.model;
  const std::vector<int> newnum = renumberorder(m);
  const int n = static_cast<int>(newnum.size()) - 1;
  if (n <= 0) return;
  for (int i = 1; i <= n; ++i)
    if (d.work.nodework.inbounds(i, 0)) d.work.nodework(i, 0) = static_cast<float>(newnum[i]);

  applynodeorder(m, newnum);

  // The selected nodes stay selected under their new numbers.
  Selection& s = d.selection;
  const int selected = s.selnodes.empty() ? 0 : std::clamp(s.selnodes[0], 0, static_cast<int>(s.selnodes.size()) - 1);
  for (int i = 1; i <= selected; ++i) {
    int& node = s.selnodes[i];
    if (node < 1 || node > n) continue;
    node = newnum[node];
    if (node >= static_cast<int>(s.nodepos.size())) s.nodepos.resize(static_cast<std::size_t>(node) + 1, 0);
    s.nodepos[node] = i;
  }
  // Results computed for the old numbering no longer apply.
  clearresults(d);
}

bool applynodeorder(Model& m, const std::vector<int>& order) {
  const int n = nodelimit(m);
  const int slots = slotlimit(m);
  if (static_cast<int>(order.size()) < n + 1) return false;
  // Only a permutation of 1..n is applied; anything else would merge nodes.
  std::vector<int> newnum(n + 1, 0);
  std::vector<char> seen(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const int k = order[i];
    if (k < 1 || k > n || seen[k]) return false;
    seen[k] = 1;
    newnum[i] = k;
  }
  ++m.numbering;
  auto renumber = [&](int& node) {
    if (node >= 1 && node <= n) node = newnum[node];
  };

  for (int e = 1; e <= slots; ++e) {
    const int t = m.elements(e, 0);
    if (t == 0) continue;
    const int k = std::min(m.typenodes(t), 4);
    for (int j = 1; j <= k; ++j) renumber(m.elements(e, j));
  }
  const int ncons = std::min<int>(m.ncons, static_cast<int>(m.consnode.size()) - 1);
  for (int i = 1; i <= ncons; ++i) renumber(m.consnode[i]);
  const int nlc = std::min(m.loadcasecount(), m.loadnode.ubound0());
  for (int lc = 1; lc <= nlc; ++lc) {
    const int count = std::min(m.loadnode(lc, 0), m.loadnode.ubound1());
    for (int j = 1; j <= count; ++j) renumber(m.loadnode(lc, j));
  }

  // Everything a node keeps moves with it: x, y, z and the coordinate
  // system it was given in (slot 3), and its name.
  const int kept = std::min(4, m.nodes.ubound2() + 1);
  std::vector<float> xyz(static_cast<std::size_t>(n + 1) * kept);
  std::vector<std::string> names(n + 1);
  for (int i = 1; i <= n; ++i) {
    for (int c = 0; c < kept; ++c) xyz[newnum[i] * kept + c] = m.nodes(0, i, c);
    names[newnum[i]] = std::move(m.nodename[i]);
  }
  for (int i = 1; i <= n; ++i) {
    for (int c = 0; c < kept; ++c) m.nodes(0, i, c) = xyz[i * kept + c];
    m.nodename[i] = std::move(names[i]);
  }
  return true;
}

}  // namespace model
