#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene.h"

using namespace views;
using model::Axis;

namespace {

constexpr double kPi = std::numbers::pi;

void expectaxis(const Axis& a, const Axis& b, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << what << " component " << k;
}

}  // namespace

TEST(LocalAxes, ConventionTable) {
  struct Case {
    const char* name;
    std::vector<std::array<float, 3>> nodes;
    double elemrot, sectiondeg;
    Axis e1, e2, e3;
    std::array<float, 3> centre;
    int type = 0;  // 0: a shell, a triangle or a beam by the node count
  };
  const Case cases[] = {
      {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}},
      {"square reversed", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, 0, 0, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0.5f, 0.5f, 0}},
      {"square elemrot pi/2", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kPi / 2, 0, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}},
      {"triangle", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2.0f / 3, 1.0f / 3, 0}},
      {"line along +Z", {{0, 0, 0}, {0, 0, 3}}, 0, 0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1.5f}},
      {"line along -Z", {{0, 0, 3}, {0, 0, 0}}, 0, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1.5f}},
      {"line along X", {{0, 0, 0}, {3, 0, 0}}, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, 0, 0}},
      {"line along X, section 90", {{0, 0, 0}, {3, 0, 0}}, 0, 90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1.5f, 0, 0}},
      // elemrot belongs to plane elements: a line element ignores it
      {"line along X, elemrot", {{0, 0, 0}, {3, 0, 0}}, 1.0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, 0, 0}},
      {"bar along X, section 90", {{0, 0, 0}, {3, 0, 0}}, 0, 90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1.5f, 0, 0}, 1},
      // A gap's group holds its clearance where a beam's holds the section
      // rotation: a gap turns by no angle, whatever its clearance.
      {"gap along X, clearance 90", {{0, 0, 0}, {3, 0, 0}}, 0, 90, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, 0, 0}, 14},
      {"gap along Z, clearance 0.5", {{0, 0, 0}, {0, 0, 3}}, 0, 0.5, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1.5f}, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene sc;
    std::vector<int> n;
    for (auto& p : c.nodes) n.push_back(sc.addnode(p[0], p[1], p[2]));
    const int type = c.type ? c.type : n.size() == 4 ? 6 : n.size() == 3 ? 2 : 7;
    const int e = sc.addelement(type, n, 2);
    sc.m.elemrot[e] = c.elemrot;
    sc.m.groupprop(2, model::kSectionRotation) = c.sectiondeg;
    const ElementAxes a = elementaxes(sc.m, e);
    ASSERT_TRUE(a.valid);
    expectaxis(a.e1, c.e1, "e1");
    expectaxis(a.e2, c.e2, "e2");
    expectaxis(a.e3, c.e3, "e3");
    EXPECT_FLOAT_EQ(a.cx, c.centre[0]);
    EXPECT_FLOAT_EQ(a.cy, c.centre[1]);
    EXPECT_FLOAT_EQ(a.cz, c.centre[2]);
  }
}

TEST(LocalAxes, DegenerateAndMissingElementsGiveNoAxes) {
  Scene sc;
  const int a = sc.addnode(1, 1, 1), b = sc.addnode(2, 2, 2), c = sc.addnode(3, 3, 3);
  const int line0 = sc.addelement(1, {a, a});           // coincident ends
  const int tri = sc.addelement(2, {a, b, c});          // collinear corners
  const int spring = sc.addelement(16, {a});            // one node
  const int bad = sc.addelement(1, {a, 99});            // node outside the model
  sc.m.elements(5, 0) = 0;                              // empty slot
  for (int e : {line0, tri, spring, bad, 5, 0, 1000}) {
    const ElementAxes ax = elementaxes(sc.m, e);
    EXPECT_FALSE(ax.valid) << e;
    for (double v : ax.e1) EXPECT_EQ(v, 0.0);
  }
  EXPECT_FLOAT_EQ(elementaxes(sc.m, tri).cx, 2);  // the centre is still there
  sc.s.options.unitlength = 0.5;
  sc.topview(2);
  drawallaxes(sc.s, 2);
  EXPECT_TRUE(sc.rec[2].ops.empty());
}

TEST(LocalAxes, DrawnFromTheCentreOnThePictureOnly) {
  Scene sc;
  sc.topview(1);
  const int e = sc.addquad({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  sc.s.options.unitlength = 0.5;
  pui::RecordingSurface paper;
  sc.s.printer = &paper;
  sc.s.printing = 1;  // while printing: still on the picture, not on paper
  drawelemaxes(sc.s, e, 1);
  const auto lines = sc.ops(1, "line");
  ASSERT_EQ(lines.size(), 3u);
  const char* colors[3] = {"#ff0000", "#00ff00", "#0000ff"};
  const double ends[3][2] = {{12, 6.5}, {11, 5.5}, {11, 6.5}};  // x: +1 cm, y: up 1 cm, z: toward the eye
  for (int k = 0; k < 3; ++k) {
    const auto n = numbers(lines[k]);
    EXPECT_NEAR(n[0], 11, 1e-5);
    EXPECT_NEAR(n[1], 6.5, 1e-5);
    EXPECT_NEAR(n[2], ends[k][0], 1e-5) << k;
    EXPECT_NEAR(n[3], ends[k][1], 1e-5) << k;
    EXPECT_TRUE(has(lines[k], colors[k]));
  }
  EXPECT_TRUE(paper.ops.empty());

  // An element outside the view's element set: axes computed, nothing drawn.
  sc.clearrecords();
  sc.s.viewsets.viewset[1] = 2;
  sc.s.viewsets.viewcount[1] = 1;
  const ElementAxes a = drawelemaxes(sc.s, e, 1);
  EXPECT_TRUE(a.valid);
  EXPECT_TRUE(sc.rec[1].ops.empty());
  sc.doc.work.elemviewflag(1, e) = 1;
  drawelemaxes(sc.s, e, 1);
  EXPECT_EQ(sc.ops(1, "line").size(), 3u);
}
