#pragma once
// The four view picture boxes of the main window with their scroll bars
// and "-", "Auto", "+" buttons, laid out in the one-view or four-view
// layout. The main window creates one ViewWidgets on its drawing area,
// calls setoneview or setfourview on every resize (then redraws), and
// connects the picture boxes' mouse and key signals to its own handlers.
#include <QObject>
#include <array>
#include <functional>

#include "views/layout.h"
#include "views/viewstate.h"

class QPushButton;
class QScrollBar;
class QWidget;

namespace pui {
class ViewBox;
}

namespace views {

// The controls of the four views, by view number 1..4 (index 0 unused).
struct ViewControls {
  std::array<pui::ViewBox*, 5> view{};
  std::array<QScrollBar*, 5> hscrollBar{}, vscrollBar{};
  std::array<QPushButton*, 5> shrinkButton{}, fitButton{}, enlargeButton{};
};

// Creates view1..view4 as children of `parent`, each with its bars and
// buttons as its own children; only view 1 is visible.
ViewControls createviewcontrols(QWidget* parent);

class ViewWidgets : public QObject {
  Q_OBJECT
 public:
  // Takes the controls over: their pictures become the drawing surfaces of
  // `s`, their bars pan, their buttons zoom.
  ViewWidgets(ViewState& s, const ViewControls& controls, QObject* parent);

  // The one-view and four-view layouts (no redraw; the caller redraws).
  void setoneview(const WindowMetrics& w);
  void setfourview(const WindowMetrics& w);
  // Places the scroll bars and buttons of the shown views and puts every
  // bar back at 0 without panning (a value set here never reaches the pan).
  void setscrollbars();
  // Settings > "Scrollbars": shows or hides the bars and buttons of all views.
  void showscrollbars(bool on);

  // The button handlers: "Auto" fits view v and redraws it; "-" and "+"
  // halve or double its scale, redraw it and re-place the bars.
  void autozoom(int v);
  void zoomin(int v);
  void zoomout(int v);

  // Gives the contour legend panel the view background colour; run first
  // by both layouts.
  std::function<void()> setlegendcolor;

  // Keys typed on a vertical bar or a button (every key) or on a
  // horizontal bar (Esc only) go here; Qt key codes.
  std::function<void(int key)> keycontrol;

  // Controls by view number 1..4 (index 0 unused).
  std::array<pui::ViewBox*, 5> view{};
  std::array<QScrollBar*, 5> hscrollBar{}, vscrollBar{};
  std::array<QPushButton*, 5> shrinkButton{}, fitButton{}, enlargeButton{};

  // Twips per device pixel of the screen the views are on.
  double twipsperpixel() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyplacement(const ViewPlacement& p);
  void barchanged(int v);
  // The strips the bars cover, for "Auto" (ViewState::coverleft, coverbottom).
  void notecover();
  double barwidth_ = 0;  // thickness of a bar, cm

  ViewState& s_;
  double outerwidth_ = 15540;  // twips, from the last layout
};

}  // namespace views
