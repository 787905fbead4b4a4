#pragma once
// The toolbar options (Settings > "Toolbars ..."): a check box for six
// toolbars and one for the side dock; "Apply" shows and hides them and
// re-docks every bar, "Ready" closes the dialog without applying.
#include <QDialog>
#include <array>

#include "toolbars/docking.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace toolbars {

class ToolbarWindow;

class ToolbarOptions : public QDialog {
  Q_OBJECT
 public:
  ToolbarOptions(ToolbarWindow& bars, QWidget* parent = nullptr);

  // The boxes from the bars' visibility, and back.
  void getsettings();
  void applysettings();
  // A click on a toolbar's picture toggles its box.
  void togglerow(int row);

  std::array<QCheckBox*, 8> toolbarChecks{};
  std::array<QLabel*, 8> pictures{};
  QCheckBox* sidebarCheck = nullptr;
  QPushButton* applyButton = nullptr;
  QPushButton* readyButton = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  ToolbarWindow& bars_;
  BarChoices choices_;
};

}  // namespace toolbars
