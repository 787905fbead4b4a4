// Local axes of neighbours compared and corrected: node-order reversal and
// shifts, the reversal by normals (coplanar and at a fold), the rotation
// angle of Homogenize and the node shifts of Modify, and a strip of
// elements with random node orders walked into agreement.
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "loads/axischeck.h"
#include "support/scene.h"
#include "views/elements.h"

using namespace loads;

namespace {

std::vector<int> nodesof(const model::Model& m, int e) {
  std::vector<int> out;
  for (int j = 1; j <= m.typenodes(m.elements(e, 0)); ++j) out.push_back(m.elements(e, j));
  return out;
}

class AxisCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testscene::sizetables(m, {100, 100, 5, 2, 10, 10, 2});
    testscene::settypes(m);
  }
  // A unit square in the XY plane at x0 (nodes counter-clockwise from the
  // lower left, normal +Z) or, as a wall, in the plane x = x0 rising from
  // the XY plane (normal -X: both normals into the fold with a square at
  // x0 - 1).
  int square(float x0, bool wall = false) {
    std::vector<int> n;
    if (wall) {
      for (auto [y, z] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}}) n.push_back(testscene::addnode(m, x0, y, z));
    } else {
      for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) n.push_back(testscene::addnode(m, x0 + x, y, 0));
    }
    return testscene::addelement(m, 8, n);
  }
  model::Axis axis(int e, int which) {
    const views::ElementAxes a = views::elementaxes(m, e);
    return which == 0 ? a.e1 : which == 1 ? a.e2 : a.e3;
  }
  model::Model m;
};

TEST_F(AxisCheckTest, NodeOrderReversedAndShifted) {
  const int q = testscene::addelement(m, 8, {1, 2, 3, 4});
  const int t = testscene::addelement(m, 2, {5, 6, 7});
  const int empty = testscene::addelement(m, 0, {8, 9});
  struct Case {
    int e;
    int op;  // 0 mirror, 1 forward, 2 backward
    std::vector<int> after;
  };
  const Case cases[] = {
      {q, 0, {4, 3, 2, 1}}, {q, 1, {2, 3, 4, 1}}, {q, 2, {4, 1, 2, 3}},
      {t, 0, {7, 6, 5}},    {t, 1, {6, 7, 5}},    {t, 2, {7, 5, 6}},  // a triangle turned back
  };
  for (const Case& c : cases) {
    const std::vector<int> before = nodesof(m, c.e);
    if (c.op == 0) mirroraxis(m, c.e);
    else rotateaxis(m, c.e, c.op == 1);
    EXPECT_EQ(nodesof(m, c.e), c.after) << c.e << " op " << c.op;
    for (int j = 0; j < int(before.size()); ++j) m.elements(c.e, j + 1) = before[j];
  }
  mirroraxis(m, empty);
  rotateaxis(m, empty, true);
  EXPECT_EQ(m.elements(empty, 1), 8);
  EXPECT_EQ(m.elements(empty, 2), 9);
}

TEST_F(AxisCheckTest, NormalsOfNeighboursAgreeAfterTheCheck) {
  struct Case {
    const char* what;
    bool fold, flip;
    bool reversed;
  };
  const Case cases[] = {
      {"coplanar, same normals", false, false, false},
      {"coplanar, opposite normals", false, true, true},
      {"folded, both normals into the fold", true, false, false},
      {"folded, one normal out of the fold", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testscene::sizetables(m, {100, 100, 5, 2, 10, 10, 2});
    testscene::settypes(m);
    const int e1 = square(0);
    const int e2 = square(1, c.fold);
    if (c.flip) mirroraxis(m, e2);
    const std::vector<int> before = nodesof(m, e2);
    localcheck(m, AxisCheck{}, e1, e2);
    EXPECT_EQ(nodesof(m, e2) != before, c.reversed);
    if (!c.fold) {
      EXPECT_GT(axis(e2, 2)[2] * axis(e1, 2)[2], 0);
    }
  }
}

TEST_F(AxisCheckTest, InPlaneDirectionByAngleOrByNodeShift) {
  struct Case {
    int shift;            // forward shifts of the neighbour before the check
    double angle;         // Homogenize: the angle it gets
    std::vector<int> modify;  // Modify: the node order it gets
  };
  // Neighbour nodes 5, 6, 7, 8 counter-clockwise from the lower left.
  const Case cases[] = {
      {0, 0, {5, 6, 7, 8}},
      {1, std::numbers::pi / 2, {5, 6, 7, 8}},
      {2, std::numbers::pi, {5, 6, 7, 8}},
      {3, -std::numbers::pi / 2, {5, 6, 7, 8}},
  };
  for (bool homogenize : {true, false}) {
    for (const Case& c : cases) {
      testscene::sizetables(m, {100, 100, 5, 2, 10, 10, 2});
      testscene::settypes(m);
      const int e1 = square(0);
      const int e2 = square(1);
      for (int i = 0; i < c.shift; ++i) rotateaxis(m, e2, true);
      AxisCheck check;
      check.homogenize = homogenize;
      localcheck(m, check, e1, e2);
      if (homogenize) {
        EXPECT_NEAR(m.elemrot[e2], c.angle, 1e-9) << c.shift;
        // Checked again, an aligned neighbour keeps its angle.
        localcheck(m, check, e1, e2);
        EXPECT_NEAR(m.elemrot[e2], c.angle, 1e-9) << c.shift;
      } else {
        EXPECT_EQ(nodesof(m, e2), c.modify) << c.shift;
        EXPECT_EQ(m.elemrot[e2], 0);
      }
      EXPECT_NEAR(axis(e2, 0)[0], 1, 1e-9) << c.shift << " homogenize " << homogenize;
    }
  }
}

TEST_F(AxisCheckTest, AStripWithRandomNodeOrdersWalksIntoGlobalX) {
  std::mt19937 rng(7);
  const int count = 12;
  for (int i = 0; i < count; ++i) {
    const int e = square(float(i));
    for (int k = int(rng() % 4); k > 0; --k) rotateaxis(m, e, true);
    if (rng() % 2) mirroraxis(m, e);
  }
  for (bool homogenize : {true, false}) {
    model::Model strip = m;
    AxisCheck check;
    check.homogenize = homogenize;
    setrefaxis(strip, check, 1);
    for (int e = 2; e <= count; ++e) localcheck(strip, check, e - 1, e);
    for (int e = 1; e <= count; ++e) {
      const views::ElementAxes a = views::elementaxes(strip, e);
      if (homogenize || e > 1) {
        EXPECT_NEAR(a.e1[0], 1, 1e-6) << "element " << e << " homogenize " << homogenize;
      }
      EXPECT_NEAR(a.e3[2], 1, 1e-9) << "element " << e;
    }
  }
}

TEST_F(AxisCheckTest, StartElementTakesTheReferenceFrame) {
  const int e = square(0);
  rotateaxis(m, e, true);  // x along global Y
  AxisCheck own;
  own.globalref = false;
  own.homogenize = true;
  setrefaxis(m, own, e);
  EXPECT_FALSE(own.refpending);
  EXPECT_NEAR(m.elemrot[e], 0, 1e-12);
  AxisCheck global;
  global.homogenize = true;
  setrefaxis(m, global, e);
  EXPECT_NEAR(axis(e, 0)[0], 1, 1e-9);
  // A second start element of the same walk keeps the frame.
  global.frame[0] = {0, 1, 0};
  setrefaxis(m, global, e);
  EXPECT_NEAR(axis(e, 0)[1], 1, 1e-9);
}

}  // namespace
