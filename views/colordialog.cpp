#include "views/colordialog.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/dialogs.h"
#include "platform/ui/fonts.h"

namespace views {

namespace {
const char* const kLabels[kColorBoxes] = {
    "View ",     "Mesh ", "Model Nodes", "Selection ",     "Graphics",
    "Constrains", "Rotations", "Loads",   "Moments",       "Edges",
    "Deformed shape", "Hiddenline fill color", "Node labels", "Element labels"};
}  // namespace

int& colorof(model::Colors& c, int i) {
  int* const fields[kColorBoxes] = {&c.colview,        &c.colmesh,     &c.colnodes,      &c.colselection,
                                   &c.colgraphics,    &c.colconstraints, &c.colrotations, &c.colloads,
                                   &c.colmoments,     &c.coledges,    &c.coldeformed,   &c.colhiddenfill,
                                   &c.colnodelabels,  &c.colelemlabels};
  return *fields[i >= 0 && i < kColorBoxes ? i : 0];
}

Colorset::Colorset(model::Colors& c, QWidget* parent) : QDialog(parent), colors(c) {
  setWindowTitle("Define Color settings");
  frame = new QGroupBox("Click on picture box to edit color", this);
  auto* grid = new QGridLayout(frame);
  for (int i = 0; i < kColorBoxes; ++i) {
    colorBoxes[i] = new QFrame(frame);
    colorBoxes[i]->setFrameShape(QFrame::Box);
    colorBoxes[i]->setFixedSize(40, 20);
    colorBoxes[i]->setCursor(Qt::PointingHandCursor);
    colorBoxes[i]->installEventFilter(this);
    colorLabels[i] = new QLabel(frame);
    const int row = i % 7, col = 2 * (i / 7);
    grid->addWidget(colorBoxes[i], row, col);
    grid->addWidget(colorLabels[i], row, col + 1);
  }
  okButton = new QPushButton("OK", this);
  cancelButton = new QPushButton("Cancel", this);
  applyButton = new QPushButton("Apply", this);
  for (QPushButton* b : {okButton, cancelButton, applyButton}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  buttons->addWidget(applyButton);
  auto* top = new QVBoxLayout(this);
  top->addWidget(frame);
  top->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, [this] { onOk(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { onCancel(); });
  connect(applyButton, &QPushButton::clicked, this, [this] { onApply(); });

  // The boxes start from the drawing colours.
  for (int i = 0; i < kColorBoxes; ++i) {
    setbox(i, colorof(colors, i));
    colorLabels[i]->setText(kLabels[i]);
  }
}

void Colorset::setbox(int i, int color) {
  edited_[i] = color;
  pui::setBackground(colorBoxes[i], color);
}

bool Colorset::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    for (int i = 0; i < kColorBoxes; ++i)
      if (o == colorBoxes[i]) {
        onBoxClicked(i);
        return true;
      }
  }
  return QDialog::eventFilter(o, e);
}

void Colorset::onBoxClicked(int i) {
  if (i < 0 || i >= kColorBoxes) return;
  // A cancelled colour dialog leaves the box as it was.
  if (const auto chosen = pui::dialogs().color(edited_[i], QString(kLabels[i]).trimmed())) setbox(i, *chosen);
}

void Colorset::getcolor() {
  for (int i = 0; i < kColorBoxes; ++i) colorof(colors, i) = edited_[i];
}

void Colorset::onOk() {
  getcolor();
  if (hooks.layout) hooks.layout();
  accept();
}

void Colorset::onApply() {
  getcolor();
  if (hooks.layout) hooks.layout();
  if (hooks.legendfont) hooks.legendfont();
  if (hooks.redraw) hooks.redraw();
}

void Colorset::onCancel() { reject(); }

void Colorset::done(int r) {
  // Closing, by a button or the close box, redraws every view.
  if (!unloaded_) {
    unloaded_ = true;
    if (hooks.redraw) hooks.redraw();
  }
  QDialog::done(r);
}

}  // namespace views
