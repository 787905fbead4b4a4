#include "solver/core/lineloads.h"

#include "solver/core/elementtypes.h"

namespace solver {

LineLoadEnds lineloadends(int type, int d, double q, double length, const Vec3& x, const Vec3& y,
                          const Vec3& z) {
  LineLoadEnds r;
  const Vec3 zero{0.0, 0.0, 0.0};
  const Vec3& dir = d == 1 ? x : d == 2 ? y : d == 3 ? z : zero;
  const double p = q * length;
  for (int i = 0; i < 3; ++i) r.force[i] = dir[i] * (p / 2.0);
  if (elementtype(type).line == LinePart::Beam) {
    const double qy = d == 2 ? q : 0.0, qz = d == 3 ? q : 0.0;
    const double f = length * length / 12.0;
    for (int i = 0; i < 3; ++i) r.moment[i] = (qy * z[i] - qz * y[i]) * f;
  }
  return r;
}

LinearLoadEnds linearloadends(int type, const Vec3& p1, const Vec3& p2, double length, const Vec3& x,
                              const Vec3& y, const Vec3& z) {
  auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  LinearLoadEnds r;
  const double L = length;
  Vec3 d{};
  for (int i = 0; i < 3; ++i) d[i] = p2[i] - p1[i];
  if (elementtype(type).line == LinePart::Beam) {
    // Along the member linear shape functions: (2 p1 + p2) L / 6 at end 1.
    // Across it the cubic ones: (7 p1 + 3 p2) L / 20 at end 1 and the
    // moments L^2 (3 p1 + 2 p2) / 60 and -L^2 (2 p1 + 3 p2) / 60, about z
    // for a load along y and about -y for a load along z.
    const double dx = dot(d, x) * L / 6.0;
    const double dy = dot(d, y) * 3.0 * L / 20.0, dz = dot(d, z) * 3.0 * L / 20.0;
    for (int i = 0; i < 3; ++i) r.shift[i] = dx * x[i] + dy * y[i] + dz * z[i];
    const double y1 = dot(p1, y), y2 = dot(p2, y), z1 = dot(p1, z), z2 = dot(p2, z);
    const double f = L * L / 60.0;
    for (int i = 0; i < 3; ++i) {
      r.moment1[i] = ((3.0 * y1 + 2.0 * y2) * z[i] - (3.0 * z1 + 2.0 * z2) * y[i]) * f;
      r.moment2[i] = -((2.0 * y1 + 3.0 * y2) * z[i] - (2.0 * z1 + 3.0 * z2) * y[i]) * f;
    }
  } else {
    for (int i = 0; i < 3; ++i) r.shift[i] = d[i] * L / 6.0;
  }
  for (int i = 0; i < 3; ++i) {
    r.force1[i] = p1[i] * (L / 2.0) + r.shift[i];
    r.force2[i] = p2[i] * (L / 2.0) - r.shift[i];
  }
  return r;
}

Vec3 inertialoadperlength(const Vec3& mass, const Vec3& acceleration) {
  return {mass[0] * acceleration[0], mass[1] * acceleration[1], mass[2] * acceleration[2]};
}

NodeDisp nodefreedomvalues(int anatype, const Vec3& f, const Vec3& m) {
  NodeDisp v{};
  v[0] = f[0];
  v[1] = f[1];
  switch (anatype) {
    case 0: v[2] = f[2]; break;
    case 2: v[2] = m[2]; break;
    case 3:
      v[2] = f[2];
      for (int i = 0; i < 3; ++i) v[3 + i] = m[i];
      break;
    default: break;
  }
  return v;
}

namespace {

// Acceleration (x, y, z, rx, ry, rz) of a node.
std::array<double, 6> nodeacceleration(int type, double a, const Vec3& node, const Vec3& centre) {
  std::array<double, 6> acc{};
  const double dx = node[0] - centre[0], dy = node[1] - centre[1], dz = node[2] - centre[2];
  switch (type) {
    case 1: case 2: case 3:
      acc[type - 1] = a;
      break;
    case 4:  // about x
      acc = {0.0, -a * dz, a * dy, a, 0.0, 0.0};
      break;
    case 5:  // about y
      acc = {a * dz, 0.0, -a * dx, 0.0, a, 0.0};
      break;
    case 6:  // about z
      acc = {-a * dy, a * dx, 0.0, 0.0, 0.0, a};
      break;
    default:
      break;
  }
  return acc;
}

// Component of the node acceleration (0..5) that freedom d (1..ndof) of the
// analysis type takes: x, y, z, rx, ry, rz in type 3, x, y, z in type 0,
// x, y in type 1, x, y, rz in type 2.
int freedomcomponent(int anatype, int d) {
  if (anatype == 2 && d == 3) return 5;  // RZ
  return d - 1;
}

}  // namespace

Vec3 pointacceleration(int type, double a, const Vec3& point, const Vec3& centre) {
  const std::array<double, 6> acc = nodeacceleration(type, a, point, centre);
  return {acc[0], acc[1], acc[2]};
}

void accelerate(int anatype, int type, double a, const Vec3& node, const Vec3& centre, double* values) {
  const std::array<double, 6> acc = nodeacceleration(type, a, node, centre);
  const int ndof = dofsOfAnalysisType(anatype);
  for (int d = 1; d <= ndof; ++d) values[d - 1] *= acc[freedomcomponent(anatype, d)];
}

}  // namespace solver
