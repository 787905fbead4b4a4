#pragma once
// The analysis options dialog "Analysis Options" (`Aoptions`), shared by the
// main program's Analyse menu and the solver's stand-alone window. The
// dialog holds its click rules; the values travel in a plain struct that
// each program fills from, and stores into, its own options.
#include <QDialog>
#include <array>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace model {
struct Document;
}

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

  // Form_Load: fills the boxes; "Renumber model Nodes" is cleared and
  // disabled when the stiffness matrix or the solution is off.
  void load(const AnalysisOptions& o);
  // The boxes as they stand; "Ready" accepts the dialog, after which the
  // caller stores them. Closing by the close box rejects it.
  AnalysisOptions values() const;

  std::array<QCheckBox*, 3> Check1{};  // [0] stiffness, [1] solution, [2] eigen modes
  std::array<QCheckBox*, 2> Check2{};  // [0] renumber, [1] mass matrix
  std::array<QCheckBox*, 3> Check3{};  // [1] line-element stresses, [2] finite-element stresses
  QCheckBox* Check4 = nullptr;         // clear memory
  std::array<QRadioButton*, 2> Option1{};  // [0] 2-D, [1] 3-D
  QPushButton* Command1 = nullptr;     // "Ready"

 private:
  void Check1_Click(int index);
  void Check3_Click();
};

// The main program's options as the dialog shows them, and back.
AnalysisOptions analysisoptions(const model::Document& p);
void storeanalysisoptions(model::Document& p, const AnalysisOptions& o);

// Analyse > "Options...": the dialog, modal; "Ready" stores the boxes into
// the program's options, the close box stores nothing. True when stored.
bool editanalysisoptions(model::Document& p, QWidget* parent);

}  // namespace shell
