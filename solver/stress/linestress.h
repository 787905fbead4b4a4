#pragma once
// Stage "Line Element stress 3.1": the stresses at both ends of every bar,
// gap element and beam for every load case, into <model>.LES.
#include "solver/core/stage.h"
#include "solver/core/displacements.h"
#include "solver/stress/stressrun.h"

namespace solver::stress {

// Runs the stage: reads the model, the groups and (when an element needs
// them and `disp` does not hold them yet) the displacements, and writes <model>.LES completely. Per load
// case one record of two lines per bar, gap or beam, in the order of the
// geometry records, then "END". Field 1 of a record is the element's
// number in the model. Throws StageError on any failure; the file is then
// not written.
void linestress(const StressInput& in, Displacements& disp, StageReporter& rep);

// The contents of <model>.LES (the stage without its file).
// The displacements are read into `disp` at the first element that needs
// them; a model without bars, gaps and beams needs none.
std::string linestresstext(const StressInput& in, const StressModel& sm, const GroupProps& groups,
                           Displacements& disp, StageReporter& rep);

}  // namespace solver::stress
