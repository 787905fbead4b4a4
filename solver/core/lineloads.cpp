#include "solver/core/lineloads.h"

namespace solver {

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
