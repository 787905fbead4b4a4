#include "editing/joincheck.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "editing/merge.h"
#include "editing/nodeelements.h"
#include "editing/selection.h"
#include "editing/spatialhash.h"
#include "model/pack.h"

namespace editing {

namespace {

// The nodes of element e that the tables can hold (at most kmax).
int nodesof(const model::Model& m, int e, int kmax) { return std::min(m.typenodes(m.elements(e, 0)), kmax); }

// Whether one element holds both a and b.
bool shareelement(const model::Model& m, const NodeElements& t, int a, int b) {
  const int kmax = m.elements.ubound1();
  for (int u = t.start[a]; u < t.start[a + 1]; ++u) {
    const int e = t.users[u];
    const int k = nodesof(m, e, kmax);
    for (int i = 1; i <= k; ++i)
      if (m.elements(e, i) == b) return true;
  }
  return false;
}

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
      const int k = nodesof(m, e, kmax);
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
// joins a and b: a mesh drawn finer than the pair is apart, or links of no
// length on one point. The search stops after kWithin nodes.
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
      const int k = nodesof(m, e, kmax);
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

// Whether node i's coordinates are all finite (their sum in double
// precision cannot overflow).
bool finitepoint(const NodePoints& p, int i) {
  return std::isfinite(static_cast<double>(p.x[i]) + p.y[i] + p.z[i]);
}

// The shortest element edge at each node (infinite at a node of no edge).
std::vector<float> shortestedges(const model::Model& m, const NodePoints& p, int n) {
  std::vector<float> shortest(static_cast<std::size_t>(n) + 1, INFINITY);
  const int slots = model::slotlimit(m);
  if (slots == 0) return shortest;
  const int kmax = m.elements.ubound1();
  // Squared lengths first, the root of each node's shortest once.
  for (int e = 1; e <= slots; ++e) {
    const int* row = &m.elements(e, 0);
    const int k = std::min(m.typenodes(row[0]), kmax);
    if (k < 2) continue;
    for (int i = 1; i <= (k == 2 ? 1 : k); ++i) {
      const int a = row[i], b = row[i == k ? 1 : i + 1];
      if (a < 1 || a > n || b < 1 || b > n) continue;
      const float dx = p.x[a] - p.x[b], dy = p.y[a] - p.y[b], dz = p.z[a] - p.z[b];
      const float d2 = static_cast<float>(double(dx) * dx + double(dy) * dy + double(dz) * dz);
      if (!(d2 < INFINITY)) continue;
      shortest[a] = std::min(shortest[a], d2);
      shortest[b] = std::min(shortest[b], d2);
    }
  }
  for (int i = 1; i <= n; ++i) shortest[i] = std::sqrt(shortest[i]);
  return shortest;
}

// How wide a node's ring is drawn: the widest of the views on show, or
// the view in which a click made it, when that is wider; 0 where nothing
// draws it.
class DrawnWidth {
 public:
  DrawnWidth(const std::vector<MadeByClick>& made, const DrawnViews& shown) : clicks_(made) {
    for (const views::Camera& c : shown.cameras) views_.emplace_back(c, shown.layout);
  }
  float at(const NodePoints& p, int i) const {
    double w = 0;
    for (const ViewPrecision& v : views_) w = std::max(w, v.at(p.x[i], p.y[i], p.z[i]));
    if (!clicks_.empty()) w = std::max(w, static_cast<double>(clicks_.reach(p.x[i], p.y[i], p.z[i])));
    return std::isfinite(w) ? static_cast<float>(w) : 0.0f;
  }

 private:
  std::vector<ViewPrecision> views_;
  MadeLookup clicks_;
};

// Two nodes closer than this lie on one point: the round-off of the
// largest coordinate, or of the model's size.
double roundoff(const NodePoints& p, int n) {
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int i = 1; i <= n; ++i) {
    if (!finitepoint(p, i)) continue;
    const float c[3] = {p.x[i], p.y[i], p.z[i]};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  double scale = 0;
  for (int k = 0; k < 3; ++k)
    if (lo[k] <= hi[k])
      scale = std::max({scale, static_cast<double>(hi[k]) - lo[k], std::fabs(static_cast<double>(lo[k])),
                        std::fabs(static_cast<double>(hi[k]))});
  return kRoundoff * scale;
}

// The power of two just above a reach (as frexp gives it): 2^e > r.
int exponent(double r) {
  if (!(r > 0x1p-1000 && r < 0x1p1000)) {
    int e = 0;
    std::frexp(r, &e);
    return e;
  }
  return static_cast<int>((std::bit_cast<std::uint64_t>(r) >> 52) & 0x7ff) - 1022;
}

// The pairs of the rules of joincheck.h.
std::vector<std::pair<int, int>> findpairs(const model::Model& m, const std::vector<MadeByClick>& made,
                                           const DrawnViews& shown) {
  const int n = model::nodelimit(m);
  const NodePoints p = nodepoints(m);
  const std::vector<float> shortest = shortestedges(m, p, n);
  const DrawnWidth drawn(made, shown);
  const double onepoint = roundoff(p, n);

  std::vector<std::pair<int, int>> pairs;
  // The elements on each node and the marks of the path searches, once a
  // pair is to be looked into (a sound mesh has none).
  std::optional<NodeElements> elementsat;
  std::vector<int> seen, queue;
  int stamp = 0;
  auto consider = [&](int i, int j, double d) {
    const double s = std::min(shortest[i], shortest[j]);
    const bool ofelement = std::isfinite(s);  // one of them belongs to an element
    const bool coincident = d <= onepoint;
    const double width = std::max(drawn.at(p, i), drawn.at(p, j));
    const bool asone = ofelement && d < width && d < kDrawnFraction * s;
    const double bypart = ofelement ? kElementFraction * s : 0.0;
    const bool short_ = d < bypart;
    if (!coincident && !asone && !short_) return;
    if (!elementsat) {
      elementsat = nodeelements(m, n);
      seen.assign(static_cast<std::size_t>(n) + 1, 0);
    }
    const NodeElements& t = *elementsat;
    if (shareelement(m, t, i, j)) return;
    const std::pair<int, int> pair{std::min(i, j), std::max(i, j)};
    if (coincident) {
      if (!joinedwithin(m, t, p, i, j, onepoint, n, seen, stamp, queue)) pairs.push_back(pair);
      return;
    }
    if (asone && !joinedwithin(m, t, p, i, j, width, n, seen, stamp, queue)) {
      pairs.push_back(pair);
      return;
    }
    if (short_ && !nearlyjoined(m, t, i, j, n, seen, stamp) &&
        !joinedwithin(m, t, p, i, j, bypart, n, seen, stamp, queue))
      pairs.push_back(pair);
  };

  // How far each node looks round: as far as a rule may name a node,
  // rounded up to single precision (-1: a coordinate that is no number,
  // nowhere).
  // A node of no element pairs only with a node of an element closer than
  // a part of that one's shortest edge: it looks no farther than the
  // largest such part, however small the view draws the model.
  double partof = 0;
  for (int i = 1; i <= n; ++i)
    if (std::isfinite(shortest[i])) partof = std::max(partof, kDrawnFraction * shortest[i]);
  std::vector<float> reach(static_cast<std::size_t>(n) + 1, -1);
  int lowest = 0, highest = 0;
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    if (!finitepoint(p, i)) continue;
    const double s = shortest[i], w = drawn.at(p, i);
    double r = onepoint;
    if (std::isfinite(s))
      r = std::max({r, kElementFraction * s, std::min(w, kDrawnFraction * s)});
    else
      r = std::max(r, std::min(w, partof));
    float f = static_cast<float>(r);
    if (f < r) f = std::nextafter(f, INFINITY);
    reach[i] = f;
    const int e = exponent(f);
    lowest = any ? std::min(lowest, e) : e;
    highest = any ? std::max(highest, e) : e;
    any = true;
  }
  if (!any) return pairs;

  // The nodes by the power of two above their reach, in bands: a node
  // looks round as far as it reaches, in a grid as wide as its band reaches
  // that holds the nodes of its band and of those below. Of two nodes, the one
  // that reaches farther looks (of two that reach as far, the lower
  // number).
  auto lookround = [&](const SpatialHash& grid, int i) {
    const float r = reach[i];
    const float x = p.x[i], y = p.y[i], z = p.z[i];
    grid.near(x, y, z, r * (1 + 1e-6), [&](int j) {
      if (j == i || reach[j] > r || (reach[j] == r && j < i)) return;
      const float dx = x - p.x[j], dy = y - p.y[j], dz = z - p.z[j];
      const double d2 = double(dx) * dx + double(dy) * dy + double(dz) * dz;
      if (d2 > double(r) * r * (1 + 1e-9)) return;
      const double d = std::sqrt(d2);  // as pointdistance
      if (d < r || d <= onepoint) consider(i, j, d);
    });
  };
  // The farthest reach of each band: the grid's cells as narrow as it
  // allows.
  std::vector<float> farthest(static_cast<std::size_t>(highest - lowest) + 1, 0);
  for (int i = 1; i <= n; ++i)
    if (reach[i] >= 0) {
      float& f = farthest[static_cast<std::size_t>(exponent(reach[i]) - lowest)];
      f = std::max(f, reach[i]);
    }
  if (lowest == highest) {
    // One band: every node in one grid.
    const SpatialHash grid(p.x, p.y, p.z, std::max(farthest[0] * (1 + 1e-6), 1e-300));
    for (int i = 1; i <= n; ++i)
      if (reach[i] >= 0) lookround(grid, i);
  } else {
    // The nodes band by band, each band's in order: counted up to the end
    // of each band, then placed from the end back.
    std::vector<int> count(static_cast<std::size_t>(highest - lowest) + 2, 0);
    for (int i = 1; i <= n; ++i)
      if (reach[i] >= 0) ++count[static_cast<std::size_t>(exponent(reach[i]) - lowest + 1)];
    std::partial_sum(count.begin(), count.end(), count.begin());
    std::vector<int> bybands(static_cast<std::size_t>(count.back()));
    {
      std::vector<int> end(count.begin() + 1, count.end());
      for (int i = n; i >= 1; --i)
        if (reach[i] >= 0)
          bybands[static_cast<std::size_t>(--end[static_cast<std::size_t>(exponent(reach[i]) - lowest)])] = i;
    }
    for (int b = lowest; b <= highest; ++b) {
      const int first = count[static_cast<std::size_t>(b - lowest)], end = count[static_cast<std::size_t>(b - lowest) + 1];
      if (first == end) continue;
      // The nodes of this band and of those below: the front of bybands.
      const SpatialHash grid(p, std::span<const int>(bybands.data(), static_cast<std::size_t>(end)),
                             std::max(farthest[static_cast<std::size_t>(b - lowest)] * (1 + 1e-6), 1e-300));
      for (int k = first; k < end; ++k) lookround(grid, bybands[static_cast<std::size_t>(k)]);
    }
  }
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
// the groups they merge into (`root`; null: as they are). Such elements
// share their lowest node: the elements are bucketed by it, in slot order,
// and only a bucket of several is looked into.
std::vector<std::pair<int, int>> doubledelements(const model::Model& m, const std::vector<int>* root, int n) {
  struct Key {
    int type, group, count;
    std::array<int, 4> nodes;  // ascending, unused places 0 at the front
    auto tie() const { return std::tie(type, group, count, nodes); }
  };
  const int slots = model::slotlimit(m);
  if (slots == 0) return {};
  const int kmax = std::min(m.elements.ubound1(), 4);
  const int groups = static_cast<int>(m.elemgroup.size());
  auto keyof = [&](int e, Key& key) {
    const int* row = &m.elements(e, 0);
    const int type = row[0];
    const int k = std::min(m.typenodes(type), kmax);
    if (type <= 0 || k < 1) return false;
    key = Key{type, e < groups ? m.elemgroup[e] : 0, k, {0, 0, 0, 0}};
    for (int i = 1; i <= k; ++i) {
      const int a = row[i];
      if (a < 1 || a > n) return false;
      key.nodes[static_cast<std::size_t>(i - 1)] = root ? (*root)[a] : a;
    }
    auto order = [&key](std::size_t a, std::size_t b) {
      const int lo = std::min(key.nodes[a], key.nodes[b]), hi = std::max(key.nodes[a], key.nodes[b]);
      key.nodes[a] = lo;
      key.nodes[b] = hi;
    };
    order(0, 1), order(2, 3), order(0, 2), order(1, 3), order(1, 2);
    return true;
  };
  // Each element's lowest node (0: no key).
  auto lowest = [&](int e) {
    Key key;
    return keyof(e, key) ? key.nodes[static_cast<std::size_t>(4 - key.count)] : 0;
  };
  // The count of each node's elements summed up to the end of its run, then
  // the elements placed from the end back, the slots falling: each run in
  // slot order.
  std::vector<int> start(static_cast<std::size_t>(n) + 2, 0);
  for (int e = 1; e <= slots; ++e)
    if (const int a = lowest(e); a != 0) ++start[static_cast<std::size_t>(a)];
  std::partial_sum(start.begin(), start.end() - 1, start.begin());
  start[static_cast<std::size_t>(n) + 1] = start[static_cast<std::size_t>(n)];
  std::vector<int> bylowest(static_cast<std::size_t>(start.back()));
  for (int e = slots; e >= 1; --e)
    if (const int a = lowest(e); a != 0) bylowest[static_cast<std::size_t>(--start[static_cast<std::size_t>(a)])] = e;
  // The elements that carry element loads.
  std::vector<std::uint8_t> loaded(static_cast<std::size_t>(slots) + 1, 0);
  const int nlc = std::min(model::loadcaselimit(m), m.elemloads.ubound0());
  for (int lc = 1; lc <= nlc; ++lc) {
    const int c = std::clamp(static_cast<int>(m.elemloads(lc, 0, 0)), 0, m.elemloads.ubound1());
    for (int j = 1; j <= c; ++j)
      if (const int e = static_cast<int>(m.elemloads(lc, j, 0)); e >= 1 && e <= slots) loaded[e] = 1;
  }
  std::vector<std::pair<int, int>> doubled;
  std::vector<std::pair<Key, int>> bucket;
  for (int a = 1; a <= n; ++a) {
    const int first = start[static_cast<std::size_t>(a)], end = start[static_cast<std::size_t>(a) + 1];
    if (end - first < 2) continue;
    bucket.clear();
    for (int u = first; u < end; ++u) {
      const int e = bylowest[static_cast<std::size_t>(u)];
      Key key;
      keyof(e, key);
      bucket.emplace_back(key, e);
    }
    std::sort(bucket.begin(), bucket.end(), [](const auto& p, const auto& q) {
      return p.first.tie() < q.first.tie() || (p.first.tie() == q.first.tie() && p.second < q.second);
    });
    for (std::size_t i = 0; i < bucket.size();) {
      std::size_t j = i + 1;
      while (j < bucket.size() && bucket[j].first.tie() == bucket[i].first.tie()) ++j;
      if (j - i >= 2) {
        // The lowest numbered is kept, unless only another carries loads.
        int kept = bucket[i].second;
        for (std::size_t k = i; k < j; ++k)
          if (loaded[bucket[k].second]) {
            kept = bucket[k].second;
            break;
          }
        for (std::size_t k = i; k < j; ++k)
          if (bucket[k].second != kept) doubled.emplace_back(kept, bucket[k].second);
      }
      i = j;
    }
  }
  std::sort(doubled.begin(), doubled.end());
  return doubled;
}

}  // namespace

JoinCheck checkjoins(const model::Model& m, const std::vector<MadeByClick>& made, const DrawnViews& views) {
  JoinCheck c;
  const int n = model::nodelimit(m);
  if (n == 0) return c;
  {
    std::vector<std::uint8_t> used(static_cast<std::size_t>(n) + 1, 0);
    const int slots = model::slotlimit(m);
    const int kmax = slots > 0 ? m.elements.ubound1() : 0;
    for (int e = 1; e <= slots; ++e) {
      const int* row = &m.elements(e, 0);
      const int k = nodesof(m, e, kmax);
      for (int i = 1; i <= k; ++i)
        if (row[i] >= 1 && row[i] <= n) used[static_cast<std::size_t>(row[i])] = 1;
    }
    for (int i = 1; i <= n; ++i)
      if (!used[static_cast<std::size_t>(i)]) c.loose.push_back(i);
  }
  c.pairs = findpairs(m, made, views);
  if (!c.mergeable()) {
    c.doubled = doubledelements(m, nullptr, n);
    return c;
  }
  const std::vector<int> root = mergedgroups(m, c.pairs, n);
  c.loaded = loadedgroups(m, root, n);
  c.doubled = doubledelements(m, &root, n);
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
    s += " lie so close together that the views show one node where no element joins them (on one point, closer "
         "than a node is drawn wide, or than a twentieth of the shortest element at them): the structure is not "
         "joined there.";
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
