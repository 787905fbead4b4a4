#include "solver/stiffness/plate.h"

#include <cmath>
#include <string>

#include "platform/io/fieldio.h"
#include "solver/core/stage.h"
#include "solver/stiffness/dense.h"
#include "solver/stiffness/membrane.h"

namespace solver::stiffness {

namespace {

// Jacobian terms of the bilinear map at (xi, eta).
struct Jacobian {
  double xxi, yxi, xeta, yeta, det;
};

Jacobian jacobian(const QuadShape& s, double xi, double eta) {
  Jacobian j;
  j.xxi = s.quadx[2] + s.quadx[4] * eta;
  j.yxi = s.quady[2] + s.quady[4] * eta;
  j.xeta = s.quadx[3] + s.quadx[4] * xi;
  j.yeta = s.quady[3] + s.quady[4] * xi;
  j.det = j.xxi * j.yeta - j.yxi * j.xeta;
  return j;
}

}  // namespace

void cornermatrix(const QuadShape& shape, LocalMatrix& c) {
  for (int k = 1; k <= 4; ++k) {
    const double x = kCornerXi[k], e = kCornerEta[k];
    const Jacobian j = jacobian(shape, x, e);
    const double p[13] = {0, 1, x, e, x * x, x * e, e * e, x * x * x, x * x * e, x * e * e,
                          e * e * e, x * x * x * e, x * e * e * e};
    const double pxi[13] = {0, 0, 1, 0, 2 * x, e, 0, 3 * x * x, 2 * x * e, e * e, 0,
                            3 * x * x * e, e * e * e};
    const double peta[13] = {0, 0, 0, 1, 0, x, 2 * e, 0, x * x, 2 * x * e, 3 * e * e,
                             x * x * x, 3 * x * e * e};
    const int r = 3 * k - 2;
    for (int t = 1; t <= 12; ++t) {
      const double dx = (j.yeta * pxi[t] - j.yxi * peta[t]) / j.det;
      const double dy = (-j.xeta * pxi[t] + j.xxi * peta[t]) / j.det;
      c(r, t) = p[t];
      c(r + 1, t) = dy;    // rotation about the local x axis: dw/dy
      c(r + 2, t) = -dx;   // rotation about the local y axis: -dw/dx
    }
  }
}

double curvaturematrix(const QuadShape& shape, double xi, double eta, CurvMatrix& bmat) {
  const Jacobian j = jacobian(shape, xi, eta);
  const double a = j.yeta / j.det, b = -j.yxi / j.det;
  const double c = -j.xeta / j.det, d = j.xxi / j.det;
  const double coef[4][3] = {{0, 0, 0},
                             {a * a, b * b, 2 * a * b},
                             {c * c, d * d, 2 * c * d},
                             {2 * a * c, 2 * b * d, 2 * (b * c + a * d)}};
  for (int r = 1; r <= 3; ++r) {
    const double al = coef[r][0], be = coef[r][1], ga = coef[r][2];
    bmat(r, 1) = bmat(r, 2) = bmat(r, 3) = 0;
    bmat(r, 4) = 2 * al;
    bmat(r, 5) = ga;
    bmat(r, 6) = 2 * be;
    bmat(r, 7) = 6 * xi * al;
    bmat(r, 8) = 2 * eta * al + 2 * xi * ga;
    bmat(r, 9) = 2 * xi * be + 2 * eta * ga;
    bmat(r, 10) = 6 * eta * be;
    bmat(r, 11) = 6 * xi * eta * al + 3 * xi * xi * ga;
    bmat(r, 12) = 6 * xi * eta * be + 3 * eta * eta * ga;
  }
  return j.det;
}

void bending8(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat) {
  const double nu = mat.nu;
  const double d0 = (mat.t * mat.t * mat.t * mat.e) / (1 - nu * nu) / 12;
  ElasticMatrix d;
  d.clear();
  d(1, 1) = d(2, 2) = d0;
  d(1, 2) = d(2, 1) = d0 * nu;
  d(3, 3) = (1 - nu) * d0 / 2;
  clearlocal(tmat, 12);

  LocalMatrix c, cinv;
  cornermatrix(shape, c);
  invertmatrix(12, c, cinv);

  CurvMatrix bmat, b;
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) {
      const double xi = i == 2 ? kGaussPoint : -kGaussPoint;
      const double eta = j == 2 ? kGaussPoint : -kGaussPoint;
      const double detj = curvaturematrix(shape, xi, eta, bmat);
      for (int r = 1; r <= 3; ++r)
        for (int q = 1; q <= 12; ++q) {
          double sum = 0;
          for (int k = 1; k <= 12; ++k) sum += bmat(r, k) * cinv(k, q);
          b(r, q) = sum;
        }
      addbtdb(b, d, detj, 1.0, 1.0, 12, tmat);
    }
  }
}

void bending6(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat) {
  const double A = shape.quadx[2], B = shape.quady[3], nu = mat.nu;
  const double t3 = mat.t * mat.t * mat.t;
  const double dr = mat.e * t3 / (1 - nu * nu) / 12;  // plate rigidity D
  const double gm = mat.e / 2 / (1 + nu);
  const double cs = gm * mat.t * 4 * A * B / 16;
  const double g = 1.3 * 1.3 / 3;  // deflection terms at +-1.3/sqrt(3)
  clearlocal(tmat, 12);
  for (int i = 1; i <= 4; ++i) {
    const double xi = kCornerXi[i], ei = kCornerEta[i];
    const int wi = 3 * i - 2, txi = 3 * i - 1, tyi = 3 * i;
    for (int j = 1; j <= 4; ++j) {
      const double xj = kCornerXi[j], ej = kCornerEta[j];
      const int wj = 3 * j - 2, txj = 3 * j - 1, tyj = 3 * j;
      // Bending: exact integral of the curvature energy of bilinear rotations.
      const double kxx = dr * (ei * ej * (A / (4 * B)) * (1 + xi * xj / 3) +
                               (1 - nu) / 2 * xi * xj * (B / (4 * A)) * (1 + ei * ej / 3));
      const double kyy = dr * (xi * xj * (B / (4 * A)) * (1 + ei * ej / 3) +
                               (1 - nu) / 2 * ei * ej * (A / (4 * B)) * (1 + xi * xj / 3));
      const double kxy = -(dr / 4) * (nu * ei * xj + (1 - nu) / 2 * xi * ej);
      // Transverse shear: rotation terms at the centre, deflection terms at
      // the four points (+-p, +-p) with p^2 = g.
      const double sww = cs * (xi * xj * (1 + g * ei * ej) / (A * A) +
                               ei * ej * (1 + g * xi * xj) / (B * B));
      if (i <= j) {
        tmat(txi, txj) = kxx + cs;
        tmat(tyi, tyj) = kyy + cs;
        tmat(wi, wj) = sww;
      }
      if (txi <= tyj) tmat(txi, tyj) = kxy;
      else tmat(tyj, txi) = kxy;
      if (wi < txj) tmat(wi, txj) = -ei * cs / B;
      else tmat(txj, wi) = -ei * cs / B;
      if (wi < tyj) tmat(wi, tyj) = xi * cs / A;
      else tmat(tyj, wi) = xi * cs / A;
    }
  }
}

void momentflexibility(int eltype, double a, double b, const QuadMaterial& mat, LocalMatrix& h) {
  const double nu = mat.nu, E = mat.e;
  const double f = 4 * a * b / E * 12 / (mat.t * mat.t * mat.t);
  const double gm = E / 2 / (1 + nu);
  h.clear();
  const double a2 = a * a, b2 = b * b;
  h(1, 1) = h(5, 5) = f;
  h(1, 5) = h(5, 1) = -nu * f;
  h(2, 2) = h(6, 6) = a2 / 3 * f;
  h(2, 6) = h(6, 2) = -nu * a2 / 3 * f;
  h(3, 3) = h(7, 7) = b2 / 3 * f;
  h(3, 7) = h(7, 3) = -nu * b2 / 3 * f;
  h(4, 4) = h(8, 8) = a2 * b2 / 9 * f;
  h(4, 8) = h(8, 4) = -nu * a2 * b2 / 9 * f;
  h(9, 9) = f * E / gm;
  if (eltype == 10) {
    const double fs = 4 * a * b / E * 12 / mat.t / 10 * E / gm;
    h(2, 2) += fs;
    h(4, 4) += b2 * fs / 3;
    h(7, 7) += fs;
    h(8, 8) += a2 * fs / 3;
  }
}

void momentwork(double a, double b, LocalMatrix& gt) {
  const double a2 = a * a, b2 = b * b, a3 = a2 * a, b3 = b2 * b, ab = a * b;
  const double rows[13][10] = {
      {0},
      {0, 0, -b, 0, 0.4 * b2, 0, 0, -a, 0.4 * a2, 2},
      {0, 0, -b2 / 3, 0, b3 / 15, a, -a2 / 3, -ab, a2 * b / 3, 0},
      {0, -b, ab, b2 / 3, -a * b2 / 3, 0, 0, a2 / 3, -a3 / 15, 0},
      {0, 0, b, 0, -0.4 * b2, 0, 0, -a, -0.4 * a2, -2},
      {0, 0, b2 / 3, 0, -b3 / 15, a, a2 / 3, -ab, -a2 * b / 3, 0},
      {0, b, ab, -b2 / 3, -a * b2 / 3, 0, 0, -a2 / 3, -a3 / 15, 0},
      {0, 0, b, 0, 0.4 * b2, 0, 0, a, 0.4 * a2, 2},
      {0, 0, -b2 / 3, 0, -b3 / 15, -a, -a2 / 3, -ab, -a2 * b / 3, 0},
      {0, b, ab, b2 / 3, a * b2 / 3, 0, 0, a2 / 3, a3 / 15, 0},
      {0, 0, -b, 0, -0.4 * b2, 0, 0, a, -0.4 * a2, -2},
      {0, 0, b2 / 3, 0, b3 / 15, -a, a2 / 3, -ab, a2 * b / 3, 0},
      {0, -b, ab, -b2 / 3, a * b2 / 3, 0, 0, -a2 / 3, a3 / 15, 0},
  };
  for (int q = 1; q <= 12; ++q)
    for (int p = 1; p <= 9; ++p) gt(q, p) = rows[q][p];
}

void bending910(int eltype, const QuadShape& shape, const QuadMaterial& mat,
                LocalMatrix& tmat) {
  const double a = shape.quadx[2], b = shape.quady[3];
  clearlocal(tmat, 12);
  LocalMatrix h, hinv, gt;
  momentflexibility(eltype, a, b, mat, h);
  invertmatrix(9, h, hinv);
  momentwork(a, b, gt);
  tripleproduct(12, 9, gt, hinv, tmat);
}

void bending11(const QuadShape& shape, const QuadMaterial& mat, const LocalMatrix& w,
               LocalMatrix& tmat) {
  const double A = shape.quadx[2], B = shape.quady[3], nu = mat.nu;
  const double c = mat.e * mat.t * mat.t * mat.t / (1 - nu * nu) / 12 / 64 / A / B;
  clearlocal(tmat, 12);
  double s[13];
  for (int i = 1; i <= 12; ++i) s[i] = (i % 3 == 1) ? 1.0 : (i % 3 == 2 ? B : A);

  // Bending energy of the polynomial terms on the reference square.
  const double r = A / B, r2 = r * r, q = 1 - nu;
  LocalMatrix h;
  h.clear();
  h(4, 4) = 16 / r2;
  h(4, 6) = 16 * nu;
  h(5, 5) = 8 * q;
  h(5, 11) = 8 * q;
  h(5, 12) = 8 * q;
  h(6, 6) = 16 * r2;
  h(7, 7) = 48 / r2;
  h(7, 9) = 16 * nu;
  h(8, 8) = (16.0 / 3) / r2 + (32.0 / 3) * q;
  h(8, 10) = 16 * nu;
  h(9, 9) = (16.0 / 3) * r2 + (32.0 / 3) * q;
  h(10, 10) = 48 * r2;
  h(11, 11) = 16 / r2 + (72.0 / 5) * q;
  h(11, 12) = 16 * nu + 8 * q;
  h(12, 12) = 16 * r2 + (72.0 / 5) * q;
  for (int i = 1; i <= 12; ++i)
    for (int j = i + 1; j <= 12; ++j) h(j, i) = h(i, j);

  // H W, then W^T (H W); only the upper triangle is needed.
  LocalMatrix hw;
  for (int m = 1; m <= 12; ++m)
    for (int j = 1; j <= 12; ++j) {
      double sum = 0;
      for (int l = 1; l <= 12; ++l) sum += h(m, l) * w(l, j);
      hw(m, j) = sum;
    }
  for (int i = 1; i <= 12; ++i)
    for (int j = i; j <= 12; ++j) {
      double sum = 0;
      for (int m = 1; m <= 12; ++m) sum += w(m, i) * hw(m, j);
      tmat(i, j) = sum * c * s[i] * s[j];
    }
}

void readplatedata(const std::filesystem::path& file, LocalMatrix& w) {
  try {
    pio::FieldReader in = pio::FieldReader::fromFile(file);
    for (int i = 1; i <= 12; ++i)
      for (int j = 1; j <= 12; ++j) w(i, j) = in.readDouble();
  } catch (const pio::FieldError&) {
    throw StageError(errnum::filenotfound, 0, "FILE NOT FOUND: " + file.string());
  }
}

}  // namespace solver::stiffness
