#pragma once
// The analysis options dialog "Analysis Options" (`Aoptions`), shared by the
// main program's Analyse menu and the solver's stand-alone window (a small
// library of its own that both programs link). The dialog holds its click
// rules; the values travel in model::AnalysisOptions, which the main
// program keeps with its model and the solver's window fills from, and
// stores into, its run state.
#include <QDialog>

#include "model/analysisoptions.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace shell {

class Aoptions : public QDialog {
 public:
  explicit Aoptions(QWidget* parent = nullptr);

  // Fills the boxes; "Renumber model Nodes" is cleared and disabled when
  // the stiffness matrix or the solution is off (so while eigen modes are
  // on), the solution and the stress boxes are disabled while eigen modes
  // are on. The boxes open as "Ready" left them.
  void load(const model::AnalysisOptions& o);
  // The boxes as they stand; "Ready" accepts the dialog, after which the
  // caller stores them. Closing by the close box rejects it.
  model::AnalysisOptions values() const;

  // Solver
  QCheckBox* stiffnessBox = nullptr;
  QCheckBox* solveBox = nullptr;
  QCheckBox* eigenBox = nullptr;
  // Pre-processor
  QCheckBox* renumberBox = nullptr;
  QCheckBox* massBox = nullptr;
  // Post-Processor
  QCheckBox* lineStressBox = nullptr;
  QCheckBox* elementStressBox = nullptr;
  // General
  QCheckBox* clearMemoryBox = nullptr;
  QRadioButton* twoDButton = nullptr;
  QRadioButton* threeDButton = nullptr;
  QPushButton* readyButton = nullptr;

 private:
  // A click on one of the solver boxes; `eigen` for "Solve Eigen Modes".
  void onSolverBox(bool eigen);
  // "Renumber model Nodes" offered (enabled, its value kept) or cleared and
  // disabled, by the same rule at the opening and at every click.
  void renumberRule();
  // The solution and the two stress boxes as they stood when "Solve Eigen
  // Modes" was checked, given back when it is cleared; when it was checked
  // already as the dialog opened, they come back checked, as they start.
  bool keptSolve_ = true, keptLineStress_ = true, keptElementStress_ = true;
  // "Renumber model Nodes" likewise (as the options held it when the
  // dialog opened with eigen modes on).
  bool keptRenumber_ = true;
};

}  // namespace shell
