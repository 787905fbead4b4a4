#pragma once
// The lowest eigenpairs of K phi = lambda M phi, K symmetric positive
// definite in band storage (factored once by the static stage's band
// solver), M a diagonal of lumped masses that may hold zeros.
//
// Block inverse iteration: a block of p vectors is iterated with
// K Y = M X, and after every solution the block is made M-orthonormal by
// the Rayleigh-Ritz step on the subspace it spans (which also keeps the
// vectors apart, in the M inner product, from the lower modes). The block
// holds more vectors than modes wanted, so that the wanted ones converge
// at the rate lambda_k / lambda_(p+1).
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

// Solves U y = r for p right-hand sides with the matrix that
// statics::factorBand left: w holds the vectors interleaved (component e
// of vector c at w[e * p + c], e = 1..n) and receives the solutions.
void solveblock(const statics::BandSystem& u, double* w, int p);

struct EigenOptions {
  int nmodes = 10;          // eigenpairs wanted
  double tolerance = 1e-10; // relative change of every wanted eigenvalue
  int maxiter = 300;        // solutions with the block at most
  statics::SolveOptions solve;  // node and freedom names of error messages
  // Called after every iteration with the number of converged modes.
  void (*progress)(void* ctx, int converged) = nullptr;
  void* ctx = nullptr;
};

struct EigenResult {
  std::vector<double> lambda;  // ascending, nmodes found
  std::vector<double> shapes;  // mode j at shapes[j * (n + 1) + e], e = 1..n, M-orthonormal
  int iterations = 0;
  bool converged = false;
};

// `u` is K after statics::factorBand; `mass` holds the lumped mass of
// equations 1..n (index 0 unused), zero where a freedom has no inertia.
// At most as many modes are found as equations have mass. Throws
// StageError when a solution overflows.
EigenResult lowestmodes(const statics::BandSystem& u, const std::vector<double>& mass,
                        const EigenOptions& opt);

}  // namespace solver::dynamics
