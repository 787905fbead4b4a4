#include "solver/elements/plates.h"

#include <cmath>
#include <string>

#include "platform/io/fieldio.h"
#include "solver/core/errors.h"
#include "solver/elements/membranes.h"

namespace solver::elements {

void cornermatrix(const QuadShape& shape, LocalMatrix& c) {
  for (int k = 1; k <= 4; ++k) {
    const double x = kCornerXi[k - 1], e = kCornerEta[k - 1];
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
  // The map's own second derivative x,xi eta = quadx[4], y,xi eta = quady[4]
  // (the others are 0): w,xi eta holds quadx[4] w,x + quady[4] w,y besides
  // the curvatures, which are taken off it. Nothing on a parallelogram.
  const double pxi[13] = {0, 0, 1, 0, 2 * xi, eta, 0, 3 * xi * xi, 2 * xi * eta, eta * eta, 0,
                          3 * xi * xi * eta, eta * eta * eta};
  const double peta[13] = {0, 0, 0, 1, 0, xi, 2 * eta, 0, xi * xi, 2 * xi * eta, 3 * eta * eta,
                           xi * xi * xi, 3 * xi * eta * eta};
  const double sx = shape.quadx[4], sy = shape.quady[4];
  double slope[13];
  for (int k = 1; k <= 12; ++k)
    slope[k] = sx * (a * pxi[k] + b * peta[k]) + sy * (c * pxi[k] + d * peta[k]);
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
    if (sx != 0 || sy != 0)
      for (int k = 2; k <= 12; ++k) bmat(r, k) -= ga * slope[k];
  }
  return j.det;
}

namespace {

// Three-point Gauss rule on -1 .. 1.
constexpr double kGauss3[3] = {-0.77459666924148337704, 0.0, 0.77459666924148337704};
constexpr double kGauss3Weight[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};

// The 12-term polynomial plate on the element's map: the coefficients of
// the terms per corner freedom in `coef` (rows terms, columns freedoms),
// the bending energy integrated with the n x n Gauss points `points`,
// `weights`.
void polynomialplate(const QuadShape& shape, const QuadMaterial& mat, const LocalMatrix& coef,
                     const double* points, const double* weights, int n, LocalMatrix& tmat) {
  const double nu = mat.nu;
  const double d0 = (mat.t * mat.t * mat.t * mat.e) / (1 - nu * nu) / 12;
  ElasticMatrix d;
  d.clear();
  d(1, 1) = d(2, 2) = d0;
  d(1, 2) = d(2, 1) = d0 * nu;
  d(3, 3) = (1 - nu) * d0 / 2;
  clearlocal(tmat, 12);
  CurvMatrix bmat, b;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double detj = curvaturematrix(shape, points[i], points[j], bmat);
      for (int r = 1; r <= 3; ++r)
        for (int q = 1; q <= 12; ++q) {
          double sum = 0;
          for (int k = 1; k <= 12; ++k) sum += bmat(r, k) * coef(k, q);
          b(r, q) = sum;
        }
      addbtdb(b, d, detj, weights[i], weights[j], 12, tmat);
    }
  }
}

// The coefficients of the polynomial per corner freedom from the plate
// table W (8 times the inverse corner matrix of the reference square in
// the scaled slopes dw/deta, -dw/dxi): the corner's rotations turned into
// those slopes by the Jacobian of the corner, W / 8 times that.
void tablecoefficients(const QuadShape& shape, const LocalMatrix& w, LocalMatrix& coef) {
  for (int k = 0; k < 4; ++k) {
    const Jacobian j = jacobian(shape, kCornerXi[k], kCornerEta[k]);
    // dw/deta = yeta thx - xeta thy, -dw/dxi = -yxi thx + xxi thy
    for (int l = 1; l <= 12; ++l) {
      const double weta = w(l, 3 * k + 2) / 8, wxi = w(l, 3 * k + 3) / 8;
      coef(l, 3 * k + 1) = w(l, 3 * k + 1) / 8;
      coef(l, 3 * k + 2) = weta * j.yeta - wxi * j.yxi;
      coef(l, 3 * k + 3) = -weta * j.xeta + wxi * j.xxi;
    }
  }
}

// The edge of an element from its corner i to the next, j (the fourth to
// the first), in the element's plane: where it starts, its run, its length
// and, when it has one (two corners on one node leave none between them),
// its direction and outward normal (the corners run anticlockwise).
struct Edge {
  int i, j;
  double x, y, dx, dy, len, tx, ty, nx, ny;
};
std::array<Edge, 4> elementedges(const QuadShape& s) {
  double x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = cornerx(s, k);
    y[k] = cornery(s, k);
  }
  std::array<Edge, 4> edges{};
  for (int e = 0; e < 4; ++e) {
    const int i = e, j = (e + 1) % 4;
    const double dx = x[j] - x[i], dy = y[j] - y[i];
    const double len = std::hypot(dx, dy);
    const double tx = len == 0.0 ? 0.0 : dx / len, ty = len == 0.0 ? 0.0 : dy / len;
    edges[static_cast<std::size_t>(e)] = {i, j, x[i], y[i], dx, dy, len, tx, ty, ty, -tx};
  }
  return edges;
}

}  // namespace

EdgeCurvatures edgecurvatures(const QuadShape& s) {
  EdgeCurvatures ec;
  ec.lt.clear();
  for (const Edge& edge : elementedges(s)) {
    if (edge.len == 0.0) continue;  // two corners on one point: no edge, no work
    const int i = edge.i, j = edge.j;
    const double len = edge.len, tx = edge.tx, ty = edge.ty, nx = edge.nx, ny = edge.ny;
    // dw/dx = tx dw/ds + nx dw/dn, dw/dy = ty dw/ds + ny dw/dn; along the
    // edge dw/ds integrates to w_j - w_i, dw/dn to len/2 (slope_i + slope_j).
    const double along[4] = {0, tx * nx, ty * ny, tx * ny + ty * nx};
    const double across[4] = {0, nx * nx * len / 2, ny * ny * len / 2, nx * ny * len};
    for (int r = 1; r <= 3; ++r) {
      ec.lt(r, 3 * i + 1) -= along[r];
      ec.lt(r, 3 * j + 1) += along[r];
      for (const int k : {i, j}) {
        // The slope across the edge, dw/dn = -thy nx + thx ny.
        ec.lt(r, 3 * k + 2) += across[r] * ny;
        ec.lt(r, 3 * k + 3) -= across[r] * nx;
      }
    }
  }
  const double j0 = s.quadx[2] * s.quady[3] - s.quadx[3] * s.quady[2];
  ec.area = 4 * j0;
  return ec;
}

namespace {

// The corner freedoms of the three constant curvatures w = x^2/2, y^2/2
// and x y / 2 (x, y from the element's centre), column r curvature r of
// (w,xx; w,yy; 2 w,xy).
Dense<12, 3> curvaturemodes(const QuadShape& s) {
  Dense<12, 3> g;
  g.clear();
  for (int k = 0; k < 4; ++k) {
    const double x = cornerx(s, k), y = cornery(s, k);
    const int w = 3 * k + 1, tx = 3 * k + 2, ty = 3 * k + 3;  // thx = dw/dy, thy = -dw/dx
    g(w, 1) = x * x / 2, g(ty, 1) = -x;
    g(w, 2) = y * y / 2, g(tx, 2) = y;
    g(w, 3) = x * y / 2, g(tx, 3) = x / 2, g(ty, 3) = -y / 2;
  }
  return g;
}

// The upper triangle of C^T A C of two 12 x 12 matrices: A C, then C^T (A C).
LocalMatrix congruence(const LocalMatrix& c, const LocalMatrix& a) {
  LocalMatrix ac;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      double sum = 0;
      for (int m = 1; m <= 12; ++m) sum += a(i, m) * c(m, j);
      ac(i, j) = sum;
    }
  LocalMatrix cac;
  cac.clear();
  for (int i = 1; i <= 12; ++i)
    for (int j = i; j <= 12; ++j) {
      double sum = 0;
      for (int m = 1; m <= 12; ++m) sum += c(m, i) * ac(m, j);
      cac(i, j) = sum;
    }
  return cac;
}

// The freedoms without their constant curvature: Q = I - G L^T / A, with G
// the corner freedoms of the constant curvatures and L^T / A the mean
// curvatures of the freedoms along the edges. Q G = 0, L^T Q = 0, and Q
// leaves the rigid motions as they are.
LocalMatrix highercurvatures(const QuadShape& s, const EdgeCurvatures& ec) {
  const Dense<12, 3> g = curvaturemodes(s);
  LocalMatrix q;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      const double gl = g(i, 1) * ec.lt(1, j) + g(i, 2) * ec.lt(2, j) + g(i, 3) * ec.lt(3, j);
      q(i, j) = (i == j ? 1.0 : 0.0) - gl / ec.area;
    }
  return q;
}

// The bending matrix of an element that is not a rectangle from the
// polynomial plate's own `tmat` (upper triangle in, upper triangle out):
// the constant curvature from the edges, (1/A) L D L^T, plus the
// polynomial's energy of what is left of the freedoms, Q^T K Q. A patch of
// such elements takes any constant curvature exactly, whatever their
// shapes; on a rectangle, where the polynomial takes it exactly itself,
// the sum is the polynomial plate again.
void splitbending(const QuadShape& s, const QuadMaterial& mat, LocalMatrix& tmat) {
  const EdgeCurvatures ec = edgecurvatures(s);
  const LocalMatrix q = highercurvatures(s, ec);
  const LocalMatrix k = [&] {
    LocalMatrix full = tmat;
    mirrorlocal(full, 12);
    return full;
  }();
  const LocalMatrix qkq = congruence(q, k);
  const double nu = mat.nu;
  const double d0 = (mat.t * mat.t * mat.t * mat.e) / (1 - nu * nu) / 12;
  const double d[3][3] = {{d0, d0 * nu, 0}, {d0 * nu, d0, 0}, {0, 0, (1 - nu) * d0 / 2}};
  for (int i = 1; i <= 12; ++i) {
    double dl[3];
    for (int r = 0; r < 3; ++r) dl[r] = d[r][0] * ec.lt(1, i) + d[r][1] * ec.lt(2, i) + d[r][2] * ec.lt(3, i);
    for (int j = i; j <= 12; ++j)
      tmat(i, j) = qkq(i, j) + (dl[0] * ec.lt(1, j) + dl[1] * ec.lt(2, j) + dl[2] * ec.lt(3, j)) / ec.area;
  }
}

}  // namespace

void bending8(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat) {
  LocalMatrix c, cinv;
  cornermatrix(shape, c);
  invertmatrix(12, c, cinv);
  const double points[2] = {-kGaussPoint, kGaussPoint}, weights[2] = {1.0, 1.0};
  polynomialplate(shape, mat, cinv, points, weights, 2, tmat);
  if (!isrectangle(shape)) splitbending(shape, mat, tmat);
}

void bending11onmap(const QuadShape& shape, const QuadMaterial& mat, const LocalMatrix& w, LocalMatrix& tmat) {
  LocalMatrix coef;
  tablecoefficients(shape, w, coef);
  polynomialplate(shape, mat, coef, kGauss3, kGauss3Weight, 3, tmat);
  splitbending(shape, mat, tmat);
}

namespace {

// Derivatives along x and y of the bilinear corner functions at (xi, eta)
// of the map; returns det J.
double cornerslopes(const QuadShape& shape, double xi, double eta, double nx[4], double ny[4]) {
  const Jacobian j = jacobian(shape, xi, eta);
  for (int k = 0; k < 4; ++k) {
    const double dxi = kCornerXi[k] * (1 + kCornerEta[k] * eta) / 4;
    const double deta = kCornerEta[k] * (1 + kCornerXi[k] * xi) / 4;
    nx[k] = (dxi * j.yeta - deta * j.yxi) / j.det;
    ny[k] = (-dxi * j.xeta + deta * j.xxi) / j.det;
  }
  return j.det;
}

// Adds v to the entry (p, q) of the upper triangle.
void addupper(LocalMatrix& t, int p, int q, double v) {
  if (p <= q) t(p, q) += v;
  else t(q, p) += v;
}

}  // namespace

void bending6onmap(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat) {
  const double nu = mat.nu;
  const double t3 = mat.t * mat.t * mat.t;
  const double dr = mat.e * t3 / (1 - nu * nu) / 12;  // plate rigidity D
  const double gt = mat.e / 2 / (1 + nu) * mat.t;     // shear rigidity G t
  clearlocal(tmat, 12);
  double nx[4], ny[4];
  // Bending: curvatures kx = d(thy)/dx, ky = -d(thx)/dy, kxy = d(thy)/dy -
  // d(thx)/dx of the bilinear rotations, 2 x 2 Gauss points.
  ElasticMatrix d;
  d.clear();
  d(1, 1) = d(2, 2) = dr;
  d(1, 2) = d(2, 1) = dr * nu;
  d(3, 3) = dr * (1 - nu) / 2;
  CurvMatrix b;
  for (double xi : {-kExactGaussPoint, kExactGaussPoint})
    for (double eta : {-kExactGaussPoint, kExactGaussPoint}) {
      const double detj = cornerslopes(shape, xi, eta, nx, ny);
      for (int k = 0; k < 4; ++k) {
        b(1, 3 * k + 1) = b(2, 3 * k + 1) = b(3, 3 * k + 1) = 0;
        b(1, 3 * k + 2) = 0, b(2, 3 * k + 2) = -ny[k], b(3, 3 * k + 2) = -nx[k];
        b(1, 3 * k + 3) = nx[k], b(2, 3 * k + 3) = 0, b(3, 3 * k + 3) = ny[k];
      }
      addbtdb(b, d, detj, 1.0, 1.0, 12, tmat);
    }
  // Transverse shear gxz = dw/dx + thy, gyz = dw/dy - thx: the deflection
  // terms at the four points (+-p, +-p), p^2 = 1.3^2 / 3, the terms of the
  // rotations at the centre.
  const double p = 1.3 / std::sqrt(3.0);
  for (double xi : {-p, p})
    for (double eta : {-p, p}) {
      const double detj = cornerslopes(shape, xi, eta, nx, ny);
      for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j) tmat(3 * i + 1, 3 * j + 1) += gt * (nx[i] * nx[j] + ny[i] * ny[j]) * detj;
    }
  const double area = 4 * cornerslopes(shape, 0, 0, nx, ny);  // weight 4 at the centre
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // every corner function is 1/4 at the centre
      if (i <= j) {
        tmat(3 * i + 2, 3 * j + 2) += gt * area / 16;
        tmat(3 * i + 3, 3 * j + 3) += gt * area / 16;
      }
      addupper(tmat, 3 * i + 1, 3 * j + 3, gt * nx[i] / 4 * area);
      addupper(tmat, 3 * i + 1, 3 * j + 2, -gt * ny[i] / 4 * area);
    }
}

void bending6(const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat) {
  if (!isrectangle(shape)) {
    bending6onmap(shape, mat, tmat);
    return;
  }
  const RectangleSides sides = rectanglesides(shape);
  const double A = sides.a, B = sides.b, nu = mat.nu;
  const double t3 = mat.t * mat.t * mat.t;
  const double dr = mat.e * t3 / (1 - nu * nu) / 12;  // plate rigidity D
  const double gm = mat.e / 2 / (1 + nu);
  const double cs = gm * mat.t * 4 * A * B / 16;
  const double g = 1.3 * 1.3 / 3;  // deflection terms at +-1.3/sqrt(3)
  clearlocal(tmat, 12);
  for (int i = 1; i <= 4; ++i) {
    const double xi = kCornerXi[i - 1], ei = kCornerEta[i - 1];
    const int wi = 3 * i - 2, txi = 3 * i - 1, tyi = 3 * i;
    for (int j = 1; j <= 4; ++j) {
      const double xj = kCornerXi[j - 1], ej = kCornerEta[j - 1];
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

void momentflexibility(Bending kind, double a, double b, const QuadMaterial& mat, LocalMatrix& h) {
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
  if (kind == Bending::AssumedMomentShear) {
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

namespace {

// The moments Mx, My, Mxy and the shear forces Qx, Qy of the nine moment
// parameters at the point (x, y): row r, column p the value of parameter p.
struct MomentField {
  double m[3][10];
  double q[2][10];
};
MomentField momentfield(double x, double y) {
  MomentField f{};
  f.m[0][1] = 1, f.m[0][2] = x, f.m[0][3] = y, f.m[0][4] = x * y;
  f.m[1][5] = 1, f.m[1][6] = x, f.m[1][7] = y, f.m[1][8] = x * y;
  f.m[2][9] = 1;
  f.q[0][2] = 1, f.q[0][4] = y;  // Qx = dMx/dx + dMxy/dy
  f.q[1][7] = 1, f.q[1][8] = x;  // Qy = dMxy/dx + dMy/dy
  return f;
}

// The flexibility of the moment parameters over the element's own area,
// integrated on its map (exact: the integrands are polynomials of degree
// five at most in each natural coordinate).
void shapeflexibility(Bending kind, const QuadShape& s, const QuadMaterial& mat, LocalMatrix& h) {
  const double nu = mat.nu, E = mat.e, t = mat.t;
  const double cb = 12 / (E * t * t * t);
  const double c[3][3] = {{cb, -nu * cb, 0}, {-nu * cb, cb, 0}, {0, 0, 2 * (1 + nu) * cb}};
  // Shear flexibility per unit area, 6 / (5 G t).
  const double cs = kind == Bending::AssumedMomentShear ? 12 / t / 10 * 2 * (1 + nu) / E : 0.0;
  h.clear();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double xi = kGauss3[i], eta = kGauss3[j];
      const double x = s.quadx[2] * xi + s.quadx[3] * eta + s.quadx[4] * xi * eta;
      const double y = s.quady[2] * xi + s.quady[3] * eta + s.quady[4] * xi * eta;
      const double da = jacobian(s, xi, eta).det * kGauss3Weight[i] * kGauss3Weight[j];
      const MomentField f = momentfield(x, y);
      for (int p = 1; p <= 9; ++p) {
        double cp[3];
        for (int r = 0; r < 3; ++r) cp[r] = c[r][0] * f.m[0][p] + c[r][1] * f.m[1][p] + c[r][2] * f.m[2][p];
        for (int q = 1; q <= 9; ++q) {
          double v = cp[0] * f.m[0][q] + cp[1] * f.m[1][q] + cp[2] * f.m[2][q];
          if (kind == Bending::AssumedMomentShear) v += cs * (f.q[0][p] * f.q[0][q] + f.q[1][p] * f.q[1][q]);
          h(p, q) += v * da;
        }
      }
    }
}

// The boundary work of the moment parameters on the corner freedoms along
// the element's own edges, the integral of Qn w - Mn dw/dn - Mns dw/ds
// with the outward normal n and s along the edge anticlockwise: on each
// edge the deflection is the cubic of the corners' deflections and slopes
// along the edge, the slope across it varies linearly between the corners;
// integrated exactly by three points.
void shapework(const QuadShape& s, LocalMatrix& gt) {
  clearlocal(gt, 12);
  for (const Edge& edge : elementedges(s)) {
    if (edge.len == 0.0) continue;  // two corners on one node: no edge between them
    const int i = edge.i, j = edge.j;
    const double dx = edge.dx, dy = edge.dy, len = edge.len, tx = edge.tx, ty = edge.ty, nx = edge.nx,
                 ny = edge.ny;
    // Slopes of a corner along and across the edge from its rotations
    // (dw/dx = -thy, dw/dy = thx): coefficients of thx and thy.
    const double along[2] = {ty, -tx}, across[2] = {ny, -nx};
    for (int g = 0; g < 3; ++g) {
      const double r = (1 + kGauss3[g]) / 2, ds = len * kGauss3Weight[g] / 2;
      const MomentField f = momentfield(edge.x + r * dx, edge.y + r * dy);
      // Cubic along the edge and its derivative along the arc length.
      const double h1 = 1 - 3 * r * r + 2 * r * r * r, h2 = (r - 2 * r * r + r * r * r) * len;
      const double h3 = 3 * r * r - 2 * r * r * r, h4 = (-r * r + r * r * r) * len;
      const double d1 = (-6 * r + 6 * r * r) / len, d2 = 1 - 4 * r + 3 * r * r;
      const double d3 = (6 * r - 6 * r * r) / len, d4 = -2 * r + 3 * r * r;
      // Deflection, slope across and slope along of the freedoms of the
      // edge's two corners (w, thx, thy each).
      double wv[2][3], wn[2][3], ws[2][3];
      wv[0][0] = h1, wv[0][1] = h2 * along[0], wv[0][2] = h2 * along[1];
      wv[1][0] = h3, wv[1][1] = h4 * along[0], wv[1][2] = h4 * along[1];
      ws[0][0] = d1, ws[0][1] = d2 * along[0], ws[0][2] = d2 * along[1];
      ws[1][0] = d3, ws[1][1] = d4 * along[0], ws[1][2] = d4 * along[1];
      wn[0][0] = 0, wn[0][1] = (1 - r) * across[0], wn[0][2] = (1 - r) * across[1];
      wn[1][0] = 0, wn[1][1] = r * across[0], wn[1][2] = r * across[1];
      for (int p = 1; p <= 9; ++p) {
        // The twisting moment of the parameters turns the other way than
        // the moment tensor's off-diagonal term (the stresses take it so).
        const double mx = f.m[0][p], my = f.m[1][p], mxy = -f.m[2][p];
        const double mn = mx * nx * nx + my * ny * ny + 2 * mxy * nx * ny;
        const double mns = (my - mx) * nx * ny + mxy * (nx * nx - ny * ny);
        const double qn = f.q[0][p] * nx + f.q[1][p] * ny;
        for (int c = 0; c < 2; ++c) {
          const int corner = c == 0 ? i : j;
          for (int d = 0; d < 3; ++d)
            gt(3 * corner + d + 1, p) += (qn * wv[c][d] - mn * wn[c][d] - mns * ws[c][d]) * ds;
        }
      }
    }
  }
}

}  // namespace

void momentmatricesonmap(Bending kind, const QuadShape& s, const QuadMaterial& mat, LocalMatrix& h, LocalMatrix& gt) {
  shapeflexibility(kind, s, mat, h);
  shapework(s, gt);
}

void momentmatrices(Bending kind, const QuadShape& s, const QuadMaterial& mat, LocalMatrix& h, LocalMatrix& gt) {
  if (!isrectangle(s)) {
    momentmatricesonmap(kind, s, mat, h, gt);
    return;
  }
  const RectangleSides r = rectanglesides(s);
  momentflexibility(kind, r.a, r.b, mat, h);
  momentwork(r.a, r.b, gt);
}

void bending910(Bending kind, const QuadShape& shape, const QuadMaterial& mat, LocalMatrix& tmat) {
  clearlocal(tmat, 12);
  LocalMatrix h, hinv, gt;
  momentmatrices(kind, shape, mat, h, gt);
  invertmatrix(9, h, hinv);
  tripleproduct(12, 9, gt, hinv, tmat);
}

void bending11(const QuadShape& shape, const QuadMaterial& mat, const LocalMatrix& w,
               LocalMatrix& tmat) {
  if (!isrectangle(shape)) {
    bending11onmap(shape, mat, w, tmat);
    return;
  }
  const RectangleSides sides = rectanglesides(shape);
  const double A = sides.a, B = sides.b, nu = mat.nu;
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

  const LocalMatrix whw = congruence(w, h);
  for (int i = 1; i <= 12; ++i)
    for (int j = i; j <= 12; ++j) tmat(i, j) = whw(i, j) * c * s[i] * s[j];
}

void readplatedata(const std::filesystem::path& file, LocalMatrix& w) {
  try {
    pio::FieldReader in = pio::FieldReader::fromFile(file);
    for (int i = 1; i <= 12; ++i)
      for (int j = 1; j <= 12; ++j) w(i, j) = in.readDouble();
  } catch (const pio::FieldError&) {
    throw StageError(err::kFileNotFound, 0, "FILE NOT FOUND: " + file.string());
  }
}


// ---- corner stresses ------------------------------------------------------------

namespace {

// Inverse of the leading n x n block; a singular matrix is a division by
// zero of the element.
template <class M>
void invert(int n, M& a, M& ainv, int line, const char* what) {
  try {
    invertmatrix(n, a, ainv);
  } catch (const StageError&) {
    throw divisionbyzero(line, what);
  }
}

// out[k] = -(t/2) E (curv(k) x coef): the bending results -(t/2) E k of each
// corner from the curvatures of the polynomial terms and the map from the
// freedoms to the terms' coefficients. An element that is not a rectangle
// takes its curvatures as its stiffness does: the mean curvature along its
// edges, L^T / A, plus the polynomial's curvature of what is left, (curv x
// coef) Q.
void curvstress(const QuadShape& s, const std::array<CurvMatrix, 4>& curv, const LocalMatrix& coef, double E,
                double t, CornerBending& out) {
  const double f = -t * E / 2;
  if (isrectangle(s)) {
    for (int k = 0; k < 4; ++k)
      for (int r = 1; r <= 3; ++r)
        for (int j = 1; j <= 12; ++j) {
          double sum = 0;
          for (int q = 1; q <= 12; ++q) sum += curv[k](r, q) * coef(q, j);
          out[k].m[r - 1][j - 1] = sum * f;
        }
    return;
  }
  const EdgeCurvatures ec = edgecurvatures(s);
  const LocalMatrix q = highercurvatures(s, ec);
  for (int k = 0; k < 4; ++k)
    for (int r = 1; r <= 3; ++r) {
      double c[13];
      for (int j = 1; j <= 12; ++j) {
        double sum = 0;
        for (int p = 1; p <= 12; ++p) sum += curv[k](r, p) * coef(p, j);
        c[j] = sum;
      }
      for (int j = 1; j <= 12; ++j) {
        double sum = ec.lt(r, j) / ec.area;
        for (int m = 1; m <= 12; ++m) sum += c[m] * q(m, j);
        out[k].m[r - 1][j - 1] = sum * f;
      }
    }
}

}  // namespace

void plate8(const QuadShape& s, const QuadMaterial& mat, CornerBending& out, int line) {
  const double E = mat.e, t = mat.t;
  LocalMatrix c, cinv;
  cornermatrix(s, c);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j)
      if (!std::isfinite(c(i, j))) throw divisionbyzero(line, "element whose map has no extent at a corner");
  invert(12, c, cinv, line, "singular interpolation of the plate");
  std::array<CurvMatrix, 4> curv;
  for (int k = 0; k < 4; ++k)
    if (curvaturematrix(s, kCornerXi[k], kCornerEta[k], curv[k]) == 0.0)
      throw divisionbyzero(line, "element whose map has no extent at a corner");
  curvstress(s, curv, cinv, E, t, out);
}

void plate11onmap(const QuadShape& s, const QuadMaterial& mat, const LocalMatrix& table, CornerBending& out,
                  int line) {
  std::array<CurvMatrix, 4> curv;
  for (int k = 0; k < 4; ++k)
    if (curvaturematrix(s, kCornerXi[k], kCornerEta[k], curv[k]) == 0.0)
      throw divisionbyzero(line, "element whose map has no extent at a corner");
  LocalMatrix coef;
  tablecoefficients(s, table, coef);
  curvstress(s, curv, coef, mat.e, mat.t, out);
}

void plate11(const QuadShape& s, const QuadMaterial& mat, const LocalMatrix& table, CornerBending& out, int line) {
  if (!isrectangle(s)) {
    stressrectangle(s, line);
    plate11onmap(s, mat, table, out, line);
    return;
  }
  const double E = mat.e, t = mat.t;
  const RectangleSides r = stressrectangle(s, line);
  const double a = r.a, b = r.b;
  // Coefficients of the twelve terms per freedom: w, thx (scale b), thy (a).
  LocalMatrix k;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      const double sj = (j % 3 == 1) ? 1.0 : (j % 3 == 2 ? b : a);
      k(i, j) = (table(i, j) * sj) / 16;
    }
  const double c1 = -t * E / (a * a), c2 = -t * E / (b * b), c3 = (-2 / (a * b)) * t * E;
  for (int n = 0; n < 4; ++n) {
    const double xi = kCornerXi[n], eta = kCornerEta[n];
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
    for (int row = 0; row < 3; ++row)
      for (int j = 1; j <= 12; ++j) {
        double sum = 0;
        for (int q = 1; q <= 12; ++q) sum += bm[row][q] * k(q, j);
        out[n].m[row][j - 1] = sum;
      }
  }
}

void hybridplate(Bending kind, const QuadShape& s, const QuadMaterial& mat, CornerBending& out, int line) {
  const double E = mat.e, nu = mat.nu, t = mat.t;
  const RectangleSides r = stressrectangle(s, line);
  const bool rect = isrectangle(s);
  if (E == 0.0 || t == 0.0 || 1 + nu == 0.0) throw divisionbyzero(line, "plate without modulus or thickness");
  // The flexibility and boundary work of the moment parameters, as the
  // stiffness has them.
  LocalMatrix h, hinv, gt;
  momentmatrices(kind, s, mat, h, gt);
  invert(9, h, hinv, line, "singular moment flexibility of the plate");
  // H^-1 G^T: the moment parameters per freedom, once for the element.
  // Each sum over q in turn, the twelve freedoms side by side.
  double g[9][12];
  for (int q = 0; q < 9; ++q)
    for (int j = 0; j < 12; ++j) g[q][j] = gt(j + 1, q + 1);
  double beta[9][12];
  for (int p = 0; p < 9; ++p) {
    double sum[12] = {};
    for (int q = 0; q < 9; ++q) {
      const double h = hinv(p + 1, q + 1);
      for (int j = 0; j < 12; ++j) sum[j] += h * g[q][j];
    }
    for (int j = 0; j < 12; ++j) beta[p][j] = sum[j];
  }
  // Stresses at z = t/2 of the moments at each corner: 12/t^3 * t/2 = 6/t^2.
  const double cz = (12 / (t * t * t)) * (t / 2);
  for (int n = 0; n < 4; ++n) {
    const double x = rect ? r.a * kCornerXi[n] : cornerx(s, n);
    const double y = rect ? r.b * kCornerEta[n] : cornery(s, n);
    const double pr[4] = {cz, cz * x, cz * y, cz * x * y};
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

void plate6onmap(const QuadShape& s, const QuadMaterial& mat, CornerBending& out, int line) {
  const double f = -mat.t * mat.e / 2;
  for (int n = 0; n < 4; ++n) {
    double nx[4], ny[4];
    if (cornerslopes(s, kCornerXi[n], kCornerEta[n], nx, ny) == 0.0)
      throw divisionbyzero(line, "element whose map has no extent at a corner");
    out[n] = BendMatrix{};
    for (int k = 0; k < 4; ++k) {
      const int tx = 3 * k + 1, ty = 3 * k + 2;  // 0-based columns of thx, thy
      out[n].m[0][ty] = -nx[k] * f;              // kx = -d(thy)/dx
      out[n].m[1][tx] = ny[k] * f;               // ky = d(thx)/dy
      out[n].m[2][tx] = nx[k] * f;               // 2kxy = d(thx)/dx - d(thy)/dy
      out[n].m[2][ty] = -ny[k] * f;
    }
  }
}

void plate6(const QuadShape& s, const QuadMaterial& mat, CornerBending& out, int line) {
  if (!isrectangle(s)) {
    stressrectangle(s, line);
    plate6onmap(s, mat, out, line);
    return;
  }
  const double E = mat.e, t = mat.t;
  const RectangleSides r = stressrectangle(s, line);
  const double a = r.a, b = r.b;
  const double f = -t * E / 2;
  for (int n = 0; n < 4; ++n) {
    const double xi = kCornerXi[n], eta = kCornerEta[n];
    out[n] = BendMatrix{};
    for (int k = 0; k < 4; ++k) {
      // Derivatives of the bilinear function of corner k at the corner n.
      const double nx = kCornerXi[k] * (1 + kCornerEta[k] * eta) / (4 * a);
      const double ny = kCornerEta[k] * (1 + kCornerXi[k] * xi) / (4 * b);
      const int tx = 3 * k + 1, ty = 3 * k + 2;  // 0-based columns of thx, thy
      out[n].m[0][ty] = -nx * f;                 // kx = -d(thy)/dx
      out[n].m[1][tx] = ny * f;                  // ky = d(thx)/dy
      out[n].m[2][tx] = nx * f;                  // 2kxy = d(thx)/dx - d(thy)/dy
      out[n].m[2][ty] = -ny * f;
    }
  }
}

// ---- the kinds ------------------------------------------------------------------

namespace {

const LocalMatrix& needtable(const LocalMatrix* table, int line) {
  if (table == nullptr) throw StageError(err::kFileNotFound, line, "plate table not read");
  return *table;
}

constexpr BendingKind kThickPlate{
    false, [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, LocalMatrix& k) { bending6(s, m, k); },
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, CornerBending& out, int line) {
      plate6(s, m, out, line);
      return Law::PlaneStress;
    }};
constexpr BendingKind kPolynomial{
    false, [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, LocalMatrix& k) { bending8(s, m, k); },
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, CornerBending& out, int line) {
      plate8(s, m, out, line);
      return Law::PlaneStress;
    }};
constexpr BendingKind kAssumedMoment{
    false,
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, LocalMatrix& k) {
      bending910(Bending::AssumedMoment, s, m, k);
    },
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, CornerBending& out, int line) {
      hybridplate(Bending::AssumedMoment, s, m, out, line);
      return Law::Copy;
    }};
constexpr BendingKind kAssumedMomentShear{
    false,
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, LocalMatrix& k) {
      bending910(Bending::AssumedMomentShear, s, m, k);
    },
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix*, CornerBending& out, int line) {
      hybridplate(Bending::AssumedMomentShear, s, m, out, line);
      return Law::Copy;
    }};
constexpr BendingKind kPlateTable{
    true,
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix* table, LocalMatrix& k) {
      bending11(s, m, needtable(table, 0), k);
    },
    [](const QuadShape& s, const QuadMaterial& m, const LocalMatrix* table, CornerBending& out, int line) {
      plate11(s, m, needtable(table, line), out, line);
      return Law::PlaneStress;
    }};

}  // namespace

const BendingKind* bendingkind(Bending b) {
  switch (b) {
    case Bending::ThickPlate: return &kThickPlate;
    case Bending::Polynomial: return &kPolynomial;
    case Bending::AssumedMoment: return &kAssumedMoment;
    case Bending::AssumedMomentShear: return &kAssumedMomentShear;
    case Bending::PlateTable: return &kPlateTable;
    case Bending::None: break;
  }
  return nullptr;
}

}  // namespace solver::elements
