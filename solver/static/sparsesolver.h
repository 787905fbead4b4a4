#pragma once
// Factorisation of the stiffness matrix for the solution stages, by one of
// two methods:
//
// - the band solver (bandsolver.h) on the whole matrix copied into band
//   storage, penalty rows included, exactly as the band solver has always
//   solved it: for small or narrow models, where it is cheapest;
// - a supernodal sparse Cholesky factorisation with a fill-reducing
//   ordering (CHOLMOD, AMD or METIS), whose factor grows with the fill of
//   the ordered matrix instead of with the band.
//
// The choice is made from the symbolic analysis (operation counts and
// memory of both); DERBIN_SOLVER=band or DERBIN_SOLVER=sparse in the
// environment forces one for the whole run (methodnamed, read where the run
// starts).
//
// Held freedoms. The caller holds freedoms by the penalty method: their
// diagonal is the penalty (1e30 or 1e20), their load the prescribed value
// times the penalty, and names them in `held`. The band solver eliminates
// such a row like any other; the sparse method eliminates the held block
// first, in closed form: u_h = b_h / P in the loads of the free freedoms,
// the free system solved, then u_h = (b_h - K_hf u_f) / P. The terms this
// leaves out, K_fh K_hf / P against K_ff, lie far below the round-off of
// either method, so both give the same displacements, and the factor holds
// only the free freedoms.
//
// A pivot that is zero, not finite or within some machine epsilons of its
// diagonal is a mechanism, reported as the band solver reports it:
// "MECHANISM AT NODE 12, DZ", naming the highest-numbered freedom that
// moves in it. One within n machine epsilons of its diagonal is doubtful
// (bandsolver.h, factorBand): the factorisation goes on, and the stages
// tell a mechanism by its solutions (statics::unheldmotion).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "solver/static/bandsolver.h"
#include "solver/core/sparsematrix.h"

namespace solver::sparse {

// The names DERBIN_SOLVER takes, as the refusal of another one lists them.
inline constexpr const char* kSolverNames = "band or sparse";

// The method a value of DERBIN_SOLVER names: "band" or "sparse" (any case),
// Automatic when it is null or empty. Any other value names no method:
// Automatic is returned and `fault` holds the refusal that names the value.
Method methodnamed(const char* value, std::string& fault);

// What the symbolic analysis found: multiply-adds and bytes of the two
// factorisations, and the choice made.
struct Estimate {
  double bandwork = 0.0, sparsework = 0.0;
  double bandbytes = 0.0, sparsebytes = 0.0;
  bool sparse = false;
};

class Factorization {
 public:
  Factorization();
  ~Factorization();
  Factorization(const Factorization&) = delete;
  Factorization& operator=(const Factorization&) = delete;

  // Chooses the method for `a` as the caller prepared it (penalty
  // diagonals in place), with held[e] != 0 for the equations e (1..n) held
  // by a penalty; `held` may be empty. `vectors` is the number of
  // right-hand sides the solves will take in all (it weighs the cost of
  // the solutions in the choice). `a` must stay alive, its pattern
  // unchanged, until the last solve; its values may change before factor.
  // A matrix with the same pattern and held set as the last one keeps the
  // last symbolic analysis. Throws StageError (err::kOverflow) for a model
  // too large for the sparse method.
  void analyse(const SparseMatrix& a, const std::vector<char>& held, Method method = Method::Automatic,
               double vectors = 1.0);

  // Lets the sparse factorisation take the values of `a`, the matrix given
  // to analyse, while it runs: they are given back unchanged before factor
  // returns (also when it throws), so that the memory does not hold them
  // twice, in `a` and in the free freedoms' matrix, beside the factor.
  // Until the next analyse.
  //
  // `readback`, when given, reads a's row indices and values as a file
  // holds them (sparse::matrixreader): a may differ from the file only on
  // its diagonals (the held freedoms' penalties), which stay in memory. a's
  // values then stay in the file after the factorisation (sparse::sendaway:
  // a.away), where the passes over the matrix read them by blocks, until
  // release or the next factorisation, which read them back whole; the
  // solutions take the few couplings of free with held freedoms from a copy
  // of their own. a's row indices are given up too while the factorisation
  // runs, and read back after it. Row indices or values read back that
  // differ in any bit from those taken (the file changed meanwhile), or
  // that cannot be read, throw StageError (err::kFileAccess): the values
  // are left not numbers (and every row index then names its column's
  // diagonal). With `rowsndof` (the freedoms per node), a's row indices are
  // kept by node instead (SparseMatrix::compactrows, where a's pattern
  // allows it) and stay so after the factorisation: the caller gives them
  // back (expandrows); the values are read by blocks of whole nodes.
  void lendvalues(SparseMatrix& a, MatrixReader readback = {}, int rowsndof = 0);

  // Factorises the matrix given to analyse, with its values as they are
  // now. Throws StageError for a mechanism (error number
  // err::kDivisionByZero); std::bad_alloc when memory runs out.
  void factor(const statics::SolveOptions& opt);

  // The pivots of the last factor that are negative beyond doubt (beyond n
  // machine epsilons of their diagonals): the number of the factored
  // matrix's eigenvalues below 0, a matrix that is not positive definite
  // when it is not 0. Where the first of them lies depends on the order of
  // elimination: statics::negativemotion names the freedom.
  int negativepivotcount() const;

  // Factorises the matrix given to analyse, with its values as they are
  // now, by an LDL^T factorisation without pivoting that also takes an
  // indefinite matrix, and returns the number of its negative pivots. For
  // the values K - sigma M (M the lumped masses, zero on held freedoms)
  // that is the number of eigenvalues of K phi = lambda M phi below sigma.
  // The count takes the place of the factor (no memory beyond it): call
  // factor again before the next solve. A pivot that is zero or lost to
  // round-off is counted again by a factorisation with pivoting (dense, up
  // to some thousands of free freedoms), which tells a singular leading
  // block of the order of elimination from a singular matrix. Throws
  // StageError (err::kDivisionByZero) for a singular matrix, as for a
  // mechanism (sigma at an eigenvalue), and where the pivoting count cannot
  // be made.
  int negativepivots(const statics::SolveOptions& opt);

  // Solves in place for every load case of `loads` (equation e of case c
  // at v[c * cstride + e], e = 1..n). Throws StageError when a result is
  // not finite. Progress is shown through opt as the band solver shows it.
  void solve(const statics::LoadSet& loads, const statics::SolveOptions& opt) const;
  // Gives up the workspace the last solve left for the next (room for its
  // vectors): a solve of more vectors than those that follow, whose room
  // would stand beside what the caller builds next.
  void freesolvework() const;

  bool factored() const;
  bool band() const;
  int equations() const;
  // How the equations are solved, for the progress text: "band solver" or
  // "sparse solver, AMD ordering" (or METIS); known after analyse.
  std::string description() const;
  const Estimate& estimate() const;
  // Frees the factor; values lent and kept in their file come back whole.
  void release();
  // Frees the factor and ends the loan: values kept in their file stay
  // there, where the passes over the matrix read them by blocks (a last
  // pass reads them once either way, without their whole room taken
  // fresh).
  void releaseaway();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace solver::sparse
