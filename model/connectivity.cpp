#include "model/connectivity.h"

#include <algorithm>
#include <array>
#include <vector>

namespace model {

namespace {

struct Used {
  int groups = 0;
  int slots = 0;
  int nodes = 0;
};

// Empties the element selection and reads the bounds. The walks over these
// tables keep their visited marks apart, so the temporary tables (what the
// user copied last) are left alone.
Used prepare(Document& d) {
  const Model& m = d.model;
  Used u;
  u.groups = std::clamp(m.groupcount(), 0, m.groupprop.ubound0());
  u.slots = slotlimit(m);
  u.nodes = nodelimit(m);
  d.selection.selelems[0] = 0;
  return u;
}

// Group of a used slot, or -1 when the slot is empty or its group is not
// one of the model's.
int groupof(const Model& m, const Used& u, int e) {
  if (m.elements(e, 0) == 0) return -1;
  const int g = m.elemgroup[e];
  return g >= 0 && g <= u.groups ? g : -1;
}

// Node numbers of a used slot (0 for positions beyond the model's nodes).
int nodesof(const Model& m, const Used& u, int e, int out[4]) {
  const int k = std::min(m.typenodes(m.elements(e, 0)), 4);
  for (int j = 0; j < k; ++j) {
    const int n = m.elements(e, j + 1);
    out[j] = n >= 1 && n <= u.nodes ? n : 0;
  }
  return k;
}

}  // namespace

void nodeelemtable(Document& d) {
  const Model& m = d.model;
  Array3<int>& adjtab = d.work.adjtab;
  const Used u = prepare(d);
  std::vector<int> count(static_cast<std::size_t>(u.groups + 1) * (u.nodes + 1), 0);
  auto at = [&](int g, int n) -> int& { return count[static_cast<std::size_t>(g) * (u.nodes + 1) + n]; };
  int most = 0;
  for (int e = 1; e <= u.slots; ++e) {
    const int g = groupof(m, u, e);
    if (g < 0) continue;
    int nodes[4];
    const int k = nodesof(m, u, e, nodes);
    for (int j = 0; j < k; ++j)
      if (nodes[j]) most = std::max(most, ++at(g, nodes[j]));
  }
  adjtab.redim(u.groups, u.nodes, most);
  for (int e = 1; e <= u.slots; ++e) {
    const int g = groupof(m, u, e);
    if (g < 0) continue;
    int nodes[4];
    const int k = nodesof(m, u, e, nodes);
    for (int j = 0; j < k; ++j) {
      if (!nodes[j]) continue;
      const int c = ++adjtab(g, nodes[j], 0);
      adjtab(g, nodes[j], c) = e;
    }
  }
}

void elemelemtable(Document& d) {
  const Model& m = d.model;
  Array3<int>& adjtab = d.work.adjtab;
  const Used u = prepare(d);

  // Node-to-element index over all used slots (CSR), elements ascending.
  std::vector<int> start(u.nodes + 2, 0);
  std::vector<int> nodecount(u.slots + 1, 0);
  std::vector<std::array<int, 4>> nodelist(u.slots + 1);
  for (int e = 1; e <= u.slots; ++e) {
    if (groupof(m, u, e) < 0) continue;
    nodecount[e] = nodesof(m, u, e, nodelist[e].data());
    for (int j = 0; j < nodecount[e]; ++j)
      if (nodelist[e][j]) ++start[nodelist[e][j] + 1];
  }
  for (int n = 1; n <= u.nodes + 1; ++n) start[n] += start[n - 1];
  std::vector<int> fill(start.begin(), start.end() - 1);
  std::vector<int> index(start[u.nodes + 1]);
  for (int e = 1; e <= u.slots; ++e)
    for (int j = 0; j < nodecount[e]; ++j)
      if (nodelist[e][j]) index[fill[nodelist[e][j]]++] = e;

  // Shared node positions of two elements, counted once per matching
  // position pair.
  auto shared = [&](int a, int b) {
    int s = 0;
    for (int i = 0; i < nodecount[a]; ++i)
      for (int j = 0; j < nodecount[b]; ++j)
        if (nodelist[a][i] && nodelist[a][i] == nodelist[b][j]) ++s;
    return s;
  };
  auto neighbours = [&](int a, int b) {
    const int s = shared(a, b);
    if (nodecount[a] == 2 || nodecount[b] == 2) return s >= 1;
    return s > 1;
  };

  std::vector<std::vector<int>> lists(u.slots + 1);
  std::vector<int> candidates;
  int most = 0;
  for (int e = 1; e <= u.slots; ++e) {
    const int g = groupof(m, u, e);
    if (g < 0) continue;
    candidates.clear();
    for (int j = 0; j < nodecount[e]; ++j) {
      const int n = nodelist[e][j];
      if (!n) continue;
      for (int p = start[n]; p < start[n + 1]; ++p) {
        const int other = index[p];
        if (other != e && groupof(m, u, other) == g) candidates.push_back(other);
      }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int other : candidates)
      if (neighbours(e, other)) lists[e].push_back(other);
    most = std::max(most, static_cast<int>(lists[e].size()));
  }
  adjtab.redim(u.groups, u.slots, most);
  for (int e = 1; e <= u.slots; ++e) {
    if (lists[e].empty()) continue;
    const int g = groupof(m, u, e);
    adjtab(g, e, 0) = static_cast<int>(lists[e].size());
    for (std::size_t k = 0; k < lists[e].size(); ++k) adjtab(g, e, static_cast<int>(k) + 1) = lists[e][k];
  }
}

}  // namespace model
