// Nodal stresses of the four-node membranes and shells (types 4, 5, 6 and
// 8 to 12). Their stress recovery is not built yet: the stage passes over
// their records and writes no records for them.
#include "solver/stress/nodalstress.h"

namespace solver::stress {

void quadstress(NodalFrame& f, const DatRecord& rec) {
  (void)f;
  (void)rec;
}

}  // namespace solver::stress
