#include "solver/elements/triangle.h"

#include "solver/core/errors.h"

namespace solver::elements {

void trianglestiffness(const TriangleCoefficients& k, double nu, double f, double g, LocalMatrix& tmat) {
  const double b[4] = {0.0, k.b[0], k.b[1], k.b[2]};
  const double c[4] = {0.0, k.c[0], k.c[1], k.c[2]};
  for (int i = 1; i <= 3; ++i) {
    for (int l = i; l <= 3; ++l) {
      tmat(2 * i - 1, 2 * l - 1) = f * (b[i] * b[l] + g * c[i] * c[l]);
      tmat(2 * i, 2 * l) = f * (c[i] * c[l] + g * b[i] * b[l]);
      tmat(2 * i - 1, 2 * l) = f * (nu * b[i] * c[l] + g * c[i] * b[l]);
      if (i < l) tmat(2 * i, 2 * l - 1) = f * (nu * c[i] * b[l] + g * b[i] * c[l]);
    }
  }
  mirrorlocal(tmat, 6);
}

StressMatrix trianglematrix(const TriangleCoefficients& k, double area, double E, int line) {
  if (area == 0.0) throw divisionbyzero(line, "triangle of area 0");
  if (E == 0.0) throw divisionbyzero(line, "E modulus of 0");
  const double a = area / E;
  const double rows[3][6] = {
      {k.b[0], 0, k.b[1], 0, k.b[2], 0},
      {0, k.c[0], 0, k.c[1], 0, k.c[2]},
      {k.c[0], k.b[0], k.c[1], k.b[1], k.c[2], k.b[2]},
  };
  StressMatrix sm;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j) sm.m[i][j] = rows[i][j] / 2.0 / a;
  return sm;
}

}  // namespace solver::elements
