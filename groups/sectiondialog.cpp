#include "groups/sectiondialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/io/files.h"
#include "platform/ui/waitcursor.h"

namespace groups {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The table of the program folder, read once per run.
const SectionTable* librarytable() {
  SectionLibrary& lib = sectionlibrary();
  pui::WaitCursor wait;
  lib.readsections(pio::programFolder());
  return lib.loaded();
}

// A rectangle of a sketch in units of the section's width and height.
struct Plate {
  double x0, y0, x1, y1;
};

}  // namespace

QComboBox* editablelist(QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setEditable(true);
  list->setInsertPolicy(QComboBox::NoInsert);
  return list;
}

// ---- the sketch ----------------------------------------------------------------------

SectionSketch::SectionSketch(QWidget* parent) : QWidget(parent) { setMinimumSize(150, 95); }

void SectionSketch::setsketch(int sketch) {
  sketch_ = sketch;
  update();
}

void SectionSketch::paintEvent(QPaintEvent*) {
  if (sketch_ < 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The section in a square of `side`, its width dimension below it.
  const double side = std::min(width() * 0.5, height() * 0.65);
  const QPointF origin((width() - side) / 2 - width() * 0.08, (height() - side * 1.3) / 2);
  const auto at = [&](double x, double y) { return QPointF(origin.x() + x * side, origin.y() + y * side); };
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.setBrush(QColor(160, 170, 190));
  const auto text = [&](double x, double y, const char* s) { p.drawText(at(x, y), s); };
  // The local axes of a beam of this section, beside it: y along B, z
  // along H.
  const auto arrow = [&](double x0, double y0, double x1, double y1) {
    p.drawLine(at(x0, y0), at(x1, y1));
    const double dx = x1 - x0, dy = y1 - y0, head = 0.06;
    p.drawLine(at(x1, y1), at(x1 - head * (dx + dy) / 0.22, y1 - head * (dy - dx) / 0.22));
    p.drawLine(at(x1, y1), at(x1 - head * (dx - dy) / 0.22, y1 - head * (dy + dx) / 0.22));
  };
  arrow(-0.38, 0.34, -0.16, 0.34);
  arrow(-0.38, 0.34, -0.38, 0.12);
  text(-0.14, 0.42, "y");
  text(-0.34, 0.12, "z");

  if (sketch_ == 0) {  // tube
    p.drawEllipse(QRectF(at(0, 0), at(1, 1)));
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(QRectF(at(0.15, 0.15), at(0.85, 0.85)));
    p.drawLine(at(0, 1.08), at(1, 1.08));
    text(1.1, 1.12, "OD");
    text(1.02, 0.5, "WT");
    return;
  }
  const double t = 0.12;  // plate thickness of the drawing
  std::vector<Plate> plates;
  bool web = true, flange = true;
  switch (sketch_) {
    case 1:  // H
      plates = {{0, 0, 1, t}, {0.5 - t / 2, t, 0.5 + t / 2, 1 - t}, {0, 1 - t, 1, 1}};
      break;
    case 2:  // T
      plates = {{0, 0, 1, t}, {0.5 - t / 2, t, 0.5 + t / 2, 1}};
      break;
    case 3:  // L
      plates = {{0, 0, t, 1 - t}, {0, 1 - t, 1, 1}};
      break;
    case 4:  // two angles back to back
      plates = {{0, 1 - t, 0.5, 1}, {0.5 - t, 0, 0.5, 1 - t}, {0.5, 0, 0.5 + t, 1 - t}, {0.5, 1 - t, 1, 1}};
      break;
    case 5:  // C
      plates = {{0, 0, 0.6, t}, {0, t, t, 1 - t}, {0, 1 - t, 0.6, 1}};
      break;
    case 6:  // box
      plates = {{0, 0, 1, t}, {0, t, t, 1 - t}, {1 - t, t, 1, 1 - t}, {0, 1 - t, 1, 1}};
      break;
    default:  // prismatic bar
      plates = {{0.2, 0, 0.8, 1}};
      web = flange = false;
  }
  for (const Plate& r : plates) p.drawRect(QRectF(at(r.x0, r.y0), at(r.x1, r.y1)));
  const double right = sketch_ == 5 ? 0.6 : (sketch_ == 7 ? 0.8 : 1.0), left = sketch_ == 7 ? 0.2 : 0.0;
  p.drawLine(at(left, 1.08), at(right, 1.08));
  text((left + right) / 2 - 0.05, 1.28, "B");
  p.drawLine(at(right + 0.08, 0), at(right + 0.08, 1));
  text(right + 0.12, 0.55, "H");
  if (web) text(sketch_ == 3 || sketch_ == 5 || sketch_ == 6 ? t + 0.04 : 0.5 + t, 0.55, "tw");
  // The angles' flange is their lower leg.
  if (flange) text(right + 0.12, sketch_ == 3 || sketch_ == 4 ? 0.98 : 0.1, "tf");
}

// ---- the dialog ----------------------------------------------------------------------

SectionDialog::SectionDialog(int curgroup, QWidget* parent)
    : QDialog(parent), tool(librarytable(), sectionlibrary().error), curgroup_(curgroup) {
  setWindowTitle("Section Property Tool");
  setModal(true);
  auto* top = new QVBoxLayout(this);

  auto* typeFrame = new QGroupBox("Section Type", this);
  auto* tg = new QGridLayout(typeFrame);
  familyList = editablelist(typeFrame);
  for (const FamilyInfo& f : families()) familyList->addItem(f.entry);
  manualOption = new QRadioButton("Manual input", typeFrame);
  tableOption = new QRadioButton("Select from database", typeFrame);
  renameCheck = new QCheckBox("Change Groupname to section name", typeFrame);
  tg->addWidget(familyList, 0, 1);
  tg->addWidget(manualOption, 1, 0, 1, 2);
  tg->addWidget(tableOption, 2, 0, 1, 2);
  tg->addWidget(renameCheck, 3, 0, 1, 2);
  top->addWidget(typeFrame);

  auto* middle = new QHBoxLayout;
  sketchFrame = new QGroupBox(this);
  auto* sl = new QVBoxLayout(sketchFrame);
  sketch = new SectionSketch(sketchFrame);
  sl->addWidget(sketch);
  middle->addWidget(sketchFrame, 1);
  unitsFrame = new QGroupBox("Select Units", this);
  auto* ul = new QVBoxLayout(unitsFrame);
  unitList = editablelist(unitsFrame);
  for (const char* u : unitnames()) unitList->addItem(u);
  ul->addWidget(unitList);
  ul->addStretch();
  middle->addWidget(unitsFrame);
  top->addLayout(middle);
  axesLine = new QLabel(this);
  axesLine->setWordWrap(true);
  top->addWidget(axesLine);

  auto* dimFrame = new QGroupBox("Dimensions", this);
  auto* dg = new QGridLayout(dimFrame);
  sectionNameLabel = new QLabel("Section name", dimFrame);
  rowList = editablelist(dimFrame);
  sectionNameField = new QLineEdit(dimFrame);
  dg->addWidget(sectionNameLabel, 0, 0);
  dg->addWidget(rowList, 0, 1, 1, 2);
  dg->addWidget(sectionNameField, 0, 1, 1, 2);
  for (int k = 0; k < 4; ++k) {
    dimensionCaptions[k] = new QLabel(dimFrame);
    dimensionFields[k] = new QLineEdit(dimFrame);
    unitCaptions[k] = new QLabel(dimFrame);
    unitCaptions[k]->setMinimumWidth(32);
    dg->addWidget(dimensionCaptions[k], k + 1, 0);
    dg->addWidget(dimensionFields[k], k + 1, 1);
    dg->addWidget(unitCaptions[k], k + 1, 2);
  }
  top->addWidget(dimFrame);

  messageLine = new QLabel(this);
  messageLine->setWordWrap(true);
  top->addWidget(messageLine);
  auto* buttons = new QHBoxLayout;
  cancelButton = new QPushButton("Cancel", this);
  okButton = new QPushButton("OK", this);
  buttons->addWidget(cancelButton);
  buttons->addStretch();
  buttons->addWidget(okButton);
  top->addLayout(buttons);

  const auto act = [this](auto&& step) {
    if (showing_) return;
    takeform();
    step();
    showform();
  };
  connect(familyList, &QComboBox::currentTextChanged, this,
          [this, act](const QString& s) { act([&] { tool.onFamily(s.toStdString()); }); });
  connect(rowList, &QComboBox::currentTextChanged, this,
          [this, act](const QString& s) { act([&] { tool.onRow(s.toStdString()); }); });
  connect(unitList, &QComboBox::currentTextChanged, this,
          [this, act](const QString& s) { act([&] { tool.onUnit(s.toStdString()); }); });
  connect(manualOption, &QRadioButton::clicked, this, [this, act] { act([&] { tool.onMode(false); }); });
  connect(tableOption, &QRadioButton::clicked, this, [this, act] { act([&] { tool.onMode(true); }); });
  for (int k = 0; k < 4; ++k)
    connect(dimensionFields[k], &QLineEdit::editingFinished, this,
            [this, k, act] { act([&] { tool.onDimensionLeft(k); }); });
  connect(okButton, &QPushButton::clicked, this, [this] { onOK(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });

  renameCheck->setChecked(true);
  tool.open();
  showform();
}

void SectionDialog::showform() {
  showing_ = true;
  const SectionForm& f = tool.form;
  const int family = tool.family();
  if (familyList->currentText() != qs(f.familytext)) {
    if (family >= 0)
      familyList->setCurrentIndex(family);
    else
      familyList->setEditText(qs(f.familytext));
  }
  manualOption->setVisible(f.manualvisible);
  manualOption->setChecked(!f.tablemode);
  tableOption->setChecked(f.tablemode);
  tableOption->setEnabled(f.tableenabled);
  renameCheck->setChecked(f.rename);
  sketchFrame->setTitle(f.sketch >= 0 ? sketchcaptions()[f.sketch] : "");
  sketchFrame->setVisible(f.sketch >= 0);
  sketch->setsketch(f.sketch);
  axesLine->setText(qs(f.axes));
  unitsFrame->setVisible(f.unitsvisible);
  if (unitList->currentText() != qs(f.unittext)) unitList->setEditText(qs(f.unittext));
  // The entries anew only when they changed, so typing in the list keeps
  // its place.
  QStringList rows;
  for (const std::string& r : f.rows) rows << qs(r);
  QStringList shown;
  for (int i = 0; i < rowList->count(); ++i) shown << rowList->itemText(i);
  if (rows != shown) {
    rowList->clear();
    rowList->addItems(rows);
  }
  if (rowList->currentText() != qs(f.rowtext)) rowList->setEditText(qs(f.rowtext));
  rowList->setVisible(f.rowlistvisible);
  sectionNameField->setText(qs(f.sectionname));
  sectionNameField->setVisible(f.namevisible);
  for (int k = 0; k < 4; ++k) {
    const bool shown = k < f.dimrows;
    dimensionCaptions[k]->setText(qs(f.dimcaptions[k]));
    dimensionCaptions[k]->setVisible(shown);
    if (dimensionFields[k]->text() != qs(f.dimtexts[k])) {
      dimensionFields[k]->setText(qs(f.dimtexts[k]));
      dimensionFields[k]->setCursorPosition(0);  // a long number shows its first digits
    }
    dimensionFields[k]->setReadOnly(!f.dimseditable);
    dimensionFields[k]->setVisible(shown);
    unitCaptions[k]->setText(qs(f.unitcaptions[k]));
    unitCaptions[k]->setVisible(shown);
  }
  messageLine->setText(qs(f.message));
  messageLine->setVisible(!f.message.empty());
  showing_ = false;
}

void SectionDialog::takeform() {
  SectionForm& f = tool.form;
  f.familytext = familyList->currentText().toStdString();
  f.rename = renameCheck->isChecked();
  f.unittext = unitList->currentText().toStdString();
  f.rowtext = rowList->currentText().toStdString();
  f.sectionname = sectionNameField->text().toStdString();
  for (int k = 0; k < 4; ++k) f.dimtexts[k] = dimensionFields[k]->text().toStdString();
}

void SectionDialog::onOK() {
  takeform();
  CalcOutput out = tool.onOK(curgroup_);
  showform();
  if (!out.refusal.empty()) return;  // the message line says why
  calculated = std::move(out);
  accept();
}

}  // namespace groups
