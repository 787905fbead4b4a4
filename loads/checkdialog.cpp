/*
 * Builds the model check wizard and turns each control into a call on the host's document,
 * followed by a redraw of all views. The view-set options and the group list decide, through
 * setcheckview, which elements view 1 shows. The three shade buttons set the view state's
 * shadeaxis, and Modify and Homogenize Axis run browse over the elements of the active view's set.
 * Reverse group calls flip on the named group. The reference option is written into
 * doc.options.checkref, where the next walk reads it, and closing clears the shading before
 * accepting.
 */
#include "loads/checkdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "loads/modelcheck.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace loads {

namespace {

// One list item per string; the empty string leaves a blank line between the two paragraphs.
const char* kExplanation[] = {"For the nodal stress average calculation ",
                              "adjecent elements within an element group ",
                              "should have similar local axis system.",
                              "This check will show any element which ",
                              "does not comply with that requirement,",
                              "by giving it a diffirent color shading.",
                              "",
                              "Press the adjecent buttons and check if any ",
                              "discontinuity of the element shading can be ",
                              "found which indicates that the local axis are ",
                              "not correctely defined."};

}  // namespace

// Widgets are parented to the dialog or its frames, so Qt frees them with it.
CheckDialog::CheckDialog(shell::Host& w) : QDialog(w.dialogparent()), w_(w) {
  setWindowTitle(" Model check wizard");
  setModal(true);
  model::Document& doc = w.doc;
  auto* top = new QVBoxLayout(this);

  auto* setFrame = new QGroupBox("Define elements to check", this);
  auto* sg = new QGridLayout(setFrame);
  allOption = new QRadioButton("All elements", setFrame);
  groupOption = new QRadioButton("Group", setFrame);
  groupBox = new QComboBox(setFrame);
  // Typed text never becomes an entry, but the current text, typed or chosen, is what onViewSet
  // and onFlip pass on as the group name.
  groupBox->setEditable(true);
  groupBox->setInsertPolicy(QComboBox::NoInsert);
  flipButton = new QPushButton("Reverse group", setFrame);
  flipButton->setToolTip("Reverse the elements of the group");
  sg->addWidget(allOption, 0, 0);
  sg->addWidget(groupOption, 1, 0);
  sg->addWidget(groupBox, 1, 1);
  sg->addWidget(flipButton, 1, 2);
  top->addWidget(setFrame);

  auto* checkFrame = new QGroupBox("Check and Set local element axis for Nodal Stress Average calculation", this);
  auto* cg = new QGridLayout(checkFrame);
  auto* explanation = new QListWidget(checkFrame);
  for (const char* line : kExplanation) explanation->addItem(line);
  explanation->setMinimumWidth(300);
  cg->addWidget(explanation, 0, 0, 3, 1);
  const char* shades[3] = {"Check Local X", "Check Local Y", "Check Local Z"};
  for (int i = 0; i < 3; ++i) {
    shadeButtons[i] = new QPushButton(shades[i], checkFrame);
    cg->addWidget(shadeButtons[i], i, 1);
  }
  auto* modifyLabel = new QLabel(
      "This option will change the element definition such that adjecant elements will have similar defined local "
      "axis.",
      checkFrame);
  auto* homogenizeLabel = new QLabel(
      "This option will change the local axis definition and will rotate the local axis such that adjecent element "
      "have similar local directions.",
      checkFrame);
  for (QLabel* l : {modifyLabel, homogenizeLabel}) l->setWordWrap(true);
  modifyButton = new QPushButton("Modify", checkFrame);
  homogenizeButton = new QPushButton("Homogenize Axis", checkFrame);
  cg->addWidget(modifyLabel, 3, 0);
  cg->addWidget(modifyButton, 3, 1);
  cg->addWidget(homogenizeLabel, 4, 0);
  cg->addWidget(homogenizeButton, 4, 1);
  globalRefOption = new QRadioButton("Use Global axis system as reference", checkFrame);
  elementRefOption = new QRadioButton("Use first group element local axis as reference", checkFrame);
  cg->addWidget(globalRefOption, 5, 0, 1, 2);
  cg->addWidget(elementRefOption, 6, 0, 1, 2);
  top->addWidget(checkFrame);
  closeButton = new QPushButton("Close", this);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(closeButton);
  top->addLayout(bottom);

  connect(allOption, &QRadioButton::clicked, this, [this] { onViewSet(); });
  connect(groupOption, &QRadioButton::clicked, this, [this] { onViewSet(); });
  connect(groupBox, QOverload<int>::of(&QComboBox::activated), this, [this] { onGroupChosen(); });
  connect(flipButton, &QPushButton::clicked, this, [this] { onFlip(); });
  // The buttons give axes 1 to 3; onClose sets 0, which turns the shading off.
  for (int i = 0; i < 3; ++i) connect(shadeButtons[i], &QPushButton::clicked, this, [this, i] { onShade(i + 1); });
  connect(modifyButton, &QPushButton::clicked, this, [this] { onWalk(false); });
  connect(homogenizeButton, &QPushButton::clicked, this, [this] { onWalk(true); });
  // True means the global system; the choice stays in the document options for later walks.
  connect(globalRefOption, &QRadioButton::clicked, this, [this] { w_.doc.options.checkref = true; });
  connect(elementRefOption, &QRadioButton::clicked, this, [this] { w_.doc.options.checkref = false; });
  connect(closeButton, &QPushButton::clicked, this, [this] { onClose(); });

  // Opening: the hidden-line picture shows the shading.
  w.menus->setchecked(model::Mark::HiddenLine, true);
  const model::Model& m = doc.model;
  // Groups count from 1; the bound takes the smaller of groupcount and the last index of
  // groupname, so no name beyond the vector is read.
  for (int g = 1; g <= std::min(m.groupcount(), static_cast<int>(m.groupname.size()) - 1); ++g)
    groupBox->addItem(QString::fromStdString(m.groupname[g]));
  groupBox->setCurrentIndex(0);
  // An option is pre-checked and applied only when view 1 shows all elements (0) or a group (1);
  // any other set leaves both unchecked and the view unchanged.
  if (doc.viewsets.viewset[1] == 0 || doc.viewsets.viewset[1] == 1) {
    (doc.viewsets.viewset[1] == 0 ? allOption : groupOption)->setChecked(true);
    onViewSet();
  }
  globalRefOption->setChecked(doc.options.checkref);
}

void CheckDialog::onViewSet() {
  // With neither option checked, -1 is passed on as it is.
  const int option = allOption->isChecked() ? 0 : groupOption->isChecked() ? 1 : -1;
  setcheckview(w_.doc, 1, option, groupBox->currentText().toStdString());
  w_.redrawall();
}

void CheckDialog::onGroupChosen() {
  groupOption->setChecked(true);
  onViewSet();
}

void CheckDialog::onShade(int axis) {
  w_.viewstate->shadeaxis = axis;
  w_.redrawall();
}

void CheckDialog::onWalk(bool homogenize) {
  const views::ViewState& vs = *w_.viewstate;
  const int v = w_.doc.viewsets.activeview;
  // Only elements in the active view's set are walked; vs is held by reference and used only
  // during browse. The model is marked changed whether or not anything moved.
  browse(w_.doc, homogenize, w_.doc.options.checkref, [&vs, v](int e) { return views::inviewset(vs, v, e); });
  w_.doc.model.modelchanged = 1;
  // The local axes of every element shown once with the result.
  const bool axes = w_.menus->checked(model::Mark::LocalAxis);
  // The local-axis mark is saved, forced on for this one redraw and restored, so the axes show
  // once without changing the menu state.
  w_.menus->setchecked(model::Mark::LocalAxis, true);
  w_.redrawall();
  w_.menus->setchecked(model::Mark::LocalAxis, axes);
}

void CheckDialog::onFlip() {
  flip(w_.doc.model, groupBox->currentText().toStdString());
  w_.doc.model.modelchanged = 1;
  w_.redrawall();
}

void CheckDialog::onClose() {
  // Shading is reset before the redraw, so the views are plain again once the dialog closes.
  w_.viewstate->shadeaxis = 0;
  w_.redrawall();
  accept();
}

void attachcheckcommand(shell::Host& w) {
  // Each command builds a fresh modal dialog on the stack; exec blocks until it closes, and the
  // host is held by reference.
  w.menus->commands->sethandler("analyse.check", [&w] {
    CheckDialog dialog(w);
    dialog.exec();
  });
}

}  // namespace loads
