#pragma once
// The small dense work matrices of the element routines and the routines
// on them (rows and columns 1 .. n of a Dense, row 0 scratch).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "solver/core/errors.h"

namespace solver::elements {

// Small dense matrix indexed from 0; the matrix lives in rows 1 .. R and
// columns 1 .. C, row 0 is scratch.
template <int R, int C = R>
struct Dense {
  static constexpr int rows = R;
  static constexpr int cols = C;
  double v[R + 1][C + 1];
  double& operator()(int i, int j) { return v[i][j]; }
  double operator()(int i, int j) const { return v[i][j]; }
  void clear() {
    for (auto& r : v)
      for (double& x : r) x = 0.0;
  }
};

using LocalMatrix = Dense<12>;    // element matrix in local freedoms
using CurvMatrix = Dense<3, 12>;  // rows 1..3: strains or curvatures of the freedoms
using ElasticMatrix = Dense<3>;   // 3 x 3 elasticity or rigidity

// m(j, i) := m(i, j) for 1 <= i <= j <= n.
template <class M>
void mirrorlocal(M& m, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) m(j, i) = m(i, j);
}

// Rows and columns 1..n of the matrix set to 0.
template <class M>
void clearlocal(M& m, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = 0.0;
}

// Label of the dense routines in the error display.
inline constexpr int kLabelDense = 9100;

// x 2^e as std::ldexp gives it (rounded once): a product with 2^e where
// that is a normal number, ldexp itself otherwise.
inline double timespow2(double x, int e) {
  if (e >= -1022 && e <= 1023) return x * std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
  return std::ldexp(x, e);
}

// The exponent std::frexp gives x (finite, not 0): x = m 2^e, 1/2 <= m < 1.
inline int frexpexponent(double x) {
  const int biased = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
  if (biased != 0) return biased - 1022;
  int e = 0;
  std::frexp(x, &e);
  return e;
}

namespace detail {
// c(i, j) += sum over k of a(j, k) (sum over l of a(i, l) b(k, l)) for
// 1 <= i, j <= n <= 12, m <= 12, on matrices of row strides sa, sb, sc.
// Defined in dense.cpp.
void tripleproduct12(int n, int m, const double* a, int sa, const double* b, int sb, double* c, int sc);

// invertmatrix (below) on matrices of any order, a and ainv possibly the
// same matrix; n already checked against both.
template <class MA, class MI>
void invertmatrixgeneric(int n, MA& a, MI& ainv) {
  // Binary exponents of the row scales (of the row now in place r) and of
  // the column scales.
  int rowexp[MA::rows + 1] = {}, colexp[MA::cols + 1] = {};
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j)
      if (!(std::fabs(a(i, j)) <= big)) big = std::fabs(a(i, j));  // also takes a NaN
    if (!std::isfinite(big)) throw StageError(err::kOverflow, kLabelDense, "CALCULATION STOPPED");
    if (big > 0.0) rowexp[i] = frexpexponent(big);
  }
  for (int j = 1; j <= n; ++j) {
    double big = 0.0;
    for (int i = 1; i <= n; ++i) big = std::max(big, timespow2(std::fabs(a(i, j)), -rowexp[i]));
    if (big > 0.0) colexp[j] = frexpexponent(big);
  }
  double norm = 0.0;  // largest row sum of the scaled matrix, the scale of "zero"
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += timespow2(std::fabs(a(i, j)), -rowexp[i] - colexp[j]);
    norm = std::max(norm, s);
  }
  const double tiny = norm * n * std::numeric_limits<double>::epsilon();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) ainv(i, j) = 0.0;
    ainv(i, i) = 1.0;
  }
  for (int c = 1; c <= n; ++c) {
    int p = c;
    double big = std::fabs(a(c, c));
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(a(r, c)) > big) {
        big = std::fabs(a(r, c));
        p = r;
      }
    const double pivot = a(p, c);
    // The rows not yet eliminated keep the scales of the rows they were.
    if (pivot == 0.0 || timespow2(std::fabs(pivot), -rowexp[p] - colexp[c]) <= tiny)
      throw StageError(err::kDivisionByZero, kLabelDense, "CALCULATION STOPPED");
    std::swap(rowexp[c], rowexp[p]);
    if (p != c)
      for (int k = 1; k <= n; ++k) {
        a(0, k) = a(c, k), a(c, k) = a(p, k), a(p, k) = a(0, k);
        ainv(0, k) = ainv(c, k), ainv(c, k) = ainv(p, k), ainv(p, k) = ainv(0, k);
      }
    bool finiterow = true;
    for (int k = 1; k <= n; ++k) finiterow = finiterow && std::isfinite(a(c, k)) && std::isfinite(ainv(c, k));
    for (int r = 1; r <= n; ++r) {
      if (r == c || (a(r, c) == 0.0 && finiterow)) continue;
      const double factor = a(r, c) / pivot;
      if (factor == 0.0 && finiterow) continue;
      for (int k = 1; k <= n; ++k) {
        a(r, k) -= factor * a(c, k);
        ainv(r, k) -= factor * ainv(c, k);
      }
    }
    for (int k = 1; k <= n; ++k) {
      a(c, k) /= pivot;
      ainv(c, k) /= pivot;
    }
  }
}

// invertmatrix (below) for n <= 12 on two distinct matrices of row
// strides sa and si: the same operations in the same order, each row's
// entries four at a time. Defined in dense.cpp.
void invertmatrix12(int n, double* a, int sa, double* ainv, int si);
}  // namespace detail

// ainv := inverse of a (rows and columns 1 .. n) by Gauss-Jordan elimination
// with row exchanges on the largest entry of each pivot column. `a` is
// destroyed (it ends as the identity); row 0 of both matrices serves as the
// exchange row. A matrix that is singular to working precision stops the
// run: StageError (division by zero) with the message "CALCULATION STOPPED".
//
// Working precision is judged on the matrix with its rows and then its
// columns brought to a largest entry between 1/2 and 1 by powers of two:
// the entries of an element's flexibility carry powers of its size, so that
// on the matrix as it stands an element a thousandth of the model's unit of
// length across looked singular, and would not in another unit. Powers of
// two scale exactly, and the elimination itself runs on `a` as it stands.
//
// A row whose entry in the pivot column is 0 is left as it is: taking 0
// times the pivot row from it changes none of its values (a -0 may stay
// -0, which no sum of products that uses the inverse tells from +0), so
// long as the pivot row is finite.
template <class MA, class MI>
void invertmatrix(int n, MA& a, MI& ainv) {
  if (n < 0 || n > MA::rows || n > MA::cols || n > MI::rows || n > MI::cols)
    throw StageError(err::kSubscript, kLabelDense, "matrix order beyond the work matrix");
  if (n <= 12 && static_cast<const void*>(&a) != static_cast<const void*>(&ainv)) {
    detail::invertmatrix12(n, &a.v[0][0], MA::cols + 1, &ainv.v[0][0], MI::cols + 1);
    return;
  }
  detail::invertmatrixgeneric(n, a, ainv);
}

// c := c + a * b^T * a^T for a (n x m), b (m x m), c (n x n); c is added
// to, not overwritten. m is at most 12 (the work vector).
template <class MA, class MB, class MC>
void tripleproduct(int n, int m, const MA& a, const MB& b, MC& c) {
  if (n < 0 || m < 0 || m > 12 || n > MA::rows || m > MA::cols || m > MB::rows ||
      m > MB::cols || n > MC::rows || n > MC::cols)
    throw StageError(err::kSubscript, kLabelDense, "error");
  if (n <= 12) {
    detail::tripleproduct12(n, m, &a.v[0][0], MA::cols + 1, &b.v[0][0], MB::cols + 1, &c.v[0][0], MC::cols + 1);
    return;
  }
  double wvec[13];
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= m; ++k) {
      wvec[k] = 0.0;
      for (int l = 1; l <= m; ++l) wvec[k] += a(i, l) * b(k, l);
    }
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= m; ++k) sum += a(j, k) * wvec[k];
      c(i, j) += sum;
    }
  }
}

}  // namespace solver::elements
