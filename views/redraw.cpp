// The full redraw of a view in its fixed layer order, and the camera
// commands: zoom to extents, zoom window and pan.
#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "model/entities.h"
#include "model/model.h"
#include "platform/ui/surface.h"
#include "platform/ui/waitcursor.h"
#include "views/extents.h"
#include "views/loads.h"
#include "views/viewstate.h"

namespace views {

namespace {

void call(const std::function<void(int)>& f, int v) {
  if (f) f(v);
}
void call(const std::function<void()>& f) {
  if (f) f();
}

// The drawing hook's true, and its false when the scope ends.
class Drawing {
 public:
  explicit Drawing(const ViewState& s) : hook_(s.hooks.drawing) {
    if (hook_) hook_(true);
  }
  ~Drawing() {
    if (hook_) hook_(false);
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

 private:
  const std::function<void(bool)> hook_;
};

}  // namespace

float deformscalefor(double unitlength, double maxdisp, float viewzoom) {
  if (!(viewzoom >= 1e-30f) || !(maxdisp >= 1e-30)) return 1.0f;
  const double d = unitlength / maxdisp / viewzoom;
  if (!(std::fabs(d) <= FLT_MAX)) return d > 0 ? FLT_MAX : -FLT_MAX;  // stays finite
  return static_cast<float>(d);
}

float deformscaleof(const ViewState& s, int v) {
  const model::Results& r = s.doc.results;
  if (r.drawnlength > 0 && r.maxdisp >= 1e-30) {
    const double d = r.drawnlength / r.maxdisp;
    if (!(d <= FLT_MAX)) return FLT_MAX;  // stays finite
    return static_cast<float>(d);
  }
  return deformscalefor(s.options.unitlength, r.maxdisp, camera(s, v).viewzoom);
}

void drawview(ViewState& s, int v) {
  const Drawing drawing(s);
  if (v >= 1 && v <= 4) s.deformscale[v] = deformscaleof(s, v);
  pui::WaitCursor wait;
  // The hook may take a result display away: the marks are read after it.
  call(s.hooks.readmarks);
  if (s.menus) {
    s.marks = marksfrom(*s.menus);
    s.nodelabels = nodelabelsfrom(*s.menus);
  }
  if (pui::DrawSurface* d = output(s, v)) {
    d->backColor = s.colors.colview;
    d->clear();
  }
  const LayerMarks& mk = s.marks;
  const bool all = v >= 1 && v <= 4 ? s.viewsets.viewset[v] == 0 : true;
  const LayerHooks& h = s.hooks;
  bool meshdrawn = false;
  for (Layer layer : layerorder(mk, v, all)) {
    switch (layer) {
      case Layer::Contour: call(h.showresults, v); break;
      case Layer::GraphicNodes:
        if (h.drawgraphicsnodes) h.drawgraphicsnodes(v, s.colors.colgraphics);
        break;
      case Layer::Nodes:
        s.curcolor = s.colors.colnodes;
        drawnodes(s, v);
        break;
      case Layer::Mesh:
      case Layer::HiddenLine:
        s.curcolor = s.colors.colmesh;
        s.undeformed = 1;
        call(layer == Layer::Mesh ? h.drawmesh : h.drawhidden, v);
        meshdrawn = true;
        break;
      case Layer::Triad:
        if (!meshdrawn) s.curcolor = s.colors.colmesh;
        drawtriad(s, v);
        break;
      case Layer::Graphics:
        if (h.drawgraphics) h.drawgraphics(v, s.colors.colgraphics);
        break;
      case Layer::Patches:
        s.curcolor = s.colors.coledges;
        call(h.drawallpatches, v);
        break;
      case Layer::Loads: call(h.showloads, v); break;
      case Layer::Constraints: drawconstraints(s, v); break;
      case Layer::DeformedMesh:
      case Layer::DeformedHidden:
        s.curcolor = s.colors.coldeformed;
        s.undeformed = 0;
        call(layer == Layer::DeformedMesh ? h.drawmesh : h.drawhidden, v);
        s.undeformed = 1;
        break;
      case Layer::ElementStress: call(h.showelemstress, v); break;
      case Layer::LocalAxes: call(h.drawallaxes, v); break;
      case Layer::EndReleases: call(h.drawendreleases, v); break;
      case Layer::SelectedPatches:
        s.curcolor = s.colors.colselection;
        call(h.drawselpatches);
        break;
      case Layer::SelectedElements: call(h.drawselelements); break;
      case Layer::SelectedNodes: drawselnodes(s); break;
      case Layer::SelectedGraphics: call(h.drawselgraphics); break;
      case Layer::SelectedPoints: call(h.drawselpoints); break;
    }
  }
  if (!s.deleted.empty() && s.printing == 0) drawdeleted(s, v);
  s.undeformed = 1;
  s.curcolor = s.colors.colmesh;
  if (h.present) {
    // The selection layers draw in every shown view.
    const int last = s.options.lastview();
    for (int k = 1; k <= last; ++k) h.present(k);
    if (v > last) h.present(v);
  }
}

void redraw(ViewState& s) {
  const Drawing drawing(s);
  pui::WaitCursor wait;
  const int last = s.options.lastview();
  for (int v = 1; v <= last; ++v) drawview(s, v);
  s.deleted.clear();
}

bool resultsonshow(const ViewState& s) {
  const LayerMarks m = s.menus ? marksfrom(*s.menus) : s.marks;
  if (m.deformed || m.contour || m.modeshape || m.elemstress) return true;
  return loadsmode(s) >= 2 && s.doc.results.forcenodes > 0;
}

// ---- zoom to extents -----------------------------------------------------------

void scaletofit(ViewState& s, int v) {
  if (!s.m || v < 1 || v > 4) return;
  if (s.menus) s.marks = marksfrom(*s.menus);  // what is drawn now
  const model::Model& m = *s.m;
  const model::WorkTables& w = s.doc.work;
  std::vector<Point3> points;
  auto add = [&](double x, double y, double z) { points.push_back({x, y, z}); };
  const int nodebound = m.nodes.data.empty() ? 0 : std::min(m.nodecount(), m.nodes.ubound1());
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(std::max(nodebound, 0)) + 1, 0);
  auto addnode = [&](int n) {
    if (n < 1 || n > nodebound || seen[n]) return;  // a node shared by elements counts once
    seen[n] = 1;
    add(m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2));
  };
  if ((s.marks.nodes || s.marks.elements) && !m.elements.data.empty()) {
    const int last = std::min(m.slotcount(), m.elements.ubound0());
    const int group = s.viewsets.viewgroup[v];
    for (int el = 1; el <= last; ++el) {
      const int t = m.elements(el, 0);
      if (t == 0) continue;
      const int g = el < static_cast<int>(m.elemgroup.size()) ? m.elemgroup[el] : 0;
      if (group != 0 && g != group) continue;
      const int nn = std::min(m.typenodes(t), 4);
      for (int k = 1; k <= nn; ++k) addnode(m.elements(el, k));
    }
  }
  // A model of nodes alone (typed, or left by deleted elements) is what the
  // view shows of it: its nodes, drawn, are fitted. Beside elements a free
  // node does not move the fit.
  if (s.marks.nodes && points.empty())
    for (int n = 1; n <= nodebound; ++n) addnode(n);
  // An entity gives its defining points; a circle section, which bulges
  // beyond them, also the points of its arc (one every 5 degrees).
  auto addentities = [&](const model::Array3<float>& table) {
    if (table.data.empty()) return;
    const int count = std::min(static_cast<int>(table(0, 0, 0)), table.ubound0());
    for (int g = 1; g <= count; ++g) {
      const int kind = static_cast<int>(table(g, 0, 0));
      if (kind == 0) continue;
      const int defining = kind == 1 ? 2 : 3;
      for (int k = 1; k <= defining; ++k) add(table(g, k, 1), table(g, k, 2), table(g, k, 3));
      if (kind != 3) continue;
      const geometry::Arc arc = geometry::circlethrough(geometry::entitypoint(table, g, 1),
                                                        geometry::entitypoint(table, g, 2),
                                                        geometry::entitypoint(table, g, 3));
      if (!arc.ok) continue;
      const int samples = std::max(1, static_cast<int>(std::ceil(arc.sweep / (5 * std::numbers::pi / 180))));
      for (int i = 1; i < samples; ++i) {
        const geometry::Point q = geometry::pointonarc(arc, arc.sweep * i / samples);
        add(q.x, q.y, q.z);
      }
    }
  };
  if (s.marks.graphics) addentities(m.graphics);
  if (!w.tmpnodes.data.empty()) {
    const int count = std::min(static_cast<int>(w.tmpnodes(0, 0)), w.tmpnodes.ubound0());
    for (int n = 1; n <= count; ++n) add(w.tmpnodes(n, 1), w.tmpnodes(n, 2), w.tmpnodes(n, 3));
  }
  addentities(w.tmpgraphics);
  // The picture stays centred in the view: the room left and right (above
  // and below) of the centre is what the bars leave on their side.
  Layout room = layoutof(s);
  if (s.printing == 0) {
    if (room.viewwidth > 2 * s.coverleft) room.viewwidth -= 2 * s.coverleft;
    if (room.viewheight > 2 * s.coverbottom) room.viewheight -= 2 * s.coverbottom;
  }
  Camera c = camera(s, v);
  fitcameratopoints(points, room, s.options.unitlength, c);
  storecamera(s, v, c);
}

// ---- zoom window -------------------------------------------------------------

void zoomwindow(ViewState& s, int a, int b) {
  if (a < 1 || a > 4 || b < 1 || b > 4) return;
  Point3 centre;
  const Camera to =
      views::zoomwindow(camera(s, a), layoutof(s), s.anchorx, s.anchory, s.mousex, s.mousey, &centre);
  storecamera(s, b, to);
  // The element set goes along; the per-element marks of the views do not.
  s.viewsets.viewgroup[b] = s.viewsets.viewgroup[a];
  s.viewsets.viewset[b] = s.viewsets.viewset[a];
  s.viewsets.viewcount[b] = s.viewsets.viewcount[a];
  s.input.refx = centre.x;
  s.input.refy = centre.y;
  s.input.refz = centre.z;
}

// ---- pan -------------------------------------------------------------------------

namespace {
bool samecamera(const Camera& a, const Camera& b) {
  return a.viewx == b.viewx && a.viewy == b.viewy && a.viewz == b.viewz &&
         a.viewelev == b.viewelev && a.viewazim == b.viewazim && a.viewzoom == b.viewzoom &&
         a.viewaw == b.viewaw && a.viewdist == b.viewdist && a.viewdepth == b.viewdepth;
}
}  // namespace

void scrollpan(ViewState& s, int v, int h, int vv) {
  if (v < 1 || v > 4) return;
  Camera c = camera(s, v);
  ViewState::PanBase& base = s.pan[v];
  // The pan is measured from a base: the view point at the scroll values
  // where the camera last changed by other means. Going back to earlier
  // values gives back exactly the view point they showed.
  if (!base.valid || !samecamera(base.after, c)) {
    base.valid = true;
    base.x = c.viewx;
    base.y = c.viewy;
    base.z = c.viewz;
    base.h = s.lastscrollx[v];
    base.v = s.lastscrolly[v];
  }
  const Layout& l = layoutof(s);
  // Picture-plane distance between the points drawn at the base values and
  // at the new ones, in scaled units along the view's right and up axes.
  const double du = l.scalex != 0 ? (h - base.h) / l.scalex : 0.0;
  const double dv = l.scaley != 0 ? -(vv - base.v) / l.scaley : 0.0;
  const CosSin azim = cossin(c.viewazim), elev = cossin(c.viewelev);
  const double ca = azim.c, sa = azim.s, ce = elev.c, se = elev.s;
  const double zoom = clampzoom(c.viewzoom);
  c.viewx = static_cast<float>(base.x + (-sa * du - ca * se * dv) / zoom);
  c.viewy = static_cast<float>(base.y + (ca * du - sa * se * dv) / zoom);
  c.viewz = static_cast<float>(base.z + (ce * dv) / zoom);
  storecamera(s, v, c);
  base.after = c;
  s.lastscrollx[v] = h;
  s.lastscrolly[v] = vv;
  drawview(s, v);
}

void resetscroll(ViewState& s) {
  const int last = s.options.lastview();
  for (int v = 1; v <= last; ++v) {
    s.lastscrollx[v] = 0;
    s.lastscrolly[v] = 0;
    s.pan[v].valid = false;
  }
}

}  // namespace views
