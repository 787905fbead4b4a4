// Stress matrices of the four-node membranes and shells, and the corner
// stresses of one element from its nodes' freedoms.
#include <cmath>
#include <string>

#include "solver/stiffness/dense.h"
#include "solver/stiffness/membrane.h"
#include "solver/stiffness/plate.h"
#include "solver/stress/errors.h"
#include "solver/stress/quadstress.h"

namespace solver::stress {

namespace {

using stiffness::CurvMatrix;

// Half sides a = quadx[2], b = quady[3] of the rectangle the rectangular
// formulations use; both must be non-zero.
void rectsides(const QuadShape& s, double& a, double& b, int line) {
  a = s.quadx[2];
  b = s.quady[3];
  if (a == 0.0 || b == 0.0) throw divisionbyzero(line, "element without extent along a local axis");
}

// Inverse of the leading n x n block; a singular matrix is a division by
// zero of the element.
template <class M>
void invert(int n, M& a, M& ainv, int line, const char* what) {
  try {
    stiffness::invertmatrix(n, a, ainv);
  } catch (const StageError&) {
    throw divisionbyzero(line, what);
  }
}

// out[k] = -(t/2) E (curv(k) x coef): the bending results -(t/2) E κ of each
// corner from the curvatures of the polynomial terms and the map from the
// freedoms to the terms' coefficients.
void curvstress(const std::array<CurvMatrix, 4>& curv, const LocalMatrix& coef, double E,
                double t, CornerBending& out) {
  const double f = -t * E / 2;
  for (int k = 0; k < 4; ++k)
    for (int r = 1; r <= 3; ++r)
      for (int j = 1; j <= 12; ++j) {
        double sum = 0;
        for (int q = 1; q <= 12; ++q) sum += curv[k](r, q) * coef(q, j);
        out[k].m[r - 1][j - 1] = sum * f;
      }
}

std::array<double, 3> applylaw(Law law, double nu, const std::array<double, 3>& p, int line) {
  switch (law) {
    case Law::Copy: return copystress(p);
    case Law::PlaneStress: return planestresslaw(nu, p, line);
    case Law::PlaneStrain: return stresslaw(1.0, nu, p, line);
  }
  return p;
}

}  // namespace

// ---- membranes ----------------------------------------------------------------

void membrane4matrix(const QuadShape& s, double E, double xi, double eta, StressMatrix& m,
                     int line) {
  CurvMatrix b;
  const double det = stiffness::quadbmatrix(s, xi, eta, b);
  if (det == 0.0) throw divisionbyzero(line, "element whose map has no extent at a corner");
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 8; ++j) m.m[r][j] = b(r + 1, j + 1) * E;
}

void membrane12matrix(const QuadShape& s, double E, double xi, double eta, StressMatrix& m,
                      int line) {
  double a, b;
  rectsides(s, a, b, line);
  const double c = E / 4;
  m.m[0] = {c * (eta - 1) / a, 0, c * (1 - eta) / a, 0, c * (eta + 1) / a, 0, -c * (eta + 1) / a, 0};
  m.m[1] = {0, c * (xi - 1) / b, 0, -c * (xi + 1) / b, 0, c * (xi + 1) / b, 0, c * (1 - xi) / b};
  m.m[2] = {-c * (1 - xi) / b, -c * (1 - eta) / a, -c * (1 + xi) / b, c * (1 - eta) / a,
            c * (1 + xi) / b,  c * (1 + eta) / a,  c * (1 - xi) / b,  -c * (1 + eta) / a};
}

void membrane5matrix(const QuadShape& s, double E, double nu, double xi, double eta,
                     StressMatrix& m, int line) {
  double a, b;
  rectsides(s, a, b, line);
  if (1 - nu * nu == 0.0 || 1 + nu == 0.0)
    throw divisionbyzero(line, "Poisson ratio of 1 or -1 in plane stress");
  const double c = E / a / b / 4;
  const double f = 1 / (1 - nu * nu);
  const double h = c / (1 + nu) / 2;
  m.m[0] = {c * (eta - f) * b, -c * f * a * nu, c * (f - eta) * b, -c * f * a * nu,
            c * (eta + f) * b, c * f * a * nu,  -c * (eta + f) * b, c * f * a * nu};
  m.m[1] = {-c * f * b * nu, c * (xi - f) * a, c * f * b * nu, -c * (xi + f) * a,
            c * f * b * nu,  c * (xi + f) * a, -c * f * b * nu, c * (f - xi) * a};
  m.m[2] = {-h * a, -h * b, -h * a, h * b, h * a, h * b, h * a, -h * b};
}

// ---- bending parts ------------------------------------------------------------

void plate8(const QuadShape& s, double E, double t, CornerBending& out, int line) {
  LocalMatrix c, cinv;
  stiffness::cornermatrix(s, c);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j)
      if (!std::isfinite(c(i, j)))
        throw divisionbyzero(line, "element whose map has no extent at a corner");
  invert(12, c, cinv, line, "singular interpolation of the plate");
  std::array<CurvMatrix, 4> curv;
  for (int k = 0; k < 4; ++k)
    if (stiffness::curvaturematrix(s, kQuadXi[k], kQuadEta[k], curv[k]) == 0.0)
      throw divisionbyzero(line, "element whose map has no extent at a corner");
  curvstress(curv, cinv, E, t, out);
}

void plate11(const QuadShape& s, double E, double t, const LocalMatrix& table,
             CornerBending& out, int line) {
  double a, b;
  rectsides(s, a, b, line);
  // Coefficients of the twelve terms per freedom: w, θx (scale b), θy (a).
  LocalMatrix k;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      const double sj = (j % 3 == 1) ? 1.0 : (j % 3 == 2 ? b : a);
      k(i, j) = (table(i, j) * sj) / 16;
    }
  const double c1 = -t * E / (a * a), c2 = -t * E / (b * b), c3 = (-2 / (a * b)) * t * E;
  for (int n = 0; n < 4; ++n) {
    const double xi = kQuadXi[n], eta = kQuadEta[n];
    double bm[3][13] = {};
    bm[0][4] = 2 * c1;
    bm[0][7] = 6 * xi * c1;
    bm[0][8] = 2 * eta * c1;
    bm[0][11] = 6 * xi * eta * c1;
    bm[1][6] = 2 * c2;
    bm[1][9] = 2 * xi * c2;
    bm[1][10] = 6 * eta * c2;
    bm[1][12] = 6 * xi * eta * c2;
    bm[2][5] = c3;
    bm[2][8] = 2 * xi * c3;
    bm[2][9] = 2 * eta * c3;
    bm[2][11] = 3 * xi * xi * c3;
    bm[2][12] = 3 * eta * eta * c3;
    for (int r = 0; r < 3; ++r)
      for (int j = 1; j <= 12; ++j) {
        double sum = 0;
        for (int q = 1; q <= 12; ++q) sum += bm[r][q] * k(q, j);
        out[n].m[r][j - 1] = sum;
      }
  }
}

void hybridplate(int type, const QuadShape& s, double E, double nu, double t,
                 CornerBending& out, int line) {
  double a, b;
  rectsides(s, a, b, line);
  if (E == 0.0 || t == 0.0 || 1 + nu == 0.0)
    throw divisionbyzero(line, "plate without modulus or thickness");
  // The flexibility and boundary work of the moment parameters, as the
  // stiffness has them.
  const stiffness::QuadMaterial mat{E, nu, t, 0};
  LocalMatrix h, hinv, gt;
  stiffness::momentflexibility(type, a, b, mat, h);
  invert(9, h, hinv, line, "singular moment flexibility of the plate");
  stiffness::momentwork(a, b, gt);
  // H^-1 G^T: the moment parameters per freedom, once for the element.
  double beta[9][12];
  for (int p = 0; p < 9; ++p)
    for (int j = 0; j < 12; ++j) {
      double sum = 0;
      for (int q = 0; q < 9; ++q) sum += hinv(p + 1, q + 1) * gt(j + 1, q + 1);
      beta[p][j] = sum;
    }
  // Stresses at z = t/2 of the moments at each corner: 12/t³ · t/2 = 6/t².
  const double cz = (12 / (t * t * t)) * (t / 2);
  for (int n = 0; n < 4; ++n) {
    const double xi = kQuadXi[n], eta = kQuadEta[n];
    const double pr[4] = {cz, cz * a * xi, cz * b * eta, cz * a * b * xi * eta};
    for (int j = 0; j < 12; ++j) {
      double sx = 0, sy = 0;
      for (int q = 0; q < 4; ++q) {
        sx += pr[q] * beta[q][j];
        sy += pr[q] * beta[q + 4][j];
      }
      out[n].m[0][j] = sx;
      out[n].m[1][j] = sy;
      out[n].m[2][j] = -cz * beta[8][j];
    }
  }
}

void plate6(const QuadShape& s, double E, double t, CornerBending& out, int line) {
  double a, b;
  rectsides(s, a, b, line);
  const double f = -t * E / 2;
  for (int n = 0; n < 4; ++n) {
    const double xi = kQuadXi[n], eta = kQuadEta[n];
    out[n] = BendMatrix{};
    for (int k = 0; k < 4; ++k) {
      // Derivatives of the bilinear function of corner k at the corner n.
      const double nx = kQuadXi[k] * (1 + kQuadEta[k] * eta) / (4 * a);
      const double ny = kQuadEta[k] * (1 + kQuadXi[k] * xi) / (4 * b);
      const int tx = 3 * k + 1, ty = 3 * k + 2;  // 0-based columns of θx, θy
      out[n].m[0][ty] = -nx * f;                 // κx = -∂θy/∂x
      out[n].m[1][tx] = ny * f;                  // κy = ∂θx/∂y
      out[n].m[2][tx] = nx * f;                  // 2κxy = ∂θx/∂x - ∂θy/∂y
      out[n].m[2][ty] = -ny * f;
    }
  }
}

// ---- whole element ------------------------------------------------------------

QuadRecovery quadrecovery(int type, const QuadShape& s, const QuadProps& p,
                          const LocalMatrix* table, int line) {
  QuadRecovery r;
  r.type = type;
  r.nu = p.nu;
  const Law grouplaw = p.condition != 0 ? Law::PlaneStrain : Law::PlaneStress;

  // Membrane.
  for (int k = 0; k < 4; ++k) {
    const double xi = kQuadXi[k], eta = kQuadEta[k];
    switch (type) {
      case 12:
        membrane12matrix(s, p.E, xi, eta, r.membrane[k], line);
        r.memlaw = Law::PlaneStress;
        break;
      case 5:
      case 9:
      case 10:
        if (grouplaw == Law::PlaneStrain) {
          // Plane strain is plane stress with E/(1-ν²) and ν/(1-ν).
          if (1 - p.nu == 0.0 || 1 + p.nu == 0.0 || 1 - 2 * p.nu == 0.0)
            throw divisionbyzero(line, "Poisson ratio of 0.5, 1 or -1 in plane strain");
          membrane5matrix(s, p.E / (1 - p.nu * p.nu), p.nu / (1 - p.nu), xi, eta, r.membrane[k],
                          line);
        } else {
          membrane5matrix(s, p.E, p.nu, xi, eta, r.membrane[k], line);
        }
        r.memlaw = Law::Copy;
        break;
      default:  // 4, 6, 8, 11
        membrane4matrix(s, p.E, xi, eta, r.membrane[k], line);
        r.memlaw = grouplaw;
        break;
    }
  }

  // Bending part of the shells.
  switch (type) {
    case 6:
      plate6(s, p.E, p.t, r.bending, line);
      r.bendlaw = Law::PlaneStress;
      break;
    case 8:
      plate8(s, p.E, p.t, r.bending, line);
      r.bendlaw = Law::PlaneStress;
      break;
    case 9:
    case 10:
      hybridplate(type, s, p.E, p.nu, p.t, r.bending, line);
      r.bendlaw = Law::Copy;
      break;
    case 11:
      if (table == nullptr) throw StageError(kErrFileNotFound, line, "plate table not read");
      plate11(s, p.E, p.t, *table, r.bending, line);
      r.bendlaw = Law::PlaneStress;
      break;
    default:
      return r;
  }
  r.shell = true;
  return r;
}

std::array<PlaneStress, 4> quadcorners(const QuadRecovery& r, int anatype, const Vec3d& x,
                                       const Vec3d& y, const std::array<NodeDisp, 4>& d,
                                       int line) {
  double mem[8];
  memlocaldisp(anatype, x, y, d.data(), 4, mem);

  // Bending freedoms: w along the normal n = x × y, the rotations about the
  // local axes.
  double bend[12] = {};
  if (r.shell) {
    const Vec3d n = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                     x[0] * y[1] - x[1] * y[0]};
    const int m = (anatype == 1 || anatype == 2) ? 2 : 3;
    for (int k = 0; k < 4; ++k) {
      double w = 0, rx = 0, ry = 0;
      for (int i = 0; i < m; ++i) w += d[k][i] * n[i];
      for (int i = 0; i < 3; ++i) {
        rx += d[k][3 + i] * x[i];
        ry += d[k][3 + i] * y[i];
      }
      bend[3 * k] = w;
      bend[3 * k + 1] = rx;
      bend[3 * k + 2] = ry;
    }
  }

  std::array<PlaneStress, 4> out{};
  for (int k = 0; k < 4; ++k) {
    PlaneStress& ps = out[k];
    if (r.shell) {
      std::array<double, 3> p{};
      for (int row = 0; row < 3; ++row) {
        double sum = 0;
        for (int j = 0; j < 12; ++j) sum = r.bending[k].m[row][j] * bend[j] + sum;
        p[row] = sum;
      }
      const auto b = applylaw(r.bendlaw, r.nu, p, line);
      ps.bx = b[0];
      ps.by = b[1];
      ps.bxy = b[2];
    }
    const auto s = applylaw(r.memlaw, r.nu, memproduct(r.membrane[k], mem, 8), line);
    ps.sx = s[0];
    ps.sy = s[1];
    ps.sxy = s[2];
  }
  return out;
}

}  // namespace solver::stress
