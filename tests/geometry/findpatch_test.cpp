// The search for closed loops of lines and its joint table.
#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/findpatch.h"
#include "geometry/fixture.h"

using namespace geometry;
using geotest::GeoModel;

namespace {

std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A closed polygon of lines through the corners, each line drawn from its
// corner to the next (or backwards where `flip` says so).
std::vector<int> polygon(GeoModel& gm, const std::vector<Point>& corners, std::vector<bool> flip = {}) {
  std::vector<int> lines;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point a = corners[i], b = corners[(i + 1) % corners.size()];
    const bool back = i < flip.size() && flip[i];
    lines.push_back(back ? gm.line(b, a) : gm.line(a, b));
  }
  return lines;
}

TEST(Joints, SignedNeighboursInLineOrder) {
  GeoModel gm;
  gm.line({0, 0, 0}, {1, 0, 0});        // 1
  gm.line({0, 0, 0}, {0, 1, 0});        // 2: starts where 1 starts
  gm.line({1, 0, 0}, {0, 0, 0});        // 3: coincides with 1, reversed
  gm.arc({0, 0, 0}, {2, 0, 0}, {1, 1, 0});  // 4: an arc at the same point
  gm.line({0.0005f, 0, 0}, {5, 5, 5});  // 5: within the tolerance of the origin
  const Joints j(gm.m.graphics, 0.001);
  auto at = [&](int line, int end) { return std::vector<int>(j.begin(line, end), j.end(line, end)); };
  EXPECT_EQ(at(1, 1), (std::vector<int>{-2, 3, -5}));
  EXPECT_EQ(at(1, 2), (std::vector<int>{-3}));
  EXPECT_EQ(at(2, 1), (std::vector<int>{-1, 3, -5}));
  EXPECT_EQ(at(4, 1), std::vector<int>{});  // arcs take no part
  EXPECT_EQ(at(5, 1), (std::vector<int>{-1, -2, 3}));
  EXPECT_EQ(at(5, 2), std::vector<int>{});
}

TEST(FindPatch, FindsPlanarLoopsTurningOneWay) {
  struct Case {
    const char* what;
    std::vector<Point> corners;
    std::vector<bool> flip;
    bool found;
  };
  const Case cases[] = {
      {"a square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, true},
      {"a square drawn every which way", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {true, false, true, true}, true},
      {"a triangle", {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}}, {false, true}, true},
      {"a large square in a slanted plane", {{0, 0, 0}, {1000, 0, 1000}, {1000, 1000, 1000}, {0, 1000, 0}}, {}, true},
      {"a pentagon", {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}}, {}, true},
      {"a loop out of one plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}}, {}, false},
      {"a loop with a re-entrant corner", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 0.5, 0}, {0, 2, 0}}, {}, false},
      {"a dart", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {0.5, 1, 0}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoModel gm;
    const std::vector<int> lines = polygon(gm, c.corners, c.flip);
    std::vector<std::vector<int>> shown;
    const PatchSearch r = findpatches(gm.m.graphics, 0.001, [&](const std::vector<int>& l) { shown.push_back(l); });
    EXPECT_EQ(shown, r.loops);
    if (c.found) {
      ASSERT_EQ(r.loops.size(), 1u);  // reported once, whichever line it was found from
      EXPECT_EQ(sorted(r.loops[0]), sorted(lines));
    } else {
      EXPECT_TRUE(r.loops.empty());
    }
  }
}

TEST(FindPatch, OpenChainsAndOtherKindsCloseNothing) {
  GeoModel gm;
  gm.line({0, 0, 0}, {1, 0, 0});
  gm.line({1, 0, 0}, {1, 1, 0});
  gm.line({1, 1, 0}, {0, 1, 0});
  gm.arc({0, 1, 0}, {0, 0, 0}, {-0.5f, 0.5f, 0});  // closes the square, but is no line
  gm.line({5, 5, 0}, {6, 5, 0});                     // touches nothing
  EXPECT_TRUE(findpatches(gm.m.graphics, 0.001).loops.empty());
  // Two coincident lines enclose nothing.
  GeoModel twin;
  twin.line({0, 0, 0}, {1, 0, 0});
  twin.line({1, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(findpatches(twin.m.graphics, 0.001).loops.empty());
}

// A grid of squares: every cell is found once, nothing else.
TEST(FindPatch, EveryCellOfAGrid) {
  GeoModel gm(100, 100, 200);
  const int n = 4;
  for (int i = 0; i <= n; ++i)
    for (int k = 0; k < n; ++k) {
      gm.line({1.0 * k, 1.0 * i, 0}, {k + 1.0, 1.0 * i, 0});
      gm.line({1.0 * i, 1.0 * k, 0}, {1.0 * i, k + 1.0, 0});
    }
  const PatchSearch r = findpatches(gm.m.graphics, 0.001);
  EXPECT_EQ(r.loops.size(), static_cast<std::size_t>(n * n));
  for (const auto& loop : r.loops) EXPECT_EQ(loop.size(), 4u);
}

}  // namespace
