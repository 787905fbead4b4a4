#pragma once
// Equivalent nodal forces of distributed element loads, and the member and
// element axes they act along. elemloadforces (loadparts.h) dispatches one
// load record to these by element type.
#include <array>

#include "solver/core/runstate.h"

namespace solver::statics {

// Statement labels of the element-load steps in the error display.
namespace line {
inline constexpr int kLineLoads = 7110;  // bars, beams and gaps
inline constexpr int kTriLoads = 7120;   // triangles
inline constexpr int kQuadLoads = 7130;  // four-node elements
}  // namespace line

// Axes of a line element: axis1 along the member from node a to node b,
// axis3 (local y) the horizontal perpendicular ((0, 1, 0) for a member
// along Z), axis2 (local z) = axis1 x axis3; then turned by the section
// rotation of the element's group. Returns the member length. Coinciding
// end nodes are a StageError (division by zero).
double lineaxes(RunState& rs, int e, int a, int b, int label);

// Axes of the triangle c1 c2 c3: axis1 along side c1-c2, axis2 the normal
// by the right-hand rule, axis3 = axis2 x axis1, not yet turned. Returns
// the triangle's area. Coinciding corners or corners on one line are a
// StageError.
double triaxes(RunState& rs, int c1, int c2, int c3, int label);

// Four-node element: axis1 from the middle of side 4-1 to the middle of
// side 2-3, axis2 the normal, axis3 = axis2 x axis1; w receives the
// integral over the element of each corner's bilinear shape function (they
// add up to the element's area). A degenerate element is a StageError.
void quadaxes(RunState& rs, const std::array<int, 4>& corner, std::array<double, 4>& w, int label);

// The unit vector of load direction d (1 = local x = axis1, 2 = local y =
// axis3, 3 = local z = axis2); the zero vector for any other direction.
Vec3 loaddirection(const RunState& rs, int d);

// Adds the global force f to node n of load case lc: X and Y always, Z only
// in the analysis types that have it (0 and 3); a Z part that types 1 and
// 2 drop sets rs.forceacrossplane.
void addnodeforce(RunState& rs, int lc, int n, const Vec3& f);

// Adds the end moments m (global) of a three-dimensional beam under a
// uniform load (elements::lineloadends, solver/elements/line.h): m at node a and -m
// at node b. Analysis type 3 takes all three components, type 2 the Z
// component on its third freedom, types 0 and 1 none.
void addbeamendmoments(RunState& rs, int lc, int a, int b, const Vec3& m);

// Adds the global moment m (end moments of a beam) to node n of load case
// lc: all three components in analysis type 3, the Z component on the
// third freedom in type 2, nothing in types 0 and 1.
void addnodemoment(RunState& rs, int lc, int n, const Vec3& m);

}  // namespace solver::statics
