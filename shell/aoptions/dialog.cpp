#include "shell/aoptions/dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shell {

namespace {
int on(const QCheckBox* c) { return c->isChecked() ? 1 : 0; }
void clearAndDisable(QCheckBox* c) {
  c->setChecked(false);
  c->setEnabled(false);
}
}  // namespace

Aoptions::Aoptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Analysis Options");
  stiffnessBox = new QCheckBox("Compile Stiffness Matrix");
  solveBox = new QCheckBox("Solve Displacements and Reaction forces");
  eigenBox = new QCheckBox("Solve Eigen Modes and frequencies");
  renumberBox = new QCheckBox("Renumber model Nodes");
  massBox = new QCheckBox("Generate element mass matrix");
  lineStressBox = new QCheckBox("Calculate Line Element stresses");
  elementStressBox = new QCheckBox("Calculate Finite Element stresses");
  clearMemoryBox = new QCheckBox("Clear memory before analysis");
  twoDButton = new QRadioButton("2-D analysis (Only X and Y dimensions included)");
  threeDButton = new QRadioButton("3-D analysis");
  readyButton = new QPushButton("Ready");
  readyButton->setDefault(true);

  auto* solver = new QGroupBox("Solver");
  auto* sl = new QVBoxLayout(solver);
  for (QCheckBox* c : {stiffnessBox, solveBox, eigenBox}) sl->addWidget(c);
  auto* general = new QGroupBox("General");
  auto* gl = new QVBoxLayout(general);
  gl->addWidget(twoDButton);
  gl->addWidget(threeDButton);
  gl->addWidget(clearMemoryBox);
  auto* pre = new QGroupBox("Pre-processor");
  auto* pl = new QVBoxLayout(pre);
  pl->addWidget(renumberBox);
  pl->addWidget(massBox);
  auto* post = new QGroupBox("Post-Processor");
  auto* ol = new QVBoxLayout(post);
  ol->addWidget(lineStressBox);
  ol->addWidget(elementStressBox);

  auto* grid = new QGridLayout(this);
  grid->addWidget(solver, 0, 0);
  grid->addWidget(general, 0, 1);
  grid->addWidget(pre, 1, 0);
  grid->addWidget(post, 1, 1);
  grid->addWidget(readyButton, 2, 1, Qt::AlignRight);

  // Clicks by the user (or by code through click()), not value changes made
  // by the rules themselves.
  connect(stiffnessBox, &QCheckBox::clicked, this, [this] { onSolverBox(false); });
  connect(solveBox, &QCheckBox::clicked, this, [this] { onSolverBox(false); });
  connect(eigenBox, &QCheckBox::clicked, this, [this] { onSolverBox(true); });
  for (QCheckBox* c : {lineStressBox, elementStressBox})
    connect(c, &QCheckBox::clicked, this, [this] { renumberRule(); });
  connect(readyButton, &QPushButton::clicked, this, &QDialog::accept);
}

void Aoptions::load(const model::AnalysisOptions& o) {
  twoDButton->setChecked(o.analysis2d);
  threeDButton->setChecked(!o.analysis2d);
  stiffnessBox->setChecked(o.stiff == 1);
  solveBox->setChecked(o.solve == 1);
  eigenBox->setChecked(o.eigen == 1);
  renumberBox->setChecked(o.renumber == 1);
  massBox->setChecked(o.mass == 1);
  lineStressBox->setChecked(o.linestress == 1);
  elementStressBox->setChecked(o.festress == 1);
  clearMemoryBox->setChecked(o.clearmem == 1);
  keptRenumber_ = o.renumber == 1;
  renumberRule();
  for (QCheckBox* c : {solveBox, lineStressBox, elementStressBox}) c->setEnabled(o.eigen != 1);
}

model::AnalysisOptions Aoptions::values() const {
  model::AnalysisOptions o;
  o.analysis2d = twoDButton->isChecked();
  o.renumber = on(renumberBox);
  o.stiff = on(stiffnessBox);
  o.solve = on(solveBox);
  o.eigen = on(eigenBox);
  o.linestress = on(lineStressBox);
  o.festress = on(elementStressBox);
  o.clearmem = on(clearMemoryBox);
  o.mass = on(massBox);
  return o;
}

void Aoptions::renumberRule() {
  // Renumbering is offered only to a run that makes the stiffness matrix
  // and the solution anew: any stage that goes on from the files of an
  // earlier run (a solution on an old matrix, stresses from old
  // displacements) needs the numbering they were made with, and a run
  // without a solution (eigen modes alone) does not renumber, as the dialog
  // shows when it opens on such a run.
  if (stiffnessBox->isChecked() && solveBox->isChecked())
    renumberBox->setEnabled(true);
  else
    clearAndDisable(renumberBox);
}

void Aoptions::onSolverBox(bool eigen) {
  if (eigen) {
    if (eigenBox->isChecked()) {
      keptSolve_ = solveBox->isChecked();
      keptLineStress_ = lineStressBox->isChecked();
      keptElementStress_ = elementStressBox->isChecked();
      keptRenumber_ = renumberBox->isChecked();
      for (QCheckBox* c : {solveBox, lineStressBox, elementStressBox}) clearAndDisable(c);
    } else {
      // The stages that were on come back on: clearing the eigen modes
      // must not leave a run that computes nothing.
      solveBox->setChecked(keptSolve_);
      lineStressBox->setChecked(keptLineStress_);
      elementStressBox->setChecked(keptElementStress_);
      for (QCheckBox* c : {solveBox, lineStressBox, elementStressBox}) c->setEnabled(true);
      renumberRule();
      if (renumberBox->isEnabled()) renumberBox->setChecked(keptRenumber_);
      return;
    }
  }
  renumberRule();
}

}  // namespace shell
