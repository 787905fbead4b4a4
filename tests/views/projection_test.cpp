#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "platform/io/fieldio.h"
#include "views/projection.h"

using namespace views;

namespace {

const Layout kOne{20, 15, 1, 1};
const Layout kFour{10, 7.5, 0.5, 0.5};

// Where the view draws the model point (x, y, z).
Projected project(const Camera& c, const Layout& l, double x, double y, double z) {
  return views::project(c, l, Point3{c.viewzoom * x, c.viewzoom * y, c.viewzoom * z});
}

// An angle as a model file keeps it.
float fromfile(const char* text) { return pio::FieldReader(text).readSingle(); }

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
        EXPECT_NEAR(r.x, l.viewwidth / 2 + k.right * unit, 1e-4);
        EXPECT_NEAR(r.y, l.viewheight / 2 - k.up * unit, 1e-4);
      }
    }
  }
  // The point that looks at view 4's eye lies on the centre with depth = Scale.
  Camera c4 = defaultcamera(4);
  c4.viewzoom = 3;
  EXPECT_NEAR(project(c4, kOne, 1, 0, 0).w, 3, 1e-6);
}

TEST(Projection, DepthIsSignedDistanceFromThePlaneThroughTheViewPoint) {
  Camera c = defaultcamera(1);  // elevation 45, azimuth 45
  EXPECT_NEAR(project(c, kOne, 1, 1, 0).w, 1.0, 1e-6);
  EXPECT_NEAR(project(c, kOne, 0, 0, 1).w, 0.7071, 1e-4);
  EXPECT_NEAR(project(c, kOne, 0, 0, -1).w, -0.7071, 1e-4);
  // The view point is drawn at the centre in every view and both layouts.
  for (int v = 1; v <= 4; ++v) {
    for (const Layout& l : {kOne, kFour}) {
      Camera cv = defaultcamera(v);
      cv.viewx = 3;
      cv.viewy = -7;
      cv.viewz = 11;
      cv.viewzoom = 0.25f;
      Projected r = project(cv, l, 3, -7, 11);
      EXPECT_NEAR(r.x, l.viewwidth / 2, 1e-9);
      EXPECT_NEAR(r.y, l.viewheight / 2, 1e-9);
    }
  }
}

TEST(Projection, PerspectiveAtAndBehindTheEye) {
  Camera c = defaultcamera(4);
  c.viewdist = 10;
  c.viewaw = 2;
  // On the picture plane the factor is 1.
  Projected plane = project(c, kOne, 2, 1, 0);
  EXPECT_NEAR(plane.x, 11, 1e-9);
  // Depth AW + Distance: the denominator is 0 and the point goes to the centre.
  Projected eye = project(c, kOne, 12, 1, 1);
  EXPECT_DOUBLE_EQ(eye.x, 10);
  EXPECT_DOUBLE_EQ(eye.y, 7.5);
  // Behind the eye the factor is negative: drawn mirrored through the centre.
  Projected behind = project(c, kOne, 22, 1, 1);  // g = 12 - 22 = -10, f = -1
  EXPECT_NEAR(behind.x, 9, 1e-9);
  EXPECT_NEAR(behind.y, 8.5, 1e-9);
  // A distance of 0 collapses every point onto the centre, without failing.
  c.viewdist = 0;
  Projected flat = project(c, kOne, 5, 3, 4);
  EXPECT_DOUBLE_EQ(flat.x, 10);
  EXPECT_DOUBLE_EQ(flat.y, 7.5);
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
          const Pointer u = unproject(c, l, s[0], s[1]);
          EXPECT_NEAR(u.model.x * c.viewzoom, u.scaled.x, 1e-9);
          const Projected p = views::project(c, l, u.scaled);
          EXPECT_NEAR(p.x, s[0], 1e-5) << "view " << v;
          EXPECT_NEAR(p.y, s[1], 1e-5) << "view " << v;
          // The pointer's picture-plane point is the one drawn there.
          EXPECT_NEAR(p.px, u.px, 1e-6) << "view " << v;
          EXPECT_NEAR(p.py, u.py, 1e-6) << "view " << v;
        }
      }
    }
  }
}

// A click in a view along an axis lies exactly in the picture plane: its
// depth coordinate is the view point's, with no trace of the other two, for
// angles as the cameras compute them from degrees and as a model file keeps
// them (six decimals), also through the scaled point the adders divide.
TEST(Projection, AClickInAViewOfAPrincipalPlaneHasExactlyThePlanesDepth) {
  struct Case {
    const char* name;
    float elev, azim;
    int depth;  // 0 x, 1 y, 2 z
  };
  const Case cases[] = {
      {"XY from degrees", degtorad(90), degtorad(-90), 2},
      {"XY from a file", fromfile("1.570796"), fromfile("-1.570796"), 2},
      {"XZ from degrees", 0, degtorad(90), 1},
      {"XZ from a file", 0, fromfile("1.570796"), 1},
      {"YZ", 0, 0, 0},
      {"XY from below", fromfile("-1.570796"), fromfile("3.141593"), 2},
  };
  const double clicks[][2] = {{0, 0}, {19.3, 0.4}, {2.7, 14.1}, {-40, 55}};
  for (const Case& k : cases) {
    for (const Layout& l : {kOne, kFour}) {
      Camera c;
      c.viewelev = k.elev;
      c.viewazim = k.azim;
      c.viewx = 512.25f;
      c.viewy = -37.1f;
      c.viewz = -2.63f;
      c.viewzoom = 0.014f;
      const float plane[3] = {c.viewx, c.viewy, c.viewz};
      for (auto& xy : clicks) {
        SCOPED_TRACE(testing::Message() << k.name << " at " << xy[0] << "," << xy[1] << " scalex " << l.scalex);
        const Pointer u = unproject(c, l, xy[0], xy[1]);
        const double model[3] = {u.model.x, u.model.y, u.model.z};
        const double scaled[3] = {u.scaled.x, u.scaled.y, u.scaled.z};
        EXPECT_EQ(model[k.depth], plane[k.depth]);
        EXPECT_EQ(static_cast<float>(scaled[k.depth] / c.viewzoom), plane[k.depth]);
        // And it is drawn where it was clicked.
        const Projected p = views::project(c, l, u.scaled);
        EXPECT_NEAR(p.x, xy[0], 1e-6);
        EXPECT_NEAR(p.y, xy[1], 1e-6);
      }
    }
  }
  // An oblique view is not rounded onto an axis.
  const CosSin near = cossin(degtorad(89.9));
  EXPECT_NE(near.c, 0);
  EXPECT_NEAR(near.c, std::cos(89.9 / 180 * std::numbers::pi), 1e-7);
}

TEST(Projection, ProjectingIsAFunctionOfCameraLayoutAndPointAlone) {
  // The same point gives the same answer whatever was projected before and
  // in whichever view: nothing is carried from one point to the next.
  Camera a = defaultcamera(1), b = defaultcamera(3);
  b.viewzoom = 4;
  b.viewdist = 30;
  const Projection pa(a, kOne), pb(b, kFour);
  const Projected first = pa(1, 2, 3);
  pb(-7, 8, 9);
  pa(100, -50, 25);
  const Projected again = pa(1, 2, 3);
  EXPECT_EQ(first.x, again.x);
  EXPECT_EQ(first.y, again.y);
  EXPECT_EQ(first.w, again.w);
  const Projected once = views::project(a, kOne, Point3{1, 2, 3});
  EXPECT_EQ(first.x, once.x);
  EXPECT_EQ(first.y, once.y);
}

TEST(Projection, UnprojectWithoutUsableScaleOrDistanceStaysFinite) {
  Camera c = defaultcamera(2);
  c.viewzoom = 0;
  c.viewdist = 5;
  c.viewaw = -5;  // AW + Distance = 0
  Pointer p = unproject(c, kOne, 12, 3);
  EXPECT_TRUE(std::isfinite(p.model.x) && std::isfinite(p.model.y) && std::isfinite(p.model.z));
  c.viewdist = 0;
  c.viewaw = 0;
  p = unproject(c, kOne, 12, 3);
  EXPECT_TRUE(std::isfinite(p.model.x) && std::isfinite(p.model.y) && std::isfinite(p.model.z));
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
  const Projection proj(c, kOne);
  for (const Case& k : cases) {
    const Projected from = proj(k.prev[0], k.prev[1], k.prev[2]);
    ASSERT_FALSE(proj.inside(from));
    const Projected to = proj(k.cur[0], k.cur[1], k.cur[2]);
    const std::optional<Projected> in = proj.entry(from, to);
    EXPECT_EQ(!in, k.penup);
    if (in) {
      EXPECT_NEAR(in->px, k.entryu, 1e-9);
      EXPECT_NEAR(in->x, 10 + k.entryu, 1e-9);
      EXPECT_EQ(in->w, to.w);  // the depth stays the end's
    }
  }
  // With the default depth every point is inside.
  Camera d = defaultcamera(1);
  const Projection far(d, kOne);
  EXPECT_TRUE(far.inside(far(1e20, 0, 0)));
}

TEST(Projection, ZoomWindow) {
  Camera from = defaultcamera(4);
  from.viewzoom = 2;
  from.viewdepth = 7;
  // Corners that coincide: re-centred on the clicked point, scale 1.
  Point3 centre;
  Camera to = zoomwindow(from, kOne, 14, 3.5, 14, 3.5, &centre);
  EXPECT_DOUBLE_EQ(centre.y, to.viewy);
  EXPECT_FLOAT_EQ(to.viewy, 2);   // (14 - 10) / 2
  EXPECT_FLOAT_EQ(to.viewz, 2);   // (7.5 - 3.5) / 2
  EXPECT_FLOAT_EQ(to.viewzoom, 1);
  EXPECT_EQ(to.viewazim, from.viewazim);
  EXPECT_EQ(to.viewdepth, 7);
  // A window 2 cm wide and 1 cm high in a 20 x 15 cm view: scale x 7.5.
  to = zoomwindow(from, kOne, 9, 6, 11, 7);
  EXPECT_FLOAT_EQ(to.viewzoom, 15.0f);
  EXPECT_FLOAT_EQ(to.viewy, 0);
  EXPECT_FLOAT_EQ(to.viewz, 0.5f);  // 1 cm above the centre at scale 2
  // A window far smaller than the bounds allow stays inside them.
  from.viewzoom = kMaxZoom;
  to = zoomwindow(from, kOne, 9, 7, 9.000001, 7);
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
