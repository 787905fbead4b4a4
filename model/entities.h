#pragma once
// Graphic entities: the construction geometry from which patches are made
// and meshed. An entity is row g of the table `graphics` (or of the imported
// table `tmpgraphics`, which has the same layout):
//
//   (g, 0, 0) kind: 0 deleted, 1 line, 2 curve, 3 arc
//   (g, 0, 1) number of divisions n (mesh segments along the entity)
//   (g, 0, 2) distribution factor r of the graded division
//   (g, 0, 3) reserved attribute, kept but never used
//   (g, k, 1..3) x, y, z of point k = 1, 2, 3
//
// (0, 0, 0) holds the number of slots in use. A line runs from point 1 to
// point 2; a curve is the quadratic Bezier curve from point 1 to point 2
// with point 3 as its middle control point; an arc is the circle section
// from point 1 to point 2 through point 3. Point 1 is parameter 0 and
// point 2 parameter 1 of every kind.
//
// Nothing here draws or shows messages. The record stands with the model
// tables so that the picking, the views and the importers evaluate an
// entity as the geometry subsystem does; its names keep the geometry's
// namespace.
#include <cmath>

#include "model/arrays.h"

namespace geometry {

enum Kind { kDeleted = 0, kLine = 1, kCurve = 2, kArc = 3 };

struct Point {
  double x = 0, y = 0, z = 0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point operator*(double s, Point a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point cross(Point a, Point b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Point a) { return std::sqrt(dot(a, a)); }
// The point as the tables store it: every coordinate rounded to single precision.
inline Point rounded(Point a) {
  return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
}
// Whether the tables can store the point: every coordinate stays finite in
// single precision.
inline bool storable(Point a) {
  return std::isfinite(static_cast<float>(a.x)) && std::isfinite(static_cast<float>(a.y)) &&
         std::isfinite(static_cast<float>(a.z));
}

using EntityTable = model::Array3<float>;

// ---- the entity record --------------------------------------------------

// Number of slots in use, bounded by the table.
int entitycount(const EntityTable& gr);
// Whether g is a slot in use (1..count).
bool validentity(const EntityTable& gr, int g);
int kindof(const EntityTable& gr, int g);
Point entitypoint(const EntityTable& gr, int g, int k);
void setentitypoint(EntityTable& gr, int g, int k, Point p);
// Row 0 of a new entity: the kind, 1 division, factor 1, reserved 0.
void newentity(EntityTable& gr, int g, int kind);
// Swaps points 1 and 2 (point 3 stays) and replaces the factor r by 1 / r,
// so that the entity keeps its division nodes, in reverse order. A factor
// that is not a positive finite number is left as it is (it is refused by
// whatever divides the entity).
void reverseentity(EntityTable& gr, int g);

// ---- graded division ----------------------------------------------------

// The division count and factor an entity is divided by.
struct Division {
  int n = 1;
  double r = 1;
  bool guarded = false;  // the stored count or factor was not usable
};

// The one guarded division rule: a count below 1 (or not a number) counts
// as 1, a count that is not whole is rounded; a factor that is zero,
// negative or not finite counts as 1. `guarded` tells the caller that the
// stored values were replaced.
Division division(double ndiv, double r);
Division divisionof(const EntityTable& gr, int g);

// Parameter of division node i (0..n): (i / n)^r for r >= 1, else
// 1 - (1 - i / n)^(1 / r). r > 1 packs the nodes toward point 1, r < 1
// toward point 2; swapping the ends and taking 1 / r gives the same nodes.
double gradedparam(int i, const Division& d);

// ---- curves -------------------------------------------------------------

// A curve ready for sampling: its control points in the order point 1,
// point 3, point 2 of the entity.
struct Curve {
  Point ctrl[3];
};
Curve loadcurve(const EntityTable& gr, int g);
// B(t) = (1 - t)^2 P1 + 2 t (1 - t) P3 + t^2 P2.
Point bezierpoint(const Curve& c, double t);

// ---- arcs ---------------------------------------------------------------

// The circle of an arc entity and its frame: e1 from the centre toward
// point 1 (angle 0), e2 a quarter turn further in the direction that passes
// point 3, e3 = e1 x e2; the sweep runs from point 1 to point 2 in
// [0, 2 pi). `ok` is false when the three points define no circle (two of
// them equal, or all three on one line); such an arc is evaluated as the
// straight line from point 1 to point 2.
struct Arc {
  Point centre;
  double radius = 0;
  Point e1, e2, e3;
  double sweep = 0;
  Point p1, p2;  // the ends, for the straight evaluation of a degenerate arc
  bool ok = false;
};

// The arc of entity g (any kind: its three points). The radius is at least
// half the chord. An arc whose radius exceeds 15 times its chord is nearly
// straight: the entity's kind becomes 1 (a line) for good, while the arc
// returned is still the one computed.
Arc arcgeometry(EntityTable& gr, int g);
// The same without changing the table.
Arc circlethrough(Point p1, Point p2, Point p3);
// The point at angle a from point 1 (the chord point a / sweep for a
// degenerate arc).
Point pointonarc(const Arc& arc, double a);

enum class RadiusResult {
  Changed,     // point 3 moved to the middle of the new arc
  MadeLine,    // the radius exceeds 15 times the chord: the entity is a line now
  Degenerate,  // the points define no side of the chord: nothing changed
};
// Gives arc g the radius `radius` (raised to half the chord when smaller;
// the value used is returned through it): points 1 and 2 stay, point 3
// moves to the middle of the arc of at most a half circle on the side of
// the chord where point 3 was.
RadiusResult setarcradius(EntityTable& gr, int g, double& radius);

// Point 2 - point 1 of entity g, and its length.
Point entitydelta(const EntityTable& gr, int g, double& glength);

// ---- sampling any entity ------------------------------------------------

// An entity loaded once and sampled at parameters 0..1: the line, the curve
// or the arc (the arc at angle t x sweep).
struct Shape {
  int kind = 0;  // 1, 2, 3; 0 for anything else (nothing to sample)
  Point p1, p2;  // line ends
  Curve curve;
  Arc arc;
  Point at(double t) const;
};
// Loads entity g; an arc runs arcgeometry (which may turn it into a line).
Shape loadshape(EntityTable& gr, int g);

// ---- the line-pair solver -----------------------------------------------

// Two lines, each a base point and a direction, the two result parameters
// and the result value.
struct LineWork {
  Point base1, dir1, base2, dir2;
  double param1 = 0, param2 = 0;
  double value = 0;
};

// mode 0: the parameters of the closest points of line 1 and line 2
// (base + param x dir), value = the determinant (both parameters 0 when it
// is exactly 0). Mode k = 1 or 2: the roots param1 <= param2 along line k
// at which its x-y projection crosses the circle of `arc` (x and y of the
// centre and the radius), value 1; without a crossing both 0 and value 0.
void intersectparams(LineWork& lw, int mode, const Arc* arc = nullptr);

}  // namespace geometry
