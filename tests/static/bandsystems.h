#pragma once
// Band systems of the band solver's tests, shared with the tests that
// solve the same systems by other methods: a band matrix with its load
// vectors, a dense reference solver, random profiles and a table of small
// systems with fill-in and short rows.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "solver/static/bandsolver.h"

namespace bandtest {

using solver::statics::BandSystem;
using solver::statics::LoadSet;

// A band matrix with rows 0..n and columns 0..cols, row-major, and its
// load vectors (case c, equation e at loads[c * (n + 1) + e]).
struct Band {
  int n = 0;
  int cols = 0;
  std::vector<double> a;
  int ncases = 0;
  std::vector<double> loads;

  Band(int n_, int cols_, int ncases_)
      : n(n_), cols(cols_), a((n_ + 1) * (cols_ + 1), 0.0), ncases(ncases_),
        loads((n_ + 1) * ncases_, 0.0) {}
  std::size_t stride() const { return cols + 1; }
  double& at(int i, int c) { return a[i * stride() + c]; }
  double& load(int c, int e) { return loads[c * (n + 1) + e]; }
  // Sets the coupling of equations i <= j and lengthens row i to cover it.
  void set(int i, int j, double v) {
    const int c = j - i + 1;
    at(i, c) = v;
    if (c > at(i, 0)) at(i, 0) = c;
  }
  BandSystem sys() { return {a.data(), stride(), n}; }
  LoadSet ls() { return {loads.data(), ncases, static_cast<std::size_t>(n) + 1}; }

  // The full symmetric matrix, 0-based.
  std::vector<double> dense() const {
    std::vector<double> d(n * n, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= cols && i + c - 1 <= n; ++c) {
        const double v = a[i * stride() + c];
        const int j = i + c - 1;
        d[(i - 1) * n + (j - 1)] = v;
        d[(j - 1) * n + (i - 1)] = v;
      }
    return d;
  }
};

// Dense Gauss elimination with partial pivoting; b holds ncases right-hand
// sides of length n (case-major) and becomes the solutions.
inline void denseSolve(std::vector<double> m, int n, std::vector<double>& b, int ncases) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(m[r * n + k]) > std::fabs(m[p * n + k])) p = r;
    if (p != k) {
      for (int c = 0; c < n; ++c) std::swap(m[k * n + c], m[p * n + c]);
      for (int q = 0; q < ncases; ++q) std::swap(b[q * n + k], b[q * n + p]);
    }
    for (int r = k + 1; r < n; ++r) {
      const double f = m[r * n + k] / m[k * n + k];
      if (f == 0.0) continue;
      for (int c = k; c < n; ++c) m[r * n + c] -= f * m[k * n + c];
      for (int q = 0; q < ncases; ++q) b[q * n + r] -= f * b[q * n + k];
    }
  }
  for (int q = 0; q < ncases; ++q)
    for (int k = n - 1; k >= 0; --k) {
      double s = b[q * n + k];
      for (int c = k + 1; c < n; ++c) s -= m[k * n + c] * b[q * n + c];
      b[q * n + k] = s / m[k * n + k];
    }
}

// A random symmetric, diagonally dominant band matrix whose rows end at
// varying columns (a profile), with some zero couplings inside the band.
inline Band randomBand(int n, int bw, int ncases, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Band b(n, bw + 2, ncases);
  std::vector<double> rowsum(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int reach = std::min(n - i + 1, 1 + static_cast<int>(rng() % bw));
    for (int c = 2; c <= reach; ++c) {
      if (rng() % 5 == 0) continue;
      const double v = u(rng);
      b.set(i, i + c - 1, v);
      rowsum[i] += std::fabs(v);
      rowsum[i + c - 1] += std::fabs(v);
    }
  }
  for (int i = 1; i <= n; ++i) b.set(i, i, rowsum[i] + 0.5 + std::fabs(u(rng)));
  for (int q = 0; q < ncases; ++q)
    for (int e = 1; e <= n; ++e) b.load(q, e) = u(rng) * 10.0;
  return b;
}

struct NamedBand {
  const char* name;
  Band band;
};

inline std::vector<NamedBand> smallSystems() {
  std::vector<NamedBand> cases;
  {
    // Band rows (4, 1), (4, 1), (4); load (1, 2, 3).
    Band b(3, 2, 1);
    b.set(1, 1, 4); b.set(1, 2, 1);
    b.set(2, 2, 4); b.set(2, 3, 1);
    b.set(3, 3, 4);
    b.load(0, 1) = 1; b.load(0, 2) = 2; b.load(0, 3) = 3;
    cases.push_back({"three equations", b});
  }
  {
    Band b(1, 1, 2);
    b.set(1, 1, 8);
    b.load(0, 1) = 2; b.load(1, 1) = -4;
    cases.push_back({"one equation", b});
  }
  {
    // Rows 2 and 4 have the diagonal only.
    Band b(5, 3, 1);
    b.set(1, 1, 5); b.set(1, 3, 1);
    b.set(2, 2, 3);
    b.set(3, 3, 6); b.set(3, 5, -2);
    b.set(4, 4, 2);
    b.set(5, 5, 7);
    for (int e = 1; e <= 5; ++e) b.load(0, e) = e;
    cases.push_back({"diagonal-only rows", b});
  }
  {
    // Row 1 reaches equation 4; rows 2 and 3 are short and must be
    // lengthened by the elimination before their own turn.
    Band b(6, 4, 2);
    b.set(1, 1, 10); b.set(1, 2, 1); b.set(1, 3, 2); b.set(1, 4, 3);
    b.set(2, 2, 9);
    b.set(3, 3, 8); b.set(3, 4, 1);
    b.set(4, 4, 7); b.set(4, 6, 2);
    b.set(5, 5, 6);
    b.set(6, 6, 5);
    for (int e = 1; e <= 6; ++e) {
      b.load(0, e) = e;
      b.load(1, e) = (e % 2) ? -1.0 : 3.0;
    }
    cases.push_back({"fill-in", b});
  }
  return cases;
}

}  // namespace bandtest
