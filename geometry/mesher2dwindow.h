#pragma once
// The windows of the mesh generator and of parametric objects: "2-D Mesh
// Generator", "Objects" and "Define Object". Their logic is in
// geometry/mesher2d.h and geometry/objects.h.
#include <QDialog>
#include <functional>
#include <string>

#include "editing/pick.h"
#include "geometry/mesher2d.h"
#include "geometry/objects.h"
#include "model/document.h"
#include "model/startup.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {
class Host;
}
namespace views {
struct ViewState;
}

namespace geometry {

// What the windows ask of the main window. Empty hooks do nothing.
struct MeshWindowHooks {
  std::function<void()> menuset;      // menus follow the input mode
  std::function<void()> addready;     // back to the idle mode
  std::function<void()> redraw;       // every view drawn again
  std::function<void()> labelselect;  // the status words follow the Select menu
  std::function<void()> singletype;   // the selection type shows "Single"
  // Coordinate field 0..2 of the main window shows a number.
  std::function<void(int field, double value)> showfield;
};

// The picture of a mesh type with its numbered edges.
class MeshSketch : public QWidget {
 public:
  MeshSketch(const QString& kind, QWidget* parent);
  QString kind;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class Mesh2dWindow : public QDialog {
 public:
  Mesh2dWindow(model::Document& d, views::ViewState& views, model::MenuMarks& menus, editing::PickState& picks,
               MeshWindowHooks hooks, QWidget* parent);

  QComboBox* meshTypeList = nullptr;
  QComboBox* elementTypeList = nullptr;
  QLabel* nodeCountLabel = nullptr;
  QComboBox* groupList = nullptr;
  QLineEdit* groupNumberField = nullptr;
  QGroupBox* sketchFrames[4] = {};
  QPushButton* edgeButtons[4] = {};
  QLabel* edgeLabels[4] = {};
  QLabel* messageLabel = nullptr;
  QPushButton* generateButton = nullptr;
  QPushButton* acceptButton = nullptr;
  QPushButton* resetButton = nullptr;
  QPushButton* readyButton = nullptr;

  Mesh2d state;

  void onMeshType();
  void onElementType();
  void onGroup();
  // Hides the window; the views pick the entities of edge i + 1 until the
  // right button (or Esc or Enter) shows it again.
  void onEdge(int i);
  void onGenerate();
  void onAccept();
  void onReset();
  void onReady();
  // Closed ("Ready", the close box or Esc): the window is only waiting to
  // be deleted.
  bool unloaded() const { return unloaded_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

 private:
  // The end of the mesh mode, once, whatever closed the window.
  void unload();
  void load();
  void loadelem();
  void showstate();
  model::Document& d_;
  views::ViewState& views_;
  model::MenuMarks& menus_;
  editing::PickState& picks_;
  MeshWindowHooks hooks_;
  bool unloaded_ = false;
};

class ObjectWindow : public QDialog {
 public:
  ObjectWindow(model::Document& d, views::ViewState& views, model::MenuMarks& menus, editing::PickState& picks,
               MeshWindowHooks hooks, QWidget* parent);

  QPushButton* loadButton = nullptr;
  QLineEdit* descriptionField = nullptr;
  QListWidget* nameList = nullptr;
  QListWidget* valueList = nullptr;
  QLineEdit* valueField = nullptr;
  QPushButton* showButton = nullptr;
  QPushButton* autoScaleButton = nullptr;
  QPushButton* acceptButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* helpButton = nullptr;
  QGroupBox* helpFrame = nullptr;
  QListWidget* helpList = nullptr;
  QPushButton* closeHelpButton = nullptr;

  std::string objectfile;
  ObjectFile object;
  ObjectBuild build;

  void onLoad();
  void onNameClicked();
  void onValueClicked();
  void onValueTyped();
  void onShow();
  void onAutoScale();
  void onAccept();
  void onCancel();

 private:
  model::Document& d_;
  views::ViewState& views_;
  model::MenuMarks& menus_;
  editing::PickState& picks_;
  MeshWindowHooks hooks_;
};

class DefineObjectWindow : public QDialog {
 public:
  DefineObjectWindow(model::Document& d, QWidget* parent);
  QPushButton* exportButton = nullptr;
  // Writes the model as "<model>.obj" ("None.obj" without a model); asks
  // before replacing a file. Whether a file was written.
  bool onExport();

 private:
  model::Document& d_;
};

// The windows' commands in the main window: Add > "Object...", Define >
// "Object...". Returned: the mesh generator shown (the mesh-type chooser's
// "2-D Mesh" of Add > "Mesh..."), and shown again while it is loaded (the
// right button in a view while it waits for edges).
struct MeshWindows {
  std::function<void()> show, reshow;
};
MeshWindows attachmeshwindows(shell::Host& w, editing::PickState& picks);

}  // namespace geometry
