/*
 * Draws the graphic entities (lines, Bézier curves and arcs), their division nodes, the selected
 * entities and points, and the patches into the numbered views of a ViewState. A Projector built
 * for one view scales each model point by the camera zoom, projects it, and plots it in
 * s.curcolor: a shape is one plotted point followed by line segments. The table, selection and
 * patch drawers walk entity numbers or selection rows, check them against the array bounds, and
 * hand each entity to drawentity and drawentitynodes. installgraphiclayers stores lambdas that
 * hold a pointer to s, so s must outlive those hooks.
 */
#include "views/graphics.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/surface.h"

namespace views {

namespace {

// Division nodes drawn for one entity at most: more cannot be told apart on
// any screen, and a huge count typed or read must not stall the redraw.
constexpr int kMostDrawnDivisions = 100000;

// The projection of one view for a run of model points.
struct Projector {
  ViewState& s;
  int v;
  Projection proj;

  Projector(ViewState& st, int view) : s(st), v(view), proj(projection(st, view)) {}
  // Where the model point p is drawn.
  Projected project(geometry::Point p) const {
    // The zoom multiplies the model point before it enters the projection, in float, the same way
    // fitcameratopoints in extents.cpp measures points against the view.
    const float zoom = proj.camera().viewzoom;
    return proj(static_cast<float>(zoom * p.x), static_cast<float>(zoom * p.y), static_cast<float>(zoom * p.z));
  }
  void point(geometry::Point p) {
    const Projected q = project(p);
    plotpoint(s, v, q.x, q.y, s.curcolor);
  }
  void lineto(geometry::Point p) {
    const Projected q = project(p);
    plotline(s, v, q.x, q.y, s.curcolor);
  }
};

// Element (0,0) holds the count of selected rows. It is clamped to 0..ubound0 so a bad count
// cannot index past the array: a count of 7 with ubound0 5 gives 5.
int selcount(const model::Array2<int>& sel) {
  if (sel.data.empty()) return 0;
  return std::clamp(sel(0, 0), 0, sel.ubound0());
}

}  // namespace

// Example: a sweep of pi/2 is 90 degrees, and zoom 1.5 gives 90 × floor(2.5) = 180 segments. With
// radiuspx 100, acos(1 - 0.0025) ≈ 0.0707, so 1.5708 / 0.1414 ≈ 11.1 gives 12 needed, and min(180,
// 12) = 12 segments.
int arcsegments(double sweep, double zoom, double radiuspx) {
  if (!(sweep > 0) || !std::isfinite(sweep)) return 0;
  const double degrees = std::floor(sweep * 180 / std::numbers::pi + 0.5);
  const double part = degrees * std::floor(std::max(0.0, zoom) + 1);
  // A chord of angle a lies r (1 - cos(a / 2)) inside a circle of radius r.
  constexpr double kTolerance = 0.25;  // pixels
  double needed = 1;
  // A sweep under half a degree rounds to 0 degrees and gives 0 segments. With a radius at or
  // below the tolerance (or 0), needed stays 1, so at most one chord is drawn.
  if (radiuspx > kTolerance && std::isfinite(radiuspx))
    needed = std::ceil(sweep / (2 * std::acos(1 - kTolerance / radiuspx)));
  const double m = std::min(part, std::max(needed, 1.0));
  return static_cast<int>(std::min(m, 1e6));
}

void drawarc(ViewState& s, const geometry::Arc& arc, int v) {
  Projector pr(s, v);
  pr.point(geometry::pointonarc(arc, 0));
  if (!arc.ok) {
    pr.lineto(arc.p2);
    return;
  }
  double radiuspx = 0;
  // With no output surface radiuspx stays 0, and arcsegments then returns at most 1, so the arc is
  // drawn as a single chord.
  if (pui::DrawSurface* d = output(s, v))
    radiuspx = arc.radius * std::fabs(pr.proj.camera().viewzoom) * pr.proj.layout().scalex * d->pixelsPerCm();
  const int m = arcsegments(arc.sweep, pr.proj.camera().viewzoom, radiuspx);
  for (int k = 1; k <= m; ++k) pr.lineto(geometry::pointonarc(arc, arc.sweep * k / m));
}

void drawbezier(ViewState& s, const geometry::Curve& c, int v) {
  Projector pr(s, v);
  pr.point(c.ctrl[0]);
  // A fixed 100 segments at t = 0, 0.01, …, 1, whatever the zoom.
  for (int k = 0; k <= 100; ++k) pr.lineto(geometry::bezierpoint(c, k * 0.01));
}

void drawentity(ViewState& s, int g, int v) {
  if (!s.m) return;
  geometry::EntityTable& gr = s.m->graphics;
  if (g < 1 || g > gr.ubound0()) return;
  switch (geometry::kindof(gr, g)) {
    case geometry::kLine: {
      Projector pr(s, v);
      pr.point(geometry::entitypoint(gr, g, 1));
      pr.lineto(geometry::entitypoint(gr, g, 2));
      break;
    }
    case geometry::kCurve: drawbezier(s, geometry::loadcurve(gr, g), v); break;
    case geometry::kArc: drawarc(s, geometry::arcgeometry(gr, g), v); break;
    default: break;
  }
}

void drawentitynodes(ViewState& s, int g, int v) {
  if (!s.m) return;
  geometry::EntityTable& gr = s.m->graphics;
  if (g < 1 || g > gr.ubound0()) return;
  const geometry::Shape shape = geometry::loadshape(gr, g);
  if (shape.kind == 0) return;
  geometry::Division d = geometry::divisionof(gr, g);
  // Only the local copy is capped, so the entity's stored division count is left unchanged.
  d.n = std::min(d.n, kMostDrawnDivisions);
  Projector pr(s, v);
  for (int i = 0; i <= d.n; ++i) {
    const Projected q = pr.project(shape.at(geometry::gradedparam(i, d)));
    drawmarker(s, v, q.x, q.y);
  }
}

namespace {
// `draw` of every entity that is not deleted, in view v, in `color`.
void drawliveentities(ViewState& s, int v, int color, void (*draw)(ViewState&, int, int)) {
  s.curcolor = color;
  if (!s.m) return;
  const int n = geometry::entitycount(s.m->graphics);
  for (int g = 1; g <= n; ++g)
    if (s.m->graphics(g, 0, 0) != 0) draw(s, g, v);
}
}  // namespace

void drawgraphics(ViewState& s, int v, int color) { drawliveentities(s, v, color, drawentity); }

void drawgraphicsnodes(ViewState& s, int v, int color) { drawliveentities(s, v, color, drawentitynodes); }

void drawselgraphics(ViewState& s) {
  if (!s.m) return;
  const auto& sel = s.doc.selection.selgraphics;
  const int n = selcount(sel);
  for (int v = 1; v <= s.options.lastview(); ++v) {
    for (int i = 1; i <= n; ++i) {
      const int g = sel(i, 0);
      drawentity(s, g, v);
      drawentitynodes(s, g, v);
    }
  }
}

void drawselpoints(ViewState& s) {
  if (!s.m) return;
  const auto& sel = s.doc.selection.selgpoints;
  const int n = selcount(sel);
  if (n == 0) return;
  geometry::EntityTable& gr = s.m->graphics;
  for (int v = 1; v <= s.options.lastview(); ++v) {
    const Projector pr(s, v);
    for (int i = 1; i <= n; ++i) {
      const int g = sel(i, 0), k = sel(i, 1);
      // Column 1 names which of the entity's points (1 to 3) is selected; rows with an entity or
      // point out of range are skipped.
      if (g < 1 || g > gr.ubound0() || k < 1 || k > 3) continue;
      const Projected q = pr.project(geometry::entitypoint(gr, g, k));
      drawmarker(s, v, q.x, q.y);
      // The label is the entity's number, in both label modes.
      if (v == 1 && s.nodelabels != NodeLabels::Off) printlabel(s, v, q.x, q.y, QString::number(g));
      drawentity(s, g, v);
    }
  }
}

// ---- patches ------------------------------------------------------------

void drawpatch(ViewState& s, int p, int v) {
  if (!s.m) return;
  const auto& pt = s.m->patches;
  if (p < 1 || p > pt.ubound0()) return;
  // pt(p,0,0) is the side count, pt(p,side,0) the entity count of that side, and pt(p,side,k) the
  // entities. Each is clamped to the matching array bound.
  const int sides = std::clamp(pt(p, 0, 0), 0, pt.ubound1());
  for (int side = 1; side <= sides; ++side) {
    const int n = std::clamp(pt(p, side, 0), 0, pt.ubound2());
    for (int k = 1; k <= n; ++k) {
      const int g = pt(p, side, k);
      drawentity(s, g, v);
      drawentitynodes(s, g, v);
    }
  }
}

void drawallpatches(ViewState& s, int v) {
  if (!s.m) return;
  const auto& pt = s.m->patches;
  const int npatches = std::clamp(pt(0, 0, 0), 0, pt.ubound0());
  for (int p = 1; p <= npatches; ++p) drawpatch(s, p, v);
}

void drawselpatches(ViewState& s) {
  if (!s.m || s.doc.selection.selpatches.empty()) return;
  const auto& sel = s.doc.selection.selpatches;
  // sel[0] holds the count and sel[1..] the patch numbers. The count is clamped so it never reads
  // past the vector.
  const int n = std::clamp(sel[0], 0, static_cast<int>(sel.size()) - 1);
  if (n == 0) return;
  for (int v = 1; v <= s.options.lastview(); ++v) {
    for (int j = 1; j <= n; ++j) drawpatch(s, sel[j], v);
  }
}

void installgraphiclayers(ViewState& s) {
  ViewState* p = &s;
  // Each hook captures a pointer to s, not a copy, so it always draws with the current state.
  s.hooks.drawgraphics = [p](int v, int color) { drawgraphics(*p, v, color); };
  s.hooks.drawgraphicsnodes = [p](int v, int color) { drawgraphicsnodes(*p, v, color); };
  s.hooks.drawselgraphics = [p] { drawselgraphics(*p); };
  s.hooks.drawselpoints = [p] { drawselpoints(*p); };
  s.hooks.drawallpatches = [p](int v) { drawallpatches(*p, v); };
  s.hooks.drawselpatches = [p] { drawselpatches(*p); };
}

void presentviews(ViewState& s) {
  if (!s.hooks.present) return;
  for (int v = 1; v <= s.options.lastview(); ++v) s.hooks.present(v);
}

}  // namespace views
