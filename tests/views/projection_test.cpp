#include <gtest/gtest.h>

#include <cmath>

#include "views/projection.h"

using namespace views;

namespace {

const Layout kOne{20, 15, 1, 1};
const Layout kFour{10, 7.5, 0.5, 0.5};

struct Projected {
  double scrx, scry, curw;
};

Projected project(const Camera& c, const Layout& l, double x, double y, double z) {
  Projection p;
  setview(p, c);
  p.curx = c.viewzoom * x;
  p.cury = c.viewzoom * y;
  p.curz = c.viewzoom * z;
  projectpoint(p, c, l);
  return {p.scrx, p.scry, p.curw};
}

}  // namespace

TEST(Projection, DefaultCamerasDrawAxesWhereExpected) {
  // View 4 looks along -X with Y to the right and Z up; view 2 looks down Z
  // with X right and Y up; view 3 looks along -Y with -X right and Z up.
  struct Case {
    int view;
    double x, y, z;
    double right, up;  // in units of viewzoom x scalex cm from the centre
  };
  const Case cases[] = {
      {4, 0, 1, 0, 1, 0}, {4, 0, 0, 1, 0, 1}, {4, 1, 0, 0, 0, 0},
      {2, 1, 0, 0, 1, 0}, {2, 0, 1, 0, 0, 1}, {2, 0, 0, 1, 0, 0},
      {3, -1, 0, 0, 1, 0}, {3, 0, 0, 1, 0, 1}, {3, 0, 1, 0, 0, 0},
  };
  for (const Layout& l : {kOne, kFour}) {
    for (float zoom : {1.0f, 2.5f}) {
      for (const Case& k : cases) {
        Camera c = defaultcamera(k.view);
        c.viewzoom = zoom;
        Projected r = project(c, l, k.x, k.y, k.z);
        const double unit = zoom * l.scalex;
        SCOPED_TRACE(testing::Message() << "view " << k.view << " scalex " << l.scalex
                                        << " zoom " << zoom << " point " << k.x << ","
                                        << k.y << "," << k.z);
        // The default distance makes the projection parallel to about 1e-6.
        EXPECT_NEAR(r.scrx, l.viewwidth / 2 + k.right * unit, 1e-4);
        EXPECT_NEAR(r.scry, l.viewheight / 2 - k.up * unit, 1e-4);
      }
    }
  }
  // The point that looks at view 4's eye lies on the centre with depth = Scale.
  Camera c4 = defaultcamera(4);
  c4.viewzoom = 3;
  EXPECT_NEAR(project(c4, kOne, 1, 0, 0).curw, 3, 1e-6);
}

TEST(Projection, DepthIsSignedDistanceFromThePlaneThroughTheViewPoint) {
  Camera c = defaultcamera(1);  // elevation 45, azimuth 45
  EXPECT_NEAR(project(c, kOne, 1, 1, 0).curw, 1.0, 1e-6);
  EXPECT_NEAR(project(c, kOne, 0, 0, 1).curw, 0.7071, 1e-4);
  EXPECT_NEAR(project(c, kOne, 0, 0, -1).curw, -0.7071, 1e-4);
  // The view point is drawn at the centre in every view and both layouts.
  for (int v = 1; v <= 4; ++v) {
    for (const Layout& l : {kOne, kFour}) {
      Camera cv = defaultcamera(v);
      cv.viewx = 3;
      cv.viewy = -7;
      cv.viewz = 11;
      cv.viewzoom = 0.25f;
      Projected r = project(cv, l, 3, -7, 11);
      EXPECT_NEAR(r.scrx, l.viewwidth / 2, 1e-9);
      EXPECT_NEAR(r.scry, l.viewheight / 2, 1e-9);
    }
  }
}

TEST(Projection, PerspectiveAtAndBehindTheEye) {
  Camera c = defaultcamera(4);
  c.viewdist = 10;
  c.viewaw = 2;
  // On the picture plane the factor is 1.
  Projected plane = project(c, kOne, 2, 1, 0);
  EXPECT_NEAR(plane.scrx, 11, 1e-9);
  // Depth AW + Distance: the denominator is 0 and the point goes to the centre.
  Projected eye = project(c, kOne, 12, 1, 1);
  EXPECT_DOUBLE_EQ(eye.scrx, 10);
  EXPECT_DOUBLE_EQ(eye.scry, 7.5);
  // Behind the eye the factor is negative: drawn mirrored through the centre.
  Projected behind = project(c, kOne, 22, 1, 1);  // g = 12 - 22 = -10, f = -1
  EXPECT_NEAR(behind.scrx, 9, 1e-9);
  EXPECT_NEAR(behind.scry, 8.5, 1e-9);
  // A distance of 0 collapses every point onto the centre, without failing.
  c.viewdist = 0;
  Projected flat = project(c, kOne, 5, 3, 4);
  EXPECT_DOUBLE_EQ(flat.scrx, 10);
  EXPECT_DOUBLE_EQ(flat.scry, 7.5);
}

TEST(Projection, UnprojectThenProjectIsTheIdentity) {
  const double pts[][2] = {{0, 0}, {10, 7.5}, {3.25, 12.5}, {19.9, 0.1}, {-4, 30}};
  for (int v = 1; v <= 4; ++v) {
    for (const Layout& l : {kOne, kFour}) {
      for (float dist : {1000000.0f, 25.0f}) {
        Camera c = defaultcamera(v);
        c.viewx = 1.5f;
        c.viewy = -2;
        c.viewz = 4;
        c.viewzoom = 3;
        c.viewdist = dist;
        for (auto& s : pts) {
          Projection p;
          p.scrx = s[0];
          p.scry = s[1];
          unprojectpoint(p, c, l);
          EXPECT_NEAR(p.refx * c.viewzoom, p.curx, 1e-9);
          setview(p, c);
          projectpoint(p, c, l);
          EXPECT_NEAR(p.scrx, s[0], 1e-5) << "view " << v;
          EXPECT_NEAR(p.scry, s[1], 1e-5) << "view " << v;
        }
      }
    }
  }
}

TEST(Projection, UnprojectLeavesTheReferencePointAlone) {
  Projection p;
  p.refx = 1;
  p.refy = 2;
  p.refz = 3;
  p.scrx = 4;
  p.scry = 5;
  Camera c = defaultcamera(1);
  unproject(p, c, kOne);
  EXPECT_EQ(p.refx, 1);
  EXPECT_EQ(p.refy, 2);
  EXPECT_EQ(p.refz, 3);
  unprojectpoint(p, c, kOne);
  EXPECT_NE(p.refx, 1);
}

TEST(Projection, UnprojectWithoutUsableScaleOrDistanceStaysFinite) {
  Camera c = defaultcamera(2);
  c.viewzoom = 0;
  c.viewdist = 5;
  c.viewaw = -5;  // AW + Distance = 0
  Projection p;
  p.scrx = 12;
  p.scry = 3;
  unprojectpoint(p, c, kOne);
  EXPECT_TRUE(std::isfinite(p.refx) && std::isfinite(p.refy) && std::isfinite(p.refz));
  c.viewdist = 0;
  c.viewaw = 0;
  unprojectpoint(p, c, kOne);
  EXPECT_TRUE(std::isfinite(p.refx) && std::isfinite(p.refy) && std::isfinite(p.refz));
}

TEST(Projection, ClipLineAgainstTheDepthSlab) {
  // View 4: depth is x. Slab |x - AW| <= zoom x depth / 2 = 1.
  Camera c = defaultcamera(4);
  c.viewdepth = 2;
  struct Case {
    double prev[3], cur[3];  // model points, other end first
    bool penup;
    double entryu;           // right component of the entry point
  };
  const Case cases[] = {
      {{5, 2, 0}, {0, 0, 0}, false, 0.4},    // enters through the front plane x = 1
      {{-5, 2, 0}, {0, 0, 0}, false, 0.4},   // enters through the back plane x = -1
      {{5, 2, 0}, {3, 0, 0}, true, 0},       // both ends in front of the slab
      {{-4, 2, 0}, {1.5, 0, 0}, true, 0},    // this end outside on the other side
  };
  for (const Case& k : cases) {
    Projection p;
    setview(p, c);
    p.curx = k.prev[0];
    p.cury = k.prev[1];
    p.curz = k.prev[2];
    projectpoint(p, c, kOne);
    ASSERT_FALSE(insideslab(p, c));
    p.prevu = p.curu;
    p.prevv = p.curv;
    p.prevw = p.curw;
    p.curx = k.cur[0];
    p.cury = k.cur[1];
    p.curz = k.cur[2];
    projectpoint(p, c, kOne);
    const double scrx = p.scrx;
    p.penup = 0;
    clipline(p, c, kOne);
    EXPECT_EQ(p.penup, k.penup ? 1 : 0);
    if (k.penup) {
      EXPECT_EQ(p.scrx, scrx);  // nothing else changes
    } else {
      EXPECT_NEAR(p.projx, k.entryu, 1e-9);
      EXPECT_NEAR(p.scrx, 10 + k.entryu, 1e-9);
    }
  }
  // With the default depth every point is inside.
  Camera d = defaultcamera(1);
  Projection p;
  setview(p, d);
  p.curx = 1e20;
  projectpoint(p, d, kOne);
  EXPECT_TRUE(insideslab(p, d));
}

TEST(Projection, ZoomWindow) {
  Camera from = defaultcamera(4);
  from.viewzoom = 2;
  from.viewdepth = 7;
  Camera to = defaultcamera(1);
  Projection p;
  // Corners that coincide: re-centred on the clicked point, scale 1.
  zoomwindow(p, from, to, kOne, 14, 3.5, 14, 3.5);
  EXPECT_FLOAT_EQ(to.viewy, 2);   // (14 - 10) / 2
  EXPECT_FLOAT_EQ(to.viewz, 2);   // (7.5 - 3.5) / 2
  EXPECT_FLOAT_EQ(to.viewzoom, 1);
  EXPECT_EQ(to.viewazim, from.viewazim);
  EXPECT_EQ(to.viewdepth, 7);
  // A window 2 cm wide and 1 cm high in a 20 x 15 cm view: scale x 7.5.
  zoomwindow(p, from, to, kOne, 9, 6, 11, 7);
  EXPECT_FLOAT_EQ(to.viewzoom, 15.0f);
  EXPECT_FLOAT_EQ(to.viewy, 0);
  EXPECT_FLOAT_EQ(to.viewz, 0.5f);  // 1 cm above the centre at scale 2
  // A window far smaller than the bounds allow stays inside them.
  from.viewzoom = kMaxZoom;
  zoomwindow(p, from, to, kOne, 9, 7, 9.000001, 7);
  EXPECT_LE(to.viewzoom, kMaxZoom);
  EXPECT_GT(to.viewzoom, 0);
}

TEST(Projection, ZoomStepsAreBoundedAndExact) {
  float z = 1;
  for (int i = 0; i < 10; ++i) z = zoomhalf(z);
  EXPECT_EQ(z, 1.0f / 1024);
  for (int i = 0; i < 10; ++i) z = zoomdouble(z);
  EXPECT_EQ(z, 1.0f);
  // Far more presses than the bounds allow: never 0, never infinite, and
  // coming back lands exactly on a power of two again.
  for (int i = 0; i < 500; ++i) z = zoomhalf(z);
  EXPECT_EQ(z, kMinZoom);
  for (int i = 0; i < 500; ++i) z = zoomdouble(z);
  EXPECT_EQ(z, kMaxZoom);
  for (int i = 0; i < 40; ++i) z = zoomhalf(z);
  EXPECT_EQ(z, 1.0f);
  EXPECT_EQ(clampzoom(0), 1.0f);
  EXPECT_EQ(clampzoom(-3), 1.0f);
  EXPECT_EQ(clampzoom(NAN), 1.0f);
  EXPECT_EQ(clampzoom(1e300), kMaxZoom);
  EXPECT_EQ(clampzoom(0.75), 0.75f);
}
