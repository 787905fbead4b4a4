/*
 * Runs the construction-geometry commands on a view state and draws their effect. Both commands
 * first draw the selection in the graphics colour to take its highlight off, then change the
 * model's graphics table, then draw the selection highlighted and present the views.
 * findpatchcommand rewrites the selection table for each loop it finds. viewinputhooks returns
 * callbacks that keep a pointer to the view state, so that state must outlive them.
 */
#include "geometry/commands.h"

#include <algorithm>

#include "editing/selection.h"
#include "views/graphics.h"
#include "geometry/input.h"
#include "geometry/intersect.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"

namespace geometry {

const char* const kTwoGraphicsNeeded =
    "Please, select two or more graphic elements before choosing this option.";

namespace {

// The selection drawn in `color` (the graphics colour takes its highlight off).
void drawselection(views::ViewState& s, int color) {
  // The draw calls take their colour from curcolor, so it is set before both of them.
  s.curcolor = color;
  drawselgraphics(s);
  drawselpoints(s);
}

}  // namespace

void intersectcommand(views::ViewState& s, bool extend) {
  // Fewer than two entities: no pair to intersect or extend, said rather
  // than doing nothing without a word.
  if (editing::graphiccount(s.doc.selection) < 2) {
    pui::msgbox(kTwoGraphicsNeeded);
    return;
  }
  pui::WaitCursor wait;
  drawselection(s, s.colors.colgraphics);
  const IntersectStatus done = intersectextend(s.m->graphics, s.doc.selection.selgraphics, extend,
                                               s.options.mergetol);
  // The model is marked changed whatever status comes back.
  s.m->modelchanged = 1;
  drawselection(s, s.colors.colselection);
  presentviews(s);
  if (done == IntersectStatus::Full) pui::msgbox(kGraphicsFull);
}

PatchSearch findpatchcommand(views::ViewState& s) {
  pui::WaitCursor wait;
  auto& sel = s.doc.selection.selgraphics;
  s.curcolor = s.colors.colgraphics;
  drawselgraphics(s);
  // Cell (0,0) holds the selection count, so zeroing it leaves nothing selected when no loop is
  // found.
  sel(0, 0) = 0;
  const PatchSearch found = findpatches(s.m->graphics, s.options.mergetol, [&](const std::vector<int>& loop) {
    s.curcolor = s.colors.colgraphics;
    drawselgraphics(s);
    // A loop longer than the table is cut: a loop of 12 lines with ubound0 of 10 fills rows 1 to
    // 10 and sets the count to 10.
    const int n = std::min(static_cast<int>(loop.size()), sel.ubound0());
    for (int i = 1; i <= n; ++i) {
      sel(i, 0) = loop[i - 1];
      sel(i, 1) = 0;
    }
    sel(0, 0) = n;
    s.curcolor = s.colors.colselection;
    drawselgraphics(s);
    presentviews(s);
    pui::msgbox("found patch");
  });
  presentviews(s);
  return found;
}

InputHooks viewinputhooks(views::ViewState& s, std::function<void(Point scaled)> showcoords) {
  InputHooks h;
  views::ViewState* vs = &s;
  h.markpoint = [vs, showcoords](Point p) {
    vs->curcolor = vs->colors.colselection;
    Point scaled;
    // After the loop, scaled holds the last pass: the point times the zoom of view 4. That is what
    // showcoords gets.
    for (int v = 1; v <= 4; ++v) {
      const float zoom = views::camera(*vs, v).viewzoom;
      scaled = zoom * p;
      const views::Projected q = views::projection(*vs, v)(scaled.x, scaled.y, scaled.z);
      views::drawmarker(*vs, v, q.x, q.y);
    }
    if (showcoords) showcoords(scaled);
    presentviews(*vs);
  };
  h.showentity = [vs](int g) {
    vs->curcolor = vs->colors.colgraphics;
    // Entities are drawn only in the views shown, while markpoint always marks all four.
    const int last = vs->options.lastview();
    for (int v = 1; v <= last; ++v) {
      drawentity(*vs, g, v);
      drawentitynodes(*vs, g, v);
    }
    presentviews(*vs);
  };
  return h;
}

}  // namespace geometry
