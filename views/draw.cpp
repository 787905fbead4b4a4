// Projection by view number, the drawing primitives, the node, selection,
// triad, rubber-band and temporary-mesh drawers and the constraint symbols.
#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "platform/ui/surface.h"
#include "views/screen.h"
#include "views/symbols.h"
#include "views/viewstate.h"

namespace views {

namespace {

bool validview(int v) { return v >= 1 && v <= 4; }

}  // namespace

// ---- state -------------------------------------------------------------------

ViewState::ViewState(model::Document& d)
    : doc(d),
      m(&d.model),
      colors(d.colors),
      curcolor(d.colors.curcolor),
      options(d.options),
      viewsets(d.viewsets),
      input(d.input) {}

Layout layoutof(const ViewState& s) { return s.layout; }

void setlayout(ViewState& s, const Layout& l) { s.layout = l; }

void resetviews(ViewState& s) {
  // The drawing area stays: a window already on the screen keeps its size.
  s.layout.scalex = s.layout.scaley = 1;
  s.printing = 0;
  s.undeformed = 1;
  s.deformscale = {};
  s.shadeaxis = 0;
  s.rubberon = false;
  s.anchorx = s.anchory = 0;
  s.zoomview = 0;
}

LayerMarks marksfrom(const model::MenuMarks& k) {
  using model::Mark;
  LayerMarks m;
  m.nodes = k.checked(Mark::DrawNodes);
  m.elements = k.checked(Mark::DrawElements);
  m.constrains = k.checked(Mark::DrawConstraints);
  m.graphics = k.checked(Mark::DrawGraphics);
  m.patches = k.checked(Mark::DrawPatches);
  m.hiddenline = k.checked(Mark::HiddenLine);
  m.loadsoff = k.checked(Mark::LoadsOff);
  m.deformed = k.checked(Mark::Deformed);
  m.contour = k.checked(Mark::Contour);
  m.modeshape = k.checked(Mark::ModeShape);
  m.elemstress = k.checked(Mark::ElemStress);
  m.globalaxis = k.checked(Mark::GlobalAxis);
  m.localaxis = k.checked(Mark::LocalAxis);
  m.endreleases = k.checked(Mark::EndReleases);
  return m;
}

NodeLabels nodelabelsfrom(const model::MenuMarks& k) {
  if (k.checked(model::Mark::NodeLabelsOff)) return NodeLabels::Off;
  if (k.checked(model::Mark::NodeNumbers)) return NodeLabels::Numbers;
  if (k.checked(model::Mark::NodeNames)) return NodeLabels::Names;
  return NodeLabels::Off;
}

// ---- cameras ------------------------------------------------------------------

Camera camera(const ViewState& s, int v) {
  Camera c;
  if (!validview(v) || !s.m) return c;
  const model::Model& m = *s.m;
  c.viewx = m.viewx[v];
  c.viewy = m.viewy[v];
  c.viewz = m.viewz[v];
  c.viewelev = m.viewelev[v];
  c.viewazim = m.viewazim[v];
  c.viewzoom = m.viewzoom[v];
  c.viewaw = m.viewaw[v];
  c.viewdist = m.viewdist[v];
  c.viewdepth = m.viewdepth[v];
  return c;
}

void storecamera(ViewState& s, int v, const Camera& c) {
  if (!validview(v) || !s.m) return;
  model::Model& m = *s.m;
  m.viewx[v] = c.viewx;
  m.viewy[v] = c.viewy;
  m.viewz[v] = c.viewz;
  m.viewelev[v] = c.viewelev;
  m.viewazim[v] = c.viewazim;
  m.viewzoom[v] = c.viewzoom;
  m.viewaw[v] = c.viewaw;
  m.viewdist[v] = c.viewdist;
  m.viewdepth[v] = c.viewdepth;
}

void setdefaultviews(ViewState& s) {
  for (int v = 1; v <= 4; ++v) {
    storecamera(s, v, defaultcamera(v));
    s.viewsets.viewset[v] = s.viewsets.viewgroup[v] = s.viewsets.viewcount[v] = 0;
    s.pan[v].valid = false;
  }
}

// ---- projection by view number ---------------------------------------------

Projection projection(const ViewState& s, int v) { return Projection(camera(s, v), layoutof(s)); }

const Pointer& pointat(ViewState& s, int v, double x, double y) {
  s.pointer = unproject(camera(s, v), layoutof(s), x, y);
  s.input.refx = s.pointer.model.x;
  s.input.refy = s.pointer.model.y;
  s.input.refz = s.pointer.model.z;
  return s.pointer;
}

// ---- primitives -------------------------------------------------------------

void setnodefont(ViewState& s, pui::DrawSurface* d) {
  if (!d) return;
  if (s.fontsource != s.options.nodefontname) {  // converted once, not per node
    s.fontsource = s.options.nodefontname;
    s.fontname = QString::fromStdString(s.fontsource);
  }
  d->fontName = s.fontname;
  d->fontBold = s.options.nodefontbold;
  d->fontItalic = s.options.nodefontitalic;
  d->fontSize = s.options.nodefontsize;
  d->foreColor = s.colors.colnodelabels;
}

pui::DrawSurface* output(ViewState& s, int n) {
  if (!validview(n)) return nullptr;
  if (n == 1 && s.printing != 0) return s.options.printerok ? s.printer : nullptr;
  return s.surface[n];
}

void plotpoint(ViewState& s, int n, double x, double y, int color) {
  if (pui::DrawSurface* d = output(s, n))
    d->point(static_cast<float>(x), static_cast<float>(y), color);
}

void plotline(ViewState& s, int n, double x, double y, int color) {
  if (pui::DrawSurface* d = output(s, n))
    d->lineTo(static_cast<float>(x), static_cast<float>(y), color);
}

void plotsegment(ViewState& s, int n) {
  if (pui::DrawSurface* d = output(s, n))
    d->line(static_cast<float>(s.linex1), static_cast<float>(s.liney1),
            static_cast<float>(s.linex2), static_cast<float>(s.liney2), s.curcolor);
}

void printlabel(ViewState& s, int n, double x, double y, const QString& text) {
  pui::DrawSurface* d = output(s, n);
  if (!d) return;
  setnodefont(s, d);
  d->currentX = x;
  d->currentY = y;
  d->print(text);
}

void drawsymbol(ViewState& s, int type, int n, double x, double y) {
  int kind;
  switch (type) {
    case 16: kind = 0; break;
    case 14: kind = 1; break;
    case 15: kind = 2; break;
    default: return;
  }
  pui::DrawSurface* d = output(s, n);
  if (!d) return;
  const QImage& pic =
      s.curcolor == s.colors.colselection ? s.symbolselected[kind] : s.symbolnormal[kind];
  if (pic.isNull()) return;
  const double size = s.options.symboltext[kind];
  d->paintPicture(pic, x, y, size, size);
}

void drawmarker(ViewState& s, int n, double x, double y) {
  if (pui::DrawSurface* d = output(s, n)) d->circle(x, y, kNodeMarkerRadius, s.curcolor);
}

void drawnode(ViewState& s, int n, int node, double x, double y) {
  setnodefont(s, s.surface[1]);
  if (s.options.printerok) setnodefont(s, s.printer);
  pui::DrawSurface* d = output(s, n);
  if (!d) return;
  drawmarker(s, n, x, y);
  if (n != 1 || s.nodelabels == NodeLabels::Off) return;
  d->currentX = x;
  d->currentY = y;
  if (s.nodelabels == NodeLabels::Numbers) {
    d->print(QString::number(node));
  } else if (s.m && node >= 0 && node < static_cast<int>(s.m->nodename.size())) {
    d->print(QString::fromStdString(s.m->nodename[node]));
  }
}

// ---- nodes and selection ----------------------------------------------------

void drawnodes(ViewState& s, int v) {
  for (int k = 1; k <= 4; ++k)
    if (s.surface[k]) s.surface[k]->fillStyle = pui::FillStyle::Transparent;
  if (s.options.printerok && s.printer) {
    s.printer->fillColor = s.colors.colview;
    s.printer->fillStyle = pui::FillStyle::Solid;
    s.printer->lineStyle = pui::LineStyle::Solid;
  }
  pui::DrawSurface* d = output(s, v);
  if (!s.m || !d) return;
  const int count = nodelimit(*s.m);
  const SmallFaces& small = smallfaces(s, v);
  if (batchable(s, v)) {
    // The markers in one batch, as drawnode draws them one by one.
    BatchWork& w = batchwork();
    modelpositions(s, v, w.model);
    pui::DrawBatch& b = w.batch;
    b.clear();
    b.ops.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
      if (!small.hidden(n) && w.model.inside[n])
        b.circle(w.model.x[n], w.model.y[n], kNodeMarkerRadius, s.curcolor, d->fillColor, d->fillStyle,
                 d->lineWidth);
    if (!b.empty()) setnodefont(s, s.surface[1]);
    d->draw(b);
    b.clear();
    return;
  }
  const Projection proj = projection(s, v);
  for (int n = 1; n <= count; ++n) {
    if (small.hidden(n)) continue;  // on faces that give way to the contour bands
    const Projected p = proj(scalednode(*s.m, proj.camera(), n));
    if (proj.inside(p)) drawnode(s, v, n, p.x, p.y);
  }
}

void drawselnodes(ViewState& s) {
  if (!s.m || s.doc.selection.selnodes.empty()) return;
  const std::vector<int>& sel = s.doc.selection.selnodes;
  const int nsel = sel[0] < static_cast<int>(sel.size()) ? sel[0] : static_cast<int>(sel.size()) - 1;
  if (nsel <= 0) return;
  const int count = nodelimit(*s.m);
  const int last = s.options.lastview();
  for (int v = 1; v <= last; ++v) {
    const Projection proj = projection(s, v);
    for (int i = 1; i <= nsel; ++i) {
      const int n = sel[i];
      if (n <= 0 || n > count) continue;
      const Projected p = proj(scalednode(*s.m, proj.camera(), n));
      drawnode(s, v, n, p.x, p.y);
    }
  }
}

// ---- axis triad ------------------------------------------------------------

void drawtriad(ViewState& s, int v) {
  const Layout l = layoutof(s);
  const double offx = -0.8 * l.viewwidth / 2;
  const double offy = -0.8 * l.viewheight / 2;
  const double len =
      0.1 * std::sqrt(l.viewwidth * l.viewwidth + l.viewheight * l.viewheight) / (2 * l.scalex);
  const int entry = s.curcolor;
  const bool global = s.marks.globalaxis;
  const int colors[3] = {global ? rgb(255, 0, 0) : s.colors.colview,
                         global ? rgb(0, 255, 0) : s.colors.colview,
                         global ? rgb(0, 0, 255) : s.colors.colview};
  static const QString letters[3] = {QStringLiteral("X"), QStringLiteral("Y"),
                                     QStringLiteral("Z")};
  s.linex1 = l.viewwidth / 2 + offx;
  s.liney1 = l.viewheight / 2 - offy;
  const Camera c = camera(s, v);
  const Projection proj(c, l);
  // The scaled model point under the view centre.
  const Point3 centre = unproject(c, l, l.viewwidth / 2, l.viewheight / 2).scaled;
  for (int k = 0; k < 3; ++k) {
    Point3 tip = centre;
    double* axis[3] = {&tip.x, &tip.y, &tip.z};
    *axis[k] += len;
    const Projected p = proj(tip);
    s.linex2 = p.x + offx;
    s.liney2 = p.y - offy;
    s.curcolor = colors[k];
    plotsegment(s, v);
    if (global) printlabel(s, v, s.linex2, s.liney2, letters[k]);
  }
  s.curcolor = entry;
}

void drawtriadall(ViewState& s) {
  for (int v = 1; v <= 4; ++v) drawtriad(s, v);
}

// ---- rubber band -------------------------------------------------------------

void rubberband(ViewState& s, int v, double x, double y) {
  if (!validview(v)) return;
  pui::DrawSurface* d = s.surface[v];  // never on the printer
  if (!d) return;
  // The band lies over the picture, never in it: moving it or taking it
  // away (drawing it in the background colour) leaves the picture whole.
  if (s.curcolor == s.colors.colview)
    d->hideBand();
  else
    d->showBand(s.anchorx, s.anchory, x, y, s.curcolor);
  s.mousex = x;
  s.mousey = y;
}

// ---- temporary mesh ------------------------------------------------------

void drawtemp(ViewState& s, int e, int v) {
  if (!s.m || !validview(v)) return;
  const model::Model& m = *s.m;
  const model::WorkTables& w = s.doc.work;
  if (e < 1 || e > w.tmpelements.ubound0()) return;
  const int c = m.typenodes(w.tmpelements(e, 0));
  if (c < 1 || c > 4) return;
  const int nodebound = w.tmpnodes.ubound0();
  int corner[5];
  for (int k = 1; k <= c; ++k) {
    corner[k] = w.tmpelements(e, k);
    if (corner[k] < 1 || corner[k] > nodebound) return;  // a corner that does not exist
  }
  const Projection proj = projection(s, v);
  const float zoom = proj.camera().viewzoom;
  auto project = [&](int n) {
    return proj(static_cast<double>(zoom * w.tmpnodes(n, 1)), static_cast<double>(zoom * w.tmpnodes(n, 2)),
                static_cast<double>(zoom * w.tmpnodes(n, 3)));
  };
  const Projected first = project(corner[1]);
  plotpoint(s, v, first.x, first.y, s.curcolor);
  const int last = c == 2 ? 1 : c;
  for (int k = 1; k <= last; ++k) {
    const Projected p = project(k == c ? corner[1] : corner[k + 1]);
    plotline(s, v, p.x, p.y, s.curcolor);
  }
}

// ---- deleted elements ---------------------------------------------------------

void notedeleted(ViewState& s) {
  if (!s.m) return;
  const model::Model& m = *s.m;
  const std::vector<int>& sel = s.doc.selection.selelems;
  const int count = sel.empty() ? 0 : std::clamp(sel[0], 0, static_cast<int>(sel.size()) - 1);
  const int nodebound = nodelimit(m);
  for (int i = 1; i <= count; ++i) {
    const int e = sel[i];
    if (e < 1 || e > slotlimit(m)) continue;
    const int k = std::min(m.typenodes(m.elements(e, 0)), 4);
    if (k < 2) continue;  // a one-node element's symbol goes with it
    std::vector<Point3> corners;
    for (int j = 1; j <= k; ++j) {
      const int n = m.elements(e, j);
      if (n < 1 || n > nodebound) break;
      corners.push_back({m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2)});
    }
    if (static_cast<int>(corners.size()) == k) s.deleted.push_back(std::move(corners));
  }
}

namespace {
// Half the width of the cross that marks a deleted line element, cm.
constexpr double kDeletedCross = 0.12;
}  // namespace

void drawdeleted(ViewState& s, int v) {
  pui::DrawSurface* d = output(s, v);
  if (!d) return;
  const Projection proj = projection(s, v);
  const double zoom = proj.camera().viewzoom;
  const pui::LineStyle style = d->lineStyle;
  const int width = d->lineWidth;
  d->lineStyle = pui::LineStyle::Dash;
  d->lineWidth = 1;
  const int color = s.colors.colselection;
  auto segment = [&](const Projected& a, const Projected& b) {
    if (proj.inside(a) && proj.inside(b)) d->line(a.x, a.y, b.x, b.y, color);
  };
  // The mark must not pass for an element: no outline, nothing along a
  // deleted line element; dashed lines from the corners to the centre, a
  // small cross at the middle of a line element.
  for (const std::vector<Point3>& corners : s.deleted) {
    Point3 centre{0, 0, 0};
    for (const Point3& p : corners) {
      centre.x += p.x / corners.size();
      centre.y += p.y / corners.size();
      centre.z += p.z / corners.size();
    }
    const Projected mid = proj(zoom * centre.x, zoom * centre.y, zoom * centre.z);
    if (corners.size() == 2) {
      if (!proj.inside(mid)) continue;
      const double a = kDeletedCross;
      d->lineStyle = pui::LineStyle::Solid;
      d->line(mid.x - a, mid.y - a, mid.x + a, mid.y + a, color);
      d->line(mid.x - a, mid.y + a, mid.x + a, mid.y - a, color);
      d->lineStyle = pui::LineStyle::Dash;
      continue;
    }
    for (const Point3& p : corners) segment(proj(zoom * p.x, zoom * p.y, zoom * p.z), mid);
  }
  d->lineStyle = style;
  d->lineWidth = width;
}

// ---- constraint symbols -----------------------------------------------------

void drawconstraints(ViewState& s, int v) {
  if (!s.m || s.m->ncons <= 0) return;
  const model::Model& m = *s.m;
  pui::DrawSurface* d = output(s, v);
  if (!d) return;
  const int ncons = std::min<int>(
      {m.ncons, static_cast<int>(m.consnode.size()) - 1, static_cast<int>(m.consdof.size()) - 1});
  const int count = nodelimit(m);
  const Projection proj = projection(s, v);
  const bool erase = s.curcolor == s.colors.colview;
  // The symbols worked out side by side, then drawn in their passes: in
  // one batch where the view allows it, else one by one.
  BatchWork& w = batchwork();
  std::vector<BatchWork::Segment>& seg = w.segments;
  seg.resize(static_cast<std::size_t>(std::max(ncons, 0)) + 1);
  parallelrange(1, ncons + 1, 20000, [&](int first, int last) {
    for (int i = first; i < last; ++i) {
      BatchWork::Segment& g = seg[i];
      g.pass = -1;
      const int n = m.consnode[i];
      const int dof = m.consdof[i];
      if (n <= 0 || n > count) continue;
      const ConstraintSymbol sym = constraintsymbol(dof, s.options.unitlength);
      if (!sym.valid) continue;
      const Point3 at = scalednode(m, proj.camera(), n);
      const Projected p0 = proj(at);
      const Projected p1 = proj(at.x + sym.dx, at.y + sym.dy, at.z + sym.dz);
      g = {p0.x, p0.y, p1.x, p1.y,
           erase ? s.colors.colview : (sym.rotation ? s.colors.colrotations : s.colors.colconstraints),
           inconstraintpass(dof, 0) ? 0 : 1};
    }
  });
  pui::DrawBatch* b = batchable(s, v) ? &w.batch : nullptr;
  if (b) {
    b->clear();
    b->ops.reserve(static_cast<std::size_t>(ncons));
  }
  for (int pass = 0; pass < kConstraintPasses; ++pass) {
    for (int i = 1; i <= ncons; ++i) {
      const BatchWork::Segment& g = seg[i];
      if (g.pass != pass) continue;
      if (b) {
        b->line(g.x1, g.y1, g.x2, g.y2, g.color, 2);
        continue;
      }
      d->lineWidth = 2;
      d->line(g.x1, g.y1, g.x2, g.y2, g.color);
      d->lineWidth = 1;
    }
  }
  if (b && !b->empty()) {
    d->draw(*b);
    b->clear();
    d->lineWidth = 1;
  }
}

}  // namespace views
