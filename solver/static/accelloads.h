#pragma once
// Inertia loads of the acceleration load cases (types 1 to 6): the masses
// in the load vector, optionally with the element masses, times the
// acceleration of each node (solver/core/lineloads.h). accloads
// (loadparts.h) is the entry.
#include <array>
#include <vector>

#include "solver/core/lineloads.h"
#include "solver/core/runstate.h"

namespace solver::statics {

namespace line {
inline constexpr int kAccLoads = 7310;  // acceleration loads
}  // namespace line

// The lumped element masses that an acceleration load case with the
// element-mass switch adds: rs.nodalmass as the mass stage of this run left
// it, one value per equation 0..neq. A StageError when the mass stage has
// not run in this run or left masses of another size.
const std::vector<double>& elementmasses(const RunState& rs, int lc);

}  // namespace solver::statics
