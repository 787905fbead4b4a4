#pragma once
// Placement of the one or four views in the main window, and of each view's
// scroll bars and "-", "Auto", "+" buttons inside it. Pure geometry: the
// window measures go in (twips), rectangles come out; the widgets are moved
// by views/viewwidgets.
#include <array>
#include <optional>

namespace views {

// The main window's margins (twips): kept free right of the drawing area
// (and left of it while the side dock is empty), and below it for the
// command line and the status line.
inline constexpr int kLayoutLeftMin = 80;
inline constexpr int kLayoutUnit = 1000;

// Measures of the main window that the layouts use, in twips.
struct WindowMetrics {
  double innerwidth = 0, innerheight = 0;  // client area
  double outerwidth = 0;                   // whole window, frame included
  double layoutleft = 2000;                // left edge of the drawing area (the toolbars say)
  double layoutleftmin = kLayoutLeftMin;   // kept free right of it
  double layoutunit = kLayoutUnit;         // kept free below it
  double toolbartop = 0, toolbarheight = 0;  // top dock
  double barheight = 0;                      // docked rows below the top dock
};

// A rectangle whose fields are set only where the layout moves or sizes the
// control; an empty field keeps the control's current value.
struct Placement {
  std::optional<double> left, top, width, height;
};

struct ViewPlacement {
  bool singleview = true;             // the layout in force afterwards
  std::array<bool, 5> visible{};      // views 1..4
  std::array<Placement, 5> box{};     // views 1..4, twips
  bool changed = false;               // scales, singleview and sizes are to be set
  double layoutheight = 0;
};

// View 1 alone.
ViewPlacement oneviewplacement(const WindowMetrics& w);
// Views 1..4 in a 2 x 2 grid. With no height to share nothing is moved and
// `changed` is false (the layout keeps its scales and flag).
ViewPlacement fourviewplacement(const WindowMetrics& w);

struct Box {
  double left = 0, top = 0, width = 0, height = 0;
};

// Scroll bars and buttons of one view, in the view's centimetres.
struct ScrollPlacement {
  Box vscroll, hscroll, zoomin, zoom, zoomout;
  int vmax = 0, hmax = 0;  // ranges -max..max, value 0, steps 1 and 4
};

// For a view of inner size w x h cm in a layout whose view 1 measures
// viewwidth x viewheight, in a main window `outerwidth` twips wide.
ScrollPlacement scrollplacement(double w, double h, double viewwidth, double viewheight,
                                double outerwidth);

// The nearest 16-bit integer, a half going to the even neighbour.
int roundint16(double x);

}  // namespace views
