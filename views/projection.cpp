#include "views/projection.h"

#include <algorithm>
#include <cmath>

namespace views {

float degtorad(double deg) { return static_cast<float>(deg / 180.0 * 3.14159265358979); }

Camera defaultcamera(int v) {
  static const double angles[5][2] = {{0, 0}, {45, 45}, {90, -90}, {0, 90}, {0, 0}};
  Camera c;
  int i = (v >= 1 && v <= 4) ? v : 0;
  c.viewelev = degtorad(angles[i][0]);
  c.viewazim = degtorad(angles[i][1]);
  return c;
}

float clampzoom(double z) {
  if (!(z > 0)) return 1.0f;  // 0, negative or NaN
  if (z < kMinZoom) return kMinZoom;
  if (z > kMaxZoom) return kMaxZoom;
  return static_cast<float>(z);
}

float zoomhalf(float z) {
  z = clampzoom(z);
  return z / 2 >= kMinZoom ? z / 2 : z;
}

float zoomdouble(float z) {
  z = clampzoom(z);
  return z * 2 <= kMaxZoom ? z * 2 : z;
}

void setview(Projection& p, const Camera& c) {
  p.ca = std::cos(static_cast<double>(c.viewazim));
  p.sa = std::sin(static_cast<double>(c.viewazim));
  p.ce = std::cos(static_cast<double>(c.viewelev));
  p.se = std::sin(static_cast<double>(c.viewelev));
  p.ceca = p.ce * p.ca;
  p.cesa = p.ce * p.sa;
  p.case_ = p.ca * p.se;
  p.sase = p.sa * p.se;
  p.ex = c.viewzoom * c.viewx;
  p.ey = c.viewzoom * c.viewy;
  p.ez = c.viewzoom * c.viewz;
}

void projectpoint(Projection& p, const Camera& c, const Layout& l) {
  const double dx = p.curx - p.ex, dy = p.cury - p.ey, dz = p.curz - p.ez;
  p.curu = -p.sa * dx + p.ca * dy;
  p.curv = -p.case_ * dx - p.sase * dy + p.ce * dz;
  p.curw = p.ceca * dx + p.cesa * dy + p.se * dz;
  const float eye = c.viewaw + c.viewdist;
  const double g = static_cast<double>(eye) - p.curw;
  const double f = g == 0 ? 0.0 : c.viewdist / g;
  p.projx = f * p.curu;
  p.projy = f * p.curv;
  p.scrx = l.viewwidth / 2 + l.scalex * p.projx;
  p.scry = l.viewheight / 2 - l.scaley * p.projy;
}

void unproject(Projection& p, const Camera& c, const Layout& l) {
  // Depth of the picture plane point: AW divided by the perspective factor
  // of depth 0. Without a usable perspective (Distance or AW + Distance of
  // 0) the plane at depth AW is taken.
  const double aw = c.viewaw, dist = c.viewdist;
  double w = aw;
  if (dist != 0 && aw + dist != 0) w = aw * (aw + dist) / dist;
  p.projx = l.scalex != 0 ? (p.scrx - l.viewwidth / 2) / l.scalex : 0.0;
  p.projy = l.scaley != 0 ? (l.viewheight / 2 - p.scry) / l.scaley : 0.0;
  p.curu = p.projx;
  p.curv = p.projy;
  p.curw = w;
  const double ca = std::cos(static_cast<double>(c.viewazim));
  const double sa = std::sin(static_cast<double>(c.viewazim));
  const double ce = std::cos(static_cast<double>(c.viewelev));
  const double se = std::sin(static_cast<double>(c.viewelev));
  const double x = ce * ca * w - sa * p.curu - ca * se * p.curv;
  const double y = ce * sa * w + ca * p.curu - sa * se * p.curv;
  const double z = se * w + ce * p.curv;
  p.curx = static_cast<double>(c.viewzoom * c.viewx) + x;
  p.cury = static_cast<double>(c.viewzoom * c.viewy) + y;
  p.curz = static_cast<double>(c.viewzoom * c.viewz) + z;
}

void unprojectpoint(Projection& p, const Camera& c, const Layout& l) {
  unproject(p, c, l);
  const double s = c.viewzoom != 0 ? c.viewzoom : 1.0;
  p.refx = p.curx / s;
  p.refy = p.cury / s;
  p.refz = p.curz / s;
}

bool insideslab(const Projection& p, const Camera& c) {
  const float half = c.viewzoom * c.viewdepth / 2;
  return std::fabs(p.curw - c.viewaw) <= half;
}

void clipline(Projection& p, const Camera& c, const Layout& l) {
  const float half = c.viewzoom * c.viewdepth / 2;
  if (std::fabs(p.curw - c.viewaw) > half) {
    p.penup = 1;
    return;
  }
  const double s = p.prevw > c.viewaw ? half : -half;
  const double den = p.curw - p.prevw;
  const double t = den != 0 ? (c.viewaw + s - p.prevw) / den : 0.0;
  p.projx = p.prevu + t * (p.curu - p.prevu);
  p.projy = p.prevv + t * (p.curv - p.prevv);
  p.scrx = l.viewwidth / 2 + l.scalex * p.projx;
  p.scry = l.viewheight / 2 - l.scaley * p.projy;
}

void zoomwindow(Projection& p, const Camera& from, Camera& to, const Layout& l, double x1,
                double y1, double x2, double y2) {
  to = from;
  setview(p, to);
  const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  p.scrx = (x1 + x2) / 2;
  p.scry = (y1 + y2) / 2;
  unprojectpoint(p, to, l);
  to.viewx = static_cast<float>(p.refx);
  to.viewy = static_cast<float>(p.refy);
  to.viewz = static_cast<float>(p.refz);
  const double zoom = clampzoom(to.viewzoom);
  const double m = std::max(dx, dy) / zoom;
  const double s = std::min(l.viewwidth, l.viewheight);
  to.viewzoom = m == 0 ? 1.0f : clampzoom(static_cast<float>(s / m));
}

}  // namespace views
