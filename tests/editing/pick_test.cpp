// Picking of nodes, elements, patches and graphic points in a view, the snap
// test and the snap onto an entity's division points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "editing/fixture.h"

using editing::findelement;
using editing::findgraphic;
using editing::findnode;
using editing::findonline;
using editing::findpatch;
using editing::PickKinds;

namespace {

constexpr double kPi = std::numbers::pi;

// View 4 (elevation 0, azimuth 0) shows y to the right and z up; x points
// at the eye, so points that differ in x alone lie behind each other.
struct NodeTie {
  const char* name;
  std::vector<std::array<float, 3>> nodes;
  std::array<double, 3> click;
  int expected;
};

TEST(Pick, NodeTiesAndDistances) {
  const NodeTie cases[] = {
      {"behind each other: nearer in space to the clicked point", {{-5, 0, 0}, {2, 0, 0}}, {0, 0, 0}, 2},
      {"behind each other, numbered the other way", {{2, 0, 0}, {-5, 0, 0}}, {0, 0, 0}, 1},
      {"coincident nodes: the lower number", {{3, 0, 0}, {3, 0, 0}}, {0, 0, 0}, 1},
      {"equal on the plane and in space: the lower number", {{0, 1, 0}, {0, -1, 0}}, {0, 0, 0}, 1},
      {"nearer on the plane beats nearer in space", {{0, 0.5f, 0}, {50, 0.3f, 0}}, {0, 0, 0}, 2},
      {"no distance limit", {{0, 1e6f, 0}}, {0, 0, 0}, 1},
      {"empty model", {}, {0, 0, 0}, 0},
  };
  for (const NodeTie& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    for (const auto& n : c.nodes) f.node(n[0], n[1], n[2]);
    f.clickat(c.click[0], c.click[1], c.click[2]);
    const double cx = f.click.scaled.x, cy = f.click.scaled.y, cz = f.click.scaled.z;
    auto pv = f.view();
    findnode(f.m, f.ps, pv, PickKinds{});
    EXPECT_EQ(f.ps.picknode, c.expected);
    EXPECT_EQ(f.ps.pickentity, 0);
    if (c.expected == 0) {
      // The pick settles on the clicked point.
      EXPECT_DOUBLE_EQ(f.ps.at.x, cx);
      EXPECT_DOUBLE_EQ(f.ps.at.y, cy);
      EXPECT_DOUBLE_EQ(f.ps.at.z, cz);
    } else {
      // The pick settles on the picked node, scaled.
      const auto& n = c.nodes[c.expected - 1];
      EXPECT_FLOAT_EQ(static_cast<float>(f.ps.at.y), n[1]);
      EXPECT_FLOAT_EQ(static_cast<float>(f.ps.at.z), n[2]);
      EXPECT_DOUBLE_EQ(f.ps.snapdist, f.ps.pickbest);
    }
  }
}

TEST(Pick, ScaledViewComparesScaledPoints) {
  EditFixture f;
  f.cam.viewzoom = 4;
  f.node(0, 1, 0);
  f.node(0, 0.2f, 0);
  f.clickat(0, 0.25, 0);
  auto pv = f.view();
  findnode(f.m, f.ps, pv, PickKinds{});
  EXPECT_EQ(f.ps.picknode, 2);
  EXPECT_NEAR(f.ps.snapdist, 4 * 0.05, 1e-6);
  EXPECT_NEAR(f.ps.at.y, 4 * 0.2, 1e-6);
}

// A free node nearest to the pointer, and a beam farther away.
struct FreeNodeView {
  const char* name;
  int viewset, viewcount;
  int expected;
};

TEST(Pick, FreeNodesInGroupViews) {
  const FreeNodeView cases[] = {
      {"view of all elements: the free node", 0, 0, 3},
      {"group view showing the beam: a node of the beam", 1, 1, 1},
      {"group view marking no element: nodes of elements only", 1, 0, 1},
      {"selection view showing the beam", 2, 1, 1},
  };
  for (const FreeNodeView& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    f.node(0, 5, 0);
    f.node(0, 6, 0);
    f.node(0, 0.1f, 0);
    f.element(7, {1, 2});
    f.set.viewset = c.viewset;
    f.set.viewcount = c.viewcount;
    if (c.viewcount) f.d.work.elemviewflag(1, 1) = 1;
    f.clickat(0, 0, 0);
    auto pv = f.view();
    findnode(f.m, f.ps, pv, PickKinds{});
    EXPECT_EQ(f.ps.picknode, c.expected);
  }
}

TEST(Pick, ElementsByCentroidAmongShownOnes) {
  EditFixture f;
  f.node(0, -1, 0);
  f.node(0, 1, 0);
  f.node(6, -1, 0);
  f.node(6, 1, 0);
  f.node(0, 10, 0);
  f.node(0, 12, 0);
  f.element(7, {1, 2});  // centre (0, 0, 0)
  f.element(7, {3, 4});  // centre (6, 0, 0): behind on the plane, farther in space
  f.element(7, {5, 6});
  f.clickat(0, 0, 0);
  const double cy = f.click.scaled.y;
  auto pv = f.view();
  findelement(f.m, f.ps, pv);
  EXPECT_EQ(f.ps.pickelem, 1);
  EXPECT_DOUBLE_EQ(f.ps.at.y, cy);  // the clicked point again

  f.showonly({3});
  f.clickat(0, 0, 0);
  auto pv2 = f.view();
  findelement(f.m, f.ps, pv2);
  EXPECT_EQ(f.ps.pickelem, 3);

  EditFixture empty;
  empty.clickat(0, 0, 0);
  auto pv3 = empty.view();
  findelement(empty.m, empty.ps, pv3);
  EXPECT_EQ(empty.ps.pickelem, 0);
}

TEST(Pick, PatchesByTheMeanOfTheirEntities) {
  EditFixture f;
  const int a = f.entity(1, {{0, 1, -1}, {0, 1, 1}});
  const int b = f.entity(1, {{0, -1, -1}, {0, -1, 1}});
  auto& p = f.m.patches;
  p(1, 0, 0) = 1;  // a side without entities
  p(1, 1, 0) = 0;
  p(2, 0, 0) = 1;
  p(2, 1, 0) = 1;
  p(2, 1, 1) = a;
  p(3, 0, 0) = 1;
  p(3, 1, 0) = 1;
  p(3, 1, 1) = b;
  p(0, 0, 0) = 3;
  f.clickat(0, 0, 0);
  auto pv = f.view();
  findpatch(f.m, f.ps, pv);
  EXPECT_EQ(f.ps.pickpatch, 2);  // patches 2 and 3 are as near: the lower number

  f.clickat(0, -0.9, 0);
  auto pv2 = f.view();
  findpatch(f.m, f.ps, pv2);
  EXPECT_EQ(f.ps.pickpatch, 3);
}

TEST(Pick, NodeAgainstGraphicPoint) {
  struct Case {
    const char* name;
    float lineStart;  // y of the line's point 1; the line runs on to y = -3
    PickKinds kinds;
    int node, entity;
  };
  const Case cases[] = {
      {"as near: the node", -1, {true, true, true}, 1, 0},
      {"graphic point strictly nearer", -0.9f, {true, true, true}, 0, 1},
      {"graphics not shown: never competes", -0.9f, {true, true, false}, 1, 0},
      {"only graphics selectable", -0.9f, {false, true, true}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    f.node(0, 1, 0);
    f.entity(1, {{0, c.lineStart, 0}, {0, -3, 0}});
    f.ps.snapgpoint = 7;
    f.clickat(0, 0, 0);
    auto pv = f.view();
    findnode(f.m, f.ps, pv, c.kinds);
    EXPECT_EQ(f.ps.picknode, c.node);
    EXPECT_EQ(f.ps.pickentity, c.entity);
    if (c.entity) {
      EXPECT_EQ(f.ps.pickpoint, 1);
      EXPECT_NEAR(f.ps.at.y, c.lineStart, 1e-6);
      EXPECT_NEAR(f.ps.snapdist, 0.9, 1e-6);
    }
    // The graphic-point search ran only when both graphics marks are set.
    EXPECT_EQ(f.ps.snapgpoint, c.kinds.graphicsshown && c.kinds.graphics ? 1 : 7);
  }
}

TEST(Pick, OnlyGraphicsSelectablePicksAFarPoint) {
  EditFixture f;
  f.entity(1, {{0, 1e6f, 0}, {0, 2e6f, 0}});
  f.clickat(0, 0, 0);
  auto pv = f.view();
  findnode(f.m, f.ps, pv, PickKinds{false, true, true});
  EXPECT_EQ(f.ps.pickentity, 1);
  EXPECT_EQ(f.ps.pickpoint, 1);
}

TEST(Pick, GraphicLines) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::vector<float>>> lines;
    std::array<double, 3> click;
    int entity, point;
    double dist;
  };
  const Case cases[] = {
      {"long line near its middle: the nearer end", {{{0, -10, 0}, {0, 10, 0}}}, {0, 1, 0}, 1, 2, 9},
      {"pointer on an end point", {{{0, 2, 3}, {0, 5, 3}}}, {0, 2, 3}, 1, 1, 0},
      {"both ends as far: point 1", {{{0, -1, 0}, {0, 1, 0}}}, {0, 0, 1}, 1, 1, std::sqrt(2.0)},
      {"seen end-on: never picked", {{{-1, 0, 0}, {5, 0, 0}}}, {0, 0, 0}, 0, 0, editing::kFar},
      {"two lines as near: the lower number",
       {{{0, 1, -5}, {0, 1, 5}}, {{0, -1, -5}, {0, -1, 5}}},
       {0, 0, 0},
       1,
       1,
       std::sqrt(26.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    for (const auto& l : c.lines) f.entity(1, l);
    f.clickat(c.click[0], c.click[1], c.click[2]);
    auto pv = f.view();
    findgraphic(f.m, f.ps, pv);
    EXPECT_EQ(f.ps.pickentity, c.entity);
    EXPECT_EQ(f.ps.pickpoint, c.point);
    if (std::isinf(c.dist))
      EXPECT_TRUE(std::isinf(f.ps.pickdist));
    else
      EXPECT_NEAR(f.ps.pickdist, c.dist, 1e-6);
  }
}

TEST(Pick, NodeNearerThanTheEndOfALongLineWins) {
  EditFixture f;
  f.entity(1, {{0, -10, 0}, {0, 10, 0}});
  f.node(0, 0, 5);
  f.clickat(0, 1, 0);
  auto pv = f.view();
  findnode(f.m, f.ps, pv, PickKinds{true, true, true});
  EXPECT_EQ(f.ps.picknode, 1);
  EXPECT_EQ(f.ps.pickentity, 0);
  EXPECT_EQ(f.ps.snapgpoint, 1);
}

// An arc of radius 1 in the y-z plane around the origin, from (0, 1, 0) at
// angle 0 to (0, 0, 1) at 90 degrees; the point at angle a is
// (0, cos a, sin a).
struct ArcSample {
  const char* name;
  double pointer;   // angle of the pointer on the arc, degrees
  double linedist;  // a line entity this far from the pointer competes
  int entity;       // 1 the arc, 2 the line
};

TEST(Pick, ArcsAreSampledEveryFiveDegreesAfterTheirStart) {
  const ArcSample cases[] = {
      {"the start itself is no sample", 1, 0.03, 2},
      {"the first sample lies 5 degrees on", 4.5, 0.03, 1},
      {"a sample at 45 degrees", 45, 0.001, 1},
      {"the last sample is the end", 90, 0.001, 1},
  };
  for (const ArcSample& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    f.entity(3, {{0, 1, 0}, {0, 0, 1}, {0, 0.70710678f, 0.70710678f}});
    const double a = c.pointer * kPi / 180;
    const double y = std::cos(a), z = std::sin(a);
    f.entity(1, {{0, static_cast<float>(y - 0.5), static_cast<float>(z + c.linedist)},
                 {0, static_cast<float>(y + 0.5), static_cast<float>(z + c.linedist)}});
    f.clickat(0, y, z);
    auto pv = f.view();
    findgraphic(f.m, f.ps, pv);
    EXPECT_EQ(f.ps.pickentity, c.entity);
  }
}

TEST(Pick, ArcOfTwoDegreesHasNoSample) {
  EditFixture f;
  const double a = 2 * kPi / 180;
  f.entity(3, {{0, 1, 0},
               {0, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))},
               {0, static_cast<float>(std::cos(a / 2)), static_cast<float>(std::sin(a / 2))}});
  f.clickat(0, std::cos(a / 2), std::sin(a / 2));
  auto pv = f.view();
  findgraphic(f.m, f.ps, pv);
  EXPECT_EQ(f.ps.pickentity, 0);
}

TEST(Pick, CurvePicksItsNearestDefiningPoint) {
  EditFixture f;
  f.entity(2, {{0, -1, 2}, {0, 1, 2}, {0, 0, 3}});
  f.clickat(0, 0.3, 2.5);
  auto pv = f.view();
  findgraphic(f.m, f.ps, pv);
  EXPECT_EQ(f.ps.pickentity, 1);
  EXPECT_EQ(f.ps.pickpoint, 3);
  EXPECT_NEAR(f.ps.pickdist, std::hypot(0.3, 0.5), 1e-6);
  f.clickat(0, -1, 2);  // on its start: both ends are samples
  auto pv2 = f.view();
  findgraphic(f.m, f.ps, pv2);
  EXPECT_EQ(f.ps.pickpoint, 1);
  EXPECT_NEAR(f.ps.pickdist, 0, 1e-9);
}

TEST(Pick, FindOnLine) {
  struct Case {
    const char* name;
    float factor;
    bool node;  // a node right under the pointer
    double clicky;
    double expecty;  // the current point (model) afterwards
    int picknode;
  };
  const Case cases[] = {
      {"equal divisions: the quarter point", 1, false, 1.1, 1.0, 0},
      {"factor 2: the point at 1/16", 2, false, 0.2, 0.25, 0},
      {"factor 2: the point at 9/16", 2, false, 2.2, 2.25, 0},
      {"factor 0.5: the point at 7/16", 0.5f, false, 1.8, 1.75, 0},
      {"a node nearer than every division point", 1, true, 1.3, 0.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    if (c.node) f.node(0, static_cast<float>(c.clicky), 0.01f);
    f.entity(1, {{0, 0, 0}, {0, 4, 0}}, 4, c.factor);
    f.clickat(0, c.clicky, 0);
    auto pv = f.view();
    findnode(f.m, f.ps, pv, PickKinds{true, true, true});
    const double best = f.ps.pickbest;
    const std::optional<views::Point3> on = findonline(f.m, f.ps, pv, 1);
    ASSERT_TRUE(on);
    EXPECT_NEAR(on->y, c.expecty, 1e-6);
    EXPECT_EQ(f.ps.picknode, c.picknode);
    if (c.node)
      EXPECT_DOUBLE_EQ(f.ps.snapdist, best);
    else
      EXPECT_NEAR(f.ps.snapdist, std::fabs(c.clicky - c.expecty), 1e-6);
  }
}

TEST(Pick, SnapDecideAtTwiceTheUnitLength) {
  struct Case {
    double dist;
    bool keeps;
  };
  const Case cases[] = {{0.3, true}, {1.0, true}, {std::nextafter(1.0, 2.0), false}, {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist);
    editing::PickState s;
    s.found = {1, 2, 3};
    s.at = {9, 9, 9};
    s.picknode = 4;
    s.pickentity = 5;
    s.snapdist = c.dist;
    editing::snapdecide(s, 0.5);
    EXPECT_EQ(s.picknode, c.keeps ? 4 : 0);
    EXPECT_EQ(s.pickentity, c.keeps ? 5 : 0);
    EXPECT_DOUBLE_EQ(s.at.y, c.keeps ? 9 : 2);
  }
}

// A click's reach in a plane view is the ring's width (0.15 cm) over the
// scale.
TEST(Pick, TheReachOfAClickInAPlaneViewIsTheRingWidthOverTheScale) {
  views::Camera zoomed = views::defaultcamera(3);
  zoomed.viewzoom = 0.0003f;
  zoomed.viewx = 30000;
  const double z = views::clampzoom(zoomed.viewzoom);
  EXPECT_NEAR(editing::pickprecision(zoomed, {20, 15, 1, 1}, {z * 1, z * 2, z * 3}), 0.15 / 0.0003, 1e-3);
}

}  // namespace
