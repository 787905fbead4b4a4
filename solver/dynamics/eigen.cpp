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

EigenResult lowestmodes(const statics::BandSystem& u, const std::vector<double>& mass, const EigenOptions& opt) {
  EigenResult res;
  const int n = u.n;
  const std::size_t cs = static_cast<std::size_t>(n) + 1;  // column stride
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

  // Start block R = M X: the masses themselves, unit vectors at the
  // freedoms with the largest ratio of mass to stiffness, and a
  // pseudo-random vector.
  std::vector<double> r(static_cast<std::size_t>(p) * cs, 0.0), y;
  auto col = [&](std::vector<double>& m, int c) { return m.data() + static_cast<std::size_t>(c) * cs; };
  Lcg rng{0x9E3779B97F4A7C15ULL};
  auto randomcolumn = [&](int c) {
    double* x = col(r, c);
    std::fill(x, x + cs, 0.0);
    for (int e : massed) x[e] = mass[e] * rng.next();
  };
  for (int e : massed) col(r, 0)[e] = mass[e];
  if (p >= 3) {
    std::vector<int> byratio(massed);
    auto ratio = [&](int e) { return mass[e] / std::fabs(u.k[static_cast<std::size_t>(e) * u.stride + 1]); };
    std::partial_sort(byratio.begin(), byratio.begin() + (p - 2), byratio.end(),
                      [&](int a, int b) { return ratio(a) > ratio(b) || (ratio(a) == ratio(b) && a < b); });
    for (int c = 1; c <= p - 2; ++c) col(r, c)[byratio[c - 1]] = mass[byratio[c - 1]];
  }
  if (p >= 2) randomcolumn(p - 1);

  statics::SolveOptions so = opt.solve;
  so.showProgress = false;
  so.rep = nullptr;
  std::vector<double> kr(static_cast<std::size_t>(p) * p), mr(kr.size()), lam, qm, old;
  std::vector<double> x(static_cast<std::size_t>(p) * cs);
  for (int it = 1; it <= opt.maxiter; ++it) {
    y = r;
    statics::solveFactored(u, {y.data(), p, cs}, so);
    for (int i = 0; i < p; ++i)
      for (int j = i; j < p; ++j) {
        const double* yi = col(y, i);
        const double* yj = col(y, j);
        const double* rj = col(r, j);
        const double* ri = col(r, i);
        double sk = 0.0, sm = 0.0;
        for (int e = 1; e <= n; ++e) {
          sk += 0.5 * (yi[e] * rj[e] + yj[e] * ri[e]);
          sm += yi[e] * mass[e] * yj[e];
        }
        kr[static_cast<std::size_t>(i) * p + j] = kr[static_cast<std::size_t>(j) * p + i] = sk;
        mr[static_cast<std::size_t>(i) * p + j] = mr[static_cast<std::size_t>(j) * p + i] = sm;
      }
    const int rk = smalleigen(p, kr, mr, lam, qm);
    // X = Y Q over the rk directions found; R = M X.
    std::fill(x.begin(), x.end(), 0.0);
    for (int c = 0; c < rk; ++c) {
      double* xc = col(x, c);
      for (int i = 0; i < p; ++i) {
        const double f = qm[static_cast<std::size_t>(i) * rk + c];
        if (f == 0.0) continue;
        const double* yi = col(y, i);
        for (int e = 1; e <= n; ++e) xc[e] += f * yi[e];
      }
    }
    for (int c = 0; c < rk; ++c) {
      const double* xc = col(x, c);
      double* rc = col(r, c);
      for (int e = 1; e <= n; ++e) rc[e] = mass[e] * xc[e];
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
  res.lambda.assign(lam.begin(), lam.begin() + found);
  res.shapes.assign(static_cast<std::size_t>(found) * cs, 0.0);
  std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(found * cs), res.shapes.begin());
  return res;
}

}  // namespace solver::dynamics
