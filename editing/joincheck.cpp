#include "editing/joincheck.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "editing/merge.h"
#include "editing/nodeelements.h"
#include "editing/selection.h"
#include "editing/spatialhash.h"
#include "model/elementtypes.h"
#include "model/pack.h"
#include "platform/io/numfmt.h"

namespace editing {

namespace {

// The nodes of element e that the tables can hold (at most kmax).
int nodesof(const model::Model& m, int e, int kmax) { return std::min(m.typenodes(m.elements(e, 0)), kmax); }

// Whether the analysis joins the nodes of an element of this type (not a
// link that is only drawn).
bool analysed(int type) { return model::elementtype(type).family != model::Family::None; }

// Whether one element that the analysis joins nodes with holds both a and b.
bool shareelement(const model::Model& m, const NodeElements& t, int a, int b) {
  const int kmax = m.elements.ubound1();
  for (int u = t.start[a]; u < t.start[a + 1]; ++u) {
    const int e = t.users[u];
    if (!analysed(m.elements(e, 0))) continue;
    const int k = nodesof(m, e, kmax);
    for (int i = 1; i <= k; ++i)
      if (m.elements(e, i) == b) return true;
  }
  return false;
}

// Whether node i's coordinates are all finite (their sum in double
// precision cannot overflow).
bool finitepoint(const NodePoints& p, int i) {
  return std::isfinite(static_cast<double>(p.x[i]) + p.y[i] + p.z[i]);
}

// A float no smaller than r >= 0 (a millionth larger).
float roundup(double r) { return static_cast<float>(r * (1 + 1e-6)); }

// A bijection of node numbers that scatters them over 32 bits.
std::uint32_t scatter(std::uint32_t x) {
  x *= 0x9E3779B1u;
  return x ^ (x >> 15);
}

// The band of a length: the power of two just above it (as frexp gives
// it: 2^e > r), lengths below the normal floats in the lowest.
int bandexponent(float r) { return static_cast<int>((std::bit_cast<std::uint32_t>(r) >> 23) & 0xff) - 126; }

// Whether two points d apart (d2 its square) lie on one point as far as
// their round-offs ra, rb tell (a millionth of slack for the rounding of
// the squares).
bool nolength(double d2, double ra, double rb) {
  const double r = std::max(ra, rb);
  return d2 <= r * r * (1 + 0x1p-17);
}

// What a node is: of an element, of one the analysis joins nodes with, the
// end of a line element, on a free edge of plane elements, among elements
// finer than its coordinates' digits, a point (its coordinates all
// numbers), the end of a line element that nothing else holds, of a plane
// element.
enum : std::uint8_t {
  kUsed = 1,
  kJoins = 2,
  kLineEnd = 4,
  kFreeEdge = 8,
  kFine = 16,
  kPoint = 32,
  kFreeEnd = 64,
  kPlane = 128,  // of a plane element the analysis joins nodes with
};

// The root of i in a forest of parents, halving the path on the way.
int rootof(std::vector<int>& parent, int i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    const std::size_t k = static_cast<std::size_t>(i);
    parent[k] = parent[static_cast<std::size_t>(parent[k])];
    i = parent[k];
  }
  return i;
}

// What one pass over the elements tells of each node.
struct NodeFacts {
  NodePoints p;
  // The shortest edge at each node of the elements the analysis joins nodes
  // with, of those longer than the round-off of their ends (of a node among
  // elements finer than its digits: of all); infinite: none.
  std::vector<float> shortest;
  std::vector<std::uint8_t> flags;
  std::vector<float> size;  // the largest of each node's coordinates, in size
  // The elements the analysis joins nodes with on each node, up to 2 (a
  // support counts as 2: it holds the node).
  std::vector<std::uint8_t> holders;
  std::vector<int> lineof;  // the lowest line element that ends at each node (empty: no line element)
  // The nodes joined with others on one point through edges of no length,
  // in order, each with its set.
  std::vector<std::pair<int, int>> onepoint;
  // The sides of plane elements that no other plane element has: (element,
  // place of the side's first node in it), and their nodes (lower, higher)
  // in order.
  std::vector<std::pair<int, int>> freesides, freeedges;

  bool has(int i, std::uint8_t flag) const { return (flags[static_cast<std::size_t>(i)] & flag) != 0; }
  bool point(int i) const { return has(i, kPoint); }
  double roundoff(int i) const { return kRoundoff * size[static_cast<std::size_t>(i)]; }
  // The round-off a node's tolerance takes: none among elements finer than
  // their digits, and never more than its shortest edge less the round-off.
  double slack(int i) const {
    if (has(i, kFine)) return 0;
    const double r = roundoff(i), s = shortest[static_cast<std::size_t>(i)];
    return std::isfinite(s) ? std::min(r, std::max(0.0, s - r)) : r;
  }
  // How far the tolerance of a node with another may reach: its slack, or
  // a tenth of its shortest edge.
  double reach(int i) const {
    const double s = shortest[static_cast<std::size_t>(i)];
    return std::max(slack(i), std::isfinite(s) ? kElementFraction * s : 0.0);
  }
  bool joinedonpoint(int i, int j) const {
    auto setof = [this](int k) {
      const auto at = std::lower_bound(onepoint.begin(), onepoint.end(), std::pair<int, int>{k, 0});
      return at != onepoint.end() && at->first == k ? at->second : -1;
    };
    const int a = setof(i);
    return a >= 0 && a == setof(j);
  }
  bool freeedge(int a, int b) const {
    return std::binary_search(freeedges.begin(), freeedges.end(), std::pair<int, int>{std::min(a, b), std::max(a, b)});
  }
};

// The nodes of side `at` (1..k) of a row of k nodes.
std::pair<int, int> sideof(const int* row, int k, int at) { return {row[at], row[at == k ? 1 : at + 1]}; }

// An edge no longer than the round-off of its ends: its nodes and its
// squared length.
struct Tiny {
  int a, b;
  float d2;
};

// The sets of nodes that edges of no length join: a set that spreads no
// farther than the round-off of its nodes lies on one point; one that
// spreads farther is a mesh finer than its coordinates' digits. Kept by
// the nodes of such edges alone (of nodes 1..n), found by a table of the
// nodes where they are many.
void onepointsets(NodeFacts& f, const std::vector<Tiny>& tinies, int n) {
  std::vector<int> nodes, index;
  if (tinies.size() > static_cast<std::size_t>(n) / 16) {
    index.assign(static_cast<std::size_t>(n) + 1, -1);
    for (const Tiny& t : tinies) index[static_cast<std::size_t>(t.a)] = index[static_cast<std::size_t>(t.b)] = 0;
    for (int i = 1; i <= n; ++i)
      if (index[static_cast<std::size_t>(i)] == 0) {
        index[static_cast<std::size_t>(i)] = static_cast<int>(nodes.size());
        nodes.push_back(i);
      }
  } else {
    nodes.reserve(2 * tinies.size());
    for (const Tiny& t : tinies) nodes.push_back(t.a), nodes.push_back(t.b);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  }
  auto place = [&](int i) {
    return index.empty() ? static_cast<int>(std::lower_bound(nodes.begin(), nodes.end(), i) - nodes.begin())
                         : index[static_cast<std::size_t>(i)];
  };
  std::vector<int> parent(nodes.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<float> tiny(nodes.size(), INFINITY);
  for (const Tiny& t : tinies) {
    const int a = place(t.a), b = place(t.b);
    tiny[static_cast<std::size_t>(a)] = std::min(tiny[static_cast<std::size_t>(a)], t.d2);
    tiny[static_cast<std::size_t>(b)] = std::min(tiny[static_cast<std::size_t>(b)], t.d2);
    const int ra = rootof(parent, a), rb = rootof(parent, b);
    parent[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
  }
  struct Spread {
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    double roundoff = 0;
  };
  std::vector<Spread> spread(nodes.size());
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    Spread& s = spread[static_cast<std::size_t>(rootof(parent, static_cast<int>(k)))];
    const int i = nodes[k];
    const float q[3] = {f.p.x[i], f.p.y[i], f.p.z[i]};
    for (int c = 0; c < 3; ++c) {
      s.lo[c] = std::min(s.lo[c], q[c]);
      s.hi[c] = std::max(s.hi[c], q[c]);
    }
    s.roundoff = std::max(s.roundoff, f.roundoff(i));
  }
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const int root = rootof(parent, static_cast<int>(k)), i = nodes[k];
    const Spread& s = spread[static_cast<std::size_t>(root)];
    double d2 = 0;
    for (int c = 0; c < 3; ++c) d2 += double(s.hi[c] - s.lo[c]) * (s.hi[c] - s.lo[c]);
    if (nolength(d2, s.roundoff, 0)) {
      f.onepoint.emplace_back(i, root);
    } else {
      f.flags[static_cast<std::size_t>(i)] |= kFine;
      float& shortest = f.shortest[static_cast<std::size_t>(i)];
      shortest = std::min(shortest, std::sqrt(tiny[k]));
    }
  }
}

NodeFacts nodefacts(const model::Model& m, int n) {
  NodeFacts f;
  f.p = nodepoints(m);
  const NodePoints& p = f.p;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  f.shortest.assign(size, INFINITY);
  f.flags.assign(size, 0);
  f.holders.assign(size, 0);
  f.size.assign(size, 0);
  for (int i = 1; i <= n; ++i) {
    if (finitepoint(p, i)) f.flags[static_cast<std::size_t>(i)] = kPoint;
    f.size[static_cast<std::size_t>(i)] = std::max({std::fabs(p.x[i]), std::fabs(p.y[i]), std::fabs(p.z[i])});
  }
  const int slots = model::slotlimit(m);
  if (slots == 0) return f;
  const int kmax = m.elements.ubound1();
  const int* rows = &m.elements(0, 0);
  const std::size_t stride = static_cast<std::size_t>(kmax) + 1;
  auto valid = [n](int a) { return a >= 1 && a <= n; };
  // Each node's side partners in plane elements, folded by exclusive or:
  // not 0 where a side of the node is not paired by another element's.
  std::vector<std::uint32_t> odd;
  std::vector<Tiny> tinies;
  for (int e = 1; e <= slots; ++e) {
    const int* row = rows + static_cast<std::size_t>(e) * stride;
    const int k = std::min(m.typenodes(row[0]), kmax);
    if (k < 1) continue;
    for (int i = 1; i <= k; ++i)
      if (valid(row[i])) f.flags[static_cast<std::size_t>(row[i])] |= kUsed;
    if (!analysed(row[0])) continue;
    for (int i = 1; i <= k; ++i)
      if (valid(row[i])) {
        f.flags[static_cast<std::size_t>(row[i])] |= kJoins;
        std::uint8_t& h = f.holders[static_cast<std::size_t>(row[i])];
        h = static_cast<std::uint8_t>(std::min(h + 1, 2));
      }
    if (k < 2) continue;
    if (k >= 3)
      for (int i = 1; i <= k; ++i)
        if (valid(row[i])) f.flags[static_cast<std::size_t>(row[i])] |= kPlane;
    if (k == 2 && valid(row[1]) && valid(row[2])) {
      if (f.lineof.empty()) f.lineof.assign(size, 0);
      for (int i = 1; i <= 2; ++i) {
        f.flags[static_cast<std::size_t>(row[i])] |= kLineEnd;
        int& l = f.lineof[static_cast<std::size_t>(row[i])];
        if (l == 0) l = e;
      }
    }
    // Squared lengths first, the root of each node's shortest once.
    for (int i = 1; i <= (k == 2 ? 1 : k); ++i) {
      const auto [a, b] = sideof(row, k, i);
      // A corner given twice (a triangle as a quadrilateral) is no edge.
      if (!valid(a) || !valid(b) || a == b) continue;
      if (k >= 3) {
        if (odd.empty()) odd.assign(size, 0);
        odd[static_cast<std::size_t>(a)] ^= scatter(static_cast<std::uint32_t>(b));
        odd[static_cast<std::size_t>(b)] ^= scatter(static_cast<std::uint32_t>(a));
      }
      if (!f.point(a) || !f.point(b)) continue;
      const float dx = p.x[a] - p.x[b], dy = p.y[a] - p.y[b], dz = p.z[a] - p.z[b];
      const double d2 = double(dx) * dx + double(dy) * dy + double(dz) * dz;
      const auto sa = static_cast<std::size_t>(a), sb = static_cast<std::size_t>(b);
      if (nolength(d2, f.roundoff(a), f.roundoff(b))) {
        tinies.push_back({a, b, static_cast<float>(d2)});
      } else {
        f.shortest[sa] = std::min(f.shortest[sa], static_cast<float>(d2));
        f.shortest[sb] = std::min(f.shortest[sb], static_cast<float>(d2));
      }
    }
  }
  for (int i = 1; i <= n; ++i) f.shortest[static_cast<std::size_t>(i)] = std::sqrt(f.shortest[static_cast<std::size_t>(i)]);
  if (!tinies.empty()) onepointsets(f, tinies, n);
  // A support holds a node as another element would.
  const int ncons = std::clamp(m.ncons, 0, static_cast<int>(m.consnode.size()) - 1);
  for (int c = 1; c <= ncons; ++c)
    if (const int a = m.consnode[static_cast<std::size_t>(c)]; valid(a)) f.holders[static_cast<std::size_t>(a)] = 2;
  if (!f.lineof.empty())
    for (int i = 1; i <= n; ++i)
      if (f.holders[static_cast<std::size_t>(i)] == 1 && f.lineof[static_cast<std::size_t>(i)] != 0 && f.point(i))
        f.flags[static_cast<std::size_t>(i)] |= kFreeEnd;
  if (odd.empty()) return f;
  // The sides between two such nodes, sorted: a side met once is free.
  struct Side {
    int lo, hi, e, at;
    auto tie() const { return std::tie(lo, hi, e, at); }
  };
  std::vector<Side> sides;
  for (int e = 1; e <= slots; ++e) {
    const int* row = rows + static_cast<std::size_t>(e) * stride;
    const int k = std::min(m.typenodes(row[0]), kmax);
    if (k < 3 || !analysed(row[0])) continue;
    int odds = 0;
    for (int i = 1; i <= k; ++i) odds += valid(row[i]) && odd[static_cast<std::size_t>(row[i])] != 0;
    if (odds < 2) continue;
    for (int i = 1; i <= k; ++i) {
      const auto [a, b] = sideof(row, k, i);
      if (valid(a) && valid(b) && a != b && odd[static_cast<std::size_t>(a)] != 0 &&
          odd[static_cast<std::size_t>(b)] != 0)
        sides.push_back({std::min(a, b), std::max(a, b), e, i});
    }
  }
  std::sort(sides.begin(), sides.end(), [](const Side& s, const Side& t) { return s.tie() < t.tie(); });
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i + 1;
    while (j < sides.size() && sides[j].lo == sides[i].lo && sides[j].hi == sides[i].hi) ++j;
    if (j == i + 1) {
      f.freesides.emplace_back(sides[i].e, sides[i].at);
      f.freeedges.emplace_back(sides[i].lo, sides[i].hi);
      f.flags[static_cast<std::size_t>(sides[i].lo)] |= kFreeEdge;
      f.flags[static_cast<std::size_t>(sides[i].hi)] |= kFreeEdge;
    }
    i = j;
  }
  return f;
}

// The tolerance of two nodes.
double pairtolerance(const NodeFacts& f, int i, int j) {
  const double s = std::min(f.shortest[static_cast<std::size_t>(i)], f.shortest[static_cast<std::size_t>(j)]);
  return std::max({f.slack(i), f.slack(j), std::isfinite(s) ? kElementFraction * s : 0.0});
}

// Whether nodes i and j, d apart, are closer than their tolerance or on
// one point.
bool within(const NodeFacts& f, int i, int j, double d) {
  return d < pairtolerance(f, i, j) || d <= std::max(f.slack(i), f.slack(j));
}

// Nodes `seekers` (each once, in order), each with how far it looks
// (`reach`, in the same order), and the nodes 1..n that `among` takes:
// calls look(k, j, d) for every seeker k (its place in the list) and node j
// it does not name, closer than its reach, d their distance as
// pointdistance takes it. The seekers go in bands of their reach; each band
// looks in a grid as wide as it reaches, of the nodes that lie within its
// reach of the band's box.
template <class Among, class Look>
void seekround(const NodePoints& p, const std::vector<int>& seekers, const std::vector<float>& reach, int n,
               Among among, Look look) {
  if (seekers.empty()) return;
  int lowest = 0, highest = 0;
  for (std::size_t k = 0; k < seekers.size(); ++k) {
    const int e = bandexponent(reach[k]);
    lowest = k == 0 ? e : std::min(lowest, e);
    highest = k == 0 ? e : std::max(highest, e);
  }
  std::vector<std::vector<std::size_t>> byband(static_cast<std::size_t>(highest - lowest) + 1);
  for (std::size_t k = 0; k < seekers.size(); ++k)
    byband[static_cast<std::size_t>(bandexponent(reach[k]) - lowest)].push_back(k);
  std::vector<int> near;
  for (const std::vector<std::size_t>& band : byband) {
    if (band.empty()) continue;
    float farthest = 0;
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const std::size_t k : band) farthest = std::max(farthest, reach[k]);
    const double radius = std::max(farthest * (1 + 1e-6), 1e-300);
    for (const std::size_t k : band) {
      const int i = seekers[k];
      const double c[3] = {p.x[i], p.y[i], p.z[i]};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], c[a] - radius);
        hi[a] = std::max(hi[a], c[a] + radius);
      }
    }
    near.clear();
    for (int j = 1; j <= n; ++j)
      if (p.x[j] >= lo[0] && p.x[j] <= hi[0] && p.y[j] >= lo[1] && p.y[j] <= hi[1] && p.z[j] >= lo[2] &&
          p.z[j] <= hi[2] && among(j))
        near.push_back(j);
    if (near.empty()) continue;
    const SpatialHash grid(p, near, radius);
    for (const std::size_t k : band) {
      const int i = seekers[k];
      const float r = reach[k];
      const float x = p.x[i], y = p.y[i], z = p.z[i];
      grid.near(x, y, z, r * (1 + 1e-6), [&](int j) {
        if (j == i) return;
        const float dx = x - p.x[j], dy = y - p.y[j], dz = z - p.z[j];
        const double d2 = double(dx) * dx + double(dy) * dy + double(dz) * dz;
        if (d2 > double(r) * r * (1 + 1e-9)) return;
        look(k, j, std::sqrt(d2));  // as pointdistance
      });
    }
  }
}

// A pair found, with how far apart its nodes lie.
struct Found {
  std::pair<int, int> pair;
  Apart apart;
};

// The pairs of the rules of joincheck.h, but for the free ends'.
std::vector<Found> findpairs(const model::Model& m, const NodeFacts& f, int n, std::optional<NodeElements>& elementsat) {
  const NodePoints& p = f.p;
  std::vector<Found> found;
  // The elements on each node, once a pair is to be looked into (a sound
  // mesh has none).
  auto consider = [&](int i, int j, double d) {
    if (!within(f, i, j, d)) return;
    if (!elementsat) elementsat = nodeelements(m, n);
    if (shareelement(m, *elementsat, i, j) || f.joinedonpoint(i, j)) return;
    found.push_back({{std::min(i, j), std::max(i, j)}, {static_cast<float>(d), static_cast<float>(pairtolerance(f, i, j))}});
  };

  // How far each node looks round: as far as its tolerance with any node
  // may reach, rounded up to single precision (-1: a coordinate that is no
  // number, nowhere). Of two nodes the tolerance is no larger than the
  // reach of one of them: a node of no element reaches as far as its
  // round-off, and the other looks for it.
  std::vector<float> reach(static_cast<std::size_t>(n) + 1, -1);
  int lowest = 0, highest = 0;
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    if (!f.point(i)) continue;
    // A node at the origin of no element reaches no farther than the
    // nodes of the lowest band.
    reach[static_cast<std::size_t>(i)] = std::max(roundup(f.reach(i)), std::numeric_limits<float>::min());
    const int e = bandexponent(reach[static_cast<std::size_t>(i)]);
    lowest = any ? std::min(lowest, e) : e;
    highest = any ? std::max(highest, e) : e;
    any = true;
  }
  if (!any) return found;

  // Of two nodes, the one that reaches farther looks (of two that reach as
  // far, the lower number).
  auto lookround = [&](const SpatialHash& grid, int i) {
    const float r = reach[static_cast<std::size_t>(i)];
    const float x = p.x[i], y = p.y[i], z = p.z[i];
    grid.near(x, y, z, r * (1 + 1e-6), [&](int j) {
      const float rj = reach[static_cast<std::size_t>(j)];
      if (j == i || rj > r || (rj == r && j < i)) return;
      const float dx = x - p.x[j], dy = y - p.y[j], dz = z - p.z[j];
      const double d2 = double(dx) * dx + double(dy) * dy + double(dz) * dz;
      if (d2 > double(r) * r * (1 + 1e-9)) return;
      consider(i, j, std::sqrt(d2));  // as pointdistance
    });
  };
  // The nodes by the power of two above their reach, in bands, each band's
  // in order: counted up to the end of each band, then placed from the end
  // back.
  const std::size_t bands = static_cast<std::size_t>(highest - lowest) + 1;
  auto bandof = [&](int i) { return static_cast<std::size_t>(bandexponent(reach[static_cast<std::size_t>(i)]) - lowest); };
  std::vector<int> count(bands + 1, 0);
  std::vector<float> farthest(bands, 0);
  for (int i = 1; i <= n; ++i)
    if (reach[static_cast<std::size_t>(i)] >= 0) {
      ++count[bandof(i) + 1];
      farthest[bandof(i)] = std::max(farthest[bandof(i)], reach[static_cast<std::size_t>(i)]);
    }
  std::partial_sum(count.begin(), count.end(), count.begin());
  std::vector<int> bybands(static_cast<std::size_t>(count.back()));
  {
    std::vector<int> end(count.begin() + 1, count.end());
    for (int i = n; i >= 1; --i)
      if (reach[static_cast<std::size_t>(i)] >= 0) bybands[static_cast<std::size_t>(--end[bandof(i)])] = i;
  }
  // Each band's nodes look round in a grid as wide as the band reaches,
  // of the nodes of this band and of those below that lie within its reach
  // of the band's box: a far node alone in its band looks among the few
  // nodes round it.
  std::vector<int> near;
  for (std::size_t b = 0; b < bands; ++b) {
    const int first = count[b], end = count[b + 1];
    if (first == end) continue;
    const double radius = std::max(farthest[b] * (1 + 1e-6), 1e-300);
    std::span<const int> among(bybands.data(), static_cast<std::size_t>(end));
    if (b > 0) {
      double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
      for (int k = first; k < end; ++k) {
        const int i = bybands[static_cast<std::size_t>(k)];
        const double c[3] = {p.x[i], p.y[i], p.z[i]};
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], c[a] - radius);
          hi[a] = std::max(hi[a], c[a] + radius);
        }
      }
      near.clear();
      for (int k = 0; k < end; ++k) {
        const int i = bybands[static_cast<std::size_t>(k)];
        if (p.x[i] >= lo[0] && p.x[i] <= hi[0] && p.y[i] >= lo[1] && p.y[i] <= hi[1] && p.z[i] >= lo[2] &&
            p.z[i] <= hi[2])
          near.push_back(i);
      }
      among = near;
    }
    const SpatialHash grid(p, among, radius);
    for (int k = first; k < end; ++k) lookround(grid, bybands[static_cast<std::size_t>(k)]);
  }
  return found;
}

// The pairs of the free ends: each such end (of `seekers`, in order) with
// the nearest node within a tenth of its own element that the pairs found
// do not join it with already, nor an element; not where both ends of the
// pair hold a joint of several elements already (two joints are not one).
std::vector<Found> freeendpairs(const model::Model& m, const NodeFacts& f, int n, const std::vector<int>& seekers,
                                const std::vector<Found>& found, std::optional<NodeElements>& elementsat) {
  std::vector<Found> out;
  if (seekers.empty()) return out;
  // The joints the pairs found make, of their nodes (in order), and the
  // elements each holds (up to 2); any other node is a joint alone.
  std::vector<int> paired;
  for (const Found& k : found) paired.push_back(k.pair.first), paired.push_back(k.pair.second);
  std::sort(paired.begin(), paired.end());
  paired.erase(std::unique(paired.begin(), paired.end()), paired.end());
  auto place = [&](int i) {
    const auto at = std::lower_bound(paired.begin(), paired.end(), i);
    return at != paired.end() && *at == i ? static_cast<int>(at - paired.begin()) : -1;
  };
  std::vector<int> joint(paired.size());
  std::iota(joint.begin(), joint.end(), 0);
  for (const Found& k : found) {
    const int a = rootof(joint, place(k.pair.first)), b = rootof(joint, place(k.pair.second));
    joint[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
  }
  std::vector<std::uint8_t> holds(paired.size(), 0);
  for (std::size_t k = 0; k < paired.size(); ++k) {
    std::uint8_t& h = holds[static_cast<std::size_t>(rootof(joint, static_cast<int>(k)))];
    h = static_cast<std::uint8_t>(std::min(h + f.holders[static_cast<std::size_t>(paired[k])], 2));
  }
  // A node's joint (-1 - node: alone) and whether it holds several elements.
  auto jointof = [&](int i) {
    const int k = place(i);
    return k < 0 ? -1 - i : rootof(joint, k);
  };
  auto holdsseveral = [&](int j) {
    return j < 0 ? f.holders[static_cast<std::size_t>(-1 - j)] >= 2 : holds[static_cast<std::size_t>(j)] >= 2;
  };
  std::vector<float> reach;
  for (const int i : seekers) reach.push_back(roundup(f.reach(i)));
  std::vector<std::pair<int, double>> nearest(seekers.size(), {0, 0.0});
  seekround(f.p, seekers, reach, n, [&](int j) { return f.point(j); }, [&](std::size_t k, int j, double d) {
    const int i = seekers[k];
    if (d > f.reach(i)) return;
    auto& best = nearest[k];
    if (best.first != 0 && (d > best.second || (d == best.second && j > best.first))) return;
    const int a = jointof(i), b = jointof(j);
    if (a == b || (holdsseveral(a) && holdsseveral(b))) return;
    if (!elementsat) elementsat = nodeelements(m, n);
    if (shareelement(m, *elementsat, i, j) || f.joinedonpoint(i, j)) return;
    best = {j, d};
  });
  for (std::size_t k = 0; k < seekers.size(); ++k)
    if (const auto [j, d] = nearest[k]; j != 0) {
      const int i = seekers[k];
      out.push_back({{std::min(i, j), std::max(i, j)}, {static_cast<float>(d), static_cast<float>(f.reach(i)), true}});
    }
  return out;
}

// Points as doubles, and the nearest distances to a segment and a triangle.
struct P3 {
  double x, y, z;
};
P3 operator-(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator+(const P3& a, const P3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator*(double s, const P3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const P3& a) { return std::sqrt(dot(a, a)); }
P3 pointof(const NodePoints& p, int i) { return {p.x[i], p.y[i], p.z[i]}; }
double segmentdistance(const P3& q, const P3& a, const P3& b) {
  const P3 ab = b - a;
  const double l2 = dot(ab, ab);
  const double t = l2 > 0 ? std::clamp(dot(q - a, ab) / l2, 0.0, 1.0) : 0.0;
  return length(q - (a + t * ab));
}

// The nearest point of triangle abc to q, by the region of the triangle's
// plane that q projects into.
double triangledistance(const P3& q, const P3& a, const P3& b, const P3& c) {
  const P3 ab = b - a, ac = c - a, aq = q - a;
  const double d1 = dot(ab, aq), d2 = dot(ac, aq);
  if (d1 <= 0 && d2 <= 0) return length(aq);
  const P3 bq = q - b;
  const double d3 = dot(ab, bq), d4 = dot(ac, bq);
  if (d3 >= 0 && d4 <= d3) return length(bq);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return segmentdistance(q, a, b);
  const P3 cq = q - c;
  const double d5 = dot(ab, cq), d6 = dot(ac, cq);
  if (d6 >= 0 && d5 <= d6) return length(cq);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return segmentdistance(q, a, c);
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return segmentdistance(q, b, c);
  const double sum = va + vb + vc;
  if (!(sum > 0)) return std::min({segmentdistance(q, a, b), segmentdistance(q, b, c), segmentdistance(q, a, c)});
  return length(q - (a + (vb / sum) * ab + (vc / sum) * ac));
}


// What a node may lie on: a whole element (its edges and, of a plane
// element, its face; side 0) or one side of a plane element (the place of
// its first node): (element, side).
using Target = std::pair<int, int>;

// The nodes of a target, as the element table gives them (at most 4).
int targetnodes(const model::Model& m, const Target& t, std::array<int, 4>& nodes) {
  const int* row = &m.elements(t.first, 0);
  const int count = std::min({m.typenodes(row[0]), m.elements.ubound1(), 4});
  if (t.second == 0) {
    for (int i = 1; i <= count; ++i) nodes[static_cast<std::size_t>(i - 1)] = row[i];
    return count;
  }
  const auto [a, b] = sideof(row, count, t.second);
  nodes[0] = a, nodes[1] = b;
  return 2;
}

// Where a node must lie to be near a target: within `need` of the middle
// of the target's box. Of a node that lies on it, the tolerance is no
// larger than its slack or a tenth of the element's shortest edge, which
// is no longer than the box's diagonal. None of a target with a node the
// table does not hold or that is no point.
struct Near {
  P3 centre;
  double need = 0;
};
// The box of the nodes that may lie on targets, and the largest slack of
// their tolerances.
struct Box {
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  float slack = 0;
};
// None also of a target too far from the box for any of them to lie on it.
std::optional<Near> nearof(const model::Model& m, const NodeFacts& f, int n, const Target& t, const Box& box) {
  const int* row = &m.elements(t.first, 0);
  const int all = std::min({m.typenodes(row[0]), m.elements.ubound1(), 4});
  const int first = t.second == 0 ? 1 : t.second;
  const int count = t.second == 0 ? all : 2;
  if (count < 2) return std::nullopt;
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < count; ++i) {
    const int a = row[first + i > all ? 1 : first + i];
    if (a < 1 || a > n || !f.point(a)) return std::nullopt;
    const float q[3] = {f.p.x[a], f.p.y[a], f.p.z[a]};
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], q[c]);
      hi[c] = std::max(hi[c], q[c]);
    }
  }
  // A node that lies on it lies in its box widened by their tolerance: no
  // more than its slack, or a tenth of the box's diagonal.
  const float widen = std::max(box.slack, static_cast<float>(kElementFraction) * ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2])));
  for (int c = 0; c < 3; ++c)
    if (lo[c] - widen > box.hi[c] || hi[c] + widen < box.lo[c]) return std::nullopt;
  const P3 l{lo[0], lo[1], lo[2]}, h{hi[0], hi[1], hi[2]};
  const P3 centre = 0.5 * (l + h);
  const double radius = 0.5 * length(h - l);
  const double size = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)}) + radius;
  // The slack of a node there is no more than the round-off of
  // coordinates of that size (nor than the largest of the nodes'); the
  // centre as a float lies off by less than a unit of its last place.
  const double slack = std::min(kRoundoff * size, static_cast<double>(box.slack));
  const double need = radius + std::max(2 * kElementFraction * radius, 2 * slack) + slack + 0x1p-23 * size;
  if (!std::isfinite(need)) return std::nullopt;
  return Near{centre, need};
}

// Whether the segment from u to v is an edge the tolerance measures: longer
// than the round-off of its ends, unless both lie among elements finer
// than their digits.
bool measures(const NodeFacts& f, int u, int v) {
  if (u == v) return false;
  if (f.has(u, kFine) && f.has(v, kFine)) return true;
  const float dx = f.p.x[u] - f.p.x[v], dy = f.p.y[u] - f.p.y[v], dz = f.p.z[u] - f.p.z[v];
  return !nolength(double(dx) * dx + double(dy) * dy + double(dz) * dz, f.roundoff(u), f.roundoff(v));
}

// What may lie on an element: a node, or the middle of a line element (of
// `ends`, which one element must not hold both); where, its scale (the
// shortest edge at it) and its slack.
struct Probe {
  int node = 0, line = 0;
  int ends[2] = {0, 0};
  P3 q{};
  double shortest = INFINITY, slack = 0;
};
Probe nodeprobe(const NodeFacts& f, int i) {
  Probe r;
  r.node = i;
  r.q = pointof(f.p, i);
  r.shortest = f.shortest[static_cast<std::size_t>(i)];
  r.slack = f.slack(i);
  return r;
}

// Whether probe pr lies on target t (an edge or face of its element, where
// the element has no node): how far from it, and the edge.
std::optional<OnElement> lieson(const model::Model& m, const NodeFacts& f, const Target& t, const Probe& pr) {
  const int e = t.first;
  const int* row = &m.elements(e, 0);
  const int all = std::min({m.typenodes(row[0]), m.elements.ubound1(), 4});
  bool holds[2] = {false, false};
  for (int a = 1; a <= all; ++a) {
    if (pr.node != 0 && row[a] == pr.node) return std::nullopt;
    for (int k = 0; k < 2; ++k) holds[k] = holds[k] || (pr.line != 0 && row[a] == pr.ends[k]);
  }
  if (holds[0] && holds[1]) return std::nullopt;
  // The element's shortest edge.
  const int n = static_cast<int>(f.flags.size()) - 1;
  double shortest = INFINITY;
  for (int a = 1; a <= (all == 2 ? 1 : all); ++a) {
    const auto [u, v] = sideof(row, all, a);
    if (u >= 1 && u <= n && v >= 1 && v <= n && measures(f, u, v)) shortest = std::min(shortest, pointdistance(f.p, u, v));
  }
  std::array<int, 4> nodes{};
  const int count = targetnodes(m, t, nodes);
  const double s = std::min(pr.shortest, shortest);
  const double tol = std::max(pr.slack, std::isfinite(s) ? kElementFraction * s : 0.0);
  const P3 q = pr.q;
  // Near one of its nodes, it is a pair (of a line's middle: that node
  // lies on the line).
  for (int a = 0; a < count; ++a)
    if (length(q - pointof(f.p, nodes[static_cast<std::size_t>(a)])) < tol) return std::nullopt;
  OnElement on{pr.node, pr.line, e, {0, 0}, {}};
  on.alongline = all == 2;
  double nearest = INFINITY;
  for (int a = 0; a < (count == 2 ? 1 : count); ++a) {
    // The ends in order, so that a side of two elements is one distance.
    const int u = std::min(nodes[static_cast<std::size_t>(a)], nodes[static_cast<std::size_t>((a + 1) % count)]);
    const int v = std::max(nodes[static_cast<std::size_t>(a)], nodes[static_cast<std::size_t>((a + 1) % count)]);
    if (u == v) continue;
    const double d = segmentdistance(q, pointof(f.p, u), pointof(f.p, v));
    if (d < nearest) {
      nearest = d;
      on.edge[0] = u, on.edge[1] = v;
    }
  }
  if (!(nearest < tol) && count >= 3) {
    std::array<P3, 4> c{};
    for (int a = 0; a < count; ++a) c[static_cast<std::size_t>(a)] = pointof(f.p, nodes[static_cast<std::size_t>(a)]);
    nearest = triangledistance(q, c[0], c[1], c[2]);
    if (count == 4)
      nearest = std::min({nearest, triangledistance(q, c[0], c[2], c[3]), triangledistance(q, c[0], c[1], c[3]),
                          triangledistance(q, c[1], c[2], c[3])});
    on.edge[0] = on.edge[1] = 0;
  }
  if (!(nearest < tol)) return std::nullopt;
  on.apart = {static_cast<float>(nearest), static_cast<float>(tol)};
  on.freeedge = on.edge[0] != 0 && !on.alongline && f.freeedge(on.edge[0], on.edge[1]);
  return on;
}

// For each of the probes `probes` (numbers in order; their points in
// `at`, each probe as `probeof` gives it), the nearest target it lies on
// (of two as near, the lower element). The targets go in bands of their
// need; in each band, whichever are more, the targets or the probes within
// the band's need of its box, go into a grid as wide as the band needs,
// and the others look round in it.
template <class ProbeOf>
std::vector<OnElement> liesonany(const model::Model& m, const NodeFacts& f, int n, const std::vector<Target>& targets,
                                 const NodePoints& at, const std::vector<int>& probes, ProbeOf probeof) {
  std::vector<OnElement> out;
  if (probes.empty() || targets.empty()) return out;
  // Each target's centre (from entry 1, as the hash takes its points) and
  // need (-1: none).
  NodePoints centre;
  centre.x.resize(targets.size() + 1), centre.y.resize(targets.size() + 1), centre.z.resize(targets.size() + 1);
  std::vector<float> need(targets.size() + 1, -1);
  Box box;
  for (const int i : probes) {
    const float q[3] = {at.x[i], at.y[i], at.z[i]};
    for (int c = 0; c < 3; ++c) {
      box.lo[c] = std::min(box.lo[c], q[c]);
      box.hi[c] = std::max(box.hi[c], q[c]);
    }
    box.slack = std::max(box.slack, roundup(probeof(i).slack));
  }
  int lowest = 0, highest = 0;
  bool any = false;
  for (std::size_t k = 1; k <= targets.size(); ++k)
    if (const std::optional<Near> r = nearof(m, f, n, targets[k - 1], box)) {
      centre.x[k] = static_cast<float>(r->centre.x);
      centre.y[k] = static_cast<float>(r->centre.y);
      centre.z[k] = static_cast<float>(r->centre.z);
      need[k] = roundup(r->need);
      const int e = bandexponent(need[k]);
      lowest = any ? std::min(lowest, e) : e;
      highest = any ? std::max(highest, e) : e;
      any = true;
    }
  if (!any) return out;
  // The targets band by band: counted up to the end of each band, then
  // placed.
  const std::size_t bands = static_cast<std::size_t>(highest - lowest) + 1;
  auto bandof = [&](std::size_t k) { return static_cast<std::size_t>(bandexponent(need[k]) - lowest); };
  std::vector<int> count(bands + 1, 0);
  std::vector<float> farthest(bands, 0);
  for (std::size_t k = 1; k <= targets.size(); ++k)
    if (need[k] >= 0) {
      ++count[bandof(k) + 1];
      farthest[bandof(k)] = std::max(farthest[bandof(k)], need[k]);
    }
  std::partial_sum(count.begin(), count.end(), count.begin());
  std::vector<int> bybands(static_cast<std::size_t>(count.back()));
  {
    std::vector<int> end(count.begin(), count.end() - 1);
    for (std::size_t k = 1; k <= targets.size(); ++k)
      if (need[k] >= 0) bybands[static_cast<std::size_t>(end[bandof(k)]++)] = static_cast<int>(k);
  }
  std::vector<std::optional<OnElement>> best(probes.size());
  auto consider = [&](int i, int k) {
    const float dx = at.x[i] - centre.x[k], dy = at.y[i] - centre.y[k], dz = at.z[i] - centre.z[k];
    const double r = need[k];
    if (double(dx) * dx + double(dy) * dy + double(dz) * dz > r * r) return;
    const std::optional<OnElement> on = lieson(m, f, targets[static_cast<std::size_t>(k - 1)], probeof(i));
    if (!on) return;
    std::optional<OnElement>& b =
        best[static_cast<std::size_t>(std::lower_bound(probes.begin(), probes.end(), i) - probes.begin())];
    if (!b || on->apart.distance < b->apart.distance ||
        (on->apart.distance == b->apart.distance && on->element < b->element))
      b = on;
  };
  // Each band with the nodes within its reach of its box: a far part's
  // nodes or elements go with their own band alone.
  std::vector<int> near;
  for (std::size_t b = 0; b < bands; ++b) {
    const std::span<const int> band(bybands.data() + count[b], static_cast<std::size_t>(count[b + 1] - count[b]));
    if (band.empty()) continue;
    const double radius = std::max(farthest[b] * (1 + 1e-6), 1e-300);
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const int k : band) {
      const double c[3] = {centre.x[k], centre.y[k], centre.z[k]};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], c[a] - radius);
        hi[a] = std::max(hi[a], c[a] + radius);
      }
    }
    near.clear();
    for (const int i : probes)
      if (at.x[i] >= lo[0] && at.x[i] <= hi[0] && at.y[i] >= lo[1] && at.y[i] <= hi[1] && at.z[i] >= lo[2] &&
          at.z[i] <= hi[2])
        near.push_back(i);
    if (near.empty()) continue;
    // The more go into the grid: they fill it, and the few that look
    // round find few in each cell (the few in a grid leave most of it empty
    // or its cells widened).
    if (near.size() > band.size()) {
      const SpatialHash grid(at, near, radius);
      for (const int k : band)
        grid.near(centre.x[k], centre.y[k], centre.z[k], need[k] * (1 + 1e-6), [&](int i) { consider(i, k); });
    } else {
      const SpatialHash grid(centre, band, radius);
      for (const int i : near) grid.near(at.x[i], at.y[i], at.z[i], [&](int k) { consider(i, k); });
    }
  }
  for (const std::optional<OnElement>& b : best)
    if (b) out.push_back(*b);
  return out;
}

// The ends of line elements and the nodes of free shell edges on another
// element's edge or face; the other nodes on a line element or a free
// shell edge between its nodes; the line elements between nodes of plane
// elements whose middle lies on a plane element that does not hold both
// their ends.
void findonelements(const model::Model& m, const NodeFacts& f, int n, JoinCheck& c) {
  std::vector<int> edges, others;
  for (int i = 1; i <= n; ++i) {
    if (!f.point(i) || !f.has(i, kJoins)) continue;
    (f.has(i, kLineEnd) || f.has(i, kFreeEdge) ? edges : others).push_back(i);
  }
  const int slots = model::slotlimit(m);
  const int kmax = m.elements.ubound1();
  std::vector<Target> targets, lines, planes;
  for (int e = 1; e <= slots; ++e) {
    const int k = nodesof(m, e, kmax);
    if (k < 2 || !analysed(m.elements(e, 0))) continue;
    targets.emplace_back(e, 0);
    (k == 2 ? lines : planes).emplace_back(e, 0);
  }
  auto nodes = [&f](int i) { return nodeprobe(f, i); };
  // A node of a free edge is named as one, not as an end.
  for (OnElement& o : liesonany(m, f, n, targets, f.p, edges, nodes))
    if (f.has(o.node, kFreeEdge)) {
      c.cracks.push_back(o);
    } else {
      o.line = f.lineof[static_cast<std::size_t>(o.node)];
      c.tees.push_back(o);
    }
  // The middles of line elements between nodes of plane elements.
  NodePoints middle;
  std::vector<int> middles;
  std::vector<Probe> middleprobes(1);
  for (const Target& t : lines) {
    const int a = m.elements(t.first, 1), b = m.elements(t.first, 2);
    if (a < 1 || a > n || b < 1 || b > n || a == b || !f.has(a, kPlane) || !f.has(b, kPlane) || !f.point(a) ||
        !f.point(b))
      continue;
    if (middle.x.empty()) middle.x.push_back(0), middle.y.push_back(0), middle.z.push_back(0);
    Probe pr;
    pr.line = t.first;
    pr.ends[0] = a, pr.ends[1] = b;
    pr.q = 0.5 * (pointof(f.p, a) + pointof(f.p, b));
    pr.shortest = pointdistance(f.p, a, b);
    pr.slack = std::max(f.slack(a), f.slack(b));
    middle.x.push_back(static_cast<float>(pr.q.x));
    middle.y.push_back(static_cast<float>(pr.q.y));
    middle.z.push_back(static_cast<float>(pr.q.z));
    middles.push_back(static_cast<int>(middleprobes.size()));
    middleprobes.push_back(pr);
  }
  c.across = liesonany(m, f, n, planes, middle, middles,
                       [&](int k) { return middleprobes[static_cast<std::size_t>(k)]; });
  lines.insert(lines.end(), f.freesides.begin(), f.freesides.end());
  c.spans = liesonany(m, f, n, lines, f.p, others, nodes);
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

std::string number(double v) { return pio::generalNumber(v, 3); }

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

JoinCheck checkjoins(const model::Model& m) {
  JoinCheck c;
  const int n = model::nodelimit(m);
  if (n == 0) return c;
  const NodeFacts f = nodefacts(m, n);
  for (int i = 1; i <= n; ++i) {
    if (!f.has(i, kUsed)) c.loose.push_back(i);
    if (f.has(i, kFine)) c.fine.push_back(i);
  }
  std::optional<NodeElements> elementsat;
  std::vector<Found> found = findpairs(m, f, n, elementsat);
  findonelements(m, f, n, c);
  // The free ends that lie on an element are named there.
  std::vector<int> seekers, on;
  for (const OnElement& o : c.tees) on.push_back(o.node);
  for (int i = 1; i <= n; ++i)
    if (f.has(i, kFreeEnd) && !std::binary_search(on.begin(), on.end(), i)) seekers.push_back(i);
  const std::vector<Found> ends = freeendpairs(m, f, n, seekers, found, elementsat);
  found.insert(found.end(), ends.begin(), ends.end());
  // In the order of their nodes, each pair once (of a pair two free ends
  // found, the farther reach).
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.pair < b.pair || (a.pair == b.pair && a.apart.tolerance > b.apart.tolerance);
  });
  found.erase(std::unique(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.pair == b.pair; }),
              found.end());
  c.pairs.reserve(found.size());
  c.spacing.reserve(found.size());
  for (const Found& k : found) {
    c.pairs.push_back(k.pair);
    c.spacing.push_back(k.apart);
  }
  if (!c.mergeable()) {
    c.doubled = doubledelements(m, nullptr, n);
    return c;
  }
  const std::vector<int> root = mergedgroups(m, mergeorder(c), n);
  c.loaded = loadedgroups(m, root, n);
  c.doubled = doubledelements(m, &root, n);
  return c;
}

std::vector<std::pair<int, int>> mergeorder(const JoinCheck& c) {
  std::vector<std::size_t> order(c.pairs.size());
  std::iota(order.begin(), order.end(), 0);
  auto distance = [&](std::size_t k) { return k < c.spacing.size() ? c.spacing[k].distance : 0.0f; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
  std::vector<std::pair<int, int>> out;
  out.reserve(order.size());
  for (const std::size_t k : order) out.push_back(c.pairs[k]);
  return out;
}

JoinMerge mergejoins(model::Document& d, const JoinCheck& c, const std::vector<MadeByClick>& made) {
  JoinMerge r;
  if (c.mergeable()) r.nodes = mergepairs(d, mergeorder(c), made);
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

namespace {

// "0.1 apart (tolerance 25)", "on one point (tolerance 25)".
std::string howfar(const Apart& a) {
  return (a.distance == 0 ? std::string("on one point") : number(a.distance) + " apart") + " (tolerance " +
         number(a.tolerance) + ")";
}

// " (tolerance 25)", " (3 from it, tolerance 25)": how far a node lies
// from what it lies on.
std::string besides(const Apart& a) {
  return " (" + (a.distance == 0 ? std::string() : number(a.distance) + " from it, ") + "tolerance " +
         number(a.tolerance) + ")";
}

// "the edge between nodes 12 and 13 of element 6" (in a list: "the edge
// 12-13 of element 6"), "the free edge ...", "line element 5 between its
// nodes 1 and 2" (in a list: "line element 5"), "the face of element 6".
std::string whereon(const OnElement& o, bool inlist = false) {
  const std::string element = std::to_string(o.element);
  const std::string a = std::to_string(o.edge[0]), b = std::to_string(o.edge[1]);
  if (o.alongline) return "line element " + element + (inlist ? "" : " between its nodes " + a + " and " + b);
  if (o.edge[0] == 0) return "the face of element " + element;
  return std::string(o.freeedge ? "the free edge" : "the edge") +
         (inlist ? " " + a + "-" + b : " between nodes " + a + " and " + b) + " of element " + element;
}

constexpr const char* kTolerance =
    "a tenth of the shortest element at them, or the round-off of their coordinates where that is larger";
constexpr const char* kOwnElement =
    "the end of a line element that nothing else holds is paired with the nearest node within a tenth of its own "
    "element";

}  // namespace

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
    auto apart = [&](std::size_t i) { return i < c.spacing.size() ? c.spacing[i] : Apart{}; };
    if (k == 1)
      sentence("Nodes " + std::to_string(c.pairs[0].first) + " and " + std::to_string(c.pairs[0].second) + " lie " +
               (apart(0).distance == 0 ? std::string("on one point") : number(apart(0).distance) + " apart") +
               ", and no element joins them: the structure is not joined there (their tolerance is " +
               number(apart(0).tolerance) + ": " +
               (apart(0).ownelement ? "a tenth of its own element for the end of a line element that nothing else "
                                      "holds"
                                    : kTolerance) +
               ").");
    else {
      bool own = false;
      for (std::size_t i = 0; i < k; ++i) own = own || apart(i).ownelement;
      sentence(std::to_string(k) + " pairs of nodes lie closer together than their tolerance, and no element joins "
               "them: " +
               namelist(k, [&](std::size_t i) { return pairname(c.pairs[i]) + " " + howfar(apart(i)); }) +
               ". The structure is not joined there (the tolerance of two nodes is " + kTolerance +
               (own ? std::string("; ") + kOwnElement : std::string()) + ").");
    }
  }
  if (!c.tees.empty()) {
    const std::size_t k = c.tees.size();
    if (k == 1) {
      const OnElement& o = c.tees[0];
      sentence("The end of line element " + std::to_string(o.line) + " at node " + std::to_string(o.node) +
               " lies on " + whereon(o) + besides(o.apart) +
               ", where that element has no node: nothing joins them there.");
    } else {
      sentence(std::to_string(k) + " ends of line elements lie on an edge or face of another element where it has "
               "no node: " + namelist(k, [&](std::size_t i) {
                 const OnElement& o = c.tees[i];
                 return "node " + std::to_string(o.node) + " of element " + std::to_string(o.line) + " on " +
                        whereon(o, true) + besides(o.apart);
               }) + ". Nothing joins them there.");
    }
  }
  if (!c.cracks.empty()) {
    const std::size_t k = c.cracks.size();
    if (k == 1) {
      const OnElement& o = c.cracks[0];
      sentence("Node " + std::to_string(o.node) + ", on a free edge of the shells, lies on " + whereon(o) +
               besides(o.apart) + ", where that element has no node: " +
               (o.freeedge ? "the shells are not joined along it (a crack)." : "nothing joins them there."));
    } else {
      bool allfree = true;
      for (const OnElement& o : c.cracks) allfree = allfree && o.freeedge;
      sentence(std::to_string(k) + " nodes on free edges of the shells lie on " +
               (allfree ? "another element's free edge" : "another element's edge or face") +
               " where it has no node: " + namelist(k, [&](std::size_t i) {
                 const OnElement& o = c.cracks[i];
                 return "node " + std::to_string(o.node) + " on " + whereon(o, true) + besides(o.apart);
               }) +
               (allfree ? ". The shells are not joined along those edges (cracks)." : ". Nothing joins them there."));
    }
  }
  if (!c.spans.empty()) {
    const std::size_t k = c.spans.size();
    if (k == 1) {
      const OnElement& o = c.spans[0];
      sentence("Node " + std::to_string(o.node) + " lies on " + whereon(o) + besides(o.apart) +
               ", where that element has no node: nothing joins them there.");
    } else {
      sentence(std::to_string(k) + " nodes lie on a line element or a free edge of the shells between its nodes, "
               "where it has no node: " + namelist(k, [&](std::size_t i) {
                 const OnElement& o = c.spans[i];
                 return "node " + std::to_string(o.node) + " on " + whereon(o, true) + besides(o.apart);
               }) + ". Nothing joins them there.");
    }
  }
  if (!c.across.empty()) {
    const std::size_t k = c.across.size();
    if (k == 1) {
      const OnElement& o = c.across[0];
      sentence("Line element " + std::to_string(o.line) + " lies on " + whereon(o) + " between its ends" +
               besides(o.apart) + ": it is joined to the shells at its ends alone.");
    } else {
      sentence(std::to_string(k) + " line elements lie on a face or edge of the shells between their ends: " +
               namelist(k, [&](std::size_t i) {
                 const OnElement& o = c.across[i];
                 return "element " + std::to_string(o.line) + " on " + whereon(o, true) + besides(o.apart);
               }) + ". They are joined to the shells at their ends alone.");
    }
  }
  if (!c.fine.empty())
    sentence("The elements at nodes " +
             namelist(c.fine.size(), [&](std::size_t i) { return std::to_string(c.fine[i]); }) +
             " are finer than their coordinates' digits: their edges are no longer than the round-off of coordinates "
             "so far from the origin (a millionth of them), so the look-over cannot tell there which nodes are meant "
             "as one. Nearer the origin the coordinates keep those digits.");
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
