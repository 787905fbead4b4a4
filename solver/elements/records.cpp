/*
 * Builds the geometry record of each element family from its nodes' coordinates. Every builder
 * first resets the record and fills type, shape, node count, nodes and group before any geometry,
 * so a record whose axes fail still carries its identity. The triangle and four-node builders form
 * a local frame x, normal, y by cross products and report the first axis without length.
 * cornersdeparture reads a four-node record back against the real corners.
 */
#include "solver/elements/records.h"

#include <algorithm>
#include <cmath>

#include "solver/elements/quad.h"

namespace solver::elements {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The unit vector of v into u; false for a vector without length.
bool unit(const Vec3& v, Vec3& u) {
  const double len = std::sqrt(dot(v, v));
  // Zero or non-finite lengths (coincident points, overflowing or NaN coordinates) fail; for
  // example a triangle with a at b fails as AxisFailure::X.
  if (len == 0.0 || !std::isfinite(len)) return false;
  u = scale(v, 1.0 / len);
  return true;
}

}  // namespace

void linerecord(int type, int n1, int n2, const Vec3& p1, const Vec3& p2, int group, GeomRecord& r) {
  r = GeomRecord{};
  r.type = type;
  r.shape = GeomShape::Line;
  r.nodecount = 2;
  r.node = {n1, n2, 0, 0};
  r.group = group;
  r.centre = scale(add(p1, p2), 0.5);
  const Vec3 d = sub(p2, p1);
  r.length = std::sqrt(dot(d, d));
  // Coincident ends leave the cosines as the reset record holds them, rather than dividing by
  // zero.
  if (r.length != 0.0) r.cosines = scale(d, 1.0 / r.length);
}

AxisFailure trianglerecord(int type, const std::array<int, 3>& nd, const std::array<Vec3, 3>& p, int group,
                           GeomRecord& r) {
  const Vec3 &pa = p[0], &pb = p[1], &pc = p[2];
  r = GeomRecord{};
  r.type = type;
  r.shape = GeomShape::Triangle;
  r.nodecount = 3;
  r.node = {nd[0], nd[1], nd[2], 0};
  r.group = group;
  const Vec3 c = scale(add(add(pa, pb), pc), 1.0 / 3.0);
  Vec3 x, v, n, y;
  if (!unit(sub(pb, pa), x)) return AxisFailure::X;
  if (!unit(sub(pc, pa), v)) return AxisFailure::Second;
  if (!unit(cross(x, v), n)) return AxisFailure::Normal;
  // n and x are unit vectors at right angles, so n × x is already of unit length; this test only
  // catches non-finite values.
  if (!unit(cross(n, x), y)) return AxisFailure::Y;
  const double xa = dot(sub(pa, c), x), ya = dot(sub(pa, c), y);
  const double xb = dot(sub(pb, c), x), yb = dot(sub(pb, c), y);
  const double xc = dot(sub(pc, c), x), yc = dot(sub(pc, c), y);
  // Only differences of local coordinates are stored, so they do not depend on taking them about
  // the centroid.
  r.tricoord = {xa - xb, xa - xc, xb - xc, ya - yb, ya - yc, yb - yc};
  r.xaxis = x;
  r.yaxis = y;
  // Shoelace area: local corners (0,0), (1,0), (0,1) give |0 - 1·(0 - 1) + 0| / 2 = 0.5.
  r.area = std::fabs(xa * (yb - yc) - xb * (ya - yc) + xc * (ya - yb)) / 2.0;
  r.centre = c;
  return AxisFailure::None;
}

AxisFailure quadrecord(int type, const std::array<int, 4>& nd, const std::array<Vec3, 4>& p, int group,
                       GeomRecord& r) {
  r = GeomRecord{};
  r.type = type;
  r.shape = GeomShape::Quad;
  r.nodecount = 4;
  r.node = nd;
  r.group = group;
  Vec3 x, n, y;
  if (!unit(scale(sub(add(p[1], p[2]), add(p[0], p[3])), 0.5), x)) return AxisFailure::X;
  // v only enters the cross product, so it needs no normalising; a v parallel to x fails as
  // Normal.
  const Vec3 v = scale(sub(add(p[2], p[3]), add(p[0], p[1])), 0.5);
  if (!unit(cross(x, v), n)) return AxisFailure::Normal;
  if (!unit(cross(n, x), y)) return AxisFailure::Y;
  // The mean of the four corners, which is not the area centroid of an irregular quadrilateral.
  const Vec3 c = scale(add(add(p[0], p[1]), add(p[2], p[3])), 0.25);
  double lx[4], ly[4];
  for (int k = 0; k < 4; ++k) {
    lx[k] = dot(sub(p[k], c), x);
    ly[k] = dot(sub(p[k], c), y);
  }
  r.xaxis = x;
  r.yaxis = y;
  r.quadmap = quadmapping(lx, ly);
  r.centre = c;
  return AxisFailure::None;
}

std::array<double, 4> cornersdeparture(const ElementType& type, bool rotations, const GeomRecord& r,
                                       const std::array<Vec3, 4>& p) {
  const QuadShape shape = quadshape(r.quadmap);
  const Vec3 n = cross(r.xaxis, r.yaxis);
  std::array<double, 4> off{};
  double most = 0.0;
  for (int k = 0; k < 4; ++k) {
    // n is unit because the record's x and y are orthogonal unit vectors, so this is each corner's
    // distance from the record's plane.
    off[static_cast<std::size_t>(k)] = std::fabs(dot(sub(p[static_cast<std::size_t>(k)], r.centre), n));
    most = std::max(most, off[static_cast<std::size_t>(k)]);
  }
  // A shell with rotations warped beyond round-off takes its real corners, so its departures drop
  // to zero.
  if (type.shell() && rotations && most > shaperoundoff(shape)) off = {};
  if (isrectangle(shape)) {
    // The same sum of these map terms is added to every corner.
    const double skew = std::fabs(shape.quadx[3]) + std::fabs(shape.quadx[4]) + std::fabs(shape.quady[2]) +
                        std::fabs(shape.quady[4]);
    for (double& o : off) o += skew;
  }
  return off;
}

void springrecord(int node, const Vec3& p, int group, GeomRecord& r) {
  r = GeomRecord{};
  r.type = 16;
  r.shape = GeomShape::Spring;
  r.nodecount = 1;
  r.node = {node, 0, 0, 0};
  r.group = group;
  r.centre = p;
}

}  // namespace solver::elements
