// Four-node membranes and shells (types 4, 5, 6, 8, 9, 10, 11, 12).
// Placeholder until the four-node element routines land: the record is read
// past so the following records stay in step, and nothing is assembled.
#include "solver/stiffness/elemwork.h"

namespace solver::stiffness {

void quadelement(ElementWork& w) { skiprecord(w, w.eltype); }

}  // namespace solver::stiffness
