#pragma once
// The general options dialog "General Options": the redraw switches, the
// light of the hidden-line shading, the automatic merging with its
// tolerance and the renumbering before a save. It shows the stored settings
// when it opens and stores its fields whenever it closes, by "Ready" or by
// the close box; there is no Cancel.
#include <QDialog>
#include <array>
#include <functional>

#include "shell/options.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace shell {

class OptionsDialog : public QDialog {
 public:
  explicit OptionsDialog(model::Document& doc, QWidget* parent = nullptr);

  // Run after "Ready" has stored the fields: the views are redrawn.
  std::function<void()> redraw;
  // The two check lists, working with the stored tolerance.
  std::function<void()> findmergenodes, numberinglist;

  QTabWidget* tabs = nullptr;
  // "File & Save"
  QCheckBox* renumberBox = nullptr;
  // "GUI"
  std::array<QCheckBox*, 3> redrawBoxes{};
  // "Modelling"
  QCheckBox* mergeNodesBox = nullptr;
  QCheckBox* mergeElementsBox = nullptr;
  QLineEdit* toleranceField = nullptr;
  QPushButton* findMergeNodesButton = nullptr;
  QPushButton* numberingListButton = nullptr;
  // "Hiddenline"
  QCheckBox* shadingBox = nullptr;
  std::array<QRadioButton*, 4> lightButtons{};
  QScrollBar* intensityBar = nullptr;
  QFrame* swatch = nullptr;
  QLineEdit* azimuthField = nullptr;
  QLineEdit* elevationField = nullptr;

  QPushButton* readyButton = nullptr;

  // The colour the swatch shows now (red + 256 green + 65536 blue).
  int swatchcolor() const { return swatchcolor_; }

  // Stores the fields and closes, however the dialog is closed.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onReady();
  void onLightChanged();
  void onToleranceLeft();
  GeneralOptions fields() const;

  model::Document& doc_;
  int lightcolor_ = 0;
  int swatchcolor_ = 0;
  bool stored_ = false;
};

}  // namespace shell
