#pragma once
// The check of every result of a factorised stiffness matrix before it is
// written: the estimated relative error of each static solution and the
// balance of its reactions with its loads, per load case; the estimated
// relative error of each natural frequency; iterative refinement of a
// static solution whose estimate asks for it; and the verdict (silent, a
// warning, or a refusal of the results), by the same limits for both.
//
// The error of a static solution u of K u = f is estimated by the
// correction d that the factor gives for its residual, K d = f - K u, the
// residual summed in doubled precision (every product exact, the sums
// compensated), so that it is that of u and not the round-off of the
// product. This is the first step of iterative refinement: d is what the
// factor's own error left in u, in every direction, however stiff or large
// the model. It is measured as max |d_e| sqrt(K_ee) over max |u_e| sqrt(K_ee)
// over the free equations: the square roots of the diagonal make
// translations and rotations comparable in any units.
//
// The error of a natural frequency is estimated from the Rayleigh quotient
// of its mode with the stiffness matrix itself, phi.K phi / phi.M phi, in
// doubled precision: the factor's error moves the eigenvalue it gives to
// first order and the Rayleigh quotient only to second order, so their
// relative difference is the eigenvalue's relative error and half of it
// the frequency's.
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/bandsolver.h"

namespace solver::sparse {
class Factorization;
}

namespace solver::statics {

// Limits on an estimated relative error: above kRefineAbove a static
// solution is refined with the factor in hand (at most kRefinementSteps
// times, a step kept only when it lowers the estimate); above kWarnAbove
// the results are written with a warning; above kRefuseAbove they are
// refused. The imbalance of the reactions warns above kWarnAbove.
//
// Refinement removes the factor's round-off from a solution, not that of
// the matrix itself: the element matrices and their sum carry round-off of
// the same kind, which moved the results of stiff parts next to soft ones
// by a twentieth to a fifth of what the factor's round-off moved their
// first solutions (stiffness ratios 1e9 to 1e12). So a first solution
// whose estimate lies above kFirstRefuseAbove is refused however far
// refinement would bring it: a stiff part 1e12 times stiffer than its
// neighbours, whose first solution is off by a fifth or more and whose
// results lie percents off however exactly the equations are met.
inline constexpr double kRefineAbove = 1e-8;
inline constexpr double kWarnAbove = 1e-6;
inline constexpr double kRefuseAbove = 1e-3;
inline constexpr double kFirstRefuseAbove = 1e-2;
inline constexpr int kRefinementSteps = 3;

namespace line {
inline constexpr int kCheck = 11500;  // the check of the solution
}  // namespace line

// The verdict on an estimated relative error, the same for displacements
// and frequencies: Sound up to kWarnAbove, Warned up to kRefuseAbove,
// Refused above it or when the estimate is not a number.
enum class Verdict { Sound, Warned, Refused };
Verdict judge(double error);

// r = b - K x of every equation (1..k.n, index 0 unused) of the symmetric
// matrix (upper triangle stored) in doubled precision (every product
// exact, the sums compensated), for nvec vectors: b, x and r of vector c
// at + c * stride.
void residual(const sparse::SparseMatrix& k, const double* b, const double* x, double* r, int nvec = 1,
              std::size_t stride = 0);

// y = K x of every equation (1..k.n, index 0 unused) of the symmetric
// matrix (upper triangle stored), summed in doubled precision and rounded
// once, for nvec vectors: x and y of vector c at + c * stride. Where stiff
// parts meet soft ones the terms of a row are many times the sum they
// cancel to, and a product in plain double would leave their round-off.
void product(const sparse::SparseMatrix& k, const double* x, double* y, int nvec = 1, std::size_t stride = 0);

// The estimated relative error of x from its correction d: max over the
// free equations (held[e] == 0) of |d_e| sqrt(|K_ee|) over the same of
// |x_e| sqrt(|K_ee|); 0 when x is zero there, infinite when d is not
// finite.
double relativecorrection(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x,
                          const double* d);

// The estimated relative error of the eigenvalue lambda of the mode phi
// (equations 1..k.n, held freedoms 0) whose mass norm phi.M phi is
// `massnorm`: |lambda - rho| / |lambda|, rho = phi.K phi / phi.M phi with
// phi.K phi in doubled precision; infinite when phi has no mass or lambda
// is 0.
double eigenvalueerror(const sparse::SparseMatrix& k, double lambda, const double* phi, double massnorm);

// Relative imbalance of each load case: the largest over the translations
// X, Y (and Z) of |sum over the free equations of the residual r = f - K u|
// (the part of the applied loads that the reactions leave unbalanced; the
// residual of load case c, equation e at r[(c - 1) * stride + e]) over the
// sum of the magnitudes of the nodal forces K u (`forcevec`, of the matrix
// without its constraints, springs to the ground taken off) and the
// applied loads (moments over the size of the model). Index c - 1 for
// load case c.
std::vector<double> imbalances(const RunState& rs, const std::vector<char>& held, const double* r,
                               std::size_t stride, const Table2<double>& forcevec, const Table2<double>& applied);

// The range of the translational stiffnesses on the diagonal of `k` over
// the free equations, as a sentence naming its two freedoms, when it
// exceeds kStiffContrast (very stiff parts next to soft ones); empty
// otherwise.
inline constexpr double kStiffContrast = 1e6;
std::string stiffnessratio(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held);

// What the check of a static solution found, per load case (index c - 1
// for load case c).
struct SolutionCheck {
  std::vector<double> error;      // estimated relative error of the displacements
  std::vector<double> first;      // the same of the first solution, before refinement
  std::vector<double> imbalance;  // of the reactions with the loads
  int refinements = 0;            // refinement steps kept
  // A refinement step did not lower the estimate: the factor is too poor
  // for its own corrections, and the estimate is a lower bound only.
  bool diverged = false;
  // The load case (1-based) with the largest error (of the first solution
  // when `first` is true).
  int worst(bool first = false) const;
};

// Checks the solution that rs.loadvec holds (of the constrained matrix k
// with `held` freedoms whose own diagonals are `original`, factorised in
// f, loads `rhs` as solved and `applied` before the constraints), refining
// it in rs.loadvec, all load cases alike, while the worst estimate lies
// above kRefineAbove and each step at least halves it (a step that lowers
// it less is kept, and the last).
SolutionCheck checksolution(RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                            const std::vector<double>& original, const sparse::Factorization& f,
                            const Table2<double>& rhs, const Table2<double>& applied, const SolveOptions& opt);

// The verdict on a static solution: Refused when a load case's estimate
// lies above kRefuseAbove, that of its first solution above
// kFirstRefuseAbove, or refinement failed on an estimate above kWarnAbove;
// Warned when an estimate or an imbalance lies above kWarnAbove.
Verdict judge(const SolutionCheck& c);

// The warning of the load cases whose estimate or imbalance lies above
// kWarnAbove, with `ratio` (stiffnessratio) as the cause when it is not
// empty; empty when there are none.
std::string checkwarning(const SolutionCheck& c, const std::string& ratio);

// The refusal naming the load case with the worst estimate, its figures
// and `ratio`; empty when the verdict is not Refused.
std::string checkrefusal(const SolutionCheck& c, const std::string& ratio);

// The line of the run's summary: the worst estimated error and imbalance
// and their load cases, the refinement steps kept and the worst estimate
// of the first solution.
std::string checksummary(const SolutionCheck& c);

// True when the doubtful pivot of f (sparse::Factorization::doubtfulpivot)
// was lost to round-off: its direction z is one in which the matrix k
// itself holds (next to) nothing, so that a correction step with the
// factor, z - f^-1 (k z), leaves more than kLostPivot of it in place (a
// mechanism, whose pivot in f is mere round-off: half of z or more is left
// on plates without supports of 10 x 10 to 100 x 100 elements). With a
// pivot of genuine stiffness, however small, the step leaves only the
// pivot's own round-off (a hundredth at the tip of a chain of 10000
// slender beams). False without a doubtful pivot.
inline constexpr double kLostPivot = 0.1;
bool lostpivot(const sparse::SparseMatrix& k, const std::vector<char>& held, const sparse::Factorization& f,
               const SolveOptions& opt);

// The error of a mechanism at equation eq, naming the freedom as the
// solvers name one ("MECHANISM AT NODE 12, DZ").
StageError mechanismerror(const SolveOptions& opt, int eq);

// The words of the verdict on the frequencies, from the estimated relative
// error of each mode's frequency (index j - 1 for mode j): the warning
// (Warned) or the refusal (Refused), naming the worst mode and `ratio`;
// empty when they are sound.
std::string modeverdicttext(const std::vector<double>& errors, const std::string& ratio);

}  // namespace solver::statics
