// Packing of the node, element, graphic entity and patch tables.

#include "model/pack.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace model {


// ---- per-element values ----------------------------------------------------

void copyslot(Model& m, int from, int to) {
  for (int j = 0; j <= m.elements.ubound1(); ++j) m.elements(to, j) = m.elements(from, j);
  m.elemgroup[to] = m.elemgroup[from];
  m.elemrot[to] = m.elemrot[from];
  m.elemname[to] = m.elemname[from];
  for (int end = 0; end <= m.endrelease.ubound1(); ++end)
    for (int d = 0; d <= m.endrelease.ubound2(); ++d)
      m.endrelease(to, end, d) = m.endrelease(from, end, d);
}

void clearslot(Model& m, int e) {
  for (int j = 0; j <= m.elements.ubound1(); ++j) m.elements(e, j) = 0;
  m.elemgroup[e] = 0;
  m.elemrot[e] = 0;
  m.elemname[e].clear();
  for (int end = 0; end <= m.endrelease.ubound1(); ++end)
    for (int d = 0; d <= m.endrelease.ubound2(); ++d) m.endrelease(e, end, d) = 0;
}

namespace {

// The view marks and the post-processing mark of an element slot.
void copymarks(Document& d, int from, int to) {
  Array2<std::uint8_t>& flags = d.work.elemviewflag;
  for (int v = 0; v <= flags.ubound0(); ++v)
    if (flags.inbounds(v, from) && flags.inbounds(v, to)) flags(v, to) = flags(v, from);
  std::vector<std::uint8_t>& post = d.results.postelems;
  if (from < static_cast<int>(post.size()) && to < static_cast<int>(post.size())) post[to] = post[from];
}

void clearmarks(Document& d, int e) {
  Array2<std::uint8_t>& flags = d.work.elemviewflag;
  for (int v = 0; v <= flags.ubound0(); ++v)
    if (flags.inbounds(v, e)) flags(v, e) = 0;
  if (e < static_cast<int>(d.results.postelems.size())) d.results.postelems[e] = 0;
}

}  // namespace

void copyslot(Document& d, int from, int to) {
  copyslot(d.model, from, to);
  copymarks(d, from, to);
}

void clearslot(Document& d, int e) {
  clearslot(d.model, e);
  clearmarks(d, e);
}

// ---- nodes ---------------------------------------------------------------------

NodeMap packnodes(const Model& m, std::vector<int>& list, bool& stayed) {
  NodeMap map;
  map.oldcount = nodelimit(m);
  const int count = map.oldcount;
  // Nodes used by a live element, any element of the model.
  std::vector<std::uint8_t> used(static_cast<std::size_t>(count) + 1, 0);
  const int slots = slotlimit(m);
  for (int e = 1; e <= slots; ++e) {
    const int k = std::min(m.typenodes(m.elements(e, 0)), m.elements.ubound1());
    if (m.elements(e, 0) == 0) continue;
    for (int i = 1; i <= k; ++i) {
      const int n = m.elements(e, i);
      if (n >= 1 && n <= count) used[n] = 1;
    }
  }
  const int listed = list.empty() ? 0 : std::clamp(list[0], 0, static_cast<int>(list.size()) - 1);
  std::vector<std::uint8_t> keep(static_cast<std::size_t>(count) + 1, 1);
  for (int i = listed; i >= 1; --i) {
    const int n = list[i];
    if (n < 1 || n > count) continue;
    if (used[n]) {
      list[i] = 0;
      stayed = true;
    } else {
      keep[n] = 0;
    }
  }
  map.newnum.assign(static_cast<std::size_t>(count) + 1, 0);
  int c = 0;
  for (int n = 1; n <= count; ++n)
    if (keep[n]) map.newnum[n] = ++c;
  map.newcount = c;
  return map;
}

void renumbernoderefs(Model& m, const NodeMap& map) {
  auto follow = [&](int n) { return n >= 1 && n <= map.oldcount ? map.newnum[n] : 0; };
  const int slots = slotlimit(m);
  for (int e = 1; e <= slots; ++e) {
    if (m.elements(e, 0) == 0) continue;
    const int k = std::min(m.typenodes(m.elements(e, 0)), m.elements.ubound1());
    for (int i = 1; i <= k; ++i) m.elements(e, i) = follow(m.elements(e, i));
  }
  const int ncons = std::clamp(m.ncons, 0, static_cast<int>(m.consnode.size()) - 1);
  for (int i = 1; i <= ncons; ++i) m.consnode[i] = follow(m.consnode[i]);
  const int nlc = loadcaselimit(m);
  for (int lc = 1; lc <= nlc; ++lc) {
    const int c = std::clamp(m.loadnode(lc, 0), 0, m.loadnode.ubound1());
    for (int j = 1; j <= c; ++j) m.loadnode(lc, j) = follow(m.loadnode(lc, j));
  }
  if (map.newcount != map.oldcount) ++m.numbering;
}

void movenodes(Model& m, const NodeMap& map) {
  for (int n = 1; n <= map.oldcount; ++n) {
    const int to = map.newnum[n];
    if (to == 0 || to == n) continue;
    for (int c = 0; c <= 3; ++c) m.nodes(0, to, c) = m.nodes(0, n, c);
    m.nodename[to] = std::move(m.nodename[n]);
  }
  for (int n = map.newcount + 1; n <= map.oldcount; ++n) {
    for (int c = 0; c <= 3; ++c) m.nodes(0, n, c) = 0;
    m.nodename[n].clear();
  }
  m.nodes(0, 0, 0) = static_cast<float>(map.newcount);
}

// ---- elements ------------------------------------------------------------------

std::vector<int> packelements(Model& m) {
  const int slots = slotlimit(m);

  std::vector<int> newnum(slots + 1, 0);
  int n = 0;
  for (int e = 1; e <= slots; ++e) {
    // A slot of type 0 is empty; a type below 0 names no element either.
    if (m.elements(e, 0) <= 0) continue;
    newnum[e] = ++n;
    if (n != e) copyslot(m, e, n);
  }
  for (int e = n + 1; e <= slots; ++e) clearslot(m, e);

  // Element loads: a load on an empty or missing slot is removed by moving
  // the last load of its case into its place (that load is examined in its
  // turn); slots are handled in ascending order. The others take the new
  // element number.
  const int nlc = std::min(loadcaselimit(m), m.elemloads.ubound0());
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
  if (!m.elements.data.empty()) m.elements(0, 0) = n;
  if (n != slots) ++m.numbering;
  return newnum;
}

void packelements(Document& d) {
  const std::vector<int> newnum = packelements(d.model);
  const int slots = static_cast<int>(newnum.size()) - 1;
  for (int e = 1; e <= slots; ++e)
    if (newnum[e] != 0 && newnum[e] != e) copymarks(d, e, newnum[e]);
  int kept = 0;
  for (int e = 1; e <= slots; ++e) kept += newnum[e] != 0;
  for (int e = kept + 1; e <= slots; ++e) clearmarks(d, e);
  // The element sets count what they mark.
  Array2<std::uint8_t>& flags = d.work.elemviewflag;
  for (int v = 1; v <= 4 && v <= flags.ubound0(); ++v) {
    if (d.viewsets.viewcount[v] == 0) continue;
    int marked = 0;
    for (int e = 1; e <= kept && e <= flags.ubound1(); ++e) marked += flags(v, e) != 0;
    d.viewsets.viewcount[v] = marked;
  }
  if (d.results.npostelems > 0) {
    int marked = 0;
    for (int e = 1; e <= kept && e < static_cast<int>(d.results.postelems.size()); ++e)
      marked += d.results.postelems[e] != 0;
    d.results.npostelems = marked;
  }
}

// ---- graphic entities and patches ------------------------------------------------

int packgraphics(Model& m) {
  const int count = m.graphics.data.empty() ? 0 : std::clamp(m.graphiccount(), 0, m.graphics.ubound0());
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
  if (!m.graphics.data.empty()) m.graphics(0, 0, 0) = static_cast<float>(n);

  // Patch references follow their entity; a patch that names an entity
  // that went (or never was) goes too, instead of naming whatever entity
  // takes that number.
  int removed = 0;
  const int patches = m.patches.data.empty() ? 0 : std::clamp(m.patchcount(), 0, m.patches.ubound0());
  for (int p = 1; p <= patches; ++p) {
    const int sides = std::clamp(m.patches(p, 0, 0), 0, m.patches.ubound1());
    if (sides == 0) continue;
    bool broken = false;
    for (int s = 1; s <= sides; ++s) {
      const int k = std::clamp(m.patches(p, s, 0), 0, m.patches.ubound2());
      for (int j = 1; j <= k; ++j) {
        int& ref = m.patches(p, s, j);
        if (ref >= 1 && ref <= count && newnum[ref] != 0)
          ref = newnum[ref];
        else
          broken = true;
      }
    }
    if (broken) {
      m.patches(p, 0, 0) = 0;
      ++removed;
    }
  }
  if (removed) packpatches(m);
  return removed;
}

void packpatches(Model& m) {
  if (m.patches.data.empty()) return;
  const int count = std::clamp(m.patchcount(), 0, m.patches.ubound0());
  int n = 0;
  for (int p = 1; p <= count; ++p) {
    if (m.patches(p, 0, 0) == 0) continue;
    ++n;
    if (n == p) continue;
    for (int s = 0; s <= m.patches.ubound1(); ++s)
      for (int k = 0; k <= m.patches.ubound2(); ++k) m.patches(n, s, k) = m.patches(p, s, k);
  }
  for (int p = n + 1; p <= count; ++p)
    for (int s = 0; s <= m.patches.ubound1(); ++s)
      for (int k = 0; k <= m.patches.ubound2(); ++k) m.patches(p, s, k) = 0;
  m.patches(0, 0, 0) = n;
}

// ---- constraints and loads of nodes and elements that went ----------------------

void deletenodeattrs(Model& m) {
  const int nn = nodelimit(m), ne = slotlimit(m);

  const int ncons = std::clamp(m.ncons, 0, static_cast<int>(m.consnode.size()) - 1);
  int kept = 0;
  for (int i = 1; i <= ncons; ++i) {
    const int n = m.consnode[i];
    if (n < 1 || n > nn) continue;
    ++kept;
    m.consnode[kept] = n;
    m.consdof[kept] = m.consdof[i];
    m.consval[kept] = m.consval[i];
  }
  m.ncons = kept;

  const int nlc = loadcaselimit(m);
  for (int lc = 1; lc <= nlc; ++lc) {
    const int c = std::clamp(m.loadnode(lc, 0), 0, m.loadnode.ubound1());
    kept = 0;
    for (int j = 1; j <= c; ++j) {
      const int n = m.loadnode(lc, j);
      if (n < 1 || n > nn) continue;
      ++kept;
      m.loadnode(lc, kept) = n;
      m.loaddof(lc, kept) = m.loaddof(lc, j);
      m.loadval(lc, kept) = m.loadval(lc, j);
    }
    m.loadnode(lc, 0) = kept;
  }
  const int nel = std::min(nlc, m.elemloads.ubound0());
  for (int lc = 1; lc <= nel; ++lc) {
    const int c = std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0, m.elemloads.ubound1());
    kept = 0;
    for (int j = 1; j <= c; ++j) {
      const int e = static_cast<int>(m.elemloads(lc, j, 0));
      if (e < 1 || e > ne) continue;
      ++kept;
      for (int k = 0; k <= 2; ++k) m.elemloads(lc, kept, k) = m.elemloads(lc, j, k);
    }
    m.elemloads(lc, 0, 0) = static_cast<float>(kept);
  }
  if (!m.elemloads.data.empty()) m.elemloads(0, 0, 0) = static_cast<float>(nlc);
}

}  // namespace model
