#pragma once
// Inertia loads of the acceleration load cases (types 1 to 6): the masses
// in the load vector, optionally with the element masses, times the
// acceleration of each node. accloads (loadparts.h) is the entry.
#include <array>
#include <vector>

#include "solver/core/runstate.h"

namespace solver::statics {

namespace line {
inline constexpr int kAccLoads = 7310;  // acceleration loads
}  // namespace line

// Acceleration (x, y, z, rx, ry, rz) of node n in a load case of type 1 to
// 6 with acceleration value a (linear for 1 to 3, angular in rad/s^2 about
// the centre c for 4 to 6): the angular acceleration itself and its
// tangential acceleration alpha x r; no centripetal part.
std::array<double, 6> nodeacceleration(int type, double a, const Vec3& node, const Vec3& centre);

// Component of the node acceleration (0..5) that freedom d (1..ndof) of the
// analysis type takes: x, y, z, rx, ry, rz in type 3, x, y, z in type 0,
// x, y in type 1, x, y, rz in type 2.
int freedomcomponent(int anatype, int d);

// The lumped element masses that an acceleration load case with the
// element-mass switch adds: rs.nodalmass as the mass stage of this run left
// it, one value per equation 0..neq. A StageError when the mass stage has
// not run in this run or left masses of another size.
const std::vector<double>& elementmasses(const RunState& rs, int lc);

}  // namespace solver::statics
