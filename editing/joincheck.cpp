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
#include "model/pack.h"
#include "platform/io/numfmt.h"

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

// What a node is: of an element, the end of a line element, on a free edge
// of plane elements, at the end of an edge no longer than the round-off of
// its coordinates (a link of no length), a point (its coordinates all
// numbers).
enum : std::uint8_t { kUsed = 1, kLineEnd = 2, kFreeEdge = 4, kOnePoint = 8, kPoint = 16 };

// What one pass over the elements tells of each node.
struct NodeFacts {
  NodePoints p;
  std::vector<float> shortest;  // the shortest element edge at each node (infinite: none)
  std::vector<std::uint8_t> flags;
  bool point(int i) const { return (flags[static_cast<std::size_t>(i)] & kPoint) != 0; }
  // The round-off of node i's coordinates: kRoundoff of the largest.
  double roundoff(int i) const {
    return kRoundoff * std::max({std::fabs(p.x[i]), std::fabs(p.y[i]), std::fabs(p.z[i])});
  }
  std::vector<int> lineof;  // the lowest line element that ends at each node (empty: no line element)
  // The sides of plane elements that no other plane element has: (element,
  // place of the side's first node in it).
  std::vector<std::pair<int, int>> freesides;
};

// The nodes of side `at` (1..k) of a row of k nodes.
std::pair<int, int> sideof(const int* row, int k, int at) { return {row[at], row[at == k ? 1 : at + 1]}; }

NodeFacts nodefacts(const model::Model& m, int n) {
  NodeFacts f;
  f.p = nodepoints(m);
  const NodePoints& p = f.p;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  f.shortest.assign(size, INFINITY);
  f.flags.assign(size, 0);
  for (int i = 1; i <= n; ++i)
    if (finitepoint(p, i)) f.flags[static_cast<std::size_t>(i)] = kPoint;
  const int slots = model::slotlimit(m);
  if (slots == 0) return f;
  const int kmax = m.elements.ubound1();
  const int* rows = &m.elements(0, 0);
  const std::size_t stride = static_cast<std::size_t>(kmax) + 1;
  auto valid = [n](int a) { return a >= 1 && a <= n; };
  // Each node's side partners in plane elements, folded by exclusive or:
  // not 0 where a side of the node is not paired by another element's.
  std::vector<std::uint32_t> odd;
  for (int e = 1; e <= slots; ++e) {
    const int* row = rows + static_cast<std::size_t>(e) * stride;
    const int k = std::min(m.typenodes(row[0]), kmax);
    if (k < 1) continue;
    for (int i = 1; i <= k; ++i)
      if (valid(row[i])) f.flags[static_cast<std::size_t>(row[i])] |= kUsed;
    if (k < 2) continue;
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
      if (!valid(a) || !valid(b)) continue;
      const float dx = p.x[a] - p.x[b], dy = p.y[a] - p.y[b], dz = p.z[a] - p.z[b];
      const float d2 = static_cast<float>(double(dx) * dx + double(dy) * dy + double(dz) * dz);
      if (d2 < INFINITY) {
        f.shortest[a] = std::min(f.shortest[a], d2);
        f.shortest[b] = std::min(f.shortest[b], d2);
      }
      if (k >= 3 && a != b) {
        if (odd.empty()) odd.assign(size, 0);
        odd[static_cast<std::size_t>(a)] ^= scatter(static_cast<std::uint32_t>(b));
        odd[static_cast<std::size_t>(b)] ^= scatter(static_cast<std::uint32_t>(a));
      }
    }
  }
  // An edge no longer than the round-off of its ends (the larger) is no
  // longer than a little more than either's.
  for (int i = 1; i <= n; ++i) {
    f.shortest[i] = std::sqrt(f.shortest[i]);
    if (f.point(i) && f.shortest[i] <= f.roundoff(i) * (1 + 0x1p-18)) f.flags[static_cast<std::size_t>(i)] |= kOnePoint;
  }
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
    if (k < 3) continue;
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
      f.flags[static_cast<std::size_t>(sides[i].lo)] |= kFreeEdge;
      f.flags[static_cast<std::size_t>(sides[i].hi)] |= kFreeEdge;
    }
    i = j;
  }
  return f;
}

// The tolerance of two nodes.
double pairtolerance(const NodeFacts& f, int i, int j) {
  const double s = std::min(f.shortest[i], f.shortest[j]);
  return std::max({f.roundoff(i), f.roundoff(j), std::isfinite(s) ? kElementFraction * s : 0.0});
}

// Whether two nodes are joined on one point: through element edges no
// longer than the round-off of their ends (links of no length). Each set
// so joined is numbered when a node of it is first asked about.
class OnePoint {
 public:
  OnePoint(const model::Model& m, const NodeFacts& f, const NodeElements& t, int n) : m_(m), f_(f), t_(t), n_(n) {}
  bool joined(int i, int j) {
    if (!(f_.flags[static_cast<std::size_t>(i)] & kOnePoint) || !(f_.flags[static_cast<std::size_t>(j)] & kOnePoint))
      return false;
    return set(i) == set(j);
  }

 private:
  int set(int i) {
    if (sets_.empty()) sets_.assign(static_cast<std::size_t>(n_) + 1, 0);
    if (sets_[static_cast<std::size_t>(i)] != 0) return sets_[static_cast<std::size_t>(i)];
    const int number = ++count_;
    std::vector<int> queue{i};
    sets_[static_cast<std::size_t>(i)] = number;
    const int kmax = m_.elements.ubound1();
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const int at = queue[q];
      for (int u = t_.start[at]; u < t_.start[at + 1]; ++u) {
        const int* row = &m_.elements(t_.users[u], 0);
        const int k = std::min(m_.typenodes(row[0]), kmax);
        for (int s = 1; s <= (k == 2 ? 1 : k); ++s) {
          const auto [a, b] = sideof(row, k, s);
          const int next = a == at ? b : b == at ? a : 0;
          if (next < 1 || next > n_ || sets_[static_cast<std::size_t>(next)] != 0 || !f_.point(next)) continue;
          if (pointdistance(f_.p, at, next) > std::max(f_.roundoff(at), f_.roundoff(next))) continue;
          sets_[static_cast<std::size_t>(next)] = number;
          queue.push_back(next);
        }
      }
    }
    return number;
  }

  const model::Model& m_;
  const NodeFacts& f_;
  const NodeElements& t_;
  int n_, count_ = 0;
  std::vector<int> sets_;
};

// Whether nodes i and j, d apart, are closer than their tolerance or on
// one point.
bool within(const NodeFacts& f, int i, int j, double d) {
  return d < pairtolerance(f, i, j) || d <= std::max(f.roundoff(i), f.roundoff(j));
}

// The pairs of the rules of joincheck.h.
std::vector<std::pair<int, int>> findpairs(const model::Model& m, const NodeFacts& f, int n) {
  const NodePoints& p = f.p;
  std::vector<std::pair<int, int>> found;
  // The elements on each node and the sets joined on one point, once a
  // pair is to be looked into (a sound mesh has none).
  std::optional<NodeElements> elementsat;
  std::optional<OnePoint> onepoint;
  auto consider = [&](int i, int j, double d) {
    if (!within(f, i, j, d)) return;
    if (!elementsat) {
      elementsat = nodeelements(m, n);
      onepoint.emplace(m, f, *elementsat, n);
    }
    if (shareelement(m, *elementsat, i, j) || onepoint->joined(i, j)) return;
    found.emplace_back(std::min(i, j), std::max(i, j));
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
    const double s = f.shortest[i];
    // A node at the origin of no element reaches no farther than the
    // nodes of the lowest band.
    reach[i] = std::max(roundup(std::max(f.roundoff(i), std::isfinite(s) ? kElementFraction * s : 0.0)),
                        std::numeric_limits<float>::min());
    const int e = bandexponent(reach[i]);
    lowest = any ? std::min(lowest, e) : e;
    highest = any ? std::max(highest, e) : e;
    any = true;
  }
  if (!any) return found;

  // Of two nodes, the one that reaches farther looks (of two that reach as
  // far, the lower number).
  auto lookround = [&](const SpatialHash& grid, int i) {
    const float r = reach[i];
    const float x = p.x[i], y = p.y[i], z = p.z[i];
    grid.near(x, y, z, r * (1 + 1e-6), [&](int j) {
      if (j == i || reach[j] > r || (reach[j] == r && j < i)) return;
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
  auto bandof = [&](int i) { return static_cast<std::size_t>(bandexponent(reach[i]) - lowest); };
  std::vector<int> count(bands + 1, 0);
  std::vector<float> farthest(bands, 0);
  for (int i = 1; i <= n; ++i)
    if (reach[i] >= 0) {
      ++count[bandof(i) + 1];
      farthest[bandof(i)] = std::max(farthest[bandof(i)], reach[i]);
    }
  std::partial_sum(count.begin(), count.end(), count.begin());
  std::vector<int> bybands(static_cast<std::size_t>(count.back()));
  {
    std::vector<int> end(count.begin() + 1, count.end());
    for (int i = n; i >= 1; --i)
      if (reach[i] >= 0) bybands[static_cast<std::size_t>(--end[bandof(i)])] = i;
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
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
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
// larger than its round-off or a tenth of the element's shortest edge,
// which is no longer than the box's diagonal. None of a target with a node
// the table does not hold or that is no point.
struct Near {
  P3 centre;
  double need = 0;
};
// The box of the nodes that may lie on targets, and the largest round-off
// of their coordinates.
struct Box {
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  float roundoff = 0;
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
  // more than its round-off, or a tenth of the box's diagonal.
  const float widen = std::max(box.roundoff, static_cast<float>(kElementFraction) * ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2])));
  for (int c = 0; c < 3; ++c)
    if (lo[c] - widen > box.hi[c] || hi[c] + widen < box.lo[c]) return std::nullopt;
  const P3 l{lo[0], lo[1], lo[2]}, h{hi[0], hi[1], hi[2]};
  const P3 centre = 0.5 * (l + h);
  const double radius = 0.5 * length(h - l);
  const double roundoff = kRoundoff * (std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)}) + radius);
  // The centre as a float lies a little off, much less than its round-off.
  const double need = radius + std::max(2 * kElementFraction * radius, 2 * roundoff) + roundoff;
  if (!std::isfinite(need)) return std::nullopt;
  return Near{centre, need};
}

// Whether node i lies on target t (an edge or face of its element, where
// the element has no node): how far from it, and the edge.
std::optional<OnElement> lieson(const model::Model& m, const NodeFacts& f, const Target& t, int i) {
  const int e = t.first;
  const int* row = &m.elements(e, 0);
  const int all = std::min({m.typenodes(row[0]), m.elements.ubound1(), 4});
  for (int a = 1; a <= all; ++a)
    if (row[a] == i) return std::nullopt;
  // The element's shortest edge.
  const int n = static_cast<int>(f.flags.size()) - 1;
  double shortest = INFINITY;
  for (int a = 1; a <= (all == 2 ? 1 : all); ++a) {
    const auto [u, v] = sideof(row, all, a);
    if (u != v && u >= 1 && u <= n && v >= 1 && v <= n) shortest = std::min(shortest, pointdistance(f.p, u, v));
  }
  std::array<int, 4> nodes{};
  const int count = targetnodes(m, t, nodes);
  const double tol = std::max(f.roundoff(i), kElementFraction * std::min<double>(f.shortest[i], shortest));
  // Near one of its nodes, it is a pair.
  for (int a = 0; a < count; ++a)
    if (pointdistance(f.p, i, nodes[static_cast<std::size_t>(a)]) < tol) return std::nullopt;
  const P3 q = pointof(f.p, i);
  OnElement on{i, 0, e, {0, 0}, {}};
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
  return on;
}

// For each of the nodes `probes` (in order), the nearest target it lies on
// (of two as near, the lower element). The targets go in bands of their
// need; in each band, whichever are fewer, the targets or the nodes, go
// into a grid as wide as the band needs, and the others look round in it.
std::vector<OnElement> liesonany(const model::Model& m, const NodeFacts& f, int n, const std::vector<Target>& targets,
                                 const std::vector<int>& probes) {
  std::vector<OnElement> out;
  if (probes.empty() || targets.empty()) return out;
  // Each target's centre (from entry 1, as the hash takes its points) and
  // need (-1: none).
  NodePoints centre;
  centre.x.resize(targets.size() + 1), centre.y.resize(targets.size() + 1), centre.z.resize(targets.size() + 1);
  std::vector<float> need(targets.size() + 1, -1);
  Box box;
  for (const int i : probes) {
    const float q[3] = {f.p.x[i], f.p.y[i], f.p.z[i]};
    for (int c = 0; c < 3; ++c) {
      box.lo[c] = std::min(box.lo[c], q[c]);
      box.hi[c] = std::max(box.hi[c], q[c]);
    }
    box.roundoff = std::max(box.roundoff, static_cast<float>(f.roundoff(i)));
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
    const float dx = f.p.x[i] - centre.x[k], dy = f.p.y[i] - centre.y[k], dz = f.p.z[i] - centre.z[k];
    const double r = need[k];
    if (double(dx) * dx + double(dy) * dy + double(dz) * dz > r * r) return;
    const std::optional<OnElement> on = lieson(m, f, targets[static_cast<std::size_t>(k - 1)], i);
    if (!on) return;
    std::optional<OnElement>& b =
        best[static_cast<std::size_t>(std::lower_bound(probes.begin(), probes.end(), i) - probes.begin())];
    if (!b || on->apart.distance < b->apart.distance ||
        (on->apart.distance == b->apart.distance && on->element < b->element))
      b = on;
  };
  for (std::size_t b = 0; b < bands; ++b) {
    const std::span<const int> band(bybands.data() + count[b], static_cast<std::size_t>(count[b + 1] - count[b]));
    if (band.empty()) continue;
    const double radius = std::max(farthest[b] * (1 + 1e-6), 1e-300);
    if (probes.size() < band.size()) {
      const SpatialHash grid(f.p, probes, radius);
      for (const int k : band)
        grid.near(centre.x[k], centre.y[k], centre.z[k], need[k] * (1 + 1e-6), [&](int i) { consider(i, k); });
    } else {
      const SpatialHash grid(centre, band, radius);
      for (const int i : probes) grid.near(f.p.x[i], f.p.y[i], f.p.z[i], [&](int k) { consider(i, k); });
    }
  }
  for (const std::optional<OnElement>& b : best)
    if (b) out.push_back(*b);
  return out;
}

// The nodes of free shell edges on another element's free edge; then the
// ends of line elements on another element's edge or face.
void findonelements(const model::Model& m, const NodeFacts& f, int n, JoinCheck& c) {
  auto nodeswith = [&](std::uint8_t flag) {
    std::vector<int> nodes;
    for (int i = 1; i <= n; ++i)
      if ((f.flags[static_cast<std::size_t>(i)] & flag) && f.point(i)) nodes.push_back(i);
    return nodes;
  };
  if (!f.freesides.empty()) c.cracks = liesonany(m, f, n, f.freesides, nodeswith(kFreeEdge));
  if (f.lineof.empty()) return;
  std::vector<int> ends = nodeswith(kLineEnd);
  // A node named on a free edge is not named again as an end.
  std::vector<int> cracked;
  for (const OnElement& o : c.cracks) cracked.push_back(o.node);
  ends.erase(std::remove_if(ends.begin(), ends.end(),
                            [&](int i) { return std::binary_search(cracked.begin(), cracked.end(), i); }),
             ends.end());
  std::vector<Target> targets;
  const int slots = model::slotlimit(m);
  const int kmax = m.elements.ubound1();
  for (int e = 1; e <= slots; ++e)
    if (nodesof(m, e, kmax) >= 2) targets.emplace_back(e, 0);
  c.tees = liesonany(m, f, n, targets, ends);
  for (OnElement& o : c.tees) o.line = f.lineof[static_cast<std::size_t>(o.node)];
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
  for (int i = 1; i <= n; ++i)
    if (!(f.flags[static_cast<std::size_t>(i)] & kUsed)) c.loose.push_back(i);
  c.pairs = findpairs(m, f, n);
  c.spacing.reserve(c.pairs.size());
  for (const auto& [i, j] : c.pairs)
    c.spacing.push_back({static_cast<float>(pointdistance(f.p, i, j)), static_cast<float>(pairtolerance(f, i, j))});
  findonelements(m, f, n, c);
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
// 12-13 of element 6"), "the face of element 6".
std::string whereon(const OnElement& o, bool inlist = false) {
  const std::string element = " of element " + std::to_string(o.element);
  if (o.edge[0] == 0) return "the face" + element;
  const std::string a = std::to_string(o.edge[0]), b = std::to_string(o.edge[1]);
  return (inlist ? "the edge " + a + "-" + b : "the edge between nodes " + a + " and " + b) + element;
}

constexpr const char* kTolerance =
    "a tenth of the shortest element at them, or the round-off of their coordinates where that is larger";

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
               number(apart(0).tolerance) + ": " + kTolerance + ").");
    else
      sentence(std::to_string(k) + " pairs of nodes lie closer together than their tolerance, and no element joins "
               "them: " +
               namelist(k, [&](std::size_t i) { return pairname(c.pairs[i]) + " " + howfar(apart(i)); }) +
               ". The structure is not joined there (the tolerance of two nodes is " + kTolerance + ").");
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
      sentence("Node " + std::to_string(o.node) + ", on a free edge of the shells, lies on the free edge between nodes " +
               std::to_string(o.edge[0]) + " and " + std::to_string(o.edge[1]) + " of element " +
               std::to_string(o.element) + besides(o.apart) +
               ", where that element has no node: the shells are not joined along it (a crack).");
    } else {
      sentence(std::to_string(k) + " nodes on free edges of the shells lie on another element's free edge where it "
               "has no node: " + namelist(k, [&](std::size_t i) {
                 const OnElement& o = c.cracks[i];
                 return "node " + std::to_string(o.node) + " on " + whereon(o, true) + besides(o.apart);
               }) + ". The shells are not joined along those edges (cracks).");
    }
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
