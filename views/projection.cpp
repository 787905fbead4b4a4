#include "views/projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace views {

float degtorad(double deg) { return static_cast<float>(deg / 180.0 * std::numbers::pi); }

CosSin cossin(float angle) {
  const double a = angle;
  CosSin r{std::cos(a), std::sin(a)};
  // The nearest multiple of a right angle: within a float's rounding of it
  // (or of the six decimals a model file keeps) the angle is taken as that
  // multiple.
  constexpr double kQuarter = std::numbers::pi / 2;
  constexpr double kTolerance = 2e-6;
  const double q = std::nearbyint(a / kQuarter);
  if (std::fabs(a - q * kQuarter) <= kTolerance) {
    const long k = ((static_cast<long>(q) % 4) + 4) % 4;
    static const double cosines[4] = {1, 0, -1, 0}, sines[4] = {0, 1, 0, -1};
    r = {cosines[k], sines[k]};
  }
  return r;
}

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

Projection::Projection(const Camera& c, const Layout& l) : cam_(c), layout_(l) {
  const CosSin azim = cossin(c.viewazim), elev = cossin(c.viewelev);
  ca_ = azim.c;
  sa_ = azim.s;
  ce_ = elev.c;
  se_ = elev.s;
  ceca_ = ce_ * ca_;
  cesa_ = ce_ * sa_;
  case_ = ca_ * se_;
  sase_ = sa_ * se_;
  ex_ = c.viewzoom * c.viewx;
  ey_ = c.viewzoom * c.viewy;
  ez_ = c.viewzoom * c.viewz;
}

Projected Projection::operator()(double x, double y, double z) const {
  Projected p;
  const double dx = x - ex_, dy = y - ey_, dz = z - ez_;
  p.u = -sa_ * dx + ca_ * dy;
  p.v = -case_ * dx - sase_ * dy + ce_ * dz;
  p.w = ceca_ * dx + cesa_ * dy + se_ * dz;
  const double f = perspective(p);
  p.px = f * p.u;
  p.py = f * p.v;
  p.x = layout_.viewwidth / 2 + layout_.scalex * p.px;
  p.y = layout_.viewheight / 2 - layout_.scaley * p.py;
  return p;
}

double Projection::perspective(const Projected& p) const {
  const float eye = cam_.viewaw + cam_.viewdist;
  const double g = static_cast<double>(eye) - p.w;
  return g == 0 ? 0.0 : cam_.viewdist / g;
}

bool Projection::inside(const Projected& p) const {
  const float half = cam_.viewzoom * cam_.viewdepth / 2;
  return std::fabs(p.w - cam_.viewaw) <= half;
}

std::optional<Projected> Projection::entry(const Projected& from, const Projected& to) const {
  if (!inside(to)) return std::nullopt;
  const float half = cam_.viewzoom * cam_.viewdepth / 2;
  const double s = from.w > cam_.viewaw ? half : -half;
  const double den = to.w - from.w;
  const double t = den != 0 ? (cam_.viewaw + s - from.w) / den : 0.0;
  Projected p = to;
  p.px = from.u + t * (to.u - from.u);
  p.py = from.v + t * (to.v - from.v);
  p.x = layout_.viewwidth / 2 + layout_.scalex * p.px;
  p.y = layout_.viewheight / 2 - layout_.scaley * p.py;
  return p;
}

Projected project(const Camera& c, const Layout& l, const Point3& p) { return Projection(c, l)(p); }

Pointer unproject(const Camera& c, const Layout& l, double sx, double sy) {
  // Depth of the picture plane point: AW divided by the perspective factor
  // of depth 0. Without a usable perspective (Distance or AW + Distance of
  // 0) the plane at depth AW is taken.
  const double aw = c.viewaw, dist = c.viewdist;
  double w = aw;
  if (dist != 0 && aw + dist != 0) w = aw * (aw + dist) / dist;
  Pointer p;
  p.x = sx;
  p.y = sy;
  p.px = l.scalex != 0 ? (sx - l.viewwidth / 2) / l.scalex : 0.0;
  p.py = l.scaley != 0 ? (l.viewheight / 2 - sy) / l.scaley : 0.0;
  const double u = p.px, v = p.py;
  const CosSin azim = cossin(c.viewazim), elev = cossin(c.viewelev);
  const double ca = azim.c, sa = azim.s, ce = elev.c, se = elev.s;
  const double x = ce * ca * w - sa * u - ca * se * v;
  const double y = ce * sa * w + ca * u - sa * se * v;
  const double z = se * w + ce * v;
  // The model point first, from the view point: along the view's axis the
  // offset is 0 and the coordinate is the view point's own. A float times
  // a float is exact in double, so the scaled point divided by the scale
  // gives that coordinate back exactly.
  const double s = c.viewzoom != 0 ? c.viewzoom : 1.0;
  p.model = {c.viewx + x / s, c.viewy + y / s, c.viewz + z / s};
  p.scaled = {s * p.model.x, s * p.model.y, s * p.model.z};
  return p;
}

bool planeview(const Camera& c) {
  const CosSin azim = cossin(c.viewazim), elev = cossin(c.viewelev);
  if (elev.s == 1 || elev.s == -1) return true;
  return elev.s == 0 && (azim.c == 0 || azim.s == 0);
}

Point3 pointatdepth(const Camera& c, double px, double py, double w) {
  const float eye = c.viewaw + c.viewdist;
  const double g = static_cast<double>(eye) - w;
  const double f = g == 0 ? 0.0 : c.viewdist / g;
  const double u = f != 0 ? px / f : px, v = f != 0 ? py / f : py;
  const CosSin azim = cossin(c.viewazim), elev = cossin(c.viewelev);
  const double ca = azim.c, sa = azim.s, ce = elev.c, se = elev.s;
  const double s = c.viewzoom;
  return {s * c.viewx + ce * ca * w - sa * u - ca * se * v, s * c.viewy + ce * sa * w + ca * u - sa * se * v,
          s * c.viewz + se * w + ce * v};
}

Camera zoomwindow(const Camera& from, const Layout& l, double x1, double y1, double x2, double y2,
                  Point3* centre) {
  Camera to = from;
  const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  const Pointer at = unproject(to, l, (x1 + x2) / 2, (y1 + y2) / 2);
  if (centre) *centre = at.model;
  to.viewx = static_cast<float>(at.model.x);
  to.viewy = static_cast<float>(at.model.y);
  to.viewz = static_cast<float>(at.model.z);
  const double zoom = clampzoom(to.viewzoom);
  const double m = std::max(dx, dy) / zoom;
  const double s = std::min(l.viewwidth, l.viewheight);
  to.viewzoom = m == 0 ? 1.0f : clampzoom(static_cast<float>(s / m));
  return to;
}

}  // namespace views
