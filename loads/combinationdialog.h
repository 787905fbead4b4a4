#pragma once
// The load combination editor "Define Load Combinations": one factor per
// load case and combination, the combination's equation, adding (empty or
// as a copy), renaming and deleting combinations. Its logic is
// CombinationEditor (loads/combinations.h).
#include <QDialog>

#include "loads/combinations.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace loads {

class CombinationDialog : public QDialog {
  Q_OBJECT
 public:
  CombinationDialog(model::Model& m, int& curcomb, QWidget* parent = nullptr);

  CombinationEditor editor;

  // ---- controls ----
  QComboBox *combinationBox, *loadcaseBox;
  QLineEdit* factorField;
  QLabel* messageLine;
  QGroupBox* equationFrame;
  QListWidget* equationList;
  QPushButton *addButton, *addCopyButton, *updateButton, *deleteButton, *readyButton;

  // ---- what the controls do ----
  void onCombinationChosen(int index);
  void onLoadcaseChosen(int index);
  void onAdd(bool copy);
  void onUpdate();
  void onDelete();

  void showform();
  void takeform();

 private:
  void hint();
};

}  // namespace loads
