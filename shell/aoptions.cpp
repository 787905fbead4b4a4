#include "shell/aoptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/startup.h"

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
  Command1 = new QPushButton("Ready");
  Command1->setDefault(true);

  auto* solver = new QGroupBox("Solver");
  auto* sl = new QVBoxLayout(solver);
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

  auto* grid = new QGridLayout(this);
  grid->addWidget(solver, 0, 0);
  grid->addWidget(general, 0, 1);
  grid->addWidget(pre, 1, 0);
  grid->addWidget(post, 1, 1);
  grid->addWidget(Command1, 2, 1, Qt::AlignRight);

  // Clicks by the user (or by code through click()), not value changes made
  // by the rules themselves.
  for (int i = 0; i < 3; ++i) connect(Check1[i], &QCheckBox::clicked, this, [this, i] { Check1_Click(i); });
  for (int i = 1; i < 3; ++i) connect(Check3[i], &QCheckBox::clicked, this, [this] { Check3_Click(); });
  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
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

void Aoptions::Check1_Click(int index) {
  QCheckBox* renumber = Check2[0];
  renumber->setEnabled(true);
  // Solution without a new stiffness matrix: the numbering must stay.
  if (Check1[1]->isChecked() && !Check1[0]->isChecked()) clearAndDisable(renumber);
  // Stresses from a solution that is not made anew: likewise.
  if ((Check3[1]->isChecked() || Check3[2]->isChecked()) && (!Check1[1]->isChecked() || !Check1[0]->isChecked()))
    clearAndDisable(renumber);
  if (index == 2) {
    if (Check1[2]->isChecked()) {
      for (QCheckBox* c : {Check1[1], Check3[1], Check3[2]}) clearAndDisable(c);
    } else {
      for (QCheckBox* c : {Check1[1], Check3[1], Check3[2]}) c->setEnabled(true);
    }
  }
}

void Aoptions::Check3_Click() {
  // The same rules as the solver boxes, the stress rule first.
  QCheckBox* renumber = Check2[0];
  renumber->setEnabled(true);
  if ((Check3[1]->isChecked() || Check3[2]->isChecked()) && (!Check1[1]->isChecked() || !Check1[0]->isChecked()))
    clearAndDisable(renumber);
  if (Check1[1]->isChecked() && !Check1[0]->isChecked()) clearAndDisable(renumber);
}

AnalysisOptions analysisoptions(const model::Document& p) {
  AnalysisOptions o;
  o.eigen = p.shared.aopteigen;
  o.mass = p.model.aoptmass;
  o.renumber = p.model.aoptrenumber;
  o.stiff = p.shared.aoptstiff;
  o.solve = p.shared.aoptsolve;
  o.linestress = p.shared.aoptlinestress;
  o.festress = p.shared.aoptfestress;
  o.clearmem = p.options.clearmem;
  o.analysis2d = p.model.analysis2d;
  return o;
}

void storeanalysisoptions(model::Document& p, const AnalysisOptions& o) {
  p.model.analysis2d = o.analysis2d;
  p.model.aoptrenumber = o.renumber;
  p.shared.aoptstiff = o.stiff;
  p.shared.aoptsolve = o.solve;
  p.shared.aopteigen = o.eigen;
  p.shared.aoptlinestress = o.linestress;
  p.shared.aoptfestress = o.festress;
  p.options.clearmem = o.clearmem;
  p.model.aoptmass = o.mass;
}

bool editanalysisoptions(model::Document& p, QWidget* parent) {
  Aoptions dialog(parent);
  dialog.load(analysisoptions(p));
  if (dialog.exec() != QDialog::Accepted) return false;
  storeanalysisoptions(p, dialog.values());
  return true;
}

}  // namespace shell
