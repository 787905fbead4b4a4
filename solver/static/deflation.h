#pragma once
// Conjugate gradients deflated by a small space of fields. Where a
// preconditioner acts node by node, the passes of conjugate gradients
// spread a smooth field over the model by about an element each; the
// fields Z, solved for at once through their own small matrix Z^T S Z,
// take that part, and each direction is kept S-orthogonal to them.
#include <array>
#include <cstddef>
#include <vector>

namespace solver::statics {

// Fields over m coordinates: each component a of coordinate c's
// direction dir[c] times each polynomial of its point at[c] up to
// `degree`, the points taken from their centre over their extent (the
// same fields in any frame, units or distance from the origin);
// orthonormal, column j from j m on. A field that the others give to
// 1e-8 of its size (a power of z on a plate in X-Y) is left out.
std::vector<double> polynomialfields(const std::vector<std::array<double, 3>>& at,
                                     const std::vector<std::array<double, 3>>& dir, int degree);

// The fields z (k columns of m), sz = S z, and the Cholesky factor of
// Z^T S Z.
struct Deflation {
  std::size_t m = 0, k = 0;
  std::vector<double> z, sz;
  // Factors Z^T S Z: false where a field is held by no more than the
  // round-off of its own terms (terms[j], the sum of the magnitudes S's
  // product is made of): the operator is then singular on it.
  bool factor(const std::vector<double>& terms);
  // c = (Z^T S Z)^-1 basis^T v (basis: z or sz).
  void solve(const double* v, const std::vector<double>& basis);
  // to += s basis c.
  void spread(double* to, const std::vector<double>& basis, double s) const;
  std::vector<double> c;

 private:
  std::vector<double> l;  // row-major k x k, lower
};

}  // namespace solver::statics
