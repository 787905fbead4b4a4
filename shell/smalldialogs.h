#pragma once
// The small windows of the main program: the about box and the mesh-type
// chooser of Add > "Mesh...". (The help on direct commands is the command
// line's, shell/commandline.h.)
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace shell {

// The about box "About". "OK" and the close box both close only the box.
class AboutBox : public QDialog {
 public:
  explicit AboutBox(const QString& description, QWidget* parent = nullptr);

  QPushButton* okButton = nullptr;
  QLabel* nameLabel = nullptr;
  QLabel* descriptionLabel = nullptr;
};

// The about box, modal, centred on the screen.
void showabout(const QString& description, QWidget* parent);

// The mesh-type chooser "Mesh Select". "2-D Mesh" closes it and opens the
// 2-D mesh generator, "Close" closes it and returns to the idle mode;
// "3-D Mesh" and "DownLoad Object" are not built and say so.
class MeshSelect : public QDialog {
 public:
  explicit MeshSelect(QWidget* parent = nullptr);

  std::function<void()> mesh2d;    // the 2-D mesh generator, after the chooser closed
  std::function<void()> addready;  // back to the idle mode, after "Close"

  QPushButton* mesh2dButton = nullptr;
  QPushButton* mesh3dButton = nullptr;
  QPushButton* downloadButton = nullptr;
  QPushButton* closeButton = nullptr;

 private:
  void onMesh2d();
  void onClose();
};

// Centres a window on its screen.
void centreonscreen(QWidget& w);

}  // namespace shell
