#pragma once
// Stage "Nodal Force 1.0": the nodal forces K u - F of every load case from
// the unconstrained stiffness matrix, the displacements the static stage
// left in rs.loadvec and the loads it applied (rs.appliedloads; built from
// the model files when no static stage ran before it); at a constrained
// freedom the support reaction, elsewhere the equilibrium residual. They go
// to ".KRT" with their sum per freedom.
#include <functional>
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "solver/core/sparsematrix.h"
#include "solver/elements/spring.h"

namespace solver::statics {

// Statement labels of the stage shown in the error display.
namespace line {
inline constexpr int kForceSizes = 2400;    // equations and band width
inline constexpr int kForceArrays = 5090;   // the product array
inline constexpr int kForceMatrix = 6020;   // reading the stored matrix
inline constexpr int kForceProduct = 20000; // the product K u
inline constexpr int kForceLoads = 21200;   // rebuilding the applied loads
inline constexpr int kForceWrite = 22030;   // writing ".KRT"
}  // namespace line

// K u for every load case: forcevec(lc, i) = sum over j of K(i, j) u(lc, j)
// for the equations 1..k.n of the symmetric matrix k, u taken from
// rs.loadvec, summed in doubled precision and rounded once, so that the
// forces at free nodes are the residuals of the solution and not the
// round-off of the product. forcevec is sized here (0..nloadcases, 0..neq).
void stiffnessproduct(const RunState& rs, const sparse::SparseMatrix& k, Table2<double>& forcevec);

// The text of ".KRT": the header in print zones, per load case a line per
// node of the values forcevec - loadvec and a totals line numbered 0, then
// "END".
std::string krttext(const RunState& rs, const Table2<double>& forcevec);

// Springs to the ground (type 16) hold their node against the ground: the
// force S u of each spring's matrix S (its group's matrix over the
// freedoms of the analysis type, read as the stiffness stage reads it:
// elements::springmatrix) on its node's displacements u (rs.loadvec, every
// load case) is taken off forcevec at that node, so that ".KRT" shows it as
// the node's reaction and the totals balance the applied loads. A matrix
// whose couplings differ above and below its diagonal is a StageError.
void springreactions(const RunState& rs, Table2<double>& forcevec);

// The spring matrix of group g (1 .. groups of rs.groupmatrix) with the
// rounding of its entries as the group file wrote them
// (elements::springmatrix).
elements::SpringMatrix groupspring(const RunState& rs, int g);

// Calls f(node, s) for every spring to the ground (type 16) whose node and
// group lie in the model, with its matrix as the stiffness stage assembled
// it (elements::springmatrix), where that matrix is symmetric; none when no
// stage of the run has read the group table.
void eachgroundspring(const RunState& rs, const std::function<void(int node, const elements::SpringMatrix& s)>& f);

// The freedoms 1..n, numbered (node - 1) * ndof + freedom, that a spring to
// the ground stiffens (eachgroundspring, a diagonal term not 0): 1 there,
// 0 elsewhere and at entry 0.
std::vector<char> groundspringfreedoms(const RunState& rs, int ndof, int n);

// The spring groups of the model's springs to the ground whose matrices
// are not positive semi-definite (elements::springspectrum: a smallest
// eigenvalue below 0 by more than kNegativeSpring of the largest, the
// arithmetic of the spectrum), as words that name them, say that they
// push, give the first one's eigenvalues and say what to do: the likely
// cause of a stiffness matrix that is not positive definite. Each spring
// is judged without its rounding (unroundedspring), so what one pushes by
// was given. Each group is looked at once; the group table is read from
// the model when no stage of the run has read it. Empty when there is none
// (or the table cannot be read).
inline constexpr double kNegativeSpring = 1e-12;
std::string negativespringtext(RunState& rs);

// The spring `s` without its rounding (statics.h, unroundsprings): its
// matrix S made P S P, P the projector across the directions of its
// translations (the first `translations` freedoms) and rotations along
// which its stiffness lies within the rounding of its values. A spring
// that gives exactly nothing along them (along the axes) is returned as
// it is.
elements::SpringMatrix unroundedspring(const elements::SpringMatrix& s, int translations);

// Those spring groups (ascending) and the spectrum of the first, each
// spring judged without its rounding (unroundedspring), which both stages
// take out of the matrix: a spring that pushes only by its rounding pushes
// nothing, and what one pushes beyond it was given.
struct PushingSprings {
  std::vector<int> groups;
  elements::SpringSpectrum first;
};
PushingSprings pushingsprings(RunState& rs);

// The whole stage. On a failure it shows the error number and step and
// "PROCESS STOPPED", writes no ".KRT", ends the run as failed
// (FailedEnd::NodalForces) and returns: the run goes on with the stress
// stages.
void nodalforce(RunState& rs, StageReporter& rep);

}  // namespace solver::statics

namespace solver::stages {

// Stage "Nodal Force 1.0" of the driver's run, after "Sys 2.4".
void nodalforce(RunState& rs, StageReporter& rep);

}  // namespace solver::stages
