#pragma once
// Stage "Kep 2.1": the element geometry of the model into <model>.DAT (its
// layout and reader: solver/core/geomfile.h).
#include <string>

#include "solver/core/geomfile.h"
#include "solver/core/runstate.h"
#include "solver/core/stage.h"

namespace solver {

// Stage "Kep 2.1". Reads "VOD.CTR", "ELTYP.DAT" and the model's ".tek";
// writes <model>.DAT (unless the stiffness and mass flags are both 0) and
// fills the geometry tables of rs, ndof, gapflag and nelemrec. A failure is
// reported in the start window and sets rs.stopflag; a missing control file
// sets it silently.
void geomprops(RunState& rs, StageReporter& rep);

}  // namespace solver
