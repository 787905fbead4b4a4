#include "editing/joincheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <tuple>

#include "editing/merge.h"
#include "editing/nodeelements.h"
#include "editing/selection.h"
#include "editing/spatialhash.h"
#include "model/pack.h"

namespace editing {

namespace {

// Whether a path of one or two elements joins nodes a and b: one element
// holds both, or one holds a and a node that another holds with b. The
// nodes that share an element with b are marked in `seen` first.
bool nearlyjoined(const model::Model& m, const NodeElements& t, int a, int b, int n, std::vector<int>& seen,
                  int& stamp) {
  ++stamp;
  const int kmax = m.elements.ubound1();
  auto nodesat = [&](int at, auto f) {
    for (int u = t.start[at]; u < t.start[at + 1]; ++u) {
      const int e = t.users[u];
      const int k = std::min(m.typenodes(m.elements(e, 0)), kmax);
      for (int i = 1; i <= k; ++i)
        if (const int v = m.elements(e, i); v >= 1 && v <= n && f(v)) return true;
    }
    return false;
  };
  nodesat(b, [&](int v) {
    seen[v] = stamp;
    return false;
  });
  return nodesat(a, [&](int v) { return seen[v] == stamp; });
}

// Whether a path of elements whose nodes all lie within `radius` of node a
// joins a and b: a mesh drawn finer than the pair is apart. The search
// stops after kWithin nodes.
constexpr std::size_t kWithin = 512;
bool joinedwithin(const model::Model& m, const NodeElements& t, const NodePoints& p, int a, int b, double radius,
                  int n, std::vector<int>& seen, int& stamp, std::vector<int>& queue) {
  ++stamp;
  queue.assign(1, a);
  seen[a] = stamp;
  const int kmax = m.elements.ubound1();
  for (std::size_t q = 0; q < queue.size() && queue.size() < kWithin; ++q) {
    const int at = queue[q];
    for (int u = t.start[at]; u < t.start[at + 1]; ++u) {
      const int e = t.users[u];
      const int k = std::min(m.typenodes(m.elements(e, 0)), kmax);
      for (int i = 1; i <= k; ++i) {
        const int next = m.elements(e, i);
        if (next < 1 || next > n || seen[next] == stamp) continue;
        if (next == b) return true;
        seen[next] = stamp;
        if (pointdistance(p, a, next) <= radius) queue.push_back(next);
      }
    }
  }
  return false;
}

constexpr std::size_t kNamed = 12;  // names in one sentence before "and N more"

// "1, 2 and 3" of the first kNamed items, then how many more there are.
template <class Name>
std::string namelist(std::size_t count, Name name) {
  const std::size_t shown = std::min(count, kNamed);
  std::string out;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += (i + 1 == shown && shown == count) ? " and " : ", ";
    out += name(i);
  }
  if (shown < count) out += " and " + std::to_string(count - shown) + " more";
  return out;
}

std::string pairname(const std::pair<int, int>& p) {
  return "(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
}

// The shortest element edge at each node (infinite at a node of no edge).
std::vector<double> shortestedges(const model::Model& m, const NodePoints& p, int n) {
  std::vector<double> shortest(static_cast<std::size_t>(n) + 1, INFINITY);
  const int slots = model::slotlimit(m);
  const int kmax = m.elements.ubound1();
  for (int e = 1; e <= slots; ++e) {
    const int k = std::min(m.typenodes(m.elements(e, 0)), kmax);
    for (int i = 1; i <= k && k >= 2; ++i) {
      const int a = m.elements(e, i), b = m.elements(e, i == k ? 1 : i + 1);
      if (a < 1 || a > n || b < 1 || b > n || (k == 2 && i == 2)) continue;
      const double d = pointdistance(p, a, b);
      if (!std::isfinite(d)) continue;
      shortest[a] = std::min(shortest[a], d);
      shortest[b] = std::min(shortest[b], d);
    }
  }
  return shortest;
}

bool finitepoint(const NodePoints& p, int i) {
  return std::isfinite(p.x[i]) && std::isfinite(p.y[i]) && std::isfinite(p.z[i]);
}

// The pairs of two nodes that no element joins (nor a path of two), that
// lie on one point or closer than a part of the shortest element edge at
// them, or, for a node a click made, the nearest of those within the pick
// precision of its view. A path of elements within that distance joins
// the nodes of a mesh finer than the drawing.
std::vector<std::pair<int, int>> findpairs(const model::Model& m, const NodeElements& t,
                                           const std::vector<MadeByClick>& made) {
  const int n = model::nodelimit(m);
  const NodePoints p = nodepoints(m);
  const std::vector<double> shortest = shortestedges(m, p, n);
  std::vector<float> clicked(static_cast<std::size_t>(n) + 1, 0);
  if (!made.empty()) {
    const MadeLookup lookup(made);
    for (int i = 1; i <= n; ++i) clicked[i] = lookup.reach(p.x[i], p.y[i], p.z[i]);
  }

  std::vector<std::pair<int, int>> pairs;
  // For a node a click made: the nearest node within its pick precision
  // that only the precision names, and its distance.
  std::vector<std::pair<double, int>> nearest(static_cast<std::size_t>(n) + 1, {INFINITY, 0});
  std::vector<int> seen(static_cast<std::size_t>(n) + 1, 0), queue;
  int stamp = 0;
  auto consider = [&](int i, int j, double d) {
    const double s = std::min(shortest[i], shortest[j]);
    const double bypart = std::isfinite(s) ? kElementFraction * s : 0.0;
    const bool short_ = d == 0 || d < bypart;
    const bool clicky = d < clicked[i] || d < clicked[j];
    if (!short_ && !clicky) return;
    if (nearlyjoined(m, t, i, j, n, seen, stamp)) return;
    const double within = std::max({bypart, static_cast<double>(clicked[i]), static_cast<double>(clicked[j])});
    if (joinedwithin(m, t, p, i, j, within, n, seen, stamp, queue)) return;
    if (short_) {
      pairs.emplace_back(std::min(i, j), std::max(i, j));
      return;
    }
    for (const auto& [a, b] : {std::pair{i, j}, std::pair{j, i}})
      if (d < clicked[a] && std::pair{d, b} < nearest[a]) nearest[a] = {d, b};
  };

  // How far each node looks round for others: the part of the shortest
  // edge at it, or its click's precision.
  std::vector<double> reach(static_cast<std::size_t>(n) + 1, 0);
  bool blind = false;  // some node looks nowhere (no edge, no click)
  for (int i = 1; i <= n; ++i) {
    double r = clicked[i];
    if (std::isfinite(shortest[i])) r = std::max(r, kElementFraction * shortest[i]);
    if (r > 0 && std::isfinite(r) && finitepoint(p, i))
      reach[i] = r;
    else
      blind = blind || finitepoint(p, i);
  }

  // Nodes on one point that both look nowhere: sorted by their
  // coordinates. (A node that looks round finds those on its point below.)
  if (blind) {
    struct At {
      float x, y, z;
      int i;
      bool operator<(const At& o) const {
        return x != o.x ? x < o.x : y != o.y ? y < o.y : z != o.z ? z < o.z : i < o.i;
      }
      bool same(const At& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    std::vector<At> order;
    order.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
      if (finitepoint(p, i)) order.push_back({p.x[i], p.y[i], p.z[i], i});
    std::sort(order.begin(), order.end());
    for (std::size_t r = 0; r < order.size();) {
      std::size_t end = r + 1;
      while (end < order.size() && order[end].same(order[r])) ++end;
      for (std::size_t a = r; a < end; ++a)
        for (std::size_t b = a + 1; b < end; ++b)
          if (reach[order[a].i] == 0 && reach[order[b].i] == 0) consider(order[a].i, order[b].i, 0);
      r = end;
    }
  }

  // The others: each node looks round as far as it reaches, the nodes of
  // one power of two of reach through one hash of that radius.
  std::vector<std::pair<int, int>> byband;  // (exponent, node)
  for (int i = 1; i <= n; ++i) {
    if (reach[i] == 0) continue;
    int e = 0;
    std::frexp(reach[i], &e);
    byband.emplace_back(e, i);
  }
  std::sort(byband.begin(), byband.end());
  for (std::size_t b = 0; b < byband.size();) {
    std::size_t end = b + 1;
    while (end < byband.size() && byband[end].first == byband[b].first) ++end;
    const double radius = std::ldexp(1.0, byband[b].first);
    const SpatialHash hash(p.x, p.y, p.z, radius * (1 + 1e-6));
    for (std::size_t k = b; k < end; ++k) {
      const int i = byband[k].second;
      hash.near(p.x[i], p.y[i], p.z[i], [&](int j) {
        if (j == i) return;
        const double d = pointdistance(p, i, j);
        // A node that reaches as far finds the pair from its side.
        if (d < reach[i] && !(j < i && d < reach[j])) consider(i, j, d);
      });
    }
    b = end;
  }
  for (int i = 1; i <= n; ++i)
    if (const int j = nearest[i].second; j != 0) pairs.emplace_back(std::min(i, j), std::max(i, j));
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// The group each node ends in once the accepted pairs are merged.
std::vector<int> mergedgroups(const model::Model& m, const std::vector<std::pair<int, int>>& pairs, int n) {
  std::vector<int> root(static_cast<std::size_t>(n) + 1);
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](int i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (const auto& [i, j] : mergeplan(m, pairs)) root[find(j)] = find(i);
  for (int i = 1; i <= n; ++i) root[i] = find(i);
  return root;
}

// The nodes of one merged node that each carry a nodal load.
std::vector<std::vector<int>> loadedgroups(const model::Model& m, const std::vector<int>& root, int n) {
  std::vector<std::uint8_t> loaded(static_cast<std::size_t>(n) + 1, 0);
  const int nlc = model::loadcaselimit(m);
  for (int lc = 1; lc <= nlc; ++lc) {
    const int c = std::clamp(m.loadnode(lc, 0), 0, m.loadnode.ubound1());
    for (int j = 1; j <= c; ++j)
      if (const int k = m.loadnode(lc, j); k >= 1 && k <= n) loaded[k] = 1;
  }
  std::vector<std::pair<int, int>> byroot;  // (group, node)
  for (int i = 1; i <= n; ++i)
    if (loaded[i]) byroot.emplace_back(root[i], i);
  std::sort(byroot.begin(), byroot.end());
  std::vector<std::vector<int>> groups;
  for (std::size_t a = 0; a < byroot.size();) {
    std::size_t b = a + 1;
    while (b < byroot.size() && byroot[b].first == byroot[a].first) ++b;
    if (b - a >= 2) {
      std::vector<int> g;
      for (std::size_t k = a; k < b; ++k) g.push_back(byroot[k].second);
      groups.push_back(std::move(g));
    }
    a = b;
  }
  std::sort(groups.begin(), groups.end());
  return groups;
}

// Elements of one type and group on one set of nodes, the nodes taken as
// the groups they merge into.
std::vector<std::pair<int, int>> doubledelements(const model::Model& m, const std::vector<int>& root, int n) {
  struct Key {
    int type, group, count;
    std::array<int, 4> nodes;
    int e;
    auto tie() const { return std::tie(type, group, count, nodes); }
  };
  const int slots = model::slotlimit(m);
  const int kmax = std::min(m.elements.ubound1(), 4);
  std::vector<Key> keys;
  for (int e = 1; e <= slots; ++e) {
    const int type = m.elements(e, 0);
    const int k = std::min(m.typenodes(type), kmax);
    if (type <= 0 || k < 1) continue;
    Key key{type, e < static_cast<int>(m.elemgroup.size()) ? m.elemgroup[e] : 0, k, {0, 0, 0, 0}, e};
    bool valid = true;
    for (int i = 1; i <= k; ++i) {
      const int a = m.elements(e, i);
      valid = valid && a >= 1 && a <= n;
      key.nodes[i - 1] = valid ? root[a] : 0;
    }
    if (!valid) continue;
    for (int i = 1; i < k; ++i)  // at most four
      for (int j = i; j > 0 && key.nodes[j] < key.nodes[j - 1]; --j) std::swap(key.nodes[j], key.nodes[j - 1]);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.tie() < b.tie() || (a.tie() == b.tie() && a.e < b.e);
  });
  // The elements that carry element loads.
  std::vector<std::uint8_t> loaded(static_cast<std::size_t>(slots) + 1, 0);
  const int nlc = std::min(model::loadcaselimit(m), m.elemloads.ubound0());
  for (int lc = 1; lc <= nlc; ++lc) {
    const int c = std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0, m.elemloads.ubound1());
    for (int j = 1; j <= c; ++j)
      if (const int e = static_cast<int>(m.elemloads(lc, j, 0)); e >= 1 && e <= slots) loaded[e] = 1;
  }
  std::vector<std::pair<int, int>> doubled;
  auto at = [&](std::size_t k) -> const Key& { return keys[k]; };
  for (std::size_t a = 0; a < keys.size();) {
    std::size_t b = a + 1;
    while (b < keys.size() && at(b).tie() == at(a).tie()) ++b;
    if (b - a >= 2) {
      int kept = at(a).e;
      for (std::size_t k = a; k < b; ++k)
        if (loaded[at(k).e]) {
          kept = at(k).e;
          break;
        }
      for (std::size_t k = a; k < b; ++k)
        if (at(k).e != kept) doubled.emplace_back(kept, at(k).e);
    }
    a = b;
  }
  std::sort(doubled.begin(), doubled.end());
  return doubled;
}

}  // namespace

JoinCheck checkjoins(const model::Model& m, const std::vector<MadeByClick>& made) {
  JoinCheck c;
  const int n = model::nodelimit(m);
  if (n == 0) return c;
  {
    const NodeElements t = nodeelements(m, n);
    for (int i = 1; i <= n; ++i)
      if (t.count(i) == 0) c.loose.push_back(i);
    c.pairs = findpairs(m, t, made);
  }
  std::vector<int> root(static_cast<std::size_t>(n) + 1);
  std::iota(root.begin(), root.end(), 0);
  if (c.mergeable()) {
    root = mergedgroups(m, c.pairs, n);
    c.loaded = loadedgroups(m, root, n);
  }
  c.doubled = doubledelements(m, root, n);
  return c;
}

JoinMerge mergejoins(model::Document& d, const JoinCheck& c, const std::vector<MadeByClick>& made) {
  JoinMerge r;
  if (c.mergeable()) r.nodes = mergepairs(d, c.pairs, made);
  model::Model& m = d.model;
  const int slots = model::slotlimit(m);
  std::vector<int> keptfor(static_cast<std::size_t>(slots) + 1, 0);
  for (const auto& [kept, removed] : c.doubled)
    if (kept >= 1 && kept <= slots && removed >= 1 && removed <= slots && m.elements(removed, 0) != 0 &&
        m.elements(kept, 0) != 0) {
      keptfor[removed] = kept;
      m.elements(removed, 0) = 0;
      ++r.elements;
    }
  if (r.elements == 0) return r;
  // The loads of a removed element stay on the structure, on the element
  // kept in its place.
  const int nlc = std::min(model::loadcaselimit(m), m.elemloads.ubound0());
  for (int lc = 1; lc <= nlc; ++lc) {
    const int count = std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0, m.elemloads.ubound1());
    for (int j = 1; j <= count; ++j)
      if (const int e = static_cast<int>(m.elemloads(lc, j, 0)); e >= 1 && e <= slots && keptfor[e] != 0)
        m.elemloads(lc, j, 0) = static_cast<float>(keptfor[e]);
  }
  model::packelements(d);
  reindex(d.selection);
  model::clearresults(d);
  return r;
}

std::string joinreport(const JoinCheck& c) {
  std::string out;
  auto sentence = [&out](const std::string& s) {
    if (!out.empty()) out += "\n\n";
    out += s;
  };
  if (!c.loose.empty()) {
    const std::size_t k = c.loose.size();
    sentence((k == 1 ? "Node " : "Nodes ") + namelist(k, [&](std::size_t i) { return std::to_string(c.loose[i]); }) +
             (k == 1 ? " belongs" : " belong") + " to no element.");
  }
  if (!c.pairs.empty()) {
    const std::size_t k = c.pairs.size();
    std::string s = k == 1 ? "Nodes " + std::to_string(c.pairs[0].first) + " and " + std::to_string(c.pairs[0].second)
                           : std::to_string(k) + " pairs of nodes, " +
                                 namelist(k, [&](std::size_t i) { return pairname(c.pairs[i]); }) + ",";
    s += " lie so close together that the views show one node where no element joins them (closer than a "
         "twentieth of the shortest element at them, or than a node is drawn wide in the view in which a click "
         "made one of them): the structure is not joined there.";
    sentence(s);
  }
  for (std::size_t g = 0; g < c.loaded.size() && g < kNamed; ++g) {
    const std::vector<int>& nodes = c.loaded[g];
    sentence("Nodes " + namelist(nodes.size(), [&](std::size_t i) { return std::to_string(nodes[i]); }) +
             " each carry a load: merged, the node carries " +
             (nodes.size() == 2 ? "both loads." : "the loads of all of them."));
  }
  if (c.loaded.size() > kNamed)
    sentence(std::to_string(c.loaded.size() - kNamed) + " more merged nodes carry the loads of several nodes.");
  if (!c.doubled.empty()) {
    const std::size_t k = c.doubled.size();
    std::string s = k == 1 ? "Elements " + std::to_string(c.doubled[0].first) + " and " +
                                 std::to_string(c.doubled[0].second)
                           : std::to_string(k) + " pairs of elements, " +
                                 namelist(k, [&](std::size_t i) { return pairname(c.doubled[i]); }) + ",";
    s += std::string(" lie on the same nodes") + (c.mergeable() ? " once the nodes are merged" : "") +
         ": the structure holds " + (k == 1 ? "the element" : "each of them") + " twice.";
    sentence(s);
  }
  return out;
}

}  // namespace editing
