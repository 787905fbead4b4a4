#pragma once
// The main window's controls (`Controls`, which `shell::Main` keeps to
// itself), and the narrow groups of them the parts are handed: each part
// that places or fills some of them gets its own group from the assembly,
// and reaches no other control of the window.
#include <array>
#include <functional>

#include "platform/ui/questions.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QTextEdit;
class QTimer;
class QWidget;

namespace pui {
class ViewBox;
}

namespace shell {

// Every control of the main window, built by `shell::Main`, which keeps
// them to itself.
struct Controls {
  std::array<pui::ViewBox*, 4> views{};  // view1 .. view4
  pui::ViewBox* view1() const { return views[0]; }
  // The scroll bars of each view and its zoom buttons: "Auto" fits the
  // model, "-" halves the scale, "+" doubles it.
  std::array<QScrollBar*, 4> hscrollBar{}, vscrollBar{};
  std::array<QPushButton*, 4> fitButton{}, shrinkButton{}, enlargeButton{};
  QGroupBox* legendPanel = nullptr;  // contour legend panel, inside view 1
  QFrame* coordinates = nullptr;
  QLineEdit *xField = nullptr, *yField = nullptr, *zField = nullptr, *distanceField = nullptr;
  QLabel *xLabel = nullptr, *yLabel = nullptr, *zLabel = nullptr, *distanceLabel = nullptr;
  QFrame* statusPanel = nullptr;
  QLabel* statusLabel = nullptr;  // the status line
  QPushButton* snap = nullptr;
  QComboBox* commandField = nullptr;  // the command line
  QLabel* commandLineLabel = nullptr;
  QPushButton *enterButton = nullptr, *readyButton = nullptr;
  QComboBox* selectTypeBox = nullptr;
  QGroupBox* modelInfoPanel = nullptr;  // model information panel
  QTextEdit* modelInfoText = nullptr;
  QPushButton* closeInfoButton = nullptr;
  QLabel* modelInfoLabel = nullptr;
  QGroupBox* modeShapePanel = nullptr;
  QLineEdit* modeNumberField = nullptr;
  QLabel* modeNumberLabel = nullptr;
  QLabel* tipBox = nullptr;  // tool-tip box
  QTimer *demoTimer = nullptr, *tipTimer = nullptr, *helpTimer = nullptr;
};

// The result panels inside view 1: the contour legend (the post-processing
// puts its labels and the combination chooser in it) and the mode-shape
// chooser with its mode-number field.
struct ResultPanels {
  pui::ViewBox* view1 = nullptr;  // the view that holds them
  QGroupBox* legend = nullptr;
  QGroupBox* modeshape = nullptr;
  QLineEdit* modenumber = nullptr;
};

// What the toolbars lay out besides their own bars: the docking panels
// (coordinates and status line), the free panels they let the user drag
// (legend, model information), the selection-type list, the tip box with
// the tip and help clocks.
struct BarControls {
  QWidget* window = nullptr;  // the main window: its state, its screen, the help window's parent
  QWidget* area = nullptr;    // the inner area, which holds the bars
  pui::ViewBox* view1 = nullptr;  // takes the zoom pointer
  QFrame* coordinates = nullptr;
  QLabel *xLabel = nullptr, *yLabel = nullptr, *zLabel = nullptr, *distanceLabel = nullptr;
  QLineEdit *xField = nullptr, *yField = nullptr, *zField = nullptr, *distanceField = nullptr;
  QPushButton* snap = nullptr;
  QFrame* statusPanel = nullptr;
  QLabel* statusLabel = nullptr;
  QComboBox* commandField = nullptr;  // the status line is at least as wide
  QComboBox* selectTypeBox = nullptr;
  QGroupBox* legendPanel = nullptr;
  QGroupBox* modelInfoPanel = nullptr;
  QLabel* modelInfoLabel = nullptr;
  QLabel* tipBox = nullptr;
  QTimer *tipTimer = nullptr, *helpTimer = nullptr;
};

// What the guided demonstration drives of the main window: it types into
// the command line and presses "Enter", locks view 1 while it explains,
// opens menus on the menu bar, steps on its clock, and uses the File
// commands as the menus do.
struct DemoControls {
  QComboBox* commandField = nullptr;
  QPushButton* enterButton = nullptr;
  pui::ViewBox* view1 = nullptr;
  QMenuBar* menubar = nullptr;
  QTimer* steptimer = nullptr;  // single-shot steps
  // Set once the program has decided to end.
  std::function<bool()> ended;
  // An empty untitled model, without a question.
  std::function<void()> clearmodel;
  // The reply of the last question the File commands asked.
  std::function<pui::Answer()> answer;
  // The "Save Model" dialog.
  std::function<void()> savemodel;
  // The 2-D mesh generator, as the mesh-type chooser's "2-D Mesh" opens it.
  std::function<void()> mesh2d;
};

}  // namespace shell
