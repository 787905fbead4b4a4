#pragma once
// The section calculator "Section Property Tool": a section family with
// typed dimensions or a row of the standard-section table in a chosen unit;
// OK calculates the section properties for the group dialog. Its logic is
// SectionTool (groups/sectiontool.h).
#include <QDialog>
#include <QWidget>
#include <array>
#include <optional>

#include "groups/sectiontool.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace groups {

// A list whose text can also be typed, that never adds what is typed.
QComboBox* editablelist(QWidget* parent);

// The drawing of a section family with its dimension letters.
class SectionSketch : public QWidget {
 public:
  explicit SectionSketch(QWidget* parent = nullptr);
  void setsketch(int sketch);
  int sketch() const { return sketch_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int sketch_ = -1;
};

class SectionDialog : public QDialog {
  Q_OBJECT
 public:
  // For group `curgroup` (0: "All Groups"). Reads the standard-section table
  // of the program folder the first time it is needed in a run.
  SectionDialog(int curgroup, QWidget* parent = nullptr);

  SectionTool tool;
  // What OK calculated; set when the dialog was accepted.
  std::optional<CalcOutput> calculated;

  // ---- controls ----
  QComboBox* familyList;
  QRadioButton *manualOption, *tableOption;
  QCheckBox* renameCheck;
  QGroupBox* sketchFrame;
  SectionSketch* sketch;
  QLabel* axesLine;  // which local axes the section's parts follow
  QGroupBox* unitsFrame;
  QComboBox* unitList;
  QLabel* sectionNameLabel;
  QComboBox* rowList;
  QLineEdit* sectionNameField;
  std::array<QLabel*, 4> dimensionCaptions{}, unitCaptions{};
  std::array<QLineEdit*, 4> dimensionFields{};
  QLabel* messageLine;
  QPushButton *okButton, *cancelButton;

  void onOK();
  void showform();
  void takeform();

 private:
  int curgroup_;
  bool showing_ = false;
};

}  // namespace groups
