// Element-load, acceleration and wave forces are not built yet: these add
// nothing. Wind loads add nothing by design.
#include "solver/static/loadparts.h"

namespace solver::statics {

void elemloadforces(RunState&, int, const std::array<float, 3>&) {}

void accloads(RunState&, int) {}

void waveloads(RunState&, int) {}

void windloads(RunState&, int) {}

}  // namespace solver::statics
