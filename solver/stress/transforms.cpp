#include "solver/stress/transforms.h"

#include <cmath>

namespace solver::stress {

Stress13 globalstress(const Mat3& e, const PlaneStress& s) {
  Stress13 out{};
  auto normal = [&](int i) {
    return e[i][0] * e[i][0] * s.sx + e[i][1] * e[i][1] * s.sy + 2.0 * e[i][0] * e[i][1] * s.sxy;
  };
  auto shear = [&](int i, int j) {
    return e[i][0] * e[j][0] * s.sx + e[i][1] * e[j][1] * s.sy +
           (e[i][0] * e[j][1] + e[i][1] * e[j][0]) * s.sxy;
  };
  out[Sx] = normal(0);
  out[Sy] = normal(1);
  out[Sz] = normal(2);
  out[Sxy] = shear(0, 1);
  out[Sxz] = shear(0, 2);
  out[Syz] = shear(1, 2);
  // The bending stresses are a plane state of their own, twist included:
  // its normal components along Y, X and Z.
  auto bending = [&](int i) {
    return e[i][0] * e[i][0] * s.bx + e[i][1] * e[i][1] * s.by + 2.0 * e[i][0] * e[i][1] * s.bxy;
  };
  out[Sbx] = bending(1);
  out[Sby] = bending(0);
  out[Sbz] = bending(2);
  return out;
}

Stress13 turnedstress(double theta, const PlaneStress& s) {
  // Most elements are not turned: cos(+0) is 1 and sin(+0) is +0 exactly.
  const bool unturned = theta == 0.0 && !std::signbit(theta);
  const double c = unturned ? 1.0 : std::cos(theta), n = unturned ? 0.0 : std::sin(theta);
  Stress13 out{};
  out[Sx] = c * c * s.sx + n * n * s.sy - 2.0 * c * n * s.sxy;
  out[Sy] = n * n * s.sx + c * c * s.sy + 2.0 * c * n * s.sxy;
  out[Sxy] = c * n * s.sx - c * n * s.sy + (c * c - n * n) * s.sxy;
  out[Sbx] = n * n * s.bx + c * c * s.by + 2.0 * c * n * s.bxy;
  out[Sby] = c * c * s.bx + n * n * s.by - 2.0 * c * n * s.bxy;
  return out;
}

}  // namespace solver::stress
