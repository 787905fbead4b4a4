#pragma once
// The lowest eigenpairs of K phi = lambda M phi, K symmetric positive
// definite and factored once (band or sparse), M a diagonal of lumped
// masses that may hold zeros.
//
// Block inverse iteration: a block of p vectors is iterated with
// K Y = M X, and after every solution the block is brought to unit mass
// norm column by column and the Rayleigh-Ritz step on the subspace it
// spans makes it M-orthonormal (which also keeps the vectors apart, in the
// M inner product, from the lower modes). The block holds more vectors than
// modes wanted, so that the wanted ones converge at the rate
// lambda_k / lambda_(p+1).
//
// When the block holds as many vectors as there are freedoms with mass, the
// problem is solved directly instead: the flexibility of the massed
// freedoms (the freedoms without mass condensed out by the solution)
// scaled by the masses is a small symmetric matrix whose eigenpairs are the
// modes, exact after one block solution.
#include <cstddef>
#include <functional>
#include <vector>

#include "solver/static/bandsolver.h"

namespace solver::dynamics {

// Eigenpairs of the p x p problem A q = lambda B q, A symmetric, B
// symmetric positive semi-definite; the matrices are row-major p x p.
// Directions in which B is (numerically) zero are left out: `lambda`
// receives the r <= p finite eigenvalues in ascending order, `q` the r
// B-orthonormal eigenvectors as the columns of a p x r row-major matrix.
// Returns r.
int smalleigen(int p, const std::vector<double>& a, const std::vector<double>& b,
               std::vector<double>& lambda, std::vector<double>& q);

// Solves K y = r in place for a block of p vectors: component e (1..n) of
// vector c at x[c * ld + e].
using BlockSolve = std::function<void(double* x, int p, std::size_t ld)>;

struct EigenOptions {
  int nmodes = 10;          // eigenpairs wanted
  double tolerance = 1e-10; // relative change of every wanted eigenvalue
  int maxiter = 300;        // solutions with the block at most
  statics::SolveOptions solve;  // node and freedom names of error messages
  // Called after every iteration with the number of converged modes.
  std::function<void(int converged)> progress;
};

struct EigenResult {
  std::vector<double> lambda;  // ascending, the modes found
  std::vector<double> shapes;  // mode j at shapes[j * (n + 1) + e], e = 1..n, M-orthonormal
  int iterations = 0;
  int converged = 0;           // leading modes that converged
  int wanted = 0;              // modes asked for (at most the massed freedoms)
};

// `diagonal` holds the diagonal of K and `mass` the lumped mass of
// equations 1..n (index 0 unused), zero where a freedom has no inertia. At most as many modes are found as
// equations have mass. `lambda` and `shapes` hold the `converged` leading
// modes only. Throws StageError when a solution overflows.
EigenResult lowestmodes(int n, const BlockSolve& solve, const std::vector<double>& diagonal,
                        const std::vector<double>& mass, const EigenOptions& opt);

}  // namespace solver::dynamics
