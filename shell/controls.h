#pragma once
// Narrow views of the main window's controls: each part that places or
// fills some of them is handed its own group by the assembly, and reaches
// no other control of the window.
#include <functional>

#include "platform/ui/questions.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;
class QWidget;

namespace pui {
class ViewBox;
}

namespace shell {

// The result panels inside view 1: the contour legend (the post-processing
// puts its labels and the combination chooser in it) and the mode-shape
// chooser with its mode-number field.
struct ResultPanels {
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
