#include "loads/loadcasedialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "groups/sectiondialog.h"
#include "platform/ui/questions.h"

namespace loads {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

int askyesno(const std::string& question) {
  return static_cast<int>(pui::msgbox(qs(question), pui::Buttons::YesNo, pui::Icon::Question));
}

// A frame of parameter rows: caption, field, description.
template <std::size_t N>
QGroupBox* paramframe(const char* title, const std::array<ParamRow, N>& rows, std::array<QLineEdit*, N>& fields,
                      QWidget* parent) {
  auto* frame = new QGroupBox(title, parent);
  auto* g = new QGridLayout(frame);
  for (std::size_t k = 0; k < N; ++k) {
    fields[k] = new QLineEdit(frame);
    fields[k]->setFixedWidth(80);
    auto* caption = new QLabel(rows[k].caption, frame);
    auto* description = new QLabel(rows[k].description, frame);
    g->addWidget(caption, static_cast<int>(k), 0);
    g->addWidget(fields[k], static_cast<int>(k), 1);
    g->addWidget(description, static_cast<int>(k), 2);
    if (rows[k].caption[0] == '\0') {  // a row kept for its value alone
      caption->hide();
      fields[k]->hide();
      description->hide();
    }
  }
  return frame;
}

void settext(QLineEdit* f, const std::string& s) {
  if (f->text() != qs(s)) f->setText(qs(s));
}

}  // namespace

LoadCaseDialog::LoadCaseDialog(model::Model& m, int& curloadcase, QWidget* parent)
    : QDialog(parent), editor(m, curloadcase, askyesno) {
  setWindowTitle("Define Loadcases");
  setModal(true);
  auto* top = new QVBoxLayout(this);

  auto* basic = new QGroupBox("Basic Loadcases", this);
  auto* bg = new QGridLayout(basic);
  numberBox = new QComboBox(basic);
  nameBox = groups::editablelist(basic);
  typeBox = new QComboBox(basic);
  for (const char* c : loadcasecategories()) typeBox->addItem(c);
  for (QComboBox* b : {numberBox, nameBox, typeBox}) b->setMinimumWidth(140);
  bg->addWidget(new QLabel("Loadcase number", basic), 0, 0);
  bg->addWidget(numberBox, 0, 1);
  bg->addWidget(new QLabel("Loadcase name", basic), 1, 0);
  bg->addWidget(nameBox, 1, 1);
  bg->addWidget(new QLabel("Loadcase type", basic), 2, 0);
  bg->addWidget(typeBox, 2, 1);

  directionFrame = new QGroupBox("Select Direction", basic);
  auto* dg = new QGridLayout(directionFrame);
  const char* dirs[6] = {"x", "y", "z", "rx", "ry", "rz"};
  auto* dirgroup = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    directionOptions[i] = new QRadioButton(dirs[i], directionFrame);
    dirgroup->addButton(directionOptions[i], i);
    dg->addWidget(directionOptions[i], i % 3, i / 3);
  }
  bg->addWidget(directionFrame, 0, 2, 3, 1);

  accelerationFrame = new QGroupBox("Acceleration", basic);
  auto* ag = new QGridLayout(accelerationFrame);
  accelerationField = new QLineEdit(accelerationFrame);
  accelerationField->setFixedWidth(70);
  accelerationUnit = new QLabel(accelerationFrame);
  massOffOption = new QRadioButton("Element Mass OFF", accelerationFrame);
  massOnOption = new QRadioButton("Element Mass ON", accelerationFrame);
  ag->addWidget(new QLabel("Acc. =", accelerationFrame), 0, 0);
  ag->addWidget(accelerationField, 0, 1);
  ag->addWidget(accelerationUnit, 0, 2);
  accelerationHint = new QLabel(accelerationFrame);
  ag->addWidget(accelerationHint, 1, 0, 1, 3);
  ag->addWidget(massOffOption, 2, 0, 1, 3);
  ag->addWidget(massOnOption, 3, 0, 1, 3);
  centreFrame = new QGroupBox("Centre of Rotation", basic);
  auto* cg = new QGridLayout(centreFrame);
  const char* axes[3] = {"x  =", "y  =", "z  ="};
  for (int k = 0; k < 3; ++k) {
    centreFields[k] = new QLineEdit(centreFrame);
    centreFields[k]->setFixedWidth(70);
    cg->addWidget(new QLabel(axes[k], centreFrame), k, 0);
    cg->addWidget(centreFields[k], k, 1);
  }
  auto* accrow = new QHBoxLayout;
  accrow->addWidget(accelerationFrame);
  accrow->addWidget(centreFrame);
  accrow->addStretch();
  bg->addLayout(accrow, 3, 0, 1, 3);
  waveFrame = paramframe("Definition of Waveload", waverows(), waveFields, basic);
  windFrame = paramframe("Definition of Wind load", windrows(), windFields, basic);
  bg->addWidget(waveFrame, 4, 0, 1, 3);
  bg->addWidget(windFrame, 5, 0, 1, 3);
  top->addWidget(basic);
  buoyancyFrame = paramframe("Definition of Buoyancy load", buoyancyrows(), buoyancyFields, this);
  top->addWidget(buoyancyFrame);

  messageLine = new QLabel(this);
  messageLine->setWordWrap(true);
  messageLine->setMinimumHeight(30);
  top->addWidget(messageLine);
  auto* buttons = new QHBoxLayout;
  addButton = new QPushButton("Add", this);
  updateButton = new QPushButton("Update", this);
  deleteButton = new QPushButton("Delete", this);
  readyButton = new QPushButton("Ready", this);
  buttons->addWidget(addButton);
  buttons->addWidget(updateButton);
  buttons->addWidget(deleteButton);
  buttons->addStretch();
  buttons->addWidget(readyButton);
  top->addLayout(buttons);

  // ---- wiring ----
  connect(numberBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { onLoadcaseChosen(i); });
  connect(nameBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { onLoadcaseChosen(i); });
  connect(nameBox->lineEdit(), &QLineEdit::textEdited, this, [this] { hint(); });
  connect(typeBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { onCategoryChosen(i); });
  connect(dirgroup, &QButtonGroup::idClicked, this, [this](int i) { onDirectionChosen(i); });
  for (QRadioButton* r : {massOffOption, massOnOption}) connect(r, &QRadioButton::clicked, this, [this] { hint(); });
  std::array<QLineEdit*, 4> accfields = {accelerationField, centreFields[0], centreFields[1], centreFields[2]};
  for (int k = 0; k < 4; ++k) {
    connect(accfields[k], &QLineEdit::textEdited, this, [this] { hint(); });
    connect(accfields[k], &QLineEdit::editingFinished, this, [this, k] {
      takeform();
      editor.accelerationleft(k);
      showform();
    });
  }
  for (QLineEdit* f : waveFields) connect(f, &QLineEdit::textChanged, this, [this] { onWaveChanged(); });
  connect(addButton, &QPushButton::clicked, this, [this] { onAdd(); });
  connect(updateButton, &QPushButton::clicked, this, [this] { onUpdate(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { onDelete(); });
  connect(readyButton, &QPushButton::clicked, this, [this] { accept(); });

  editor.open();
  showform();
}

void LoadCaseDialog::showform() {
  showing_ = true;
  const LoadCaseForm& f = editor.form;
  const QSignalBlocker b1(numberBox), b2(nameBox), b3(typeBox);
  numberBox->clear();
  nameBox->clear();
  for (const std::string& s : f.numbers) numberBox->addItem(qs(s));
  for (const std::string& s : f.names) nameBox->addItem(qs(s));
  numberBox->setCurrentIndex(f.current);
  nameBox->setCurrentIndex(f.current);
  nameBox->setEditText(qs(f.name));
  typeBox->setCurrentIndex(f.category);
  directionOptions[f.accdir]->setChecked(true);
  settext(accelerationField, f.acc[0]);
  for (int k = 0; k < 3; ++k) settext(centreFields[k], f.acc[k + 1]);
  (f.elementmass == 0 ? massOffOption : massOnOption)->setChecked(true);
  for (int k = 0; k < 5; ++k) settext(waveFields[k], f.wave[k]);
  for (int k = 0; k < 3; ++k) {
    settext(windFields[k], f.wind[k]);
    settext(buoyancyFields[k], f.buoyancy[k]);
  }
  accelerationUnit->setText(qs(f.accunit));
  accelerationHint->setText(qs(f.acchint));
  accelerationHint->setVisible(!f.acchint.empty());
  centreFrame->setVisible(f.frames[kCentreFrame]);
  accelerationFrame->setVisible(f.frames[kAccelerationFrame]);
  directionFrame->setVisible(f.frames[kDirectionFrame]);
  waveFrame->setVisible(f.frames[kWaveFrame]);
  windFrame->setVisible(f.frames[kWindFrame]);
  buoyancyFrame->setVisible(f.frames[kBuoyancyFrame]);
  messageLine->setText(qs(f.message));
  showing_ = false;
}

void LoadCaseDialog::takeform() {
  LoadCaseForm& f = editor.form;
  f.name = nameBox->currentText().toStdString();
  f.category = typeBox->currentIndex();
  for (int i = 0; i < 6; ++i)
    if (directionOptions[i]->isChecked()) f.accdir = i;
  f.acc[0] = accelerationField->text().toStdString();
  for (int k = 0; k < 3; ++k) f.acc[k + 1] = centreFields[k]->text().toStdString();
  f.elementmass = massOffOption->isChecked() ? 0 : 1;
  for (int k = 0; k < 5; ++k) f.wave[k] = waveFields[k]->text().toStdString();
  for (int k = 0; k < 3; ++k) {
    f.wind[k] = windFields[k]->text().toStdString();
    f.buoyancy[k] = buoyancyFields[k]->text().toStdString();
  }
}

void LoadCaseDialog::hint() {
  editor.form.message = kPressUpdate;
  messageLine->setText(kPressUpdate);
}

void LoadCaseDialog::onLoadcaseChosen(int index) {
  if (index == editor.form.current) return;  // the same load case: nothing changes
  editor.choose(index);
  showform();
}

void LoadCaseDialog::onCategoryChosen(int index) {
  takeform();
  editor.choosecategory(index);
  showform();
}

void LoadCaseDialog::onDirectionChosen(int dir) {
  takeform();
  editor.choosedirection(dir);
  showform();
}

void LoadCaseDialog::onWaveChanged() {
  if (showing_) return;
  editor.form.wave[3] = waveFields[3]->text().toStdString();
  editor.wavechanged();
  settext(waveFields[3], editor.form.wave[3]);
}

void LoadCaseDialog::onAdd() {
  takeform();
  editor.add();
  showform();
}

void LoadCaseDialog::onUpdate() {
  takeform();
  editor.update();
  showform();
}

void LoadCaseDialog::onDelete() {
  takeform();
  editor.remove();
  showform();
}

}  // namespace loads
