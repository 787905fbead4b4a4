// Levels, bands, band clipping, contour crossings and line pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "post/contour.h"

using namespace post;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double area(const std::array<Point3, 6>& p, int n) {
  double a = 0;
  for (int i = 0; i < n; ++i) {
    const Point3& u = p[i];
    const Point3& v = p[(i + 1) % n];
    a += u.x * v.y - v.x * u.y;
  }
  return std::fabs(a) / 2;
}

double triarea(const FacePoint t[3]) {
  return std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
}

// Fraction of a triangle with corner values a <= b <= c (a linear field)
// whose value lies at or below s.
double below(double a, double b, double c, double s) {
  if (s <= a) return 0;
  if (s >= c) return 1;
  if (s <= b) return (s - a) * (s - a) / ((b - a) * (c - a));
  return 1 - (c - s) * (c - s) / ((c - a) * (c - b));
}

// The value of the linear field of triangle t at point p.
double fieldat(const FacePoint t[3], const Point3& p) {
  const double det = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
  const double l1 = ((p.x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (p.y - t[0].y)) / det;
  const double l2 = ((t[1].x - t[0].x) * (p.y - t[0].y) - (p.x - t[0].x) * (t[1].y - t[0].y)) / det;
  return t[0].value + l1 * (t[1].value - t[0].value) + l2 * (t[2].value - t[0].value);
}

}  // namespace

TEST(Levels, NearestNinthClampedAndSafe) {
  struct Case {
    double v, lo, hi;
    int level;
  } const cases[] = {
      {0, 0, 9, 0},       {9, 0, 9, 9},          {0.5, 0, 9, 1},        // halfway goes up
      {0.49, 0, 9, 0},    {4.6, 0, 9, 5},        {0.54, 0, 9, 1},       // 6 % of the range
      {0.9, 0, 9, 1},     {-1e30, 0, 9, 0},      {1e30, 0, 9, 9},       // beyond a manual range
      {-kInf, 0, 9, 0},   {kInf, 0, 9, 9},       {kNaN, 0, 9, 9},       // not finite
      {5, 5, 5, 9},       {7, 5, 5, 9},          {0, 0, 0, 9},          // empty range
      {5, 0, kNaN, 9},    {5, -kInf, kInf, 9},   {5, 1e308, -1e308, 9}, // no usable range
      {5, 9, 0, 4},       {-250, -250, 40, 0},   {40, -250, 40, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(colorlevel(c.v, c.lo, c.hi), c.level) << c.v << " in " << c.lo << " .. " << c.hi;
}

TEST(Levels, BandsAndContourLevels) {
  EXPECT_DOUBLE_EQ(bandbounds(0, -250, 40).lo, -250);
  EXPECT_DOUBLE_EQ(bandbounds(0, -250, 40).hi, -221);
  EXPECT_DOUBLE_EQ(bandbounds(9, -250, 40).hi, 40);
  EXPECT_DOUBLE_EQ(contourlevel(0, -250, 40), -250);
  EXPECT_DOUBLE_EQ(contourlevel(9, -250, 40), 40);
  // a reversed manual range still gives lo <= hi
  const Band r = bandbounds(2, 10, 0);
  EXPECT_DOUBLE_EQ(r.lo, 7);
  EXPECT_DOUBLE_EQ(r.hi, 8);
  // an empty range collapses every band onto its value
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(bandbounds(k, 3, 3).lo, 3);
    EXPECT_EQ(bandbounds(k, 3, 3).hi, 3);
  }
}

TEST(BandClip, AreasOfALinearFieldAddUpAndMatchTheAnalyticFractions) {
  struct Case {
    FacePoint tri[3];
    double lo, hi;  // display range
  } const cases[] = {
      {{{0, 0, 0, 0}, {4, 0, 0, 3}, {0, 5, 0, 10}}, 0, 10},
      {{{1, 1, 0, 7.5f}, {-2, 3, 0, -1.25f}, {2, 6, 0, 2}}, -1.25, 7.5},
      {{{0, 0, 0, 2}, {3, 0, 0, 13}, {1, 2, 0, 5}}, 0, 20},   // range wider than the field
      {{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 10}}, 0, 10},   // a flat edge at the bottom
      {{{0, 0, 0, 10}, {1, 0, 0, 10}, {0, 1, 0, 0}}, 0, 10},  // a flat edge at the top
  };
  for (const Case& c : cases) {
    float v[3] = {c.tri[0].value, c.tri[1].value, c.tri[2].value};
    std::sort(v, v + 3);
    const double whole = triarea(c.tri);
    double sum = 0;
    std::array<Point3, 6> poly;
    for (int k = 0; k < 10; ++k) {
      const Band b = bandbounds(k, c.lo, c.hi);
      const int n = clipband(c.tri, b.lo, b.hi, poly);
      ASSERT_LE(n, 6);
      const double a = n >= 3 ? area(poly, n) : 0;
      const double expected = whole * (below(v[0], v[1], v[2], b.hi) - below(v[0], v[1], v[2], b.lo));
      EXPECT_NEAR(a, expected, 1e-5 * whole) << "band " << k;
      for (int i = 0; i < n; ++i) {
        // every vertex lies in the band
        const double f = fieldat(c.tri, poly[i]);
        EXPECT_GE(f, b.lo - 1e-4);
        EXPECT_LE(f, b.hi + 1e-4);
      }
      sum += a;
    }
    EXPECT_NEAR(sum, whole, 1e-5 * whole);
  }
}

TEST(BandClip, EqualValuesBoundaryValueAndEmptyBands) {
  std::array<Point3, 6> poly;
  const FacePoint flat[3] = {{0, 0, 0, 0.55f}, {2, 0, 0, 0.55f}, {0, 2, 0, 0.55f}};
  // all three edges flat inside band 5 of 0..1: the whole triangle, in band 5 only
  for (int k = 0; k < 10; ++k) {
    const Band b = bandbounds(k, 0, 1);
    const int n = clipband(flat, b.lo, b.hi, poly);
    EXPECT_EQ(n, k == 5 ? 6 : 0) << k;
    if (k == 5) {
      EXPECT_DOUBLE_EQ(area(poly, n), 2);
    }
  }
  // a common value on the boundary of bands 4 and 5 belongs to both
  const FacePoint edge[3] = {{0, 0, 0, 0.5f}, {2, 0, 0, 0.5f}, {0, 2, 0, 0.5f}};
  for (int k : {4, 5}) {
    const Band b = bandbounds(k, 0, 1);
    EXPECT_EQ(clipband(edge, b.lo, b.hi, poly), 6);
    EXPECT_DOUBLE_EQ(area(poly, 6), 2);
  }
  // a corner value on a band boundary is a vertex of both neighbouring bands
  const FacePoint ramp[3] = {{0, 0, 0, 0}, {4, 0, 0, 0.5f}, {0, 4, 0, 1}};
  for (int k : {4, 5}) {
    const Band b = bandbounds(k, 0, 1);
    const int n = clipband(ramp, b.lo, b.hi, poly);
    bool corner = false;
    for (int i = 0; i < n; ++i) corner = corner || (poly[i].x == 4 && poly[i].y == 0);
    EXPECT_TRUE(corner) << k;
  }
  // a band beyond the values does not meet the triangle
  EXPECT_EQ(clipband(ramp, 2, 3, poly), 0);
  // an empty range: the band is the line where the field equals the value
  const int n = clipband(ramp, 0.25, 0.25, poly);
  ASSERT_GE(n, 2);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(fieldat(ramp, poly[i]), 0.25, 1e-6);
  EXPECT_NEAR(area(poly, n), 0, 1e-12);
  // NaN bounds add nothing
  EXPECT_EQ(clipband(ramp, kNaN, kNaN, poly), 0);
}

TEST(BandClip, SaddleQuadrilateralMeetsAtItsMean) {
  model::Model m;
  m.nodes.redim(1, 4, 3);
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.nodes(0, i + 1, 0) = xy[i][0];
    m.nodes(0, i + 1, 1) = xy[i][1];
  }
  m.nodes(0, 0, 0) = 4;
  FaceTables f;
  f.facecount = 5;
  f.facenodes = {0, 1, 2, 3, 4};
  f.facevalues = {0, 0, 1, 0, 1};
  Face face;
  ASSERT_TRUE(prepareface(m, f, 0, face));
  EXPECT_FLOAT_EQ(f.facevalues[5], 0.5f);
  EXPECT_FLOAT_EQ(face.corner[5].x, 0.5f);
  EXPECT_FLOAT_EQ(face.corner[5].y, 0.5f);
  ASSERT_EQ(face.ntri, 4);
  std::array<double, 10> bandarea{};
  std::array<Point3, 6> poly;
  for (int k = 0; k < 10; ++k) {
    const Band b = bandbounds(k, 0, 1);
    for (int t = 0; t < face.ntri; ++t) {
      const FacePoint tri[3] = {face.corner[face.tri[t][0]], face.corner[face.tri[t][1]],
                                face.corner[face.tri[t][2]]};
      const int n = clipband(tri, b.lo, b.hi, poly);
      if (n >= 3) bandarea[k] += area(poly, n);
    }
  }
  double sum = 0;
  for (int k = 0; k < 10; ++k) {
    sum += bandarea[k];
    EXPECT_NEAR(bandarea[k], bandarea[9 - k], 1e-6) << k;  // symmetric about the mean
    EXPECT_GT(bandarea[k], 0) << k;
  }
  EXPECT_NEAR(sum, 1, 1e-6);
  // each fan triangle has values 0, 1, 0.5: below 0.1 lies 0.1^2 / (0.5 x 1) of it
  EXPECT_NEAR(bandarea[0], 4 * 0.25 * (0.01 / 0.5), 1e-6);
}

TEST(Face, PreparationCentreDeformationAndRefusals) {
  model::Model m;
  m.nodes.redim(1, 4, 3);
  for (int i = 1; i <= 4; ++i) {
    m.nodes(0, i, 0) = static_cast<float>(i);
    m.nodes(1, i, 2) = 1;  // displacement 1 in Z
  }
  m.nodes(0, 0, 0) = 4;
  FaceTables f;
  f.facecount = 5;
  f.facenodes = {0, 1, 2, 3, 4};
  f.facevalues = {0, 1, 2, 3, 4};
  Face face;
  ASSERT_TRUE(prepareface(m, f, 2.0f, face));
  EXPECT_FLOAT_EQ(f.facevalues[5], 2.5f);  // values 1, 2, 3, 4
  EXPECT_FLOAT_EQ(face.corner[5].x, 2.5f);
  EXPECT_FLOAT_EQ(face.corner[1].z, 2.0f);  // displaced by factor x displacement
  EXPECT_EQ(face.minvalue, 1);
  EXPECT_EQ(face.maxvalue, 4);
  // a triangle is one triangle, its centre the mean of three corners
  f.facecount = 4;
  ASSERT_TRUE(prepareface(m, f, 0, face));
  EXPECT_EQ(face.ntri, 1);
  EXPECT_FLOAT_EQ(f.facevalues[5], 2.0f);
  // no face: line elements, springs, nothing; a node outside the table
  for (int count : {0, 1, 2, 3, 6}) {
    f.facecount = count;
    EXPECT_FALSE(prepareface(m, f, 0, face)) << count;
  }
  f.facecount = 4;
  f.facenodes[2] = 5;
  EXPECT_FALSE(prepareface(m, f, 0, face));
  f.facenodes[2] = -1;
  EXPECT_FALSE(prepareface(m, f, 0, face));
}

TEST(ContourCrossings, EdgesInOrderCornersAndFlatEdges) {
  std::array<Point3, 3> x;
  // a level through the middle corner crosses both its edges there
  const FacePoint ramp[3] = {{0, 0, 0, 0}, {2, 0, 0, 1}, {0, 2, 0, 2}};
  ASSERT_EQ(contourcrossings(ramp, 1, x), 3);
  EXPECT_DOUBLE_EQ(x[0].x, 2);  // a->b at b
  EXPECT_DOUBLE_EQ(x[1].x, 2);  // b->c at b
  EXPECT_DOUBLE_EQ(x[2].y, 1);  // c->a halfway
  // an ordinary level: two crossings
  ASSERT_EQ(contourcrossings(ramp, 0.5, x), 2);
  EXPECT_DOUBLE_EQ(x[0].x, 1);
  EXPECT_DOUBLE_EQ(x[1].y, 0.5);
  // a flat edge is skipped
  const FacePoint flat[3] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 0}};
  EXPECT_EQ(contourcrossings(flat, 1, x), 2);
  // outside the values, or NaN: nothing
  EXPECT_EQ(contourcrossings(ramp, 3, x), 0);
  EXPECT_EQ(contourcrossings(ramp, kNaN, x), 0);
}

TEST(LinePieces, CutWhereTheNearestLevelChanges) {
  // ends at the ends of the range: ten pieces, first and last half as long
  const LinePieces p = linepieces(0, 9, 0, 9);
  ASSERT_EQ(p.count, 10);
  EXPECT_FALSE(p.swapped);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(p.piece[k].level, k);
    const double len = p.piece[k].to - p.piece[k].from;
    EXPECT_NEAR(len, (k == 0 || k == 9) ? 1.0 / 18 : 1.0 / 9, 1e-12) << k;
  }
  EXPECT_DOUBLE_EQ(p.piece[9].to, 1);
  // the other order gives the same pieces, drawn from the other end
  const LinePieces q = linepieces(9, 0, 0, 9);
  EXPECT_TRUE(q.swapped);
  ASSERT_EQ(q.count, 10);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(q.piece[k].level, p.piece[k].level);
    EXPECT_DOUBLE_EQ(q.piece[k].to, p.piece[k].to);
  }
  struct Case {
    float f1, f2;
    double lo, hi;
    int count, first, last;
  } const cases[] = {
      {6, 10, 0, 100, 1, 1, 1},          // 6 % and 10 %: one piece of level 1
      {3, 3, 0, 9, 1, 3, 3},             // equal ends
      {5, 5, 5, 5, 1, 9, 9},             // empty range
      {-1e30f, 1e30f, 0, 9, 10, 0, 9},   // far beyond a manual range: still ten
      {-50, 2, 0, 9, 3, 0, 2},           // below the range: level 0 up to the first cut
      {1, 2, 0, 9, 2, 1, 2},
  };
  for (const Case& c : cases) {
    const LinePieces r = linepieces(c.f1, c.f2, c.lo, c.hi);
    ASSERT_EQ(r.count, c.count) << c.f1 << " " << c.f2;
    EXPECT_EQ(r.piece[0].level, c.first);
    EXPECT_EQ(r.piece[r.count - 1].level, c.last);
    EXPECT_EQ(r.piece[0].from, 0);
    EXPECT_EQ(r.piece[r.count - 1].to, 1);
    for (int i = 1; i < r.count; ++i) EXPECT_EQ(r.piece[i].from, r.piece[i - 1].to);
  }
  const LinePieces nan = linepieces(std::numeric_limits<float>::quiet_NaN(), 1, 0, 9);
  ASSERT_EQ(nan.count, 1);
  EXPECT_EQ(nan.piece[0].level, 9);
}
