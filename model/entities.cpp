#include "model/entities.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace geometry {

// ---- the entity record --------------------------------------------------

int entitycount(const EntityTable& gr) {
  if (gr.data.empty()) return 0;
  const float c = gr(0, 0, 0);
  if (!(c > 0)) return 0;
  return static_cast<int>(std::min<double>(c, gr.ubound0()));
}

bool validentity(const EntityTable& gr, int g) { return g >= 1 && g <= entitycount(gr); }

int kindof(const EntityTable& gr, int g) {
  if (g < 0 || g > gr.ubound0()) return 0;
  const float k = gr(g, 0, 0);
  return k == 1 || k == 2 || k == 3 ? static_cast<int>(k) : (k == 0 ? 0 : -1);
}

Point entitypoint(const EntityTable& gr, int g, int k) {
  return {gr(g, k, 1), gr(g, k, 2), gr(g, k, 3)};
}

void setentitypoint(EntityTable& gr, int g, int k, Point p) {
  gr(g, k, 1) = static_cast<float>(p.x);
  gr(g, k, 2) = static_cast<float>(p.y);
  gr(g, k, 3) = static_cast<float>(p.z);
}

void newentity(EntityTable& gr, int g, int kind) {
  gr(g, 0, 0) = static_cast<float>(kind);
  gr(g, 0, 1) = 1;
  gr(g, 0, 2) = 1;
  gr(g, 0, 3) = 0;
}

void reverseentity(EntityTable& gr, int g) {
  for (int c = 1; c <= 3; ++c) std::swap(gr(g, 1, c), gr(g, 2, c));
  const float r = gr(g, 0, 2);
  if (r > 0 && std::isfinite(r)) {
    const float inv = 1.0f / r;
    if (std::isfinite(inv) && inv > 0) gr(g, 0, 2) = inv;
  }
}

// ---- graded division ----------------------------------------------------

Division division(double ndiv, double r) {
  Division d;
  if (std::isfinite(ndiv) && ndiv >= 1) {
    const double whole = std::floor(ndiv + 0.5);
    d.n = whole > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : static_cast<int>(whole);
  } else {
    d.n = 1;
    d.guarded = true;
  }
  if (std::isfinite(r) && r > 0) {
    d.r = r;
  } else {
    d.r = 1;
    d.guarded = true;
  }
  return d;
}

Division divisionof(const EntityTable& gr, int g) { return division(gr(g, 0, 1), gr(g, 0, 2)); }

double gradedparam(int i, const Division& d) {
  if (i <= 0) return 0;
  if (i >= d.n) return 1;
  const double x = static_cast<double>(i) / d.n;
  if (d.r >= 1) return std::pow(x, d.r);
  return 1 - std::pow(1 - x, 1 / d.r);
}

// ---- curves -------------------------------------------------------------

Curve loadcurve(const EntityTable& gr, int g) {
  return {{entitypoint(gr, g, 1), entitypoint(gr, g, 3), entitypoint(gr, g, 2)}};
}

Point bezierpoint(const Curve& c, double t) {
  const double s = 1 - t;
  return (s * s) * c.ctrl[0] + (2 * t * s) * c.ctrl[1] + (t * t) * c.ctrl[2];
}

// ---- arcs ---------------------------------------------------------------

Arc circlethrough(Point p1, Point p2, Point p3) {
  Arc arc;
  arc.p1 = p1;
  arc.p2 = p2;
  const Point a = p1 - p3, b = p2 - p3;
  const Point m13 = 0.5 * (p3 + p1), m23 = 0.5 * (p3 + p2);
  const Point n = cross(b, a);
  // Three points on one line (two of them equal among them) span no plane.
  if (!(norm(n) > 1e-14 * norm(a) * norm(b))) return arc;
  // The centre is where the perpendicular bisectors of the chords P3-P2 and
  // P3-P1 meet.
  LineWork lw;
  lw.base1 = m23;
  lw.dir1 = cross(n, b);
  lw.base2 = m13;
  lw.dir2 = cross(n, a);
  intersectparams(lw, 0);
  if (lw.value == 0) return arc;
  arc.centre = m23 + lw.param1 * lw.dir1;
  Point e1 = p1 - arc.centre;
  const double r = norm(e1);
  if (!(r > 0) || !std::isfinite(r)) return arc;
  e1 = (1 / r) * e1;
  Point e2 = cross(n, e1);
  const double l2 = norm(e2);
  if (!(l2 > 0)) return arc;
  e2 = (1 / l2) * e2;
  Point v = p2 - arc.centre;
  const double lv = norm(v);
  if (!(lv > 0)) return arc;
  v = (1 / lv) * v;
  // The angle from e1 to v, measured toward e2 (the side of point 3). atan2
  // of the two clamped components stays defined where the cosine alone
  // rounds past -1 (every half circle sits right there).
  const double c = std::clamp(dot(e1, v), -1.0, 1.0);
  const double s = std::clamp(dot(e2, v), -1.0, 1.0);
  double sweep = std::atan2(s, c);
  if (sweep < 0) sweep += 2 * std::numbers::pi;
  if (sweep >= 2 * std::numbers::pi) sweep = 0;
  arc.radius = r;
  arc.e1 = e1;
  arc.e2 = e2;
  arc.e3 = cross(e1, e2);
  arc.sweep = sweep;
  arc.ok = true;
  const double half = norm(p2 - p1) / 2;
  if (arc.radius < half) arc.radius = half;
  return arc;
}

Arc arcgeometry(EntityTable& gr, int g) {
  const Point p1 = entitypoint(gr, g, 1), p2 = entitypoint(gr, g, 2);
  Arc arc = circlethrough(p1, p2, entitypoint(gr, g, 3));
  if (arc.ok && arc.radius > 15 * norm(p2 - p1)) gr(g, 0, 0) = kLine;
  return arc;
}

Point pointonarc(const Arc& arc, double a) {
  if (!arc.ok) {
    const double t = arc.sweep > 0 ? a / arc.sweep : a;
    return arc.p1 + t * (arc.p2 - arc.p1);
  }
  const double r = arc.radius;
  return arc.centre + (r * std::cos(a)) * arc.e1 + (r * std::sin(a)) * arc.e2;
}

RadiusResult setarcradius(EntityTable& gr, int g, double& radius) {
  const Point p1 = entitypoint(gr, g, 1), p2 = entitypoint(gr, g, 2), p3 = entitypoint(gr, g, 3);
  const Point a = p1 - p2, b = p1 - p3;
  const Point n = cross(b, a);
  Point d = cross(n, a);  // in-plane perpendicular of the chord, toward point 3
  const double ld = norm(d);
  if (!(ld > 1e-14 * norm(a) * norm(a) * norm(b)) || !std::isfinite(radius))
    return RadiusResult::Degenerate;
  d = (1 / ld) * d;
  const double len = norm(p2 - p1);
  if (radius < len / 2) radius = len / 2;
  RadiusResult result = RadiusResult::Changed;
  if (radius > 15 * len) {
    gr(g, 0, 0) = kLine;
    result = RadiusResult::MadeLine;
  }
  const Point m = 0.5 * (p1 + p2);
  const double h = -std::sqrt(std::max(0.0, radius * radius - len * len / 4));
  setentitypoint(gr, g, 3, m + (h + radius) * d);
  return result;
}

Point entitydelta(const EntityTable& gr, int g, double& glength) {
  const Point d = entitypoint(gr, g, 2) - entitypoint(gr, g, 1);
  glength = norm(d);
  return d;
}

// ---- sampling any entity ------------------------------------------------

Point Shape::at(double t) const {
  switch (kind) {
    case kLine: return p1 + t * (p2 - p1);
    case kCurve: return bezierpoint(curve, t);
    case kArc: return pointonarc(arc, arc.ok ? t * arc.sweep : t);
    default: return {};
  }
}

Shape loadshape(EntityTable& gr, int g) {
  Shape s;
  const int kind = kindof(gr, g);
  s.p1 = entitypoint(gr, g, 1);
  s.p2 = entitypoint(gr, g, 2);
  switch (kind) {
    case kLine: s.kind = kLine; break;
    case kCurve:
      s.kind = kCurve;
      s.curve = loadcurve(gr, g);
      break;
    case kArc:
      s.kind = kArc;
      s.arc = arcgeometry(gr, g);
      if (!s.arc.ok) s.arc.sweep = 1;  // sampled along the chord
      break;
    default: break;
  }
  return s;
}

// ---- the line-pair solver -----------------------------------------------

void intersectparams(LineWork& lw, int mode, const Arc* arc) {
  lw.param1 = lw.param2 = 0;
  lw.value = 0;
  if (mode == 0) {
    const Point w = lw.base2 - lw.base1;
    const double a = dot(lw.dir1, lw.dir1), b = dot(lw.dir1, lw.dir2), c = dot(lw.dir2, lw.dir2);
    const double det = a * c - b * b;
    lw.value = det;
    if (det == 0) return;
    lw.param1 = (c * dot(w, lw.dir1) - b * dot(w, lw.dir2)) / det;
    lw.param2 = (b * dot(w, lw.dir1) - a * dot(w, lw.dir2)) / det;
    return;
  }
  if (!arc || (mode != 1 && mode != 2)) return;
  const Point p = mode == 1 ? lw.base1 : lw.base2;
  const Point d = mode == 1 ? lw.dir1 : lw.dir2;
  const double e = p.x - arc->centre.x, f = p.y - arc->centre.y;
  const double bq = 2 * e * d.x + 2 * f * d.y;
  const double aq = d.x * d.x + d.y * d.y;
  if (aq == 0) return;
  const double disc = bq * bq - 4 * aq * (e * e + f * f - arc->radius * arc->radius);
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  lw.param1 = (-bq - root) / 2 / aq;
  lw.param2 = (-bq + root) / 2 / aq;
  lw.value = 1;
}

}  // namespace geometry
