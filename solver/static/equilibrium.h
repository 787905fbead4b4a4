#pragma once
// The check of every result of a factorised stiffness matrix before it is
// written: the estimated relative error of each static solution and the
// balance of its reactions with its loads, per load case; the estimated
// relative error of each natural frequency; iterative refinement of a
// static solution whose estimate asks for it; and the verdict (silent, a
// warning, or a refusal of the results), by the same limits for both.
//
// An estimated error has two parts: what the solution left in the results
// of the stored matrix, and what the round-off of the stored matrix itself
// does to them. Their sum is the estimate.
//
// The solution's part of a static solution u of K u = f is the correction
// d that the factor gives for its residual, K d = f - K u, the residual
// summed in doubled precision (every product exact, the sums compensated),
// so that it is that of u and not the round-off of the product. This is
// the first step of iterative refinement: d is what the factor's own error
// left in u, in every direction, however stiff or large the model. It is
// measured as max |d_e| sqrt(K_ee) over max |u_e| sqrt(K_ee) over the free
// equations: the square roots of the diagonal make translations and
// rotations comparable in any units. Refinement removes it.
//
// The matrix's part is what no solution with the stored matrix removes. An
// exact stiffness matrix moves rigidly without force; the stored one, its
// element matrices and their sum rounded, does not quite, and where a
// model moves far as a rigid body against little deformation (a long
// slender chain, a stiff part carried by a soft one) these forces of
// round-off move its results by far more than the round-off itself. Each
// free equation takes the force that its row of the matrix gives to the
// rigid motion of its node (roundoffforces): the displacements these
// forces cause, one more solution with the factor, are the matrix's part of
// a static solution, measured as the solution's part.
//
// The solution's part of a natural frequency is estimated from the
// Rayleigh quotient of its mode with the stiffness matrix itself,
// phi.K phi / phi.M phi, in doubled precision: the factor's error moves the
// eigenvalue it gives to first order and the Rayleigh quotient only to
// second order, so their relative difference is the eigenvalue's relative
// error. The matrix's part is the work of the forces of round-off on the
// mode against its stiffness, phi.s / phi.K phi, the eigenvalue's change
// to first order. Half of the eigenvalue's error is the frequency's.
//
// The balance of the reactions with the loads is the sum over all nodes of
// the nodal forces K u of the matrix without its constraints (reactions
// included), which an exact matrix holds at zero in every translation.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/sparsematrix.h"
#include "solver/static/bandsolver.h"
#include "solver/static/lineartheory.h"
#include "solver/static/statics.h"

namespace solver::sparse {
class Factorization;
enum class Method;
}

namespace solver::statics {

// Limits on an estimated relative error: above kRefineAbove a static
// solution is refined with the factor in hand (at most kRefinementSteps
// times, a step kept only when it lowers the estimate); above kStateAbove
// the figure is stated in a notice; above kWarnAbove, where it can change
// the fourth digit of the largest results, the results are written with a
// warning that they may be inaccurate; above kRefuseAbove they are
// refused. The imbalance of the reactions is judged by the same limits.
inline constexpr double kRefineAbove = 1e-8;
inline constexpr double kStateAbove = 1e-6;
inline constexpr double kWarnAbove = 1e-4;
inline constexpr double kRefuseAbove = 1e-3;
inline constexpr int kRefinementSteps = 3;

namespace line {
inline constexpr int kCheck = 11500;  // the check of the solution
}  // namespace line

// The verdict on an estimated relative error, the same for displacements
// and frequencies: Sound up to kStateAbove, Stated up to kWarnAbove,
// Warned up to kRefuseAbove, Refused above it or when the estimate is not
// a number.
enum class Verdict { Sound, Stated, Warned, Refused };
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

// The rows e with rows[e] != 0 of y = K x as product() gives them, bit for
// bit (the same sums in the same order), for those rows alone: one pass
// over the matrix.
void productrows(const sparse::SparseMatrix& k, const std::vector<char>& rows, const double* x, double* y,
                 int nvec = 1, std::size_t stride = 0);

// The estimated relative error of x from its correction d: max over the
// free equations (held[e] == 0) of |d_e| sqrt(|K_ee|) over the same of
// |x_e| sqrt(|K_ee|); 0 when x is zero there, infinite when d is not
// finite. With `original`, the held diagonals' own values, the held
// equations count too, each by its own diagonal: the displacements that
// supports are moved by are the model's motion as much as the free ones.
double relativecorrection(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x,
                          const double* d, const std::vector<double>* original = nullptr);

// The Rayleigh quotient phi.K phi / massnorm of the vector phi (equations
// 1..k.n, held freedoms 0), phi.K phi in doubled precision.
double rayleighquotient(const sparse::SparseMatrix& k, const double* phi, double massnorm);

// The estimated relative error of the eigenvalue lambda of the mode phi
// (equations 1..k.n, held freedoms 0) whose mass norm phi.M phi is
// `massnorm`: |lambda - rho| / |lambda|, rho = phi.K phi / phi.M phi with
// phi.K phi in doubled precision; infinite when phi has no mass or lambda
// is 0.
double eigenvalueerror(const sparse::SparseMatrix& k, double lambda, const double* phi, double massnorm);

// The forces that the round-off of the matrix k (the constrained matrix,
// `held` freedoms with their own diagonals `original` in place of their
// penalties) puts on the free equations of nvec vectors x (equation e of
// vector c at x[c * stride + e], e = 1..k.n): the force that row e gives to
// the rigid motion of e's node, the translation and rotations of its own
// displacements (translation alone where the analysis type has no
// rotations), each node moved as `rs.xyz` places it, summed in doubled
// precision. An exact matrix gives none. A row whose force lies beyond
// kRoundoffBeyond machine epsilons of the sum of the magnitudes of its
// terms holds a part of the model that resists a rigid motion (a spring to
// the ground, a stiffness against the turning of a shell corner, the
// lateral stiffness of a type-17 bar) and takes the force its round-off
// would typically give there, one machine epsilon of that sum. Returned
// in the layout of x, 0 at held freedoms.
inline constexpr double kRoundoffBeyond = 1000.0;
std::vector<double> roundoffforces(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                   const std::vector<double>& original, const double* x, int nvec = 1,
                                   std::size_t stride = 0);

// The matrix's part of the estimated relative error of the eigenvalue
// lambda of the mode phi (as for eigenvalueerror; held freedoms 0): the
// work of the forces of round-off on phi (roundoffforces) over lambda
// times `massnorm`; infinite when phi has no mass or lambda is 0.
double eigenvalueroundoff(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                          const std::vector<double>& original, double lambda, const double* phi, double massnorm);

// Relative imbalance of each load case: the largest over the translations
// X, Y (and Z) of |the sum over all nodes of the nodal forces K u| (the
// reactions and the loads they leave unbalanced; `forcevec`, of the matrix
// without its constraints, springs to the ground taken off), what the
// totals of ".KRT" miss the loads by, over the loads `applied`: the
// largest of the sums of their magnitudes along one translation and of
// their moments over the size of the model. In a load case without loads,
// and in load case 1 when `prescribed` (supports moved by prescribed
// displacements load the model through its reactions), the nodal forces,
// reactions included, count with the loads, and in load case 1 so do the
// forces the supports' motion puts on the model (`settlement`): a
// settlement is a load. Index c - 1 for load case c.
struct SettlementForces {
  bool moved = false;  // supports moved by prescribed displacements
  // Over the terms K_ij u_j of the moved freedoms j, each by its own size:
  // their sums along each translation of the rows i, and over the
  // rotations, as moments.
  double along[3] = {0.0, 0.0, 0.0};
  double moments = 0.0;
};
std::vector<double> imbalances(const RunState& rs, const Table2<double>& forcevec, const Table2<double>& applied,
                               const SettlementForces& settlement = {});

// The forces that the displacements u of the held freedoms (load case 1,
// where supports move) put on the model through the matrix k without its
// constraints (held diagonals `original`), each term by its own size.
SettlementForces settlementforces(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                  const std::vector<double>& original, const double* u);

// The size of the model: the diagonal of the box that holds its nodes.
double modelsize(const RunState& rs);

// The warning of displacements that linear theory does not cover, from the
// displacements rs.loadvec holds: per load case, what lies furthest beyond
// its limit, each against its limit: a node that moves further than the
// size of the model (modelsize) or turns by more than kLargeTurn radians;
// two nodes of an element (a line element's ends, a side of a plane
// element or shell) that move against each other by more than kLargeTurn
// of their distance, which turns or stretches the element that far
// whatever the structure does as a whole; a bar whose force linear theory
// leaves out of by more than kLeftOutShare of the largest force at its
// ends (`leftout`, leftoutforces). Empty when nothing does. Linear
// theory takes a turn of a for its tangent and leaves out the shortening
// of a member across which its end moves, some a / 2 of that motion: 5 %
// at kLargeTurn. A model that moves so far under its loads is far too
// soft for them, or a part of it is held by next to nothing: nearly a
// mechanism.
inline constexpr double kLargeTurn = 0.1;  // said as "0.1"
std::string largedisplacementwarning(const RunState& rs, const std::vector<LeftOut>& leftout = {});

// The range of the translational stiffnesses on the diagonal of `k` over
// the free equations, as a sentence naming its two freedoms, when it
// exceeds kStiffContrast (very stiff parts next to soft ones); empty
// otherwise.
inline constexpr double kStiffContrast = 1e6;
std::string stiffnessratio(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held);

// What the check of a static solution found, per load case (index c - 1
// for load case c).
struct SolutionCheck {
  // Estimated relative error of the displacements: solution + matrix +
  // springs.
  std::vector<double> error;
  std::vector<double> solution;   // its part from the solution
  std::vector<double> matrix;     // its part from the round-off of the matrix
  // Its part from the rounding of the springs' values (springroundingpart,
  // added by addspringpart), and the words that name the spring whose
  // rounding does most; empty where not measured.
  std::vector<double> springs;
  std::string springwords;
  std::vector<double> first;      // the solution's part of the first solution, before refinement
  std::vector<double> imbalance;  // of the reactions with the loads
  int refinements = 0;            // refinement steps kept
  // K u of the solution checked, load case c in row c, equations 1..k.n,
  // before the springs' reactions: product() of k on the rows of the free
  // freedoms; the rows of the held ones are the balance's own.
  Table2<double> forces;
  // A refinement step did not lower the estimate: the factor is too poor
  // for its own corrections, and the estimate is a lower bound only.
  bool diverged = false;
  // The load case (1-based) with the largest error (of the first solution
  // when `first` is true).
  int worst(bool first = false) const;
};

// Checks the solution that rs.loadvec holds (of the constrained matrix k
// with `held` freedoms whose own diagonals are `original`, factorised in
// f, loads `rhs` as solved and `applied` before the constraints; supports
// moved by prescribed displacements in load case 1 when `prescribed`), refining
// it in rs.loadvec, all load cases alike, while the worst estimate lies
// above kRefineAbove and each step at least halves it (a step that lowers
// it less is kept, and the last). `heldreactions`, when given, takes the
// reactions of holds other than `held` (the directions held at nodes of
// bars) off the nodal forces K u of the balance, as those of the springs
// to the ground are.
SolutionCheck checksolution(RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                            const std::vector<double>& original, const sparse::Factorization& f,
                            const Table2<double>& rhs, const Table2<double>& applied, const SolveOptions& opt,
                            bool prescribed = false,
                            const std::function<void(Table2<double>& forcevec)>& heldreactions = {});

// Adds the springs' part of the check to c: its figures to the estimate,
// and the words that name the spring.
void addspringpart(SolutionCheck& c, const std::vector<double>& springs, const std::string& words);

// Whether most of the worst load case's estimate is the springs' part:
// the data, not the arithmetic.
bool fromsprings(const SolutionCheck& c);

// The verdict on a static solution: Refused when a load case's estimate or
// imbalance lies above kRefuseAbove, or refinement failed on an estimate
// above kStateAbove; otherwise the worst verdict of its estimates and
// imbalances.
Verdict judge(const SolutionCheck& c);

// The words of a verdict Stated or Warned: the figures of every load case
// whose estimate or imbalance lies above kStateAbove, as a warning that
// the displacements may be inaccurate (or that the reactions do not
// balance the loads) where one of them lies above kWarnAbove, with `ratio`
// (stiffnessratio) as the cause when it is not empty, and as a plain
// statement of the figures below it; empty when there are none.
std::string checkwarning(const SolutionCheck& c, const std::string& ratio);

// The refusal naming the load case with the worst estimate (or imbalance,
// when that is what is refused), its figures and `ratio`; empty when the
// verdict is not Refused.
std::string checkrefusal(const SolutionCheck& c, const std::string& ratio);

// The line of the run's summary: the worst estimated error (with its part
// from the round-off of the matrix) and imbalance and their load cases, the
// refinement steps kept and the worst estimate of the first solution.
std::string checksummary(const SolutionCheck& c);

// ---- Mechanisms ----------------------------------------------------------
//
// A mechanism is a motion of the structure, or of a part of it, that
// nothing holds: the stiffness matrix resists it by the round-off of its
// terms alone. Its factor then holds a pivot of mere round-off, which may
// lie far above the limit of a zero pivot (the pivots of a plate held at
// one corner, turned about it, are some 1e-12 of their diagonals); the
// solution of a load in any direction is then that motion, magnified
// beyond every other.

// The share of its strain energy that a motion x keeps (equations 1..k.n,
// the held freedoms left out): |x.K x| over |x|.|K| |x|, x.K x in doubled
// precision; 0 for x = 0.
double energyratio(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x);
// Whether energyratio(k, held, x) certainly lies above `limit`, told from
// sums in plain precision and the bounds of their rounding; false where
// they leave it open.
bool energyratioabove(const sparse::SparseMatrix& k, const std::vector<char>& held, const double* x, double limit);

// True when the motion x (equations 1..k.n, held freedoms left out) is one
// that the matrix k (held freedoms with their own diagonals `original`)
// resists by round-off alone: its energy ratio lies within kRigidEnergy,
// the round-off of the products of a rigid motion, and either below
// kHeldByNothing, far below any round-off (the energy of a mechanism of an
// exact matrix is what other motions mixed into it keep), or, where the
// analysis type has rotations, the work of the forces of round-off on it
// (roundoffforces) makes up at least half of its strain energy; the rows
// of a pin, a node none of whose rotations has stiffness (a joint of bars
// alone), count their whole force there, as every row does where the
// analysis type has no rotations. The energy
// of a part held only through stiffness at the round-off of far stiffer
// parts (a stiffener 1e12 times stiffer than the plate it stiffens) lies
// as low, but most of it is genuine: a fifth of it is the round-off's
// there, and a twentieth on a clamped chain of 10000 slender beams.
inline constexpr double kRigidEnergy = 1e3 * std::numeric_limits<double>::epsilon();
inline constexpr double kHeldByNothing = 1e-3 * std::numeric_limits<double>::epsilon();
bool heldbyroundoff(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                    const std::vector<double>& original, const double* x);

// Whether the factor f of k shows a mechanism, whatever the loads of the
// model: the solution of a load of pseudo-random direction on every free
// freedom (each of the size of the square root of its diagonal), after one
// more step of inverse iteration with the diagonal, is a motion that k
// holds by round-off alone (heldbyroundoff), or the solution overflows.
// The motion, when there is one, is the last solution. `loads`, when
// given, are solved in the same solution as the first vector, with opt's
// progress: a solution of several vectors reads the factor once, and the
// band solver gives each vector the same figures whatever the others.
// `loadssolved` then says whether they were (they are solved whatever the
// verdict; not when nothing is free or that solution failed).
struct Unheld {
  bool found = false;
  std::vector<double> motion;  // equations 0..k.n, held freedoms 0; may be empty
  bool loadssolved = false;
  explicit operator bool() const { return found; }
};
Unheld unheldmotion(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                    const std::vector<double>& original, const sparse::Factorization& f, const SolveOptions& opt,
                    const LoadSet* loads = nullptr);

// The mechanisms of k found by a block of kMechanismBlock vectors: how many
// independent motions k holds by round-off alone (at most the block; at
// least 1 when `seed` is one), and the freedoms to name: the
// highest-numbered freedom that moves in the span of the block's motions
// that keep no more energy than round-off (or in `seed` where the block
// holds none), then the highest-numbered that moves in the motions of the
// span that keep it still, and so on, until a hold of the freedoms named
// would hold every motion of the span; the same whatever the solver and
// its ordering (none when none was found). Found by inverse iteration with a factor of k whose free
// diagonals are raised by kRegularise of themselves, so that the motions
// keep pivots far above round-off, and the Rayleigh-Ritz step with k
// itself; `method` as for the factorisation of k. `seed`, when given
// (0..k.n), is the block's first vector: the motion unheldmotion found,
// which a structure whose elastic modes are softer than kRegularise (a
// long slender chain pinned at one end) needs. k's values are left as
// they were. `sought` is false when the motions could not be sought (the
// factor of the raised matrix failed too).
inline constexpr int kMechanismBlock = 12;
inline constexpr double kRegularise = 1e-8;
struct Mechanism {
  int motions = 0;
  int equation = 0;  // the first freedom named; 0 where no motion is held by round-off alone
  // The first freedom that would be named from the block's motions of
  // least energy (those within kRigidEnergy), also where none is held by
  // round-off alone: a zero pivot's motion; 0 when the block holds none.
  int weakest = 0;
  // Every freedom named from them, `weakest` first.
  std::vector<int> freedoms;
  bool sought = false;
  // Those motions (or the one given) as `spanned` vectors of k.n + 1
  // entries (entry 0 unused), one after the other: what they move and
  // bend (sectionlesstext).
  std::vector<double> span;
  int spanned = 0;
};
Mechanism findmechanism(const RunState& rs, sparse::SparseMatrix& k, const std::vector<char>& held,
                        const std::vector<double>& original, const SolveOptions& opt, sparse::Method method,
                        const std::vector<double>& seed = {});

// The words of a mechanism's refusal where its motions (m.span) move a
// spring to the ground along a direction taken out as the rounding of its
// values (springroundingforces): the words that say it is not held
// (notheldtext), then the spring, its stiffness there and its rounding;
// empty where none does, and where that rounding lies within kStateAbove
// of what the structure (k, its values in memory) holds the node with
// along the direction (a spring meant along one turned direction, holding
// nothing across it). A soft term that the single precision of a turned
// stiff one cannot keep leaves the structure unheld: what is missing is
// no support but digits.
std::string roundedholdtext(const RunState& rs, const sparse::SparseMatrix& k, const Mechanism& m, bool modes);

// The freedoms of the equations `eqs` named by node, as the solvers name
// one ("NODE 12, DZ"): the nodes in the order of their first freedom in
// eqs, the freedoms of each in their order ("NODE 81, DX, DY AND RZ; NODE
// 9, DZ").
std::string freedomsnamed(const SolveOptions& opt, const std::vector<int>& eqs);

// The error of a mechanism along the freedoms of `eqs` ("MECHANISM AT
// NODE 12, DZ").
StageError mechanismerror(const SolveOptions& opt, const std::vector<int>& eqs);

// What the refusal of a mechanism adds after the freedoms it names
// (`several` of them): that the structure, or a part of it, is not held
// against a rigid motion along them; in a frequency run (`modes`), a part
// without mass, which has no mode.
std::string notheldtext(bool modes, bool several);

// The words that name what lets a mechanism move where beams (type 7)
// whose groups give them no stiffness against a bending about a section
// axis (a moment of inertia Iyy or Izz of 0; Izz alone in a plane frame)
// or against torsion (a torsion constant Ixx of 0) bend or twist so in its
// motions (m.span): each such group with its properties of 0 (of those the
// analysis type uses) and its beams that do, and what to do; empty where
// no such beam does (a support or a connection is missing). A beam bends or twists in a motion
// where its ends turn against each other about its axis, or against the
// turn of its chord across it, by more than kSectionless of the motion at
// its ends (their rotations, and their translations over its length):
// every motion that nothing holds keeps the beams that have stiffness for
// it to their round-off. Empty in the analysis types without rotations.
inline constexpr double kSectionless = 1e-4;
std::string sectionlesstext(const RunState& rs, const Mechanism& m);

// The like words for a load on equation `eq`, a freedom without stiffness:
// the groups of the beams at its node with a moment of inertia of 0 (for
// a rotation, or a torsion constant of 0), which leave it so; empty where
// there are none.
std::string sectionlessnodetext(const RunState& rs, int eq);

// Whether a zero pivot of the factor of k is stiffness lost to the
// round-off of far stiffer parts rather than a mechanism: findmechanism
// (`m`) sought and found no motion that k holds by round-off alone, and the
// translational stiffnesses on the diagonal range beyond 1 / kRigidEnergy,
// where a part held by the soft ones keeps no more energy than the
// round-off of the stiff ones' products, and no factor can tell it from a
// part that nothing holds.
bool pivotlosttocontrast(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                         const Mechanism& m);

// Whether a motion that k holds by round-off alone may be a part that
// only its soft parts hold: the translational stiffnesses on the diagonal
// of the freedoms that no spring to the ground stiffens range beyond
// kMotionContrast, some 4.5e9, where the round-off of the stiffest terms
// reaches kWarnAbove of the softest. The energy that the round-off's work
// leaves to the soft parts then is no measure (a plate clamped on one edge
// with a stiffener 1e9 times stiffer along its free edge, 16 x 16 shells,
// keeps from a fifth to three times of it in the forces of round-off).
inline constexpr double kMotionContrast = kWarnAbove / std::numeric_limits<double>::epsilon();
bool motionlosttocontrast(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held);

// The refusal of such a loss (pivotlosttocontrast, or with `motion`
// motionlosttocontrast), naming the stiffness ratio; of the static
// results, or of the modes (`modes`).
StageError lostpivoterror(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                          bool modes, bool motion = false);

// Factors k (the freedoms `held` of it held, with their own diagonals
// `original`) in f and makes sure that the factor holds the structure. A
// zero pivot, or a motion that k holds by round-off alone (unheldmotion),
// is sought as a mechanism (findmechanism, with f released meanwhile): one
// found is refused by mechanismerror, or by lostpivoterror where the
// stiffnesses range beyond round-off (motionlosttocontrast); a zero pivot
// lost to such stiffnesses (pivotlosttocontrast) by lostpivoterror (of the
// modes when `modes`), another zero pivot by its own error; notheldtext is
// added to the words of a mechanism's and a zero pivot's refusal, which,
// as every refusal of the check, says why in words alone (the
// StageError's messages), without the error display. A motion
// that findmechanism does not confirm is no mechanism: k is factorised
// again. `loads` as for unheldmotion; returns whether they were solved
// (false after the factor was made again: they may then hold what the
// first solution made of them). With `compactndof` (the freedoms per
// node), k's row indices are kept by node (compactrows) from the
// factorisation on while it holds, and given back before any mechanism is
// sought: the caller gives them back (expandrows) when it returns.
bool factorholding(const RunState& rs, sparse::SparseMatrix& k, const std::vector<char>& held,
                   const std::vector<double>& original, sparse::Factorization& f, const SolveOptions& opt,
                   bool modes, const LoadSet* loads = nullptr, int compactndof = 0);

// The freedom to name for a stiffness matrix k that is not positive
// definite, whose factor has `negatives` negative pivots: the free freedom
// that moves most (against the square root of its diagonal) in its motions
// of negative stiffness, the highest-numbered of those that move alike to
// within kAlike; the same whatever the solver and its order of
// elimination, as a mechanism is named. They are found by inverse
// iteration of a block (kMechanismBlock vectors or more, up to
// kNegativeBlock; kNegativeSteps steps at most) with a factor of k + s D
// (D the free diagonal), s the least power of 10^(1/4) between
// 10^kNegativeShifts[0] and 10^kNegativeShifts[1] that makes it positive
// definite (a bisection on the count of negative pivots), and the
// Rayleigh-Ritz step with k itself. `method` as for the factorisation of
// k; k's values are left as they were. 0 when none is found. `lowest`,
// where given, receives the motion of most negative stiffness found (k.n
// + 1 entries, entry 0 unused; empty when none).
inline constexpr int kNegativeSteps = 8;
inline constexpr int kNegativeBlock = 64;
inline constexpr int kNegativeShifts[2] = {-16, 2};
inline constexpr double kAlike = 1e-6;
int negativemotion(sparse::SparseMatrix& k, const std::vector<char>& held, const SolveOptions& opt,
                   sparse::Method method, int negatives, std::vector<double>* lowest = nullptr);

// Whether the springs' rounding could hold a motion x of negative
// stiffness (held freedoms 0): a stiffness of the rounding of each
// spring's values along its principal directions (springroundingforces)
// does at least the work that x loses, -x.K x. Such a structure stands or
// falls within the digits its springs are given: the words that say so
// (the springs' words naming the spring whose rounding does most), empty
// where it does not.
std::string undecidedpush(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<double>& x);

// The words that say that the factored stiffness matrix is not positive
// definite: `negatives` pivots of its factor negative beyond doubt
// (sparse::Factorization::negativepivotcount), its motions of negative
// stiffness moving equation `eq` most (negativemotion; not named when 0).
std::string notpositivetext(const SolveOptions& opt, int negatives, int eq);

// The refusal of a static solution whose factor has `negatives` (> 0)
// negative pivots: where a spring group pushes (negativespringtext) and
// the motions of negative stiffness are more than round-off
// (negativemotion names one), the structure is unstable and has no
// equilibrium to give, as its frequency run has no modes: thrown as a
// StageError in words alone, naming the freedom, the spring groups and
// their eigenvalues. Else, the round-off of a motion that next to nothing
// holds, the words of a warning are returned (empty when `negatives` is
// 0). k's values are left as they were.
std::string unstablestructure(RunState& rs, sparse::SparseMatrix& k, const std::vector<char>& held,
                              const SolveOptions& opt, int negatives);

// The springs to the ground on p motions (equations 1..n of motion c at
// x + c * stride, numbered by the analysis type's freedoms): work[i * p +
// j] = the sum of x_i.S x_j over the springs' matrices S, and rounding[i *
// p + j] the same with the diagonal of the sums of the rows of each
// spring's rounding (elements::SpringMatrix::r) in place of S: what the
// springs' rounding may give. A motion y = X v with v.(work + rounding) v below 0
// is one that a spring pushes beyond its rounding: one the user gave a
// stiffness below 0. `bound` holds, on its diagonal, the sums of the
// magnitudes of the products of work and rounding, their round-off's
// measure.
struct SpringWork {
  std::vector<double> work, rounding, bound;
};
SpringWork springwork(const RunState& rs, const double* x, int p, std::size_t stride);

// The words of the verdict on the frequencies, from the estimated relative
// error of each mode's frequency (index j - 1 for mode j) and its part from
// the round-off of the matrix (`matrix`, may be empty): the statement of
// the figures (Stated), the warning (Warned) or the refusal (Refused),
// naming the worst mode and, warned or refused, `ratio`; empty when they
// are sound.
std::string modeverdicttext(const std::vector<double>& errors, const std::string& ratio,
                            const std::vector<double>& matrix = {});

// The line of the run's summary for the frequencies: the worst estimated
// relative error and its mode, its part from the round-off of the matrix,
// and the number of frequencies refined; empty without modes.
std::string modesummary(const std::vector<double>& errors, const std::vector<double>& matrix, int refined);

}  // namespace solver::statics
