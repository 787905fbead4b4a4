#include "aoptions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace derbin {

namespace {
int on(const QCheckBox* c) { return c->isChecked() ? 1 : 0; }
void clearAndDisable(QCheckBox* c) {
  c->setChecked(false);
  c->setEnabled(false);
}
}  // namespace

Aoptions::Aoptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Analysis Options");
  Check1[0] = new QCheckBox("Compile Stiffness Matrix");
  Check1[1] = new QCheckBox("Solve Displacements and Reaction forces");
  Check1[2] = new QCheckBox("Solve Eigen Modes and frequencies");
  Check2[0] = new QCheckBox("Renumber model Nodes");
  Check2[1] = new QCheckBox("Generate element mass matrix");
  Check3[1] = new QCheckBox("Calculate Line Element stresses");
  Check3[2] = new QCheckBox("Calculate Finite Element stresses");
  Check4 = new QCheckBox("Clear memory before analysis");
  Option1[0] = new QRadioButton("2-D analysis (Only X and Y dimensions included)");
  Option1[1] = new QRadioButton("3-D analysis");

  auto* solverBox = new QGroupBox("Solver");
  auto* sl = new QVBoxLayout(solverBox);
  for (QCheckBox* c : Check1) sl->addWidget(c);
  auto* general = new QGroupBox("General");
  auto* gl = new QVBoxLayout(general);
  gl->addWidget(Option1[0]);
  gl->addWidget(Option1[1]);
  gl->addWidget(Check4);
  auto* pre = new QGroupBox("Pre-processor");
  auto* pl = new QVBoxLayout(pre);
  pl->addWidget(Check2[0]);
  pl->addWidget(Check2[1]);
  auto* post = new QGroupBox("Post-Processor");
  auto* ol = new QVBoxLayout(post);
  ol->addWidget(Check3[1]);
  ol->addWidget(Check3[2]);
  auto* ready = new QPushButton("Ready");

  auto* grid = new QGridLayout(this);
  grid->addWidget(solverBox, 0, 0);
  grid->addWidget(general, 0, 1);
  grid->addWidget(pre, 1, 0);
  grid->addWidget(post, 1, 1);
  grid->addWidget(ready, 2, 1, Qt::AlignRight);

  for (int i = 0; i < 3; ++i) connect(Check1[i], &QCheckBox::clicked, this, [this, i] { check1Click(i); });
  for (int i = 1; i < 3; ++i) connect(Check3[i], &QCheckBox::clicked, this, [this] { check3Click(); });
  connect(ready, &QPushButton::clicked, this, &QDialog::accept);
}

void Aoptions::load(const AnalysisOptions& o) {
  Option1[0]->setChecked(o.analysis2d);
  Option1[1]->setChecked(!o.analysis2d);
  Check1[0]->setChecked(o.stiff == 1);
  Check1[1]->setChecked(o.solve == 1);
  Check1[2]->setChecked(o.eigen == 1);
  Check2[0]->setChecked(o.renumber == 1);
  Check2[1]->setChecked(o.mass == 1);
  Check3[1]->setChecked(o.linestress == 1);
  Check3[2]->setChecked(o.festress == 1);
  Check4->setChecked(o.clearmem == 1);
  if (o.stiff != 1 || o.solve != 1) clearAndDisable(Check2[0]);
}

AnalysisOptions Aoptions::values() const {
  AnalysisOptions o;
  o.analysis2d = Option1[0]->isChecked();
  o.renumber = on(Check2[0]);
  o.stiff = on(Check1[0]);
  o.solve = on(Check1[1]);
  o.eigen = on(Check1[2]);
  o.linestress = on(Check3[1]);
  o.festress = on(Check3[2]);
  o.clearmem = on(Check4);
  o.mass = on(Check2[1]);
  return o;
}

void Aoptions::renumberRules() {
  Check2[0]->setEnabled(true);
  if (Check1[1]->isChecked() && !Check1[0]->isChecked()) clearAndDisable(Check2[0]);
  if ((Check3[1]->isChecked() || Check3[2]->isChecked()) && (!Check1[1]->isChecked() || !Check1[0]->isChecked()))
    clearAndDisable(Check2[0]);
}

void Aoptions::check1Click(int index) {
  renumberRules();
  if (index == 2) {
    const bool eigen = Check1[2]->isChecked();
    if (eigen) {
      clearAndDisable(Check1[1]);
      clearAndDisable(Check3[1]);
      clearAndDisable(Check3[2]);
    } else {
      Check1[1]->setEnabled(true);
      Check3[1]->setEnabled(true);
      Check3[2]->setEnabled(true);
    }
  }
}

void Aoptions::check3Click() {
  // Enable, then the stress rule, then the solve rule.
  Check2[0]->setEnabled(true);
  if ((Check3[1]->isChecked() || Check3[2]->isChecked()) && (!Check1[1]->isChecked() || !Check1[0]->isChecked()))
    clearAndDisable(Check2[0]);
  if (Check1[1]->isChecked() && !Check1[0]->isChecked()) clearAndDisable(Check2[0]);
}

}  // namespace derbin
