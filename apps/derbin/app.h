#pragma once
// One derbin run with its three windows: the start from the control file
// and, when that cannot run, the stand-alone mode's Browse, Options and Run.
#include <QString>
#include <string>

#include "shell/aoptions/dialog.h"
#include "solver/core/control.h"
#include "solver/core/runstate.h"
#include "apps/derbin/windows.h"

namespace derbin {

// The analysis options dialog is the main program's own.
using shell::Aoptions;

class App {
 public:
  App(bool batch, const std::string& programFolder);

  // The start sequence: start window, geometry stage, then the stages.
  // Returns the exit status of a run that started (0 complete, non-zero
  // after a stage error), or -1 when it could not start (no or invalid
  // control file, failed geometry stage); "VOD.CTR" is gone either way.
  // While another run goes on in the program folder it runs nothing,
  // leaves that run's "VOD.CTR" alone, says so and returns 1.
  int start();

  // Stand-alone mode: shows Browse, Options and Run on the start window.
  void enterStandalone();
  // A file picked with Browse (empty: cancelled, nothing changes).
  void picked(const QString& file);
  // Options: fills the dialog from the run flags and stores "Ready".
  void prepareOptions(Aoptions& dlg) const;
  void storeOptions(const Aoptions& dlg);
  // Run: the control file, then the start sequence again. Returns as
  // start() does; -1 also when the control file could not be written.
  int run();

  solver::RunState& state() { return rs_; }
  StartWindow& startWindow() { return start_; }
  StressWindow& stressWindow() { return stress_; }

 private:
  std::string folder_;
  Messages msgs_;
  StartWindow start_;
  StageWindow stage_;
  StressWindow stress_;
  Router rep_;
  solver::RunState rs_;
  solver::RunLock lock_;
};

}  // namespace derbin
