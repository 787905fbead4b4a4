#pragma once
// Gap elements (type 14) and the iteration that solves a model holding them.
//
// A gap is a compression-only link between its two nodes with a clearance
// g >= 0 (property 6 of its group). With the approach a of its ends (minus
// the elongation along the member, from the displacements of load case 1)
// the gap is closed when a >= g (to the round-off of the approach: the
// estimated error of that solution over its largest translation, so that a
// gap the loads leave untouched stays closed however the model is turned)
// and then acts as an axial bar of stiffness
// k = E A / L whose compressive force is k (a - g); it is open when a < g and
// carries nothing. A closed gap adds k to the matrix and the force pair
// k g (along the member at node 1, against it at node 2) to the load vector
// of every load case, so that k (a - g) is what the solution gives.
//
// Stage "Gap" adds the closed gaps to the base matrix of the stiffness stage;
// stage "Non-Linear 1.0" repeats base matrix, "Gap" and the static solution
// until no gap changes its state and the displacements have settled. Every
// load case is solved with the gap states that load case 1 decides.
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "solver/core/sparsematrix.h"
#include "solver/stiffness/elemwork.h"

namespace solver::statics {

// Bound on the displacement change of the static stage's `dispchange`.
inline constexpr double kGapTolerance = 1e-8;
// Passes after the first: at most kGapPassLimit + 1 passes are solved.
inline constexpr int kGapPassLimit = 1000;

// Statement labels of the two stages shown in the error display.
namespace gapline {
inline constexpr int kWindow = 50;
inline constexpr int kNdof = 2000;         // + 10 per analysis type
inline constexpr int kGeomOpen = 5030;
inline constexpr int kGeomHeader = 5040;
inline constexpr int kSizes = 5070;
inline constexpr int kWork = 5085;
inline constexpr int kGroupCount = 60010;
inline constexpr int kGroupProps = 60020;
inline constexpr int kGroupOpen = 60050;
inline constexpr int kTypeCode = 5110;
inline constexpr int kReadPast = 11010;
inline constexpr int kEnd = 5210;
inline constexpr int kGapRecord = 10100;
inline constexpr int kGapState = 10115;
inline constexpr int kGapStiffness = 10120;
inline constexpr int kIterHeader = 5007;   // "Non-Linear 1.0": geometry header and sizes
inline constexpr int kIterPasses = 5008;   // "Non-Linear 1.0": every pass
}  // namespace gapline

// What one run of stage "Gap" found.
struct GapPass {
  int gaps = 0;     // gap records in the geometry file
  int closed = 0;   // of them closed in this pass
  int changed = 0;  // of them in another state than in the previous pass
};

// Stage "Gap". `k` holds the base matrix of the model's nodes and
// freedoms, its pattern joining the nodes of every gap. Reads the
// geometry file ".DAT" and the groups of ".MLT"; adds E A / L of every
// closed gap to `k` and its clearance force pair to `gapload`, which is
// sized 0..neq here and cleared first. A gap's state follows from
// `lastdisp`, the displacements of load case 1 of the previous pass indexed
// by equation (0..neq); on the first pass (rs.iter == 0) every gap is closed.
// rs.elemstate[i] receives the state of geometry record i: 1 closed, 0 open,
// 1 for every record that is not a gap. On a failure the stage shows its
// messages or error display and "CALCULATION STOPPED", then throws
// StageError.
// `groups`, when given, is the group table the passes of a run share: the
// first pass fills it from ".MLT", the later ones take it as it is.
GapPass gapstiff(RunState& rs, StageReporter& rep, sparse::SparseMatrix& k,
                 const std::vector<double>& lastdisp, std::vector<double>& gapload,
                 stiffness::GroupTable* groups = nullptr);

// Stage "Non-Linear 1.0": the passes of base matrix (".MAT"), "Gap" and the
// static solution (".RVP" of every pass), until a pass after the first in
// which no gap changed state and the displacement change is below
// kGapTolerance. Returns true then. After `passlimit` passes beyond the
// first it shows "Maximum number of itteration exceeded", ends the run as
// failed (FailedEnd::GapPasses) and returns false; the last pass's ".RVP"
// stands for the later stages. On an error it shows the error display and
// "CALCULATION STOPPED", removes ".RVP" and throws StageError.
bool nonlinear(RunState& rs, StageReporter& rep, int passlimit = kGapPassLimit);

}  // namespace solver::statics

namespace solver::stages {

// Stage "Non-Linear 1.0" of the driver's run (the model holds a gap).
void nonlinear(RunState& rs, StageReporter& rep);

}  // namespace solver::stages
