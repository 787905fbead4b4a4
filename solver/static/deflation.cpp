/*
 * Builds polynomial fields over the coordinates, and factors and applies their small matrix Z^T S
 * Z. polynomialfields returns orthonormal columns suited to z. factor needs z and sz = S z filled,
 * with m and k set, and builds the Cholesky factor l. solve then turns a vector into coefficients
 * c, and spread adds basis times those c into another vector.
 */
#include "solver/static/deflation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace solver::statics {

std::vector<double> polynomialfields(const std::vector<std::array<double, 3>>& at,
                                     const std::vector<std::array<double, 3>>& dir, int degree) {
  const std::size_t m = at.size();
  std::array<double, 3> centre{};
  for (const auto& p : at)
    for (std::size_t a = 0; a < 3; ++a) centre[a] += p[a] / static_cast<double>(m);
  double size = 0.0;
  for (const auto& p : at)
    for (std::size_t a = 0; a < 3; ++a) size = std::max(size, std::fabs(p[a] - centre[a]));
  // The exponents of x, y and z of each polynomial.
  std::vector<std::array<int, 3>> powers;
  // Exponents are listed by total degree: degree 1 gives (0,0,0), (1,0,0), (0,1,0) and (0,0,1), so
  // four polynomials for each component a.
  for (int d = 0; d <= degree; ++d)
    for (int i = d; i >= 0; --i)
      for (int j = d - i; j >= 0; --j) powers.push_back({i, j, d - i - j});
  std::vector<double> z, col(m);
  for (std::size_t a = 0; a < 3; ++a)
    for (const auto& pw : powers) {
      for (std::size_t c = 0; c < m; ++c) {
        col[c] = dir[c][a];
        for (std::size_t b = 0; b < 3; ++b)
          for (int e = 0; e < pw[b]; ++e) col[c] *= size > 0.0 ? (at[c][b] - centre[b]) / size : 0.0;
      }
      const double whole = std::sqrt(std::inner_product(col.begin(), col.end(), col.begin(), 0.0));
      // Gram-Schmidt against the columns kept so far, done twice so the round-off left by the
      // first pass is removed.
      for (int twice = 0; twice < 2; ++twice)
        for (std::size_t j = 0; j < z.size() / m; ++j) {
          const double s = std::inner_product(col.begin(), col.end(), z.begin() + j * m, 0.0);
          for (std::size_t c = 0; c < m; ++c) col[c] -= s * z[j * m + c];
        }
      const double left = std::sqrt(std::inner_product(col.begin(), col.end(), col.begin(), 0.0));
      // The negated test also drops a NaN column and a column that was zero from the start.
      if (!(left > 1e-8 * whole)) continue;
      for (double v : col) z.push_back(v / left);
    }
  return z;
}

bool Deflation::factor(const std::vector<double>& terms) {
  l.assign(k * k, 0.0);
  c.assign(k, 0.0);
  // Lower triangle of Z^T S Z: entry (i, j) is z_j · (S z)_i.
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j <= i; ++j)
      l[i * k + j] = std::inner_product(z.begin() + j * m, z.begin() + j * m + m, sz.begin() + i * m, 0.0);
  for (std::size_t j = 0; j < k; ++j) {
    for (std::size_t q = 0; q < j; ++q) l[j * k + j] -= l[j * k + q] * l[j * k + q];
    // The negated test rejects a NaN pivot too; on false, l is left only partly factored.
    if (!(l[j * k + j] > 1e3 * std::numeric_limits<double>::epsilon() * std::fabs(terms[j]))) return false;
    l[j * k + j] = std::sqrt(l[j * k + j]);
    for (std::size_t i = j + 1; i < k; ++i) {
      for (std::size_t q = 0; q < j; ++q) l[i * k + j] -= l[i * k + q] * l[j * k + q];
      l[i * k + j] /= l[j * k + j];
    }
  }
  return true;
}

void Deflation::solve(const double* v, const std::vector<double>& basis) {
  // Forward substitution with L on basis^T v, then back substitution with L^T, reading row q of L
  // as column q.
  for (std::size_t i = 0; i < k; ++i) {
    c[i] = std::inner_product(basis.begin() + i * m, basis.begin() + i * m + m, v, 0.0);
    for (std::size_t q = 0; q < i; ++q) c[i] -= l[i * k + q] * c[q];
    c[i] /= l[i * k + i];
  }
  for (std::size_t i = k; i-- > 0;) {
    for (std::size_t q = i + 1; q < k; ++q) c[i] -= l[q * k + i] * c[q];
    c[i] /= l[i * k + i];
  }
}

void Deflation::spread(double* to, const std::vector<double>& basis, double s) const {
  // Uses the c of the last solve, and the same basis kind (z or sz).
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t q = 0; q < m; ++q) to[q] += s * c[i] * basis[i * m + q];
}

}  // namespace solver::statics
