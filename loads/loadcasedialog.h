#pragma once
// The load case dialog "Define Loadcases": name, type and type parameters
// of each load case; adding, updating and deleting load cases. Its logic is
// LoadCaseEditor (loads/loadcases.h); the widgets only show the editor's
// form and pass on what the user does.
#include <QDialog>
#include <array>

#include "loads/loadcases.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace loads {

class LoadCaseDialog : public QDialog {
  Q_OBJECT
 public:
  LoadCaseDialog(model::Model& m, int& curloadcase, QWidget* parent = nullptr);

  LoadCaseEditor editor;

  // ---- controls ----
  QComboBox *numberBox, *nameBox, *typeBox;
  QGroupBox *directionFrame, *accelerationFrame, *centreFrame, *waveFrame, *windFrame, *buoyancyFrame;
  std::array<QRadioButton*, 6> directionOptions{};
  QLineEdit* accelerationField;
  QLabel* accelerationUnit;
  QLabel* accelerationHint;  // what the linear unit is with millimetres
  QRadioButton *massOffOption, *massOnOption;
  std::array<QLineEdit*, 3> centreFields{};
  std::array<QLineEdit*, 5> waveFields{};
  std::array<QLineEdit*, 3> windFields{}, buoyancyFields{};
  QLabel* messageLine;
  QPushButton *addButton, *updateButton, *deleteButton, *readyButton;

  // ---- what the controls do ----
  void onLoadcaseChosen(int index);
  void onCategoryChosen(int index);
  void onDirectionChosen(int dir);
  void onWaveChanged();
  void onAdd();
  void onUpdate();
  void onDelete();

  void showform();
  void takeform();

 private:
  void hint();
  bool showing_ = false;
};

}  // namespace loads
