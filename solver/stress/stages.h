#pragma once
// The stress stages as the driver runs them from the stress window: the run
// state in, the results into the model's files, errors shown in the stress
// window.
#include "solver/core/runstate.h"
#include "solver/core/stage.h"

namespace solver::stages {

void killresults(RunState& rs, StageReporter& rep);    // delete the old stress files
void linestress(RunState& rs, StageReporter& rep);     // "Line Element stress 3.1"
void nodalstress(RunState& rs, StageReporter& rep);    // "Nodal Stress 2.1"
void stressaverage(RunState& rs, StageReporter& rep);  // "Nodal Stress Average 3.0"

}  // namespace solver::stages
