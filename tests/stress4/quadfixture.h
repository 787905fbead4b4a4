#pragma once
// Four-node elements for the stress tests: shapes from corner coordinates,
// displacement fields turned into the nodes' freedoms.
#include <array>
#include <functional>

#include "solver/stress/quadstress.h"

namespace quadtest {

using namespace solver::stress;
using namespace solver::elements;
using namespace solver;

// Corner coordinates in the element's own axes.
struct Corners {
  std::array<double, 4> x, y;
};

// Map coefficients of the corners, as the geometry file holds them.
inline QuadShape shapeof(const Corners& c) {
  QuadShape s;
  const auto& x = c.x;
  const auto& y = c.y;
  s.quadx = {0, 0, (-x[0] + x[1] + x[2] - x[3]) / 4, (-x[0] - x[1] + x[2] + x[3]) / 4,
             (x[0] - x[1] + x[2] - x[3]) / 4};
  s.quady = {0, 0, (-y[0] + y[1] + y[2] - y[3]) / 4, (-y[0] - y[1] + y[2] + y[3]) / 4,
             (y[0] - y[1] + y[2] - y[3]) / 4};
  return s;
}

// The rectangle 2a x 2b with its centre at (cx, cy).
inline Corners rectangle(double a, double b, double cx = 0, double cy = 0) {
  return {{cx - a, cx + a, cx + a, cx - a}, {cy - b, cy - b, cy + b, cy + b}};
}

// A plane field in the element's axes: in-plane u, v and the deflection w
// with its slopes.
struct Field {
  std::function<double(double, double)> u = [](double, double) { return 0.0; };
  std::function<double(double, double)> v = [](double, double) { return 0.0; };
  std::function<double(double, double)> w = [](double, double) { return 0.0; };
  std::function<double(double, double)> wx = [](double, double) { return 0.0; };
  std::function<double(double, double)> wy = [](double, double) { return 0.0; };
};

// Freedoms of the corners for an element whose local axes x, y (normal
// n = x × y) lie in space as given: translation u x + v y + w n, rotation
// (dw/dy) x - (dw/dx) y.
inline std::array<NodeDisp, 4> freedoms(const Corners& c, const Field& f, const Vec3d& x = {1, 0, 0},
                                        const Vec3d& y = {0, 1, 0}) {
  const Vec3d n = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  std::array<NodeDisp, 4> d{};
  for (int k = 0; k < 4; ++k) {
    const double px = c.x[k], py = c.y[k];
    const double u = f.u(px, py), v = f.v(px, py), w = f.w(px, py);
    const double rx = f.wy(px, py), ry = -f.wx(px, py);
    for (int i = 0; i < 3; ++i) {
      d[k][i] = u * x[i] + v * y[i] + w * n[i];
      d[k][3 + i] = rx * x[i] + ry * y[i];
    }
  }
  return d;
}

}  // namespace quadtest
