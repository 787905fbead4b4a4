#pragma once
// The dialog "Edit graphic Elements": the division nodes, spaces,
// distribution factor and length or radius of the selected graphic
// entities, stored as they are typed (see EntityEdit for the rules).
#include <QDialog>
#include <functional>

#include "geometry/entityedit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace model {
struct Document;
}
namespace views {
struct ViewState;
}

namespace geometry {

class EntityDialog : public QDialog {
 public:
  explicit EntityDialog(model::Document& d, QWidget* parent = nullptr);

  EntityEdit edit;
  // "OK": set by the opener (clears the graphics-edit flag, back to the
  // idle mode, redraws when asked to); the dialog closes after it.
  std::function<void()> onok;

  QLineEdit* idField = nullptr;      // "Element ID  =" (display only)
  QComboBox* entityList = nullptr;   // "Selection" or an entity number, over idField
  QLineEdit* typeField = nullptr;    // "Element Type =" (display only)
  QLabel* sizeLabel = nullptr;       // "Length =" or "Radius ="
  QLineEdit* sizeField = nullptr;
  QLineEdit* nodesField = nullptr;   // "Nodes  ="
  QLineEdit* spacesField = nullptr;  // "Spaces ="
  QLineEdit* factorField = nullptr;  // "Distribution factor ="
  QPushButton* okButton = nullptr;

  // Opening: the selection into the fields.
  void load();
  void onOk();

 private:
  void showfields();
  void typed(QLineEdit* field, std::string& text, void (EntityEdit::*rule)());
  void left(QLineEdit* field, std::string& text, EntityEdit::Field f);
  bool filling_ = false;
};

// Opens the dialog on the selected graphic entities, drawing the changes in
// the views: modally when `wait`, else shown at once (the main window stays
// disabled until it closes either way). `addready` returns the main window
// to its idle mode on "OK".
EntityDialog* openentitydialog(model::Document& p, views::ViewState& s, QWidget* mainwindow,
                               bool wait, std::function<void()> addready);

}  // namespace geometry
