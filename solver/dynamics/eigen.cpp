#include "solver/dynamics/eigen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace solver::dynamics {

namespace {

// Eigenvalues and eigenvectors of the symmetric r x r matrix `a` (row-major,
// destroyed) by cyclic Jacobi rotations: `w` receives the eigenvalues, `v`
// the eigenvectors as columns.
void jacobi(int r, std::vector<double>& a, std::vector<double>& w, std::vector<double>& v) {
  auto A = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * r + j]; };
  auto V = [&](int i, int j) -> double& { return v[static_cast<std::size_t>(i) * r + j]; };
  v.assign(static_cast<std::size_t>(r) * r, 0.0);
  for (int i = 0; i < r; ++i) V(i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < r; ++i) {
      diag += A(i, i) * A(i, i);
      for (int j = i + 1; j < r; ++j) off += A(i, j) * A(i, j);
    }
    if (off <= 1e-30 * diag || off == 0.0) break;
    for (int p = 0; p < r; ++p)
      for (int q = p + 1; q < r; ++q) {
        const double apq = A(p, q);
        if (apq == 0.0) continue;
        const double theta = (A(q, q) - A(p, p)) / (2.0 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < r; ++k) {
          const double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < r; ++k) {
          const double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < r; ++k) {
          const double vkp = V(k, p), vkq = V(k, q);
          V(k, p) = c * vkp - s * vkq;
          V(k, q) = s * vkp + c * vkq;
        }
      }
  }
  w.resize(r);
  for (int i = 0; i < r; ++i) w[i] = A(i, i);
}

// Deterministic pseudo-random numbers in -1..1.
struct Lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
};

}  // namespace

int smalleigen(int p, const std::vector<double>& a, const std::vector<double>& b,
               std::vector<double>& lambda, std::vector<double>& q) {
  // B = V D V^T; the directions with a positive D span the space in which
  // the problem has finite eigenvalues.
  std::vector<double> bw(b), d, v;
  jacobi(p, bw, d, v);
  double dmax = 0.0;
  for (double x : d) dmax = std::max(dmax, x);
  std::vector<int> keep;
  for (int i = 0; i < p; ++i)
    if (d[i] > 1e-13 * dmax && d[i] > 0.0) keep.push_back(i);
  const int r = static_cast<int>(keep.size());
  lambda.clear();
  q.clear();
  if (r == 0) return 0;
  // T = V_keep D_keep^(-1/2), p x r; A' = T^T A T.
  std::vector<double> t(static_cast<std::size_t>(p) * r);
  for (int i = 0; i < p; ++i)
    for (int k = 0; k < r; ++k)
      t[static_cast<std::size_t>(i) * r + k] =
          v[static_cast<std::size_t>(i) * p + keep[k]] / std::sqrt(d[keep[k]]);
  std::vector<double> at(static_cast<std::size_t>(p) * r, 0.0);  // A T
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) {
      const double aij = a[static_cast<std::size_t>(i) * p + j];
      if (aij == 0.0) continue;
      for (int k = 0; k < r; ++k) at[static_cast<std::size_t>(i) * r + k] += aij * t[static_cast<std::size_t>(j) * r + k];
    }
  std::vector<double> ar(static_cast<std::size_t>(r) * r, 0.0);
  for (int k = 0; k < r; ++k)
    for (int l = 0; l < r; ++l) {
      double s = 0.0;
      for (int i = 0; i < p; ++i) s += t[static_cast<std::size_t>(i) * r + k] * at[static_cast<std::size_t>(i) * r + l];
      ar[static_cast<std::size_t>(k) * r + l] = s;
    }
  for (int k = 0; k < r; ++k)
    for (int l = k + 1; l < r; ++l) {
      const double m = 0.5 * (ar[static_cast<std::size_t>(k) * r + l] + ar[static_cast<std::size_t>(l) * r + k]);
      ar[static_cast<std::size_t>(k) * r + l] = ar[static_cast<std::size_t>(l) * r + k] = m;
    }
  std::vector<double> w, z;
  jacobi(r, ar, w, z);
  std::vector<int> order(r);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return w[x] < w[y]; });
  lambda.resize(r);
  q.assign(static_cast<std::size_t>(p) * r, 0.0);
  for (int c = 0; c < r; ++c) {
    const int o = order[c];
    lambda[c] = w[o];
    for (int i = 0; i < p; ++i) {
      double s = 0.0;
      for (int k = 0; k < r; ++k) s += t[static_cast<std::size_t>(i) * r + k] * z[static_cast<std::size_t>(k) * r + o];
      q[static_cast<std::size_t>(i) * r + c] = s;
    }
  }
  return r;
}

void solveblock(const statics::BandSystem& u, double* w, int p) {
  const int n = u.n;
  const std::size_t st = u.stride;
  const std::size_t ps = static_cast<std::size_t>(p);
  // Reduction of the right-hand sides with the elimination factors
  // U(i, m) / U(i, i), as the elimination applied them.
  for (int i = 1; i < n; ++i) {
    const double* ri = u.k + static_cast<std::size_t>(i) * st;
    const double* li = w + i * ps;
    const double pivinv = 1.0 / ri[1];
    const int len = static_cast<int>(ri[0]);
    for (int m = 1; m < len; ++m) {
      const double f = ri[m + 1] * pivinv;
      if (f == 0.0) continue;
      double* lj = w + (i + m) * ps;
      for (int c = 0; c < p; ++c) lj[c] -= f * li[c];
    }
  }
  // Back substitution.
  std::vector<double> s(ps);
  for (int i = n; i >= 1; --i) {
    const double* ri = u.k + static_cast<std::size_t>(i) * st;
    double* xi = w + i * ps;
    const int len = static_cast<int>(ri[0]);
    for (int c = 0; c < p; ++c) s[c] = xi[c];
    for (int m = 2; m <= len; ++m) {
      const double a = ri[m];
      if (a == 0.0) continue;
      const double* xj = xi + static_cast<std::size_t>(m - 1) * ps;
      for (int c = 0; c < p; ++c) s[c] -= a * xj[c];
    }
    const double d = 1.0 / ri[1];
    for (int c = 0; c < p; ++c) xi[c] = s[c] * d;
  }
}

EigenResult lowestmodes(const statics::BandSystem& u, const std::vector<double>& mass, const EigenOptions& opt) {
  EigenResult res;
  const int n = u.n;
  std::vector<int> massed;
  for (int e = 1; e <= n; ++e)
    if (mass[e] > 0.0) massed.push_back(e);
  const int nm = static_cast<int>(massed.size());
  const int q = std::min(opt.nmodes, nm);
  if (q <= 0) {
    res.converged = true;
    return res;
  }
  const int p = std::min(std::max(2 * q, q + 8), nm);
  const int ndof = std::max(1, opt.solve.ndof);
  const std::size_t ps = static_cast<std::size_t>(p);
  // Blocks of p vectors, interleaved: component e of vector c at e * p + c.
  const std::size_t size = (static_cast<std::size_t>(n) + 1) * ps;

  // Start block R = M X: the masses themselves, unit vectors at the
  // freedoms with the largest ratio of mass to stiffness, and a
  // pseudo-random vector.
  std::vector<double> r(size, 0.0), y(size), x(size);
  Lcg rng{0x9E3779B97F4A7C15ULL};
  auto randomcolumn = [&](int c) {
    for (int e = 0; e <= n; ++e) r[e * ps + c] = 0.0;
    for (int e : massed) r[e * ps + c] = mass[e] * rng.next();
  };
  for (int e : massed) r[e * ps] = mass[e];
  if (p >= 3) {
    std::vector<int> byratio(massed);
    auto ratio = [&](int e) { return mass[e] / std::fabs(u.k[static_cast<std::size_t>(e) * u.stride + 1]); };
    std::partial_sort(byratio.begin(), byratio.begin() + (p - 2), byratio.end(),
                      [&](int a, int b) { return ratio(a) > ratio(b) || (ratio(a) == ratio(b) && a < b); });
    for (int c = 1; c <= p - 2; ++c) r[byratio[c - 1] * ps + c] = mass[byratio[c - 1]];
  }
  if (p >= 2) randomcolumn(p - 1);

  std::vector<double> kr(ps * ps), mr(ps * ps), lam, qm, old;
  for (int it = 1; it <= opt.maxiter; ++it) {
    y = r;
    solveblock(u, y.data(), p);
    for (int e = 1; e <= n; ++e)
      for (int c = 0; c < p; ++c)
        if (!std::isfinite(y[e * ps + c]))
          throw StageError(statics::kErrOverflow, statics::kLineBackSubstitution,
                           "DISPLACEMENT OVERFLOW AT NODE " + std::to_string((e - 1) / ndof + 1) + ", " +
                               statics::freedomName(opt.solve.anatype, (e - 1) % ndof + 1));
    // Projections K_r = Y^T K Y = Y^T R and M_r = Y^T M Y.
    std::fill(kr.begin(), kr.end(), 0.0);
    std::fill(mr.begin(), mr.end(), 0.0);
    for (int e = 1; e <= n; ++e) {
      const double* ye = y.data() + e * ps;
      const double* re = r.data() + e * ps;
      const double me = mass[e];
      for (int i = 0; i < p; ++i) {
        double* ki = kr.data() + i * ps;
        double* mi = mr.data() + i * ps;
        const double yi = ye[i], ymi = ye[i] * me;
        for (int j = 0; j < p; ++j) {
          ki[j] += yi * re[j];
          mi[j] += ymi * ye[j];
        }
      }
    }
    for (int i = 0; i < p; ++i)
      for (int j = i + 1; j < p; ++j) {
        const double k = 0.5 * (kr[i * ps + j] + kr[j * ps + i]);
        kr[i * ps + j] = kr[j * ps + i] = k;
      }
    const int rk = smalleigen(p, kr, mr, lam, qm);
    // X = Y Q over the rk directions found; R = M X.
    for (int e = 0; e <= n; ++e) {
      const double* ye = y.data() + e * ps;
      double* xe = x.data() + e * ps;
      for (int c = 0; c < p; ++c) xe[c] = 0.0;
      for (int i = 0; i < p; ++i) {
        const double yi = ye[i];
        if (yi == 0.0) continue;
        const double* qi = qm.data() + static_cast<std::size_t>(i) * rk;
        for (int c = 0; c < rk; ++c) xe[c] += yi * qi[c];
      }
      double* re = r.data() + e * ps;
      for (int c = 0; c < p; ++c) re[c] = mass[e] * xe[c];
    }
    // Directions lost to round-off are replaced by new trial vectors.
    for (int c = rk; c < p; ++c) randomcolumn(c);

    int conv = 0;
    if (rk >= q && static_cast<int>(old.size()) >= q) {
      while (conv < q && std::fabs(lam[conv] - old[conv]) <= opt.tolerance * std::fabs(lam[conv])) ++conv;
    }
    old = lam;
    res.iterations = it;
    if (opt.progress) opt.progress(opt.ctx, conv);
    if (conv == q) {
      res.converged = true;
      break;
    }
  }
  const int found = std::min(q, static_cast<int>(lam.size()));
  const std::size_t cs = static_cast<std::size_t>(n) + 1;
  res.lambda.assign(lam.begin(), lam.begin() + found);
  res.shapes.assign(static_cast<std::size_t>(found) * cs, 0.0);
  for (int c = 0; c < found; ++c)
    for (int e = 1; e <= n; ++e) res.shapes[c * cs + e] = x[e * ps + c];
  return res;
}

}  // namespace solver::dynamics
