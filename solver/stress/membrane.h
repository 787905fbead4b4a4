#pragma once
// Steps shared by the membrane passes of the plane elements: the local
// in-plane displacements of the element's nodes, the product with the
// stress matrix, and the three stress laws.
#include <array>

#include "solver/core/displacements.h"
#include "solver/elements/quad.h"
#include "solver/stress/stresstypes.h"

namespace solver::stress {

using ::solver::DispExpect;
using ::solver::Displacements;
using ::solver::NodeDisp;
using ::solver::readdisplacements;

using elements::StressMatrix;

// Local in-plane displacements of `nnodes` nodes: u along x, v along y for
// each node in turn, into local[0 .. 2 nnodes - 1]. Only the translations
// enter: X and Y in the two-dimensional analysis types 1 and 2 (freedom 3
// of type 2 is the rotation about Z), X, Y and Z otherwise.
void memlocaldisp(int anatype, const Vec3d& x, const Vec3d& y, const NodeDisp* nodes, int nnodes,
                  double* local);

// stressmat x local over the first `ncols` columns, summed in column order.
std::array<double, 3> memproduct(const StressMatrix& sm, const double* local, int ncols);

// The laws, p = E times (εx, εy, γxy). Each throws StageError (division by
// zero, `line`) where its factor cannot be formed: ν = ±1 in plane stress,
// ν = 0.5 or -1 in plane strain.
std::array<double, 3> planestresslaw(double nu, const std::array<double, 3>& p, int line);
// Plane strain when `planestrain` equals 1, otherwise plane stress.
std::array<double, 3> stresslaw(double planestrain, double nu, const std::array<double, 3>& p,
                                int line);
inline std::array<double, 3> copystress(const std::array<double, 3>& p) { return p; }

}  // namespace solver::stress
