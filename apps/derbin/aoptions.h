#pragma once
// The analysis options dialog "Analysis Options" as the solver's stand-alone
// window uses it: the run flags and the two-dimensional option. It keeps
// its click rules in the dialog and its values in a plain struct, so that
// the main program's copy can replace it.
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <array>

namespace derbin {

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
};

class Aoptions : public QDialog {
 public:
  explicit Aoptions(QWidget* parent = nullptr);

  // Form_Load: fills the boxes and applies the opening rule.
  void load(const AnalysisOptions& o);
  // The boxes as they stand ("Ready" stores them).
  AnalysisOptions values() const;

  std::array<QCheckBox*, 3> Check1{};  // stiffness, solve, eigen
  std::array<QCheckBox*, 2> Check2{};  // renumber, mass
  std::array<QCheckBox*, 3> Check3{};  // [1] line stresses, [2] finite-element stresses
  QCheckBox* Check4 = nullptr;         // clear memory
  std::array<QRadioButton*, 2> Option1{};  // 2-D, 3-D

 private:
  void check1Click(int index);
  void check3Click();
  void renumberRules();
};

}  // namespace derbin
