// The search for the points near a point: every point closer than the
// radius is visited, each once, whether the points fill their box (a grid
// of cells, as wide as the radius asks or widened while far finer than the
// points lie, across a plate first where a column stands on it), crowd in
// a corner of a large box (a table of cells) or lie in a plane; points
// that are no numbers are left out, and so are the points not listed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "editing/spatialhash.h"

using editing::NodePoints;
using editing::SpatialHash;

namespace {

NodePoints points(const std::vector<std::array<float, 3>>& at) {
  NodePoints p;
  p.x.push_back(0), p.y.push_back(0), p.z.push_back(0);
  for (const auto& q : at) p.x.push_back(q[0]), p.y.push_back(q[1]), p.z.push_back(q[2]);
  return p;
}

// A plate of n x n points 1 apart in z = 0.
std::vector<std::array<float, 3>> plate(int n) {
  std::vector<std::array<float, 3>> out;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) out.push_back({static_cast<float>(i), static_cast<float>(j), 0});
  return out;
}

// `count` points spread in a cube `size` wide, the same every run.
std::vector<std::array<float, 3>> cloud(int count, float size) {
  std::vector<std::array<float, 3>> out;
  std::uint32_t s = 12345;
  auto next = [&s, size] {
    s = s * 1664525u + 1013904223u;
    return size * static_cast<float>(s >> 8) / 16777216.0f;
  };
  for (int i = 0; i < count; ++i) {
    const float x = next(), y = next(), z = next();
    out.push_back({x, y, z});
  }
  return out;
}

TEST(SpatialHash, VisitsEveryPointCloserThanTheRadiusOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> at;
    double radius;
    bool everyother;  // only every other point listed
  };
  std::vector<std::array<float, 3>> crowd = cloud(1000, 1);
  crowd.push_back({1e6f, 0, 0});
  // A column standing on a plate: the cells widened across the plate
  // first.
  std::vector<std::array<float, 3>> column = plate(60);
  for (int k = 1; k <= 10; ++k) column.push_back({30.5f, 30.5f, static_cast<float>(k)});
  std::vector<std::array<float, 3>> odd = plate(20);
  odd.push_back({nan, 0, 0}), odd.push_back({0, inf, 0}), odd.push_back({3, 3, 0});
  const Case cases[] = {
      {"a plate, cells as wide as the points lie apart", plate(40), 0.5, false},
      {"a plate, the radius a hundredth of that", plate(40), 0.01, false},
      {"a plate, the radius wider than it", plate(10), 30, false},
      {"a cloud in space", cloud(2000, 100), 3, false},
      {"a crowd and a point far off", crowd, 0.02, false},
      {"a column on a plate, the radius a tenth of the points' spacing", column, 0.05, false},
      {"points that are no numbers, two on one point", odd, 1.5, false},
      {"every other point of a cloud", cloud(1500, 50), 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const NodePoints p = points(k.at);
    const int n = static_cast<int>(k.at.size());
    std::vector<int> listed;
    for (int i = 1; i <= n; i += k.everyother ? 2 : 1) listed.push_back(i);
    const SpatialHash hash(p, listed, k.radius);
    std::vector<std::uint8_t> inlist(static_cast<std::size_t>(n) + 1, 0);
    for (const int i : listed) inlist[static_cast<std::size_t>(i)] = 1;
    int missed = 0, twice = 0, strays = 0;
    std::vector<int> seen(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
      for (const double r : {k.radius, k.radius / 3}) {
        std::fill(seen.begin(), seen.end(), 0);
        hash.near(p.x[i], p.y[i], p.z[i], r, [&](int j) {
          if (++seen[static_cast<std::size_t>(j)] == 2) ++twice;
          if (!inlist[static_cast<std::size_t>(j)] || !std::isfinite(p.x[j] + p.y[j] + p.z[j])) ++strays;
        });
        for (int j = 1; j <= n; ++j)
          if (inlist[static_cast<std::size_t>(j)] && editing::pointdistance(p, i, j) < r &&
              !seen[static_cast<std::size_t>(j)])
            ++missed;
      }
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(strays, 0);
    // All the points listed, through the constructor of all points too.
    if (!k.everyother) {
      const SpatialHash all(p.x, p.y, p.z, k.radius);
      int found = 0;
      all.near(p.x[1], p.y[1], p.z[1], [&](int j) { found += editing::pointdistance(p, 1, j) < k.radius; });
      int closer = 0;
      for (int j = 1; j <= n; ++j) closer += editing::pointdistance(p, 1, j) < k.radius;
      EXPECT_EQ(found, closer);
    }
  }
}

}  // namespace
