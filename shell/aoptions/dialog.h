#pragma once
// The analysis options dialog "Analysis Options" (`Aoptions`), shared by the
// main program's Analyse menu and the solver's stand-alone window (a small
// library of its own that both programs link). The dialog holds its click
// rules; the values travel in a plain struct that each program fills from,
// and stores into, its own options.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace shell {

// The values the dialog shows and stores (0 or 1 each).
struct AnalysisOptions {
  int eigen = 0;       // "Solve Eigen Modes and frequencies"
  int mass = 1;        // "Generate element mass matrix"
  int renumber = 0;    // "Renumber model Nodes"
  int stiff = 1;       // "Compile Stiffness Matrix"
  int solve = 1;       // "Solve Displacements and Reaction forces"
  int linestress = 1;  // "Calculate Line Element stresses"
  int festress = 1;    // "Calculate Finite Element stresses"
  int clearmem = 0;    // "Clear memory before analysis"
  bool analysis2d = false;

  bool operator==(const AnalysisOptions&) const = default;
};

class Aoptions : public QDialog {
 public:
  explicit Aoptions(QWidget* parent = nullptr);

  // Fills the boxes; "Renumber model Nodes" is cleared and disabled when
  // the stiffness matrix or the solution is off.
  void load(const AnalysisOptions& o);
  // The boxes as they stand; "Ready" accepts the dialog, after which the
  // caller stores them. Closing by the close box rejects it.
  AnalysisOptions values() const;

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
  void onStressBox();
};

}  // namespace shell
