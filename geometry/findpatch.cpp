#include "geometry/findpatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>

namespace geometry {

namespace {

struct End {
  std::array<std::int64_t, 3> cell;
  int line;
  int k;
};

std::int64_t cellof(double x, double h) {
  const double c = std::floor(x / h);
  constexpr double kLimit = 4e18;
  return static_cast<std::int64_t>(std::clamp(c, -kLimit, kLimit));
}

bool lessthan(const std::array<std::int64_t, 3>& a, const std::array<std::int64_t, 3>& b) {
  return a < b;
}

}  // namespace

Joints::Joints(const EntityTable& gr, double mergetol) {
  n_ = entitycount(gr);
  start_.assign(2 * (n_ + 1) + 1, 0);
  const bool usable = mergetol > 0 && std::isfinite(mergetol);
  std::vector<End> ends;
  if (usable) {
    ends.reserve(2 * static_cast<std::size_t>(n_));
    for (int j = 1; j <= n_; ++j) {
      if (kindof(gr, j) != kLine) continue;
      for (int k = 1; k <= 2; ++k) {
        const Point p = entitypoint(gr, j, k);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        ends.push_back({{cellof(p.x, mergetol), cellof(p.y, mergetol), cellof(p.z, mergetol)}, j, k});
      }
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
      return a.cell != b.cell ? lessthan(a.cell, b.cell)
                              : (a.line != b.line ? a.line < b.line : a.k < b.k);
    });
  }
  // Per end its neighbours, counted first, then filled.
  std::vector<std::pair<int, int>> pairs;  // (slot, signed line)
  std::vector<int> near;
  for (const End& e : ends) {
    const Point p = entitypoint(gr, e.line, e.k);
    near.clear();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const std::array<std::int64_t, 3> c{e.cell[0] + dx, e.cell[1] + dy, e.cell[2] + dz};
          auto lo = std::lower_bound(ends.begin(), ends.end(), c,
                                     [](const End& a, const std::array<std::int64_t, 3>& key) {
                                       return lessthan(a.cell, key);
                                     });
          for (auto it = lo; it != ends.end() && it->cell == c; ++it) {
            if (it->line == e.line) continue;
            if (norm(entitypoint(gr, it->line, it->k) - p) < mergetol)
              near.push_back(2 * it->line + (it->k - 1));
          }
        }
    std::sort(near.begin(), near.end());
    for (int code : near) {
      const int m = code / 2, q = code % 2 + 1;
      pairs.push_back({slot(e.line, e.k), q == 2 ? m : -m});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& pr : pairs) ++start_[pr.first + 1];
  for (std::size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
  items_.resize(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) items_[i] = pairs[i].second;
}

namespace {

// Direction of a signed line s: sign(s) x (point 1 - point 2) of line |s|;
// taken from the joint table it points away from the joint it was found at.
Point direction(const EntityTable& gr, int s) {
  const int g = s < 0 ? -s : s;
  const Point d = entitypoint(gr, g, 1) - entitypoint(gr, g, 2);
  return s < 0 ? -1.0 * d : d;
}

// Two turn vectors turn about the same normal, in the same sense. The
// comparison is relative to their lengths, so a loop is found whatever the
// size of its lines.
bool sameturn(Point t, Point n) {
  const double lt = norm(t), ln = norm(n);
  if (!(lt > 0) || !(ln > 0)) return false;
  return norm(cross(t, n)) < 0.01 * lt * ln && dot(t, n) > 0;
}

}  // namespace

PatchSearch findpatches(const EntityTable& gr, double mergetol,
                        const std::function<void(const std::vector<int>& loop)>& found) {
  PatchSearch result;
  const Joints joints(gr, mergetol);
  const int n = joints.lines();
  std::vector<int> chain;
  std::vector<long long> stamp(n + 1, 0);  // walk number that holds the line in its chain
  std::set<std::vector<int>> known;
  std::vector<int> key;
  long long walk = 0;
  for (int j = 1; j <= n; ++j) {
    if (kindof(gr, j) != kLine) continue;
    for (const int* r = joints.begin(j, 1); r != joints.end(j, 1); ++r) {
      const int m0 = *r, first = m0 < 0 ? -m0 : m0;
      ++walk;
      chain.assign({j, first});
      stamp[j] = stamp[first] = walk;
      // Every corner's turn is formed alike: the line arriving at the
      // joint, then the line leaving it, both pointing away from the joint.
      // At point 1 of j the loop arrives along m0 and leaves along j.
      Point turn = cross(direction(gr, m0), direction(gr, -j));
      int cur = j, e = 2;
      bool closed = false;
      for (;;) {
        // The loop closes where the walk meets the first neighbour, turning
        // there as it turned everywhere else.
        const Point away = direction(gr, e == 2 ? cur : -cur);
        for (const int* w = joints.begin(cur, e); w != joints.end(cur, e); ++w)
          if ((*w == first || *w == -first) && sameturn(cross(away, direction(gr, *w)), turn))
            closed = true;
        if (closed) break;
        int best = 0;
        double bestlen = -1;
        Point bestturn;
        for (const int* w = joints.begin(cur, e); w != joints.end(cur, e); ++w) {
          const int line = *w < 0 ? -*w : *w;
          if (stamp[line] == walk) continue;
          const Point t = cross(away, direction(gr, *w));
          if (!sameturn(t, turn)) continue;
          const double len = norm(t);
          if (len > bestlen) {
            bestlen = len;
            best = *w;
            bestturn = t;
          }
        }
        if (!best) break;
        turn = bestturn;
        cur = best < 0 ? -best : best;
        e = best > 0 ? 1 : 2;
        chain.push_back(cur);
        stamp[cur] = walk;
      }
      if (!closed) continue;
      key = chain;
      std::sort(key.begin(), key.end());
      if (!known.insert(key).second) continue;
      result.loops.push_back(chain);
      if (found) found(chain);
    }
  }
  result.walks = walk;
  return result;
}

}  // namespace geometry
