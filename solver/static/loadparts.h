#pragma once
// The parts of the load vectors that depend on the load case's kind: the
// equivalent nodal forces of element loads, acceleration loads, wave and
// wind loads. loadvector calls them; each adds into rs.loadvec(lc, ...)
// and throws StageError on a failure.
#include <array>
#include <string>
#include <vector>

#include "solver/core/runstate.h"

namespace solver::statics {

// One element-load record of load case lc: element number, direction
// (1 to 3 = Px, Py, Pz along the element's local axes) and value, as read
// from ".ell". The element number has been checked against the model.
// Returns false for a record that adds nothing by design: one on an element
// of type 15, 16 or 17 (no element loads) or of value 0.
bool elemloadforces(RunState& rs, int lc, const std::array<float, 3>& elemloadrec);

// The one notice of the element loads the last assembly passed over
// (rs.ignoredtypeloads, rs.ignoredzeroloads), with the load cases they
// leave without any load; empty when there were none.
std::string ignoredloadsnotice(const RunState& rs);

// "; LOAD CASES 1 AND 4 HAVE NO LOAD LEFT" for the load cases lc with
// lost[lc] > 0 whose load vector (rs.loadvec) holds nothing; empty when
// there are none.
std::string emptycasesclause(const RunState& rs, const std::vector<int>& lost);

// An element load of an acceleration load case on a line element (types 1,
// 7 and 14): the acceleration makes it a load per length that may vary
// along the element, so accloads adds its end loads after the masses
// instead of scaling a node's values.
struct AcceleratedLoad {
  int lc = 0;
  int element = 0;
  int direction = 0;  // 1..3
  double value = 0.0;
};

// The one notice of what the last assembly dropped because it acts on
// freedoms the analysis type does not have (rs.droppedloads,
// rs.droppedelementloads, rs.droppedaccelerations) and of
// `droppedconstraints` constraint records that do, with the load cases
// left without any load; empty when nothing was dropped.
std::string droppedloadsnotice(const RunState& rs, int droppedconstraints);

// Load case of type 1 to 6: turns the masses in rs.loadvec(lc, ...) into
// inertia forces. The line elements' distributed loads (their element
// masses with the element-mass switch, and `lineloads` of this case) carry
// their consistent end forces and, on beams, end moments, as an element
// load of an ordinary load case does.
void accloads(RunState& rs, int lc, const std::vector<AcceleratedLoad>& lineloads = {});

// Load case of type 7: wave forces on the line elements.
void waveloads(RunState& rs, int lc);

// Load case of type 8: wind adds nothing.
void windloads(RunState& rs, int lc);

}  // namespace solver::statics
