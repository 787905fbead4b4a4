#pragma once
// The check of every static solution before it is written: per load case
// the relative residual of the equations and the balance of the reactions
// with the applied loads, iterative refinement where the residual is not
// small, and the verdict (silent, a warning, or a refusal of the results).
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/bandsolver.h"

namespace solver::sparse {
class Factorization;
}

namespace solver::statics {

// Limits of the check: a relative residual above kRefineAbove has the
// solution refined with the factor in hand (at most kRefinementSteps
// times); a residual or an imbalance above kWarnAbove is warned of; a
// residual above kRefuseAbove refuses the results. (Forces of a matrix
// that holds a node to the ground other than by a spring element do not
// balance; the imbalance only warns.)
inline constexpr double kRefineAbove = 1e-9;
inline constexpr double kWarnAbove = 1e-6;
inline constexpr double kRefuseAbove = 1e-3;
inline constexpr int kRefinementSteps = 3;

namespace line {
inline constexpr int kCheck = 11500;  // the check of the solution
}  // namespace line

// The loads the free equations (held[e] == 0) carry in each load case:
// ||b - K u_h|| over the free equations, b the loads as solved (penalty
// terms included), u_h the displacements of the held freedoms alone, so
// that prescribed displacements count. Loads and displacements: equation e
// (1..k.n) of case c at [c * stride + e].
std::vector<double> loadnorms(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* b,
                              const double* u, int ncases, std::size_t stride);

// Relative residual ||b - K u|| / norms[c] of each load case over the free
// equations, the product summed in extended precision so that the figure
// is that of u and not the round-off of the product; 0 for a load case
// whose free equations carry nothing. `r` receives b - K u of every
// equation (all cases, the layout of `u`).
std::vector<double> relativeresiduals(const sparse::SparseMatrix& k, const std::vector<char>& held,
                                      const double* b, const double* u, int ncases, std::size_t stride,
                                      const std::vector<double>& norms, std::vector<double>& r);

// Relative imbalance of each load case: the largest over the translations
// X, Y (and Z) of |sum over the nodes of the nodal force| over the sum of
// the magnitudes of the nodal forces and the applied loads (moments over
// the size of the model). The nodal forces are K u of
// the matrix without its constraints (forcevec, as the nodal-force stage
// computes them, springs to the ground taken off); `applied` the loads
// before the constraints. Index c - 1 for load case c.
std::vector<double> imbalances(const RunState& rs, const Table2<double>& forcevec, const Table2<double>& applied);

// The range of the translational stiffnesses on the diagonal of `k` over
// the free equations, as a sentence naming its two freedoms; empty when
// there are fewer than two.
std::string stiffnessratio(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held);

// What the check found, per load case (index c - 1 for load case c).
struct SolutionCheck {
  std::vector<double> residual;
  std::vector<double> imbalance;
  int refinements = 0;  // refinement steps kept
  // max(residual, imbalance) of load case c (1-based).
  double measure(int c) const;
};

// Checks the solution that rs.loadvec holds (of the constrained matrix k
// with `held` freedoms whose own diagonals are `original`, factorised in
// f, loads `rhs` as solved and `applied` before the constraints), refining
// it in rs.loadvec, all load cases alike, while the worst residual is above
// kRefineAbove and each step at least halves it.
SolutionCheck checksolution(RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                            const std::vector<double>& original, const sparse::Factorization& f,
                            const Table2<double>& rhs, const Table2<double>& applied, const SolveOptions& opt);

// The warning of the load cases whose residual or imbalance lies above
// kWarnAbove (and whose residual is not above kRefuseAbove); empty when
// there are none.
std::string checkwarning(const SolutionCheck& c);

// The refusal when a load case's residual lies above kRefuseAbove, naming
// the load case with the worst, its figures and `ratio` (stiffnessratio);
// empty otherwise.
std::string checkrefusal(const SolutionCheck& c, const std::string& ratio);

// The line of the run's summary: the worst relative residual and
// imbalance and their load case.
std::string checksummary(const SolutionCheck& c);

}  // namespace solver::statics
