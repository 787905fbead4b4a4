// Patches: the edge checks, the edge nodes, the meshes of quadrilateral,
// triangular and line patches, and the checks that keep a bad patch from
// being meshed at all.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/fixture.h"

using namespace geometry;
using geotest::expectNear;
using geotest::GeoModel;

namespace {

constexpr double kPi = std::numbers::pi;

PatchDef patchof(const std::string& kind, int type, std::vector<std::vector<int>> sides) {
  PatchDef d;
  d.kind = kind;
  d.elemtype = type;
  d.group = 1;
  for (std::size_t s = 0; s < sides.size(); ++s) d.sides[s + 1] = sides[s];
  return d;
}

// A rectangle 0..w x 0..h, edges as single lines with the given divisions,
// each drawn the way given (true: from its start corner).
PatchDef rectangle(GeoModel& gm, double w, double h, int n1, int n3, int type = 9) {
  const Point a{0, 0, 0}, b{w, 0, 0}, c{0, h, 0}, d{w, h, 0};
  const int e1 = gm.line(b, a, n1);  // drawn backwards on purpose
  const int e2 = gm.line(c, d, n1);
  const int e3 = gm.line(a, c, n3);
  const int e4 = gm.line(d, b, n3);
  return patchof("Quad", type, {{e1}, {e2}, {e3}, {e4}});
}

// Signed area of the triangle (p, q, r) in the x-y plane.
double area(Point p, Point q, Point r) { return 0.5 * cross(q - p, r - p).z; }

// The smallest corner area of the temporary elements (for a quadrilateral
// the triangle at each corner, so a positive value means every element is
// convex and turns the same way as the patch).
double smallestcorner(const GeoModel& gm, int first = 1) {
  double least = 1e300;
  for (int e = first; e <= gm.tmpelementcount(); ++e) {
    const int c = gm.doc.work.tmpelements(e, 4) ? 4 : 3;
    Point p[4];
    for (int k = 0; k < c; ++k) p[k] = gm.tmpnode(gm.doc.work.tmpelements(e, k + 1));
    for (int k = 0; k < c; ++k) least = std::min(least, area(p[k], p[(k + 1) % c], p[(k + c - 1) % c]));
  }
  return least;
}

// ---- edge checks ----------------------------------------------------------

TEST(EdgeChecks, ChainsEdgesFromTheirCorners) {
  GeoModel gm;
  Mesher ms = drawnmesher(gm.doc);
  geotest::Messages msgs;
  msgs.attach(ms);
  // Edge 1 from A (0,0) to B (4,0) picked far piece first, both drawn B to A.
  const int far = gm.line({4, 0, 0}, {2, 0, 0}, 2, 2);
  const int near = gm.line({2, 0, 0}, {0, 0, 0}, 2, 2);
  PatchDef d = rectangle(gm, 4, 3, 4, 3);
  d.sides[1] = {far, near};
  gm.m.graphics(1, 0, 0) = 0;  // the rectangle's own edge 1 is not used
  definepatch(ms, d);
  ASSERT_TRUE(checkpatches(ms)) << (msgs.lines.empty() ? "" : msgs.lines[0]);
  EXPECT_EQ(gm.doc.work.edgework(0, 0), 4);
  EXPECT_EQ(gm.doc.work.patchsides(1, 1), near);
  EXPECT_EQ(gm.doc.work.patchsides(1, 2), far);
  for (int g : {near, far}) EXPECT_FLOAT_EQ(gm.m.graphics(g, 0, 2), 0.5f);
  expectNear(entitypoint(gm.m.graphics, near, 1), {0, 0, 0}, 0);
  expectNear(entitypoint(gm.m.graphics, far, 2), {4, 0, 0}, 0);
  // Edge 4 (drawn D to B) now runs B to D.
  expectNear(entitypoint(gm.m.graphics, gm.doc.work.patchsides(4, 1), 1), {4, 0, 0}, 0);
  EXPECT_EQ(ms.meshedge, 2);
  EXPECT_TRUE(msgs.lines.empty());

  // A second check changes nothing.
  const auto before = gm.m.graphics.data;
  ASSERT_TRUE(checkpatches(ms));
  EXPECT_EQ(gm.m.graphics.data, before);
}

TEST(EdgeChecks, JoinsOnlyStrictlyWithinTheTolerance) {
  for (float gap : {0.25f, 0.2497f}) {
    SCOPED_TRACE(gap);
    GeoModel gm;
    Mesher ms = drawnmesher(gm.doc);
    ms.mergetol = 0.25;
    geotest::Messages msgs;
    msgs.attach(ms);
    PatchDef d = rectangle(gm, 4, 3, 2, 2);
    // Edge 3 starts `gap` away from A.
    setentitypoint(gm.m.graphics, d.sides[3][0], 1, {-gap, 0, 0});
    definepatch(ms, d);
    const bool ok = checkpatches(ms);
    EXPECT_EQ(ok, gap < 0.25f);
    if (!ok) {
      ASSERT_EQ(msgs.lines.size(), 1u);
      EXPECT_EQ(msgs.lines[0], "Error: Edge 1 and edge 3 have no common joint");
      // Nothing was reordered or turned around.
      expectNear(entitypoint(gm.m.graphics, d.sides[1][0], 1), {4, 0, 0}, 0);
    }
  }
}

TEST(EdgeChecks, BrokenEdgesAreReported) {
  GeoModel gm;
  Mesher ms = drawnmesher(gm.doc);
  geotest::Messages msgs;
  msgs.attach(ms);
  PatchDef d = rectangle(gm, 4, 3, 2, 2);
  const int stray = gm.line({10, 10, 0}, {11, 10, 0});
  d.sides[4].push_back(stray);
  definepatch(ms, d);
  EXPECT_FALSE(checkpatches(ms));
  ASSERT_EQ(msgs.lines.size(), 1u);
  EXPECT_EQ(msgs.lines[0], "Error: Edge 4 is not continues");

  // "Transit" chains edge 1 only and leaves the edge count.
  msgs.lines.clear();
  d = rectangle(gm, 4, 3, 2, 2);
  d.kind = "Transit";
  definepatch(ms, d);
  gm.doc.work.edgework(0, 0) = 7;
  EXPECT_TRUE(checkpatches(ms));
  EXPECT_EQ(gm.doc.work.edgework(0, 0), 7);
  EXPECT_EQ(ms.meshedge, 1);

  // A line patch passes with one edge, its entities as picked.
  d = patchof("Line", 1, {{stray, d.sides[1][0]}});
  definepatch(ms, d);
  EXPECT_TRUE(checkpatches(ms));
  EXPECT_EQ(gm.doc.work.edgework(0, 0), 1);
  EXPECT_EQ(gm.doc.work.patchsides(1, 1), stray);
}

// ---- edge nodes -------------------------------------------------------------

TEST(EdgeNodes, OneNodePerJointAndTwoPerCorner) {
  GeoModel gm;
  gm.doc.work.tmpnodes(0, 0) = 10;  // nodes made before
  Mesher ms = drawnmesher(gm.doc);
  PatchDef d = rectangle(gm, 5, 4, 3, 2);
  // Edge 1 as two lines of 2 and 3 divisions instead.
  gm.m.graphics(d.sides[1][0], 0, 0) = 0;
  const int first = gm.line({0, 0, 0}, {2, 0, 0}, 2);
  const int second = gm.line({2, 0, 0}, {5, 0, 0}, 3);
  d.sides[1] = {first, second};
  gm.m.graphics(d.sides[2][0], 0, 1) = 5;
  definepatch(ms, d);
  ASSERT_TRUE(checkpatches(ms));
  ASSERT_TRUE(edgenodes(ms));
  EXPECT_EQ(gm.doc.work.edgework(1, 0), 6);  // 2 + 3 divisions, one joint node
  EXPECT_EQ(gm.doc.work.edgework(2, 0), 6);
  EXPECT_EQ(gm.doc.work.edgework(3, 0), 3);
  EXPECT_EQ(gm.doc.work.edgework(4, 0), 3);
  EXPECT_EQ(gm.tmpnodecount(), 10 + 18);
  EXPECT_EQ(gm.doc.work.edgework(1, 1), 11);
  const double x[] = {0, 1, 2, 3, 4, 5};
  for (int j = 1; j <= 6; ++j) expectNear(gm.tmpnode(static_cast<int>(gm.doc.work.edgework(1, j))), {x[j - 1], 0, 0}, 1e-6);
  // Each edge makes its own corner nodes.
  expectNear(gm.tmpnode(static_cast<int>(gm.doc.work.edgework(3, 1))), {0, 0, 0}, 0);
  EXPECT_NE(gm.doc.work.edgework(3, 1), gm.doc.work.edgework(1, 1));
}

TEST(EdgeNodes, GradedAlongLinesCurvesAndArcs) {
  GeoModel gm;
  Mesher ms = drawnmesher(gm.doc);
  // A triangle whose edges are a graded line, an arc and a curve.
  const int e1 = gm.line({0, 0, 0}, {4, 0, 0}, 4, 2);
  const int e2 = gm.arc({4, 0, 0}, {0, 4, 0}, {4 * std::cos(kPi / 4), 4 * std::sin(kPi / 4), 0}, 4);
  const int e3 = gm.curve({0, 4, 0}, {0, 0, 0}, {-1, 2, 0}, 4, 0.5);
  PatchDef d = patchof("Triang", 2, {{e1}, {e2}, {e3}});
  definepatch(ms, d);
  ASSERT_TRUE(checkpatches(ms));
  ASSERT_TRUE(edgenodes(ms));
  const double t1[] = {0, 0.0625, 0.25, 0.5625, 1};
  for (int j = 1; j <= 5; ++j) expectNear(gm.tmpnode(static_cast<int>(gm.doc.work.edgework(1, j))), {4 * t1[j - 1], 0, 0}, 1e-6);
  for (int j = 1; j <= 5; ++j) {
    const double a = (j - 1) * kPi / 8;
    expectNear(gm.tmpnode(static_cast<int>(gm.doc.work.edgework(2, j))), {4 * std::cos(a), 4 * std::sin(a), 0}, 1e-5);
  }
  const Curve c = loadcurve(gm.m.graphics, e3);
  const double t3[] = {0, 0.4375, 0.75, 0.9375, 1};
  for (int j = 1; j <= 5; ++j) expectNear(gm.tmpnode(static_cast<int>(gm.doc.work.edgework(3, j))), bezierpoint(c, t3[j - 1]), 1e-6);
}

// ---- meshes -------------------------------------------------------------------

TEST(PatchMesh, NodeAndElementCounts) {
  struct Case {
    const char* what;
    const char* kind;
    int type;
    int n1, n3;  // divisions of edges 1 (and 2) and 3 (and 4)
    int nodes, elements;
  };
  const Case cases[] = {
      {"quadrilaterals 4 x 3", "Quad", 9, 4, 3, 2 * 5 + 2 * 4 + 3 * 2, 12},
      {"one column between edges 3 and 4", "Quad", 9, 1, 3, 2 * 2 + 2 * 4, 3},
      {"one row between edges 1 and 2", "Quad", 9, 4, 1, 2 * 5 + 2 * 2, 4},
      {"one triangle", "Triang", 2, 1, 1, 6, 1},
      {"triangles with 3 nodes per edge", "Triang", 2, 2, 2, 9, 4},
      {"triangles with 7 nodes per edge", "Triang", 2, 6, 6, 21 + 10, 36},
      {"line elements along a rectangle", "Quad", 1, 4, 3, 5 + 5 + 4 + 4, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoModel gm;
    Mesher ms = drawnmesher(gm.doc);
    geotest::Messages msgs;
    msgs.attach(ms);
    std::vector<PatchDef> defs;
    if (std::string(c.kind) == "Quad") {
      defs.push_back(rectangle(gm, 4, 3, c.n1, c.n3, c.type));
    } else {
      const int e1 = gm.line({0, 0, 0}, {3, 0, 0}, c.n1);
      const int e2 = gm.line({3, 0, 0}, {0, 3, 0}, c.n1);
      const int e3 = gm.line({0, 3, 0}, {0, 0, 0}, c.n1);
      defs.push_back(patchof("Triang", c.type, {{e1}, {e2}, {e3}}));
    }
    ASSERT_TRUE(buildpatches(ms, defs)) << (msgs.lines.empty() ? "" : msgs.lines[0]);
    EXPECT_EQ(gm.tmpnodecount(), c.nodes);
    EXPECT_EQ(gm.tmpelementcount(), c.elements);
    for (int e = 1; e <= gm.tmpelementcount(); ++e) {
      EXPECT_EQ(gm.doc.work.tmpelements(e, 0), c.type);
      EXPECT_EQ(gm.doc.work.tmpelements(e, 5), 1);
    }
    if (c.type != 1) {
      EXPECT_GT(smallestcorner(gm), 0);
    }
  }
}

TEST(PatchMesh, RectangleGetsTheBilinearGridExactly) {
  GeoModel gm;
  Mesher ms = drawnmesher(gm.doc);
  std::vector<PatchDef> defs{rectangle(gm, 4, 2, 4, 2)};
  ASSERT_TRUE(buildpatches(ms, defs));
  for (int k = 1; k <= 5; ++k)
    for (int j = 1; j <= 3; ++j) expectNear(gm.tmpnode(gm.doc.work.edgegrid(k, j)), {k - 1.0, j - 1.0, 0}, 0);
  // Element 1 is the cell at corner A, its nodes turning from edge 1 toward
  // edge 3; elements run column by column.
  const int want[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k)
    expectNear(gm.tmpnode(gm.doc.work.tmpelements(1, k + 1)), {1.0 * want[k][0], 1.0 * want[k][1], 0}, 0);
  expectNear(gm.tmpnode(gm.doc.work.tmpelements(2, 1)), {0, 1, 0}, 0);
}

// A quarter annulus between circles of radius 1 and 2: the linearly blended
// Coons patch of the two arcs and the two radial lines puts every node of
// column k on the circle of radius 1 + s and row j at the angle t x 90.
TEST(PatchMesh, CoonsPatchReproducesCurvedEdges) {
  GeoModel gm;
  Mesher ms = drawnmesher(gm.doc);
  const double c45 = std::cos(kPi / 4);
  const int e1 = gm.line({1, 0, 0}, {2, 0, 0}, 5);
  const int e2 = gm.line({0, 1, 0}, {0, 2, 0}, 5);
  const int e3 = gm.arc({1, 0, 0}, {0, 1, 0}, {c45, c45, 0}, 8);
  const int e4 = gm.arc({2, 0, 0}, {0, 2, 0}, {2 * c45, 2 * c45, 0}, 8);
  std::vector<PatchDef> defs{patchof("Quad", 9, {{e1}, {e2}, {e3}, {e4}})};
  ASSERT_TRUE(buildpatches(ms, defs));
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 9; ++j) {
      const Point p = gm.tmpnode(gm.doc.work.edgegrid(k, j));
      const double s = (k - 1) / 5.0, t = (j - 1) / 8.0;
      EXPECT_NEAR(std::hypot(p.x, p.y), 1 + s, 2e-6) << k << "," << j;
      EXPECT_NEAR(std::atan2(p.y, p.x), t * kPi / 2, 2e-6) << k << "," << j;
    }
  EXPECT_GT(smallestcorner(gm), 0);
}

// Bowed edges, convex and concave, on quadrilaterals and triangles, with
// graded divisions: every element keeps a positive area at each corner.
TEST(PatchMesh, BowedEdgesKeepEveryElementPositive) {
  struct Case {
    const char* what;
    const char* kind;
    double bow1, bow2, bow3, bow4;  // sagitta of each edge, outward positive
    float r1;                       // factor of edge 1
  };
  const Case cases[] = {
      {"quad, top bulging out", "Quad", 0, 0.3, 0, 0, 1},
      {"quad, top bowed in", "Quad", 0, -0.3, 0, 0, 1},
      {"quad, left bowed in and bottom graded", "Quad", 0, 0, -0.25, 0, 2},
      {"quad, all edges bowed in", "Quad", -0.15, -0.15, -0.15, -0.15, 1},
      {"triangle, hypotenuse bulging out", "Triang", 0, 0.3, 0, 0, 1},
      {"triangle, hypotenuse bowed in", "Triang", 0, -0.2, 0, 0, 1},
      {"triangle, base bowed in", "Triang", -0.15, 0, 0, 0, 1},
      {"triangle, all edges bowed in and base graded", "Triang", -0.1, -0.1, -0.1, 0, 1.5},
      {"triangle, all edges bulging out", "Triang", 0.15, 0.15, 0.15, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoModel gm;
    Mesher ms = drawnmesher(gm.doc);
    geotest::Messages msgs;
    msgs.attach(ms);
    const bool quad = std::string(c.kind) == "Quad";
    const Point a{0, 0, 0}, b{1, 0, 0}, cc = quad ? Point{0, 1, 0} : Point{0, 1, 0}, d{1, 1, 0};
    const Point centroid = quad ? Point{0.5, 0.5, 0} : Point{1 / 3.0, 1 / 3.0, 0};
    // An edge from p to q bowed by `bow` away from the patch's centre.
    auto edge = [&](Point p, Point q, double bow, int n, float r) {
      if (bow == 0) return gm.line(p, q, n, r);
      const Point mid = 0.5 * (p + q);
      Point out = cross(q - p, Point{0, 0, 1});
      if (dot(out, mid - centroid) < 0) out = -1.0 * out;
      out = (1 / norm(out)) * out;
      return gm.arc(p, q, mid + bow * out, n, r);
    };
    const int n = 8;
    std::vector<PatchDef> defs;
    if (quad) {
      defs.push_back(patchof("Quad", 9,
                             {{edge(a, b, c.bow1, n, c.r1)}, {edge(cc, d, c.bow2, n, 1)},
                              {edge(a, cc, c.bow3, n, 1)}, {edge(b, d, c.bow4, n, 1)}}));
    } else {
      defs.push_back(patchof("Triang", 2,
                             {{edge(a, b, c.bow1, n, c.r1)}, {edge(b, cc, c.bow2, n, 1)},
                              {edge(cc, a, c.bow3, n, 1)}}));
    }
    ASSERT_TRUE(buildpatches(ms, defs)) << (msgs.lines.empty() ? "" : msgs.lines[0]);
    EXPECT_GT(smallestcorner(gm), 0);
  }
}

TEST(LineMesh, ChainsOfLineElements) {
  struct Case {
    const char* what;
    std::vector<int> kinds;  // entities of the side, end to end
    std::vector<int> ndiv;
    int nodes, elements;
  };
  const Case cases[] = {
      {"one line of 4 divisions", {kLine}, {4}, 5, 4},
      {"two lines of 2 and 3 divisions", {kLine, kLine}, {2, 3}, 7, 5},
      {"an arc of 3 divisions", {kArc}, {3}, 4, 3},
      {"an arc followed by a line: no gap at the joint", {kArc, kLine}, {3, 2}, 7, 5},
      {"a curve between two lines", {kLine, kCurve, kLine}, {1, 4, 1}, 9, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoModel gm;
    gm.doc.work.tmpnodes(0, 0) = 10;
    Mesher ms = drawnmesher(gm.doc);
    std::vector<int> side;
    Point p{0, 0, 0};
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
      const Point q = p + Point{2, 0, 0};
      const Point mid = 0.5 * (p + q) + Point{0, 0.5, 0};
      side.push_back(gm.add(c.kinds[k], p, q, mid, static_cast<float>(c.ndiv[k]), 1));
      p = q;
    }
    std::vector<PatchDef> defs{patchof("Line", 1, {side})};
    ASSERT_TRUE(buildpatches(ms, defs));
    EXPECT_EQ(gm.tmpnodecount(), 10 + c.nodes);
    EXPECT_EQ(gm.tmpelementcount(), c.elements);
    EXPECT_EQ(gm.doc.work.edgework(1, 0), c.nodes);
    EXPECT_EQ(gm.doc.work.edgework(1, 1), 11);
    // Every element joins a node to the one made just before it.
    for (int e = 1; e <= gm.tmpelementcount(); ++e) {
      EXPECT_EQ(gm.doc.work.tmpelements(e, 0), 1);
      EXPECT_EQ(gm.doc.work.tmpelements(e, 2), gm.doc.work.tmpelements(e, 1) + 1);
      EXPECT_EQ(gm.doc.work.tmpelements(e, 3), 0);
    }
    // The chain ends where the side ends.
    expectNear(gm.tmpnode(10 + c.nodes), p, 1e-6);
  }
}

// A patch that cannot be meshed as it stands is refused whole: nothing of
// it (or of the patches built with it) reaches the temporary tables.
TEST(PatchBuild, RefusesBadPatchesWhole) {
  struct Case {
    const char* what;
    std::function<void(GeoModel&, std::vector<PatchDef>&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"opposite edges differ", [](GeoModel& gm, std::vector<PatchDef>& d) {
         gm.m.graphics(d[1].sides[2][0], 0, 1) = 3;
       }, "Patch 2:  Number of nodes of Edge 1 and Edge 2 should be equal. "},
      {"edges 2 and 4 do not meet", [](GeoModel& gm, std::vector<PatchDef>& d) {
         setentitypoint(gm.m.graphics, d[1].sides[2][0], 2, {4, 3.5, 0});
       }, "Patch 2: Error: Edge 2 and edge 4 have no common joint"},
      {"an entity without divisions", [](GeoModel& gm, std::vector<PatchDef>& d) {
         gm.m.graphics(d[1].sides[3][0], 0, 1) = 0;
       }, "Patch 2: Error: Graphic element " + std::to_string(7) + " has no divisions"},
      {"a factor of zero", [](GeoModel& gm, std::vector<PatchDef>& d) {
         gm.m.graphics(d[1].sides[1][0], 0, 2) = 0;
       }, "Patch 2: Error: Graphic element 5 has no usable distribution factor"},
      {"an element type that does not fit", [](GeoModel&, std::vector<PatchDef>& d) { d[1].elemtype = 2; },
       "Patch 2: Error: Element type 2 does not fit mesh type Quad"},
      {"a deleted entity on an edge", [](GeoModel& gm, std::vector<PatchDef>& d) {
         gm.m.graphics(d[1].sides[4][0], 0, 0) = 0;
       }, "Patch 2: Error: Graphic element 8 on edge 4 does not exist"},
      {"an edge with more nodes than an edge holds", [](GeoModel& gm, std::vector<PatchDef>& d) {
         for (int s : {3, 4}) gm.m.graphics(d[1].sides[s][0], 0, 1) = 60;
       }, "Patch 2:  To many nodes on edge  3 "},
      {"an empty edge", [](GeoModel&, std::vector<PatchDef>& d) { d[1].sides[3].clear(); },
       "Patch 2: Error: Edge 3 is not defined"},
      {"a mesh type that cannot be generated", [](GeoModel&, std::vector<PatchDef>& d) { d[1].kind = "Transit"; },
       "Patch 2: Error: Mesh type Transit cannot be generated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoModel gm;
    gm.doc.work.tmpnodes(0, 0) = 3;
    gm.doc.work.tmpelements(0, 0) = 1;
    Mesher ms = drawnmesher(gm.doc);
    geotest::Messages msgs;
    msgs.attach(ms);
    std::vector<PatchDef> defs{rectangle(gm, 4, 3, 2, 2), rectangle(gm, 4, 3, 2, 2)};
    defs[0].number = 1;
    defs[1].number = 2;
    c.spoil(gm, defs);
    EXPECT_FALSE(buildpatches(ms, defs));
    EXPECT_FALSE(ms.meshok);
    EXPECT_EQ(gm.tmpnodecount(), 3);
    EXPECT_EQ(gm.tmpelementcount(), 1);
    ASSERT_FALSE(msgs.lines.empty());
    EXPECT_EQ(msgs.lines.back(), c.message);
  }
}

TEST(PatchBuild, FullTemporaryTablesAreTold) {
  GeoModel gm(40, 100);  // room for 40 temporary nodes
  Mesher ms = drawnmesher(gm.doc);
  std::vector<PatchDef> defs{rectangle(gm, 4, 3, 5, 5)};  // 24 + 16 nodes
  ASSERT_TRUE(buildpatches(ms, defs));
  EXPECT_EQ(gm.tmpnodecount(), 40);
  defs = {rectangle(gm, 4, 3, 1, 1)};
  EXPECT_FALSE(buildpatches(ms, defs));
  EXPECT_EQ(gm.tmpnodecount(), 40);
  EXPECT_EQ(gm.tmpelementcount(), 25);
  ASSERT_EQ(gm.said.size(), 1u);
  EXPECT_EQ(gm.said[0], "Increase number of nodes or elements on Model declaration form. Do: [File,modelsize..]");
}

TEST(PatchBuild, PatchRecord) {
  GeoModel gm;
  Mesher ms = drawnmesher(gm.doc);
  std::vector<PatchDef> defs{rectangle(gm, 4, 3, 2, 2)};
  ASSERT_TRUE(buildpatches(ms, defs));
  ASSERT_TRUE(addpatch(ms, 1));
  EXPECT_EQ(gm.m.patches(1, 0, 0), 4);
  EXPECT_EQ(gm.m.patches(1, 0, 1), 9);
  EXPECT_EQ(gm.m.patches(1, 0, 2), 1);
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(gm.m.patches(1, s, 0), 1);
    EXPECT_EQ(gm.m.patches(1, s, 1), s);
  }
  ms.patchkind = "Line";
  ASSERT_TRUE(addpatch(ms, 2));
  EXPECT_EQ(gm.m.patches(2, 0, 0), 1);
  EXPECT_EQ(gm.m.patches(2, 2, 0), 0);
  EXPECT_FALSE(addpatch(ms, gm.m.patches.ubound0() + 1));
  ms.patchkind = "Transit";
  EXPECT_FALSE(addpatch(ms, 3));
}

}  // namespace

namespace {

// The imported entities are meshed the same way; a two-node type meshes
// side 1 alone.
TEST(PatchBuild, ImportedPatches) {
  struct Case {
    const char* kind;
    int type;
    int nodes, elements;
  };
  const Case cases[] = {{"Quad", 9, 2 * 3 + 2 * 3 + 1, 4}, {"Quad", 1, 3, 2}, {"Line", 1, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " of type " + std::to_string(c.type));
    GeoModel gm(100, 100, 20, 20);
    model::Document& p = gm.doc;
    auto& tg = p.work.tmpgraphics;
    const Point corner[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (int g = 1; g <= 4; ++g) {
      newentity(tg, g, kLine);
      tg(g, 0, 1) = 2;
      setentitypoint(tg, g, 1, corner[g - 1]);
      setentitypoint(tg, g, 2, corner[g % 4]);
    }
    tg(0, 0, 0) = 4;
    // Sides as the import lists a face: bottom, top, left, right.
    const int sides[5] = {0, 1, 3, 4, 2};
    for (int s = 1; s <= 4; ++s) {
      p.work.patchsides(s, 0) = 1;
      p.work.patchsides(s, 1) = sides[s];
    }
    p.current.patchkind = c.kind;
    EXPECT_TRUE(meshimportedpatch(p, c.type, 1));
    EXPECT_EQ(static_cast<int>(p.work.tmpnodes(0, 0)), c.nodes);
    EXPECT_EQ(p.work.tmpelements(0, 0), c.elements);
    EXPECT_EQ(p.model.graphics(0, 0, 0), 0);  // the drawn entities are not touched
  }
  // A face whose sides do not close is refused with a message box.
  GeoModel gm(100, 100, 20, 20);
  gm.doc.current.patchkind = "Quad";
  EXPECT_FALSE(meshimportedpatch(gm.doc, 9, 1));
  EXPECT_EQ(gm.doc.work.tmpelements(0, 0), 0);  // no element made
  EXPECT_EQ(gm.said, std::vector<std::string>{"Error: Edge 1 is not defined"});
}

}  // namespace
