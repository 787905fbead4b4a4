#include "loads/combinationdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "groups/sectiondialog.h"
#include "loads/loadcases.h"
#include "platform/ui/questions.h"

namespace loads {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

int askyesno(const std::string& question) {
  return static_cast<int>(pui::msgbox(qs(question), pui::Buttons::YesNo, pui::Icon::Question));
}

}  // namespace

CombinationDialog::CombinationDialog(model::Model& m, int& curcomb, QWidget* parent)
    : QDialog(parent), editor(m, curcomb, askyesno) {
  setWindowTitle("Define Load Combinations");
  setModal(true);
  auto* top = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Load Combinations", this);
  auto* g = new QGridLayout(frame);
  combinationBox = groups::editablelist(frame);
  loadcaseBox = new QComboBox(frame);
  factorField = new QLineEdit(frame);
  for (QWidget* wdg : {static_cast<QWidget*>(combinationBox), static_cast<QWidget*>(loadcaseBox),
                       static_cast<QWidget*>(factorField)})
    wdg->setMinimumWidth(210);
  g->addWidget(new QLabel("Load combination name", frame), 0, 0);
  g->addWidget(combinationBox, 0, 1);
  g->addWidget(new QLabel("Loadcase name", frame), 1, 0);
  g->addWidget(loadcaseBox, 1, 1);
  g->addWidget(new QLabel(kMultiplier, frame), 2, 0);
  g->addWidget(factorField, 2, 1);
  messageLine = new QLabel(frame);
  messageLine->setWordWrap(true);
  g->addWidget(messageLine, 3, 0, 1, 2);
  equationFrame = new QGroupBox(frame);
  auto* eg = new QVBoxLayout(equationFrame);
  equationList = new QListWidget(equationFrame);
  equationList->setMinimumHeight(70);
  eg->addWidget(equationList);
  g->addWidget(equationFrame, 4, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  addButton = new QPushButton("Add", frame);
  addCopyButton = new QPushButton("Add Copy", frame);
  updateButton = new QPushButton("Update", frame);
  deleteButton = new QPushButton("Delete", frame);
  for (QPushButton* b : {addButton, addCopyButton, updateButton, deleteButton}) buttons->addWidget(b);
  g->addLayout(buttons, 5, 0, 1, 2);
  top->addWidget(frame);
  readyButton = new QPushButton("Ready", this);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(readyButton);
  top->addLayout(bottom);

  connect(combinationBox, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { onCombinationChosen(i); });
  connect(combinationBox->lineEdit(), &QLineEdit::textEdited, this, [this] { hint(); });
  connect(loadcaseBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { onLoadcaseChosen(i); });
  connect(factorField, &QLineEdit::textEdited, this, [this] { hint(); });
  connect(factorField, &QLineEdit::editingFinished, this, [this] {
    editor.form.factor = factorField->text().toStdString();
    editor.factorleft();
    messageLine->setText(qs(editor.form.message));
  });
  connect(addButton, &QPushButton::clicked, this, [this] { onAdd(false); });
  connect(addCopyButton, &QPushButton::clicked, this, [this] { onAdd(true); });
  connect(updateButton, &QPushButton::clicked, this, [this] { onUpdate(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { onDelete(); });
  connect(readyButton, &QPushButton::clicked, this, [this] { accept(); });

  editor.open();
  showform();
}

void CombinationDialog::showform() {
  const CombinationForm& f = editor.form;
  const QSignalBlocker b1(combinationBox), b2(loadcaseBox);
  combinationBox->clear();
  loadcaseBox->clear();
  for (const std::string& s : f.combinations) combinationBox->addItem(qs(s));
  for (const std::string& s : f.loadcases) loadcaseBox->addItem(qs(s));
  combinationBox->setCurrentIndex(f.comb);
  combinationBox->setEditText(qs(f.name));
  loadcaseBox->setCurrentIndex(f.loadcase);
  factorField->setText(qs(f.factor));
  messageLine->setText(qs(f.message));
  equationFrame->setTitle(qs(f.caption));
  equationList->clear();
  for (const std::string& line : f.equation) equationList->addItem(qs(line));
}

void CombinationDialog::takeform() {
  editor.form.name = combinationBox->currentText().toStdString();
  editor.form.factor = factorField->text().toStdString();
}

void CombinationDialog::hint() {
  editor.form.message = kPressUpdate;
  messageLine->setText(kPressUpdate);
}

void CombinationDialog::onCombinationChosen(int index) {
  if (index == editor.form.comb) return;
  editor.choosecombination(index);
  showform();
}

void CombinationDialog::onLoadcaseChosen(int index) {
  if (index == editor.form.loadcase) return;
  editor.chooseloadcase(index);
  showform();
}

void CombinationDialog::onAdd(bool copy) {
  takeform();
  editor.add(copy);
  showform();
}

void CombinationDialog::onUpdate() {
  takeform();
  editor.update();
  showform();
}

void CombinationDialog::onDelete() {
  takeform();
  editor.remove();
  showform();
}

}  // namespace loads
