#pragma once
// The result legend on the printed page: a framed box with a heading, the
// kind of display, the title of the quantity, the load combination on
// show, ten colour boxes and their values, drawn after the model where it
// covers none of it: at the place the legend panel takes in view 1 (the
// same fractions of the page as of the view) when that place is free,
// else at the free place of the page nearest to it. The box is
// transparent outside its texts and colour boxes; each text has a white
// ground of its own.
#include <array>
#include <string>

namespace pui {
class DrawSurface;
struct Covered;
}

namespace post {

struct PrintedLegend {
  int contourtype = 0;      // 0 filled bands, 1 contour lines
  std::string kind;         // kind of display, as the panel shows it
  std::string title;        // the displayed quantity
  std::string combination;  // the load combination (or mode) on show
  double dispmin = 0, dispmax = 0;
  std::array<int, 10> colors{};  // band colours, lowest band first
  double fontsize = 8.25;        // node-label font size, points
  // The panel inside view 1 and view 1's inner size, in one unit.
  double left = 0, top = 0, width = 0, height = 0;
  double viewwidth = 1, viewheight = 1;
  // What the page holds already (the model), which the legend keeps clear
  // of: where no place of the page is free, the place that covers the
  // fewest of its shapes. Null: the panel's place.
  const pui::Covered* drawn = nullptr;
};

// Draws the legend on `page` in its own unit (centimetres). The box takes
// the panel's fractions of the page, grown where its texts need more (at
// the page's scale the panel's share may be narrower than a value or a
// caption) and kept on the page, then moved clear of `drawn`. Filled bands
// show eleven values at the band edges, contour lines ten values level
// with their boxes, all rounded down. Leaves the page with bold off, the
// font size `fontsize`, a transparent fill and transparent text on the
// background colour it had, also when drawing throws.
void stresslegend(pui::DrawSurface& page, const PrintedLegend& l);

}  // namespace post
