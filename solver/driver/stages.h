#pragma once
// The stages that the driver runs after the geometry stage. Each is a plain
// function over the run state; it shows its progress through the reporter.
//
// A stage either returns, or stops the run: it shows its own messages and
// error display through the reporter and then throws StageError. The
// driver shows nothing more for a StageError; it deletes "VOD.CTR" and ends
// derbin with a non-zero exit status. Any other exception is shown by the
// driver (std::bad_alloc as error 7, others by their text). A stage never
// ends the process itself.
//
// What a stage needs from the geometry stage is in RunState (modelbase,
// apppath, flags, ndof, xyz, elements, elemgroup, elemstate, elemvalue,
// eltypenodes, gapflag, nelemrec, halfband, modelsize); what it leaves for a
// later stage goes there too (add a field when one is missing).
//
// Every function here has a default definition that does nothing, in the
// separate library solver_hooks (solver/driver/hooks/), which is linked after
// the solver library. A stage's owner defines the function with exactly this
// signature anywhere in the solver library (solver/stiffness, solver/static,
// ...); that definition then replaces the default without any change to the
// driver.
#include "solver/driver/runstate.h"
#include "solver/driver/stage.h"

namespace solver::stages {

// Stage window (Window::Stage), in the driver's order:
void stiffness(RunState& rs, StageReporter& rep);    // "VOD 3.1", runstiff = 1
void massmatrix(RunState& rs, StageReporter& rep);   // "Mass 1.0", runmass = 1
void frequencies(RunState& rs, StageReporter& rep);  // "Freq 1.0", runfreq = 1
void solvesys(RunState& rs, StageReporter& rep);     // "Sys 2.4", no gap, runsolve = 1
void nodalforce(RunState& rs, StageReporter& rep);   // "Nodal Force 1.0", after solvesys
void nonlinear(RunState& rs, StageReporter& rep);    // "Non-Linear 1.0", gapflag set

// Stress window (Window::Stress):
void killresults(RunState& rs, StageReporter& rep);    // delete the old stress files
void linestress(RunState& rs, StageReporter& rep);     // "Line Element stress 3.1"
void nodalstress(RunState& rs, StageReporter& rep);    // "Nodal Stress 2.1"
void stressaverage(RunState& rs, StageReporter& rep);  // "Nodal Stress Average 3.0"

}  // namespace solver::stages
