#include "loads/modelcheck.h"

#include <algorithm>

#include "model/connectivity.h"

namespace loads {

namespace {

int nodecount(const model::Model& m, int e) {
  if (e < 1 || e > m.slotcount() || e > m.elements.ubound0()) return 0;
  return m.typenodes(m.elements(e, 0));
}

}  // namespace

void browsgroup(model::Document& doc, AxisCheck& check, int g, const Shown& shown, std::vector<char>& visited) {
  model::Model& m = doc.model;
  const model::Array3<int>& adj = doc.work.adjtab;
  const int slots = std::min(m.slotcount(), static_cast<int>(m.elemgroup.size()) - 1);
  if (static_cast<int>(visited.size()) < slots + 1) visited.resize(slots + 1, 0);
  const bool tabled = g >= 0 && g <= adj.ubound0();
  // The neighbours of e in g, within the table.
  const auto neighbours = [&](int e, auto&& f) {
    if (!tabled || e > adj.ubound1()) return;
    const int k = std::min(adj(g, e, 0), adj.ubound2());
    for (int j = 1; j <= k; ++j) f(adj(g, e, j));
  };
  check.refpending = true;
  std::vector<int> queue;
  for (int s = 1; s <= slots; ++s) {
    const int k = nodecount(m, s);
    if (visited[s] || (k != 3 && k != 4) || m.elemgroup[s] != g || (shown && !shown(s))) continue;
    if (check.homogenize) setrefaxis(m, check, s);
    visited[s] = 1;
    queue.assign(1, s);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int x = queue[head];
      neighbours(x, [&](int nb) {
        if (nb < 1 || nb > slots || visited[nb]) return;
        localcheck(m, check, x, nb);
        visited[nb] = 1;
        queue.push_back(nb);
      });
    }
  }
}

void browse(model::Document& doc, bool homogenize, bool globalref, const Shown& shown) {
  model::Model& m = doc.model;
  const int slots = std::min(m.slotcount(), static_cast<int>(m.elemrot.size()) - 1);
  for (int e = 1; e <= slots; ++e)
    if (!shown || shown(e)) m.elemrot[e] = 0;
  model::elemelemtable(doc);
  AxisCheck check;
  check.homogenize = homogenize;
  check.globalref = globalref;
  std::vector<char> visited(static_cast<std::size_t>(std::max(slots, 0)) + 1, 0);
  for (int g = 1; g <= m.groupcount(); ++g) browsgroup(doc, check, g, shown, visited);
}

void setcheckview(model::Document& doc, int v, int option, const std::string& groupname) {
  model::Model& m = doc.model;
  if (v < 1 || v > 4) return;
  if (option == 0 || option == 1) doc.viewsets.viewset[v] = option;
  doc.viewsets.viewcount[v] = 0;
  auto& flags = doc.work.elemviewflag;
  const int slots = std::min(m.slotcount(), flags.ubound1());
  for (int e = 1; e <= slots; ++e) flags(v, e) = 0;
  switch (doc.viewsets.viewset[v]) {
    case 0:
      for (int e = 1; e <= slots; ++e) flags(v, e) = 1;
      doc.viewsets.viewcount[v] = slots;
      break;
    case 1: {
      for (int g = 1; g <= std::min(m.groupcount(), static_cast<int>(m.groupname.size()) - 1); ++g)
        if (m.groupname[g] == groupname) doc.current.curgroup = g;
      doc.viewsets.viewgroup[v] = doc.current.curgroup;
      for (int e = 1; e <= std::min(slots, static_cast<int>(m.elemgroup.size()) - 1); ++e)
        if (m.elemgroup[e] == doc.current.curgroup) {
          flags(v, e) = 1;
          ++doc.viewsets.viewcount[v];
        }
      break;
    }
    case 2: {
      const std::vector<int>& sel = doc.selection.selelems;
      const int n = sel.empty() ? 0 : std::clamp(sel[0], 0, static_cast<int>(sel.size()) - 1);
      for (int i = 1; i <= n; ++i)
        if (sel[i] >= 1 && sel[i] <= slots) flags(v, sel[i]) = 1;
      doc.viewsets.viewcount[v] = n;
      break;
    }
    default: break;
  }
}

void flip(model::Model& m, const std::string& groupname) {
  const int slots = std::min(m.slotcount(), static_cast<int>(m.elemgroup.size()) - 1);
  for (int e = 1; e <= slots; ++e) {
    const int g = m.elemgroup[e];
    if (nodecount(m, e) == 0 || g < 1 || g >= static_cast<int>(m.groupname.size()) || m.groupname[g] != groupname)
      continue;
    mirroraxis(m, e);
    rotateaxis(m, e, true);
    rotateaxis(m, e, true);
    if (e < static_cast<int>(m.elemrot.size())) m.elemrot[e] = -m.elemrot[e];
  }
}

}  // namespace loads
