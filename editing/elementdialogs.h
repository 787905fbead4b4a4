#pragma once
// The two element dialogs: "Add Single Element" chooses the type and group
// of the elements the views then build from picked nodes; "Modify / Review
// Elements" gives the selected elements a new type, group or node order.
// The changes themselves are editing/elementedit.h's.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "editing/elementedit.h"
#include "model/startup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace editing {

// The numbered picture of a node order: the nodes in the order they are
// picked, upper left, upper right, lower right, lower left.
class NodeSketchPicture : public QWidget {
 public:
  NodeSketchPicture(NodeSketch shape, QWidget* parent);
  NodeSketch shape;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class SingleElementDialog : public QDialog {
 public:
  // What the dialog asks of the main window. Empty hooks do nothing.
  struct Hooks {
    std::function<void()> menuset;       // menus follow the input mode
    std::function<void()> addready;      // back to the idle mode
    std::function<void()> endmove;       // ends the selection, as at the end of a move
    std::function<void()> singletype;    // the selection type shows "Single"
    std::function<void()> textcaption;   // the status line shows the prompt
  };
  SingleElementDialog(model::Document& d, model::MenuMarks& menus, Hooks hooks, QWidget* parent);

  QComboBox* typeList = nullptr;
  QLabel* nodeCountLabel = nullptr;
  QLabel* descriptionLabel = nullptr;
  QComboBox* groupList = nullptr;
  NodeSketchPicture* sketches[3] = {};  // quadrilateral, triangle, line
  QPushButton* addButton = nullptr;
  QPushButton* readyButton = nullptr;

  // Fills the lists from the catalogue and the groups and sets the menus
  // for picking nodes; runs when the dialog is opened after it was closed.
  void load();
  void onTypeChanged();
  void onGroupChanged();
  // The picture of the node count shown.
  void shownodecount();
  // Hides the dialog and lets the views pick the nodes of new elements.
  // Refused, with a message, while the type or group names none.
  void onAdd();
  void onReady();
  // Esc: as the close box.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void unload();
  model::Document& d_;
  model::MenuMarks& menus_;
  Hooks hooks_;
  bool unloading_ = false;
};

// Shows the dialog (modal, without waiting) and keeps it for the next
// showing; loaded again after it was closed (`kept` follows it).
SingleElementDialog* showsingleelementdialog(QPointer<SingleElementDialog>& kept, model::Document& d,
                                             model::MenuMarks& menus, SingleElementDialog::Hooks hooks,
                                             QWidget* parent);

class ModifyElementsDialog : public QDialog {
 public:
  ModifyElementsDialog(model::Document& d, QWidget* parent);

  QComboBox* typeCriterion = nullptr;
  QLabel* critNodesLabel = nullptr;
  QComboBox* groupCriterion = nullptr;
  QComboBox* newTypeList = nullptr;
  QLabel* newNodesLabel = nullptr;
  QComboBox* newGroupList = nullptr;
  QCheckBox* turnBox = nullptr;
  QCheckBox* mirrorBox = nullptr;
  QLabel* messageLabel = nullptr;
  QPushButton* applyButton = nullptr;
  QPushButton* readyButton = nullptr;

  std::function<void()> redraw;  // after every Apply

  // Builds the lists from the selection of the moment.
  void fill();
  void onApply();

 private:
  // The change the lists and boxes ask for; false, with the message shown,
  // when a new type or group names none.
  bool change(ElementChange& c);
  model::Document& d_;
};

}  // namespace editing
