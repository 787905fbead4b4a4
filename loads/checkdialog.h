#pragma once
// The model check dialog " Model check wizard": which elements view 1
// shows, shading by the direction of a local axis, the walks that make the
// local axes of adjacent elements of a group agree ("Modify" by node order,
// "Homogenize Axis" by rotation angle) and the reversal of a group's
// elements. Its logic is in loads/modelcheck.h.
#include <QDialog>
#include <array>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace shell {
class Host;
}

namespace loads {

class CheckDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CheckDialog(shell::Host& w);

  // ---- controls ----
  QRadioButton *allOption, *groupOption;
  QComboBox* groupBox;
  QPushButton* flipButton;
  std::array<QPushButton*, 3> shadeButtons{};
  QPushButton *modifyButton, *homogenizeButton, *closeButton;
  QRadioButton *globalRefOption, *elementRefOption;

  // ---- what the controls do ----
  void onViewSet();
  void onGroupChosen();
  void onShade(int axis);
  void onWalk(bool homogenize);
  void onFlip();
  void onClose();

 private:
  shell::Host& w_;
};

// Makes Analyse > "Check model" open the dialog.
void attachcheckcommand(shell::Host& w);

}  // namespace loads
