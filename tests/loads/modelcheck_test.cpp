// The model check's walks over a group: a flat mesh with random node
// orders ends with every local x along global X (Homogenize) or along its
// neighbours' (Modify) and every normal the same way; a mesh folded at 90
// degrees is walked across the fold; only shown elements start a walk; and
// the reversal of a group's elements.
#include <gtest/gtest.h>

#include <random>

#include "loads/modelcheck.h"
#include "support/scene.h"
#include "views/elements.h"

using namespace loads;

namespace {

class ModelCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    testscene::sizetables(doc, {2000, 2000, 5, 3, 10, 10, 2});
    testscene::settypes(m);
    m.groupprop(0, 0) = 2;
    m.groupname[1] = "Deck";
    m.groupname[2] = "Wall";
  }
  // Turns and mirrors every element at random.
  void scramble(unsigned seed) {
    std::mt19937 rng(seed);
    for (int e = 1; e <= m.slotcount(); ++e) {
      for (int k = int(rng() % 4); k > 0; --k) rotateaxis(m, e, true);
      if (rng() % 2) mirroraxis(m, e);
    }
  }
  views::ElementAxes axes(int e) { return views::elementaxes(m, e); }

  model::Document doc;
  model::Model& m = doc.model;
};

TEST_F(ModelCheck, FlatMeshWithRandomNodeOrdersAgreesAfterTheWalk) {
  testscene::addgridmesh(m, 8);
  scramble(11);
  browse(doc, true, true, {});
  for (int e = 1; e <= m.slotcount(); ++e) {
    EXPECT_NEAR(axes(e).e1[0], 1, 1e-6) << e;
    EXPECT_NEAR(axes(e).e3[2], 1, 1e-6) << e;
  }
  scramble(12);
  browse(doc, false, true, {});
  const model::Axis x1 = axes(1).e1, z1 = axes(1).e3;
  for (int e = 1; e <= m.slotcount(); ++e) {
    EXPECT_EQ(m.elemrot[e], 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(axes(e).e1[i], x1[i], 1e-6) << e;
      EXPECT_NEAR(axes(e).e3[i], z1[i], 1e-6) << e;
    }
  }
}

TEST_F(ModelCheck, WalkCrossesAFold) {
  // A deck of 4 x 2 squares in z = 0 (x 0..4) and a wall of 2 x 2 squares in
  // x = 4 rising from its edge, all of one group.
  auto node = [&](float x, float y, float z) { return testscene::addnode(m, x, y, z); };
  std::vector<std::vector<int>> deck(5, std::vector<int>(3)), wall(3, std::vector<int>(3));
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 2; ++j) deck[i][j] = node(float(i), float(j), 0);
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= 2; ++j) wall[k][j] = k == 0 ? deck[4][j] : node(4, float(j), float(k));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j)
      testscene::addelement(m, 8, {deck[i][j], deck[i + 1][j], deck[i + 1][j + 1], deck[i][j + 1]});
  const int firstwall = m.slotcount() + 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      testscene::addelement(m, 8, {wall[k][j], wall[k][j + 1], wall[k + 1][j + 1], wall[k + 1][j]});
  scramble(5);
  browse(doc, true, true, {});
  const double nz = axes(1).e3[2], nx = axes(firstwall).e3[0];
  EXPECT_NEAR(std::fabs(nz), 1, 1e-9);
  EXPECT_NEAR(std::fabs(nx), 1, 1e-9);
  // Both normals point into the fold, or both out of it.
  EXPECT_LT(nz * nx, 0);
  for (int e = 1; e <= m.slotcount(); ++e) {
    const views::ElementAxes a = axes(e);
    if (e < firstwall) {
      EXPECT_NEAR(a.e3[2], nz, 1e-9) << e;
      EXPECT_NEAR(a.e1[0], 1, 1e-6) << e;
    } else {
      EXPECT_NEAR(a.e3[0], nx, 1e-9) << e;
      // The wall's elements agree with each other.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.e1[i], axes(firstwall).e1[i], 1e-6) << e;
    }
  }
}

TEST_F(ModelCheck, OnlyShownElementsOfTheGroupStartAWalk) {
  testscene::addgridmesh(m, 2);  // four shells of group 1
  m.elemgroup[4] = 2;
  mirroraxis(m, 2);
  const model::Model before = m;
  // Nothing shown: nothing changes.
  browse(doc, false, true, [](int) { return false; });
  EXPECT_EQ(m.elements.data, before.elements.data);
  // Only element 4 (group 2, alone) shown: group 1 is not walked.
  browse(doc, false, true, [](int e) { return e == 4; });
  EXPECT_EQ(m.elements.data, before.elements.data);
  browse(doc, false, true, {});
  EXPECT_NE(m.elements.data, before.elements.data);
  EXPECT_GT(axes(2).e3[2] * axes(1).e3[2], 0);
}

TEST_F(ModelCheck, FlipReversesTheNamedGroups) {
  const int q = testscene::addelement(m, 8, {1, 2, 3, 4}, 1);
  const int t = testscene::addelement(m, 2, {5, 6, 7}, 1);
  const int b = testscene::addelement(m, 7, {8, 9}, 1);
  const int s = testscene::addelement(m, 16, {10}, 1);
  const int other = testscene::addelement(m, 8, {1, 2, 3, 4}, 2);
  m.elemrot[q] = 0.5;
  flip(m, "Deck");
  const std::vector<std::pair<int, std::vector<int>>> expected = {
      {q, {2, 1, 4, 3}}, {t, {5, 7, 6}}, {b, {9, 8}}, {s, {10}}, {other, {1, 2, 3, 4}}};
  for (const auto& [e, nodes] : expected)
    for (int j = 0; j < int(nodes.size()); ++j) EXPECT_EQ(m.elements(e, j + 1), nodes[j]) << e;
  EXPECT_EQ(m.elemrot[q], -0.5);
  flip(m, "deck");  // names compare exactly
  EXPECT_EQ(m.elements(q, 1), 2);
}

}  // namespace
