/*
 * Builds the "Edit graphic Elements" dialog as a thin view over an EntityEdit. Each field edit
 * copies the widget text into the matching EntityEdit string and runs a rule, then showfields
 * writes every EntityEdit string back into the widgets. Typing runs the per-field rule at once,
 * leaving a field runs EntityEdit::leave, and picking a combo entry re-reads the properties.
 * openentitydialog wires EntityEdit's drawing and message callbacks to the view state, loads the
 * selection and shows the dialog, modally or not.
 */
#include "geometry/entitydialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "views/graphics.h"
#include "model/startup.h"
#include "platform/ui/questions.h"
#include "views/viewstate.h"

namespace geometry {

EntityDialog::EntityDialog(model::Document& d, QWidget* parent) : QDialog(parent), edit(d) {
  setWindowTitle("Edit graphic Elements");
  auto* top = new QVBoxLayout(this);

  auto* props = new QGroupBox("Element Properties", this);
  auto* pg = new QGridLayout(props);
  pg->addWidget(new QLabel("Element ID  =", props), 0, 0);
  idField = new QLineEdit("None", props);
  idField->setEnabled(false);
  entityList = new QComboBox(props);
  entityList->setEditable(true);
  // The combo box shares the ID cell and stays hidden until load finds two or more selected
  // entities.
  entityList->hide();
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(idField);
  idRow->addWidget(entityList);
  pg->addLayout(idRow, 0, 1);
  pg->addWidget(new QLabel("Element Type =", props), 1, 0);
  typeField = new QLineEdit("None", props);
  typeField->setEnabled(false);
  pg->addWidget(typeField, 1, 1);
  sizeLabel = new QLabel("Radius =", props);
  sizeField = new QLineEdit("None", props);
  pg->addWidget(sizeLabel, 2, 0);
  pg->addWidget(sizeField, 2, 1);
  top->addWidget(props);

  auto* nodesBox = new QGroupBox("Graphic Nodes", this);
  auto* ng = new QGridLayout(nodesBox);
  ng->addWidget(new QLabel("Nodes  =", nodesBox), 0, 0);
  nodesField = new QLineEdit("None", nodesBox);
  ng->addWidget(nodesField, 0, 1);
  ng->addWidget(new QLabel("Spaces =", nodesBox), 1, 0);
  spacesField = new QLineEdit("None", nodesBox);
  ng->addWidget(spacesField, 1, 1);
  ng->addWidget(new QLabel("Distribution factor =", nodesBox), 2, 0);
  factorField = new QLineEdit("None", nodesBox);
  ng->addWidget(factorField, 2, 1);
  top->addWidget(nodesBox);

  okButton = new QPushButton("OK", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  top->addLayout(buttons);
  // Tab from OK moves on to the size field.
  setTabOrder(okButton, sizeField);

  connect(okButton, &QPushButton::clicked, this, &EntityDialog::onOk);
  // textEdited comes only from user edits, not from setText. So when showfields rewrites a field,
  // it does not run the rules again.
  connect(nodesField, &QLineEdit::textEdited, this,
          [this] { typed(nodesField, edit.nodes, &EntityEdit::nodestyped); });
  connect(spacesField, &QLineEdit::textEdited, this,
          [this] { typed(spacesField, edit.spaces, &EntityEdit::spacestyped); });
  connect(factorField, &QLineEdit::textEdited, this,
          [this] { typed(factorField, edit.factor, &EntityEdit::factortyped); });
  connect(sizeField, &QLineEdit::textEdited, this,
          [this] { typed(sizeField, edit.size, &EntityEdit::sizetyped); });
  // editingFinished comes on Return or loss of focus; leave then puts a default into a field that
  // holds no number.
  connect(nodesField, &QLineEdit::editingFinished, this,
          [this] { left(nodesField, edit.nodes, EntityEdit::Field::Nodes); });
  connect(spacesField, &QLineEdit::editingFinished, this,
          [this] { left(spacesField, edit.spaces, EntityEdit::Field::Spaces); });
  connect(factorField, &QLineEdit::editingFinished, this,
          [this] { left(factorField, edit.factor, EntityEdit::Field::Factor); });
  connect(sizeField, &QLineEdit::editingFinished, this,
          [this] { left(sizeField, edit.size, EntityEdit::Field::Size); });
  // filling_ makes this handler ignore signals raised while load or showfields changes the list.
  connect(entityList, &QComboBox::textActivated, this, [this](const QString& text) {
    if (filling_) return;
    edit.choose(text.toStdString());
    showfields();
  });
}

void EntityDialog::load() {
  // edit.load must run first, since it builds the list and sets listshown.
  edit.load();
  filling_ = true;
  entityList->clear();
  for (const std::string& e : edit.list) entityList->addItem(QString::fromStdString(e));
  filling_ = false;
  if (edit.listshown) {
    idField->hide();
    entityList->show();
  }
  showfields();
}

void EntityDialog::showfields() {
  auto put = [](QLineEdit* f, const std::string& text) {
    const QString t = QString::fromStdString(text);
    // Only changed texts are set, so the field being typed in keeps its cursor; setText would move
    // it to the end.
    if (f->text() != t) f->setText(t);
  };
  put(idField, edit.id);
  put(typeField, edit.type);
  sizeLabel->setText(QString::fromStdString(edit.sizelabel));
  put(sizeField, edit.size);
  sizeLabel->setVisible(edit.sizeshown);
  sizeField->setVisible(edit.sizeshown);
  put(nodesField, edit.nodes);
  put(spacesField, edit.spaces);
  put(factorField, edit.factor);
  filling_ = true;
  entityList->setEditText(QString::fromStdString(edit.listtext));
  filling_ = false;
}

void EntityDialog::typed(QLineEdit* field, std::string& text, void (EntityEdit::*rule)()) {
  // The string is filled before the rule runs, because each rule reads it and may rewrite it.
  // showfields then shows what the rule rewrote, such as nodes capped to the edge maximum.
  text = field->text().toStdString();
  (edit.*rule)();
  showfields();
}

void EntityDialog::left(QLineEdit* field, std::string& text, EntityEdit::Field f) {
  text = field->text().toStdString();
  edit.leave(f);
  showfields();
}

void EntityDialog::onOk() {
  if (onok) onok();
  accept();
}

EntityDialog* openentitydialog(model::Document& p, views::ViewState& s, QWidget* mainwindow,
                               bool wait, std::function<void()> addready) {
  auto* d = new EntityDialog(p, mainwindow);
  // Qt deletes the dialog once it closes. The modal path therefore returns nullptr rather than a
  // pointer that may no longer be valid.
  d->setAttribute(Qt::WA_DeleteOnClose);
  // The main window takes no input while the dialog is open.
  d->setWindowModality(Qt::ApplicationModal);
  views::ViewState* vs = &s;
  auto present = [vs] { presentviews(*vs); };
  // The erase callbacks draw in the view background colour, wiping old nodes or highlight before a
  // change. show draws them again afterwards, in the active view only.
  d->edit.erasenodes = [vs](int g) {
    vs->curcolor = vs->colors.colview;
    drawentitynodes(*vs, g, vs->viewsets.activeview);
  };
  d->edit.erasesel = [vs] {
    vs->curcolor = vs->colors.colview;
    drawselgraphics(*vs);
  };
  d->edit.show = [vs, present](int g) {
    vs->curcolor = vs->colors.colselection;
    drawselgraphics(*vs);
    drawentitynodes(*vs, g, vs->viewsets.activeview);
    present();
  };
  d->edit.say = [](const std::string& text) { pui::msgbox(QString::fromStdString(text)); };
  model::Document* prog = &p;
  d->onok = [prog, vs, addready] {
    // clickreset is cleared before addready runs; a full redraw follows only when redraw[0] is
    // set.
    prog->input.clickreset = false;
    if (addready) addready();
    if (prog->options.redraw[0]) views::redraw(*vs);
  };
  d->load();
  if (wait) {
    // exec blocks until the dialog closes.
    d->exec();
    return nullptr;
  }
  d->show();
  return d;
}

}  // namespace geometry
