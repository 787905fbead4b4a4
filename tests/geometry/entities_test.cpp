// Graphic entity geometry: the graded division rule with its guards, curve
// and arc evaluation, the circle through three points (its sweep for every
// half circle), the change of an arc's radius and the line-pair solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "geometry/fixture.h"

using namespace geometry;
using geotest::expectNear;

namespace {

constexpr double kPi = std::numbers::pi;

TEST(Division, GradedParametersAndGuards) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double n, r;
    std::vector<double> t;
    bool guarded;
  };
  const Case cases[] = {
      {"equal spacing", 4, 1, {0, 0.25, 0.5, 0.75, 1}, false},
      {"packed toward point 1", 4, 2, {0, 0.0625, 0.25, 0.5625, 1}, false},
      {"packed toward point 2", 4, 0.5, {0, 0.4375, 0.75, 0.9375, 1}, false},
      {"no divisions count as one", 0, 1, {0, 1}, true},
      {"negative count", -3, 1, {0, 1}, true},
      {"count not a number", nan, 1, {0, 1}, true},
      {"zero factor counts as one", 2, 0, {0, 0.5, 1}, true},
      {"negative factor", 2, -1, {0, 0.5, 1}, true},
      {"infinite factor", 2, inf, {0, 0.5, 1}, true},
      {"factor not a number", 2, nan, {0, 0.5, 1}, true},
      {"a count that is not whole is rounded", 1.6, 1, {0, 0.5, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Division d = division(c.n, c.r);
    EXPECT_EQ(d.guarded, c.guarded);
    ASSERT_EQ(d.n + 1, static_cast<int>(c.t.size()));
    for (int i = 0; i <= d.n; ++i) EXPECT_NEAR(gradedparam(i, d), c.t[i], 1e-12) << "node " << i;
  }
}

TEST(Division, ReversedEntityKeepsItsNodes) {
  geotest::GeoModel gm;
  auto& gr = gm.m.graphics;
  const int g = gm.line({0, 0, 0}, {10, 0, 0}, 5, 2);
  std::vector<double> before;
  for (int i = 0; i <= 5; ++i) before.push_back(10 * gradedparam(i, divisionof(gr, g)));
  reverseentity(gr, g);
  EXPECT_FLOAT_EQ(gr(g, 0, 2), 0.5f);
  expectNear(entitypoint(gr, g, 1), {10, 0, 0}, 0);
  const Division d = divisionof(gr, g);
  for (int i = 0; i <= 5; ++i) EXPECT_NEAR(10 - 10 * gradedparam(i, d), before[5 - i], 1e-5);

  // A factor of 0 is never turned into an infinite one.
  gr(g, 0, 2) = 0;
  reverseentity(gr, g);
  EXPECT_EQ(gr(g, 0, 2), 0.0f);
}

TEST(Curve, QuadraticBezierThroughItsEnds) {
  geotest::GeoModel gm;
  const int g = gm.curve({0, 0, 0}, {2, 0, 0}, {1, 2, 0});
  const Curve c = loadcurve(gm.m.graphics, g);
  expectNear(bezierpoint(c, 0.5), {1, 1, 0}, 1e-12);
  expectNear(bezierpoint(c, 0.25), {0.5, 0.75, 0}, 1e-12);
  expectNear(bezierpoint(c, 0), {0, 0, 0}, 0);
  expectNear(bezierpoint(c, 1), {2, 0, 0}, 0);
}

TEST(Arc, CircleThroughThreePoints) {
  struct Case {
    const char* what;
    Point p1, p2, p3;
    Point centre;
    double radius;
    Point e2, e3;
    double sweep;
  };
  const Case cases[] = {
      {"half circle", {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1, {0, 1, 0}, {0, 0, 1}, kPi},
      {"the long way round through point 3", {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0}, 1,
       {0, -1, 0}, {0, 0, -1}, 1.5 * kPi},
      {"a quarter", {1, 0, 0}, {0, 1, 0}, {0.7071068f, 0.7071068f, 0}, {0, 0, 0}, 1, {0, 1, 0},
       {0, 0, 1}, 0.5 * kPi},
      {"in a vertical plane", {3, 0, 5}, {3, 0, 1}, {3, 2, 3}, {3, 0, 3}, 2, {0, 1, 0}, {-1, 0, 0}, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Arc a = circlethrough(c.p1, c.p2, c.p3);
    ASSERT_TRUE(a.ok);
    expectNear(a.centre, c.centre, 1e-6);
    EXPECT_NEAR(a.radius, c.radius, 1e-6);
    expectNear(a.e1, (1 / c.radius) * (c.p1 - c.centre), 1e-6);
    expectNear(a.e2, c.e2, 1e-6);
    expectNear(a.e3, c.e3, 1e-6);
    EXPECT_NEAR(a.sweep, c.sweep, 1e-6);
    expectNear(pointonarc(a, 0), c.p1, 1e-6);
    expectNear(pointonarc(a, a.sweep), c.p2, 1e-6);
  }
  const Arc half = circlethrough({1, 0, 0}, {-1, 0, 0}, {0, 1, 0});
  expectNear(pointonarc(half, kPi / 2), {0, 1, 0}, 1e-12);
}

TEST(Arc, DegenerateAndNearlyStraightArcs) {
  geotest::GeoModel gm;
  auto& gr = gm.m.graphics;
  // Radius about 500 on a chord of 2: the entity becomes a line for good.
  const int flat = gm.arc({0, 0, 0}, {2, 0, 0}, {1, 0.001f, 0});
  const Arc a = arcgeometry(gr, flat);
  EXPECT_TRUE(a.ok);
  EXPECT_GT(a.radius, 30);
  EXPECT_EQ(kindof(gr, flat), kLine);

  // No circle: three points on one line, or two equal ends. The arc is
  // sampled along its chord and the entity stays as it is.
  for (Point p2 : {Point{2, 0, 0}, Point{0, 0, 0}}) {
    const int g = gm.arc({0, 0, 0}, p2, {1, 0, 0});
    const Shape s = loadshape(gr, g);
    EXPECT_FALSE(s.arc.ok);
    EXPECT_EQ(kindof(gr, g), kArc);
    expectNear(s.at(0.5), 0.5 * p2, 1e-12);
  }
  // A previous good arc leaves nothing behind in a degenerate one.
  const Arc before = circlethrough({1, 0, 0}, {0, 1, 0}, {0, -1, 0});
  EXPECT_NEAR(before.sweep, 1.5 * kPi, 1e-9);
  const Arc degenerate = circlethrough({0, 0, 0}, {2, 0, 0}, {1, 0, 0});
  EXPECT_FALSE(degenerate.ok);
  EXPECT_EQ(degenerate.sweep, 0);
}

// Half circles as the DXF import makes them (single-precision points in any
// plane, any place and size): every one gets a sweep of pi.
TEST(Arc, EveryRandomHalfCircleSweepsPi) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> unit(-1, 1), logsize(-3, 3), place(-100, 100);
  int failures = 0;
  double worst = 0;
  for (int i = 0; i < 20000; ++i) {
    Point n{unit(rng), unit(rng), unit(rng)};
    if (norm(n) < 1e-3) n = {0, 0, 1};
    n = (1 / norm(n)) * n;
    Point u = cross(n, Point{unit(rng), unit(rng), unit(rng)});
    if (norm(u) < 1e-6) u = cross(n, Point{1, 0, 0});
    if (norm(u) < 1e-6) u = cross(n, Point{0, 1, 0});
    u = (1 / norm(u)) * u;
    const Point w = cross(n, u);
    const double r = std::pow(10.0, logsize(rng));
    // Centred at the origin now and then; elsewhere up to 100 radii away.
    const Point c = i % 4 == 0 ? Point{} : r * Point{place(rng), place(rng), place(rng)};
    const Point p1 = rounded(c + r * u), p2 = rounded(c - r * u), p3 = rounded(c + r * w);
    const Arc a = circlethrough(p1, p2, p3);
    const double err = std::fabs(a.sweep - kPi);
    worst = std::max(worst, err);
    if (!a.ok || err > 1e-3) ++failures;
  }
  EXPECT_EQ(failures, 0) << "worst sweep error " << worst;
}

TEST(Arc, NewRadiusMovesPointThree) {
  struct Case {
    const char* what;
    Point p3;
    double radius, used;
    Point newp3;
    RadiusResult result;
  };
  const Case cases[] = {
      {"larger radius", {0, 1, 0}, 2, 2, {0, 2 - std::sqrt(3.0), 0}, RadiusResult::Changed},
      {"below half the chord", {0, 1, 0}, 0.5, 1, {0, 1, 0}, RadiusResult::Changed},
      {"point 3 on the other side", {0, -1, 0}, 2, 2, {0, -(2 - std::sqrt(3.0)), 0},
       RadiusResult::Changed},
      {"more than 15 chords", {0, 1, 0}, 31, 31, {0, 31 - std::sqrt(31.0 * 31 - 1), 0},
       RadiusResult::MadeLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geotest::GeoModel gm;
    auto& gr = gm.m.graphics;
    const int g = gm.arc({1, 0, 0}, {-1, 0, 0}, c.p3);
    double r = c.radius;
    EXPECT_EQ(setarcradius(gr, g, r), c.result);
    EXPECT_DOUBLE_EQ(r, c.used);
    expectNear(entitypoint(gr, g, 3), c.newp3, 1e-5);
    expectNear(entitypoint(gr, g, 1), {1, 0, 0}, 0);
    expectNear(entitypoint(gr, g, 2), {-1, 0, 0}, 0);
    EXPECT_EQ(kindof(gr, g), c.result == RadiusResult::MadeLine ? kLine : kArc);
    if (c.result == RadiusResult::Changed) {
      EXPECT_NEAR(arcgeometry(gr, g).radius, c.used, 1e-5);
    }
  }
  geotest::GeoModel gm;
  const int straight = gm.arc({0, 0, 0}, {2, 0, 0}, {1, 0, 0});
  double r = 5;
  EXPECT_EQ(setarcradius(gm.m.graphics, straight, r), RadiusResult::Degenerate);
  expectNear(entitypoint(gm.m.graphics, straight, 3), {1, 0, 0}, 0);
}

TEST(Entity, DeltaIsTheChord) {
  geotest::GeoModel gm;
  const int g = gm.line({1, 2, 3}, {4, 6, 3});
  double len = 0;
  expectNear(entitydelta(gm.m.graphics, g, len), {3, 4, 0}, 0);
  EXPECT_DOUBLE_EQ(len, 5);
}

TEST(LinePair, ClosestPointsAndCircleRoots) {
  LineWork lw;
  lw.base1 = {0, 0, 0};
  lw.dir1 = {10, 0, 0};
  lw.base2 = {5, -5, 1};
  lw.dir2 = {0, 10, 0};
  intersectparams(lw, 0);
  EXPECT_DOUBLE_EQ(lw.param1, 0.5);
  EXPECT_DOUBLE_EQ(lw.param2, 0.5);
  EXPECT_DOUBLE_EQ(lw.value, 10000);

  lw.dir2 = {20, 0, 0};  // parallel
  intersectparams(lw, 0);
  EXPECT_EQ(lw.value, 0);
  EXPECT_EQ(lw.param1, 0);

  const Arc circle = circlethrough({10, 0, 0}, {-10, 0, 0}, {0, 10, 0});
  lw.base2 = {0, 0, 0};
  lw.dir2 = {20, 0, 0};
  intersectparams(lw, 2, &circle);
  EXPECT_DOUBLE_EQ(lw.value, 1);
  EXPECT_NEAR(lw.param1, -0.5, 1e-9);
  EXPECT_NEAR(lw.param2, 0.5, 1e-9);

  lw.dir2 = {0, 0, 5};  // no extent in x and y
  intersectparams(lw, 2, &circle);
  EXPECT_EQ(lw.value, 0);
  lw.base2 = {0, 20, 0};
  lw.dir2 = {1, 0, 0};  // passes outside
  intersectparams(lw, 2, &circle);
  EXPECT_EQ(lw.value, 0);
}

}  // namespace
