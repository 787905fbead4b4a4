#pragma once
// derbin's run: start-up, the control file "VOD.CTR", the model-size
// declaration, the order of the stages and the end of the run.
#include <functional>
#include <string>

#include "solver/core/control.h"
#include "solver/core/runstate.h"
#include "solver/core/stage.h"

namespace solver {

// Run-state defaults of a start; apppath from programFolder (a trailing
// separator is added when missing). Reads "decmem.DAT" through readdecmem.
void solverstart(RunState& rs, const std::string& programFolder, StageReporter& rep);

// The seven model-size values from "decmem.DAT" in the program folder into
// rs.modelsize[1..7]; on any failure the message, the defaults and entry 7 = 2.
void readdecmem(RunState& rs, StageReporter& rep);

// Makes a fatal signal (interrupt, termination, hang-up, crash) and
// std::terminate delete "VOD.CTR" before the process ends.
void installfinishhandlers(const RunState& rs);

// Whether the frequency stage has its matrices: stiffness and mass built in
// this run, or present from an earlier run of the same model.
bool frequencyinput(const RunState& rs);

// The stages the stage and stress windows call; defaultstages() gives the
// functions of solver/driver/stages.h. Tests put their own in.
struct StageTable {
  using Fn = std::function<void(RunState&, StageReporter&)>;
  Fn stiffness, massmatrix, frequencies, solvesys, nodalforce, nonlinear;
  Fn killresults, linestress, nodalstress, stressaverage;
};
const StageTable& defaultstages();

// The three windows' load steps, without the windows. startwindow runs the
// start-up and the geometry stage and returns false (stopflag set) when the
// run cannot go on (also, before anything is read, when DERBIN_SOLVER names
// no solver: sparse::methodnamed); it takes the run's equation solver
// (rs.solver) from DERBIN_SOLVER, which no later stage reads; stagewindow and stresswindow run their stages and let a
// StageError through to the caller. Each records the files its stages
// write in rs.written (solver/core/files.h), which the stamp of the run
// vouches for.
bool startwindow(RunState& rs, const std::string& programFolder, StageReporter& rep);
void stagewindow(RunState& rs, StageReporter& rep, const StageTable& st = defaultstages());
void stresswindow(RunState& rs, StageReporter& rep, const StageTable& st = defaultstages());

// Stage window and stress window after a successful start, with every error
// shown and "VOD.CTR" deleted on every way out. Returns 0 after a complete
// run and a non-zero status after a stage error; a failed run leaves no work
// file of its stages behind (deletefailedrunfiles). The check of the static
// solution goes to the reporter's summary at the end.
int runstages(RunState& rs, StageReporter& rep, const StageTable& st = defaultstages());

// The whole batch run: start window, then the stages. A failed start (no or
// invalid control file, failed geometry stage) also deletes "VOD.CTR" and
// the work files of the start, and returns non-zero; callers that offer the stand-alone mode use
// startwindow and runstages themselves.
int runbatch(RunState& rs, const std::string& programFolder, StageReporter& rep,
             const StageTable& st = defaultstages());

// Deletes "VOD.CTR" when it goes out of scope, unless released.
class CtrGuard {
 public:
  explicit CtrGuard(const RunState& rs) : rs_(&rs) {}
  ~CtrGuard() {
    if (rs_) finish(*rs_);
  }
  void release() { rs_ = nullptr; }
  CtrGuard(const CtrGuard&) = delete;
  CtrGuard& operator=(const CtrGuard&) = delete;

 private:
  const RunState* rs_;
};

}  // namespace solver
