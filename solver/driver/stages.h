#pragma once
// The stages that the driver runs after the geometry stage, each a plain
// function over the run state that shows its progress through the reporter
// (declared by the stage's own folder):
//
//   stage window:  stiffness, massmatrix, frequencies, solvesys, nodalforce,
//                  nonlinear
//   stress window: killresults, linestress, nodalstress, stressaverage
//
// A stage either returns, or stops the run: it shows its own messages and
// error display through the reporter and then throws StageError. The
// driver shows nothing more for a StageError; it deletes "VOD.CTR" and ends
// derbin with a non-zero exit status. A stage never ends the process itself.
#include "solver/dynamics/dynamics.h"
#include "solver/static/gap.h"
#include "solver/static/nodalforce.h"
#include "solver/static/statics.h"
#include "solver/stiffness/stiffness.h"
#include "solver/stress/stages.h"
