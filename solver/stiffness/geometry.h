#pragma once
// Stage "Kep 2.1": the element geometry of the model into <model>.DAT (its
// layout and reader: solver/core/geomfile.h).
#include <array>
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

// The record of a four-node element of `type` with the nodes `nd` at the
// points `p` (corner order), as the stage writes it. An element without
// extent in its plane is a StageError (division by zero).
void quadrecord(int type, const std::array<int, 4>& nd, const std::array<Vec3, 4>& p, int group,
                GeomRecord& r);

}  // namespace solver
