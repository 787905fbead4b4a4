#pragma once
// Band equation solver of the static solution, shared by every stage that
// solves K u = F (static solution, gap iteration, natural frequencies).
//
// The matrix is the upper half of a symmetric band matrix in row storage:
// row i (1..n) starts at k + i * stride; column 1 holds the diagonal,
// column c >= 2 the coupling of equation i with equation i + c - 1, and
// column 0 the used length of the row (a whole number held as a double).
// Entries of a row beyond its used length are zero. This is the layout of
// the stiffness matrix the stiffness stage assembles, so the solver works
// on that array in place.
//
// The method is Gauss elimination without pivoting: each pivot row i
// subtracts elimfac = kband(i, m + 1) / kband(i, 1) times itself from every
// row i + m within its used length; a coupling that is exactly zero leaves
// its row alone, a load that is exactly zero passes nothing on, and rows
// that receive values beyond their used length are lengthened (fill-in).
// All load cases are carried through the same single pass over the matrix.
// After the elimination row i holds row i of the unscaled upper factor U;
// no lower factor is kept, the elimination factors are U(i, j) / U(i, i).
//
// The updates of 32 consecutive pivots are applied to a row together, in
// column tiles, by a vectorised kernel. For a large band the rows are dealt
// out to the cores in blocks; a thread waits only for the pivot group it
// needs next, never at a barrier. Every entry receives its updates in the
// order of the pivots, so the results do not depend on the number of
// threads.
#include <cstddef>
#include <vector>

#include "solver/core/errors.h"

namespace solver::statics {

// The band matrix the solver works on, in place.
struct BandSystem {
  double* k = nullptr;      // row i at k + i * stride; row 0 is not used
  std::size_t stride = 0;   // values per row: the column bound plus 1
  int n = 0;                // number of equations solved, rows 1..n
};

// Load vectors of several load cases: equation e (1..n) of load case c
// (0..ncases - 1) at v[c * cstride + e]. On return they hold the
// displacements.
struct LoadSet {
  double* v = nullptr;
  int ncases = 0;
  std::size_t cstride = 0;
};

struct SolveOptions {
  StageReporter* rep = nullptr;     // progress; nothing is shown when null
  Window window = Window::Stage;
  // Freedoms per node and analysis type: a zero pivot is reported by node
  // and freedom (equation e is freedom (e - 1) % ndof + 1 of node
  // (e - 1) / ndof + 1).
  int ndof = 1;
  int anatype = 0;
  // Threads for the row updates: 0 spreads large bands over the cores that
  // the other work on the machine leaves free and keeps small ones on one;
  // n >= 1 uses exactly n. A thread that waits for a pivot group sleeps.
  int threads = 0;
  // Show the elimination and back substitution progress (percentages and
  // the step text "Back substituting").
  bool showProgress = true;
  // The sparse solutions' held freedoms: false where their loads are 0
  // and their results are not wanted (left as they are), which spares two
  // passes over their couplings.
  bool heldresults = true;
};

// Statement labels of the solver's stage errors.
inline constexpr int kLineElimination = 10000;
inline constexpr int kLineBackSubstitution = 11000;
inline constexpr int kLineMatrixCheck = 9900;

// Name of freedom d (1..ndof) in an analysis type: type 0 DX DY DZ, type 1
// DX DY, type 2 DX DY RZ, type 3 DX DY DZ RX RY RZ.
const char* freedomName(int anatype, int d);

// Eliminates and back-substitutes all load cases in one pass; the matrix
// becomes U, the loads become the displacements. Throws StageError when a
// row length is out of range, a pivot is zero, not finite or within n
// machine epsilons of its diagonal ("MECHANISM AT NODE 12, DZ"), or a
// displacement is not finite; the loads are then left unspecified.
void solveBand(const BandSystem& k, const LoadSet& loads, const SolveOptions& opt = {});

// A pivot within kMechanismEpsilons machine epsilons of its equation's
// diagonal (before the elimination) is a mechanism.
inline constexpr int kMechanismEpsilons = 16;

// The elimination alone (no loads); the matrix becomes U. With `doubtful`
// given, a pivot above kMechanismEpsilons but within n machine epsilons of
// its diagonal (a mechanism, or a sound model that genuinely keeps so
// little stiffness, such as the tip of a long chain of slender beams) does
// not stop it: the first such equation is returned there (0 when none). Without, and in solveBand, such
// a pivot is a mechanism.
void factorBand(const BandSystem& k, const SolveOptions& opt = {}, int* doubtful = nullptr);

// The number of negative pivots of a matrix that factorBand or solveBand has
// turned into U. For K - sigma M, K and M symmetric and M positive
// semi-definite, this is the number of eigenvalues of K phi = lambda M phi
// below sigma (the elimination is an LDL^T factorisation, whose D has the
// inertia of the matrix).
int negativePivots(const BandSystem& u);

// Solves with a matrix that factorBand or solveBand has turned into U:
// the same reduction of the loads as in the elimination, then the back
// substitution. Throws StageError for a displacement that is not finite.
void solveFactored(const BandSystem& u, const LoadSet& loads, const SolveOptions& opt = {});

}  // namespace solver::statics
