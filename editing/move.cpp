#include "editing/move.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editing/add.h"
#include "editing/merge.h"
#include "editing/undo.h"
#include "views/graphics.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace editing {

namespace {

void busy(Editor& e, bool on) {
  if (e.hooks.busy) e.hooks.busy(on);
}

// The selected elements, nodes, graphic points and graphic entities drawn
// in `color` (the view colour erases them).
void drawmoved(Editor& e, int color) {
  views::ViewState& vs = e.views;
  drawselectedelements(e, color);
  vs.curcolor = color;
  views::drawselnodes(vs);
  vs.curcolor = color;
  views::drawselpoints(vs);
  vs.curcolor = color;
  views::drawselgraphics(vs);
}


// Adds (dx, dy, dz) to the selected nodes except `keep`, and to the
// selected graphic points.
void shift(Editor& e, double dx, double dy, double dz, int keep) {
  model::Model& m = e.doc.model;
  const model::Selection& s = e.doc.selection;
  const int nodes = nodelimit(m);
  for (int i = 1, n = nodecount(s); i <= n; ++i) {
    const int node = s.selnodes[i];
    if (node < 1 || node > nodes || node == keep) continue;
    m.nodes(0, node, 0) = static_cast<float>(m.nodes(0, node, 0) + dx);
    m.nodes(0, node, 1) = static_cast<float>(m.nodes(0, node, 1) + dy);
    m.nodes(0, node, 2) = static_cast<float>(m.nodes(0, node, 2) + dz);
  }
  const int entities = graphiclimit(m);
  for (int i = 1, n = gpointcount(s); i <= n; ++i) {
    const int g = s.selgpoints(i, 0), p = s.selgpoints(i, 1);
    if (g < 1 || g > entities || p < 1 || p > 3) continue;
    m.graphics(g, p, 1) = static_cast<float>(m.graphics(g, p, 1) + dx);
    m.graphics(g, p, 2) = static_cast<float>(m.graphics(g, p, 2) + dy);
    m.graphics(g, p, 3) = static_cast<float>(m.graphics(g, p, 3) + dz);
  }
}

// An entity whose points 1 and 2 came closer than the merge tolerance is
// deleted (kind 0).
void dropdegenerate(Editor& e) {
  model::Model& m = e.doc.model;
  const model::Selection& s = e.doc.selection;
  const int entities = graphiclimit(m);
  const double tol = e.doc.options.mergetol;
  for (int i = 1, n = gpointcount(s); i <= n; ++i) {
    const int g = s.selgpoints(i, 0);
    if (g < 1 || g > entities || m.graphics(g, 0, 0) == 0) continue;
    const double dx = m.graphics(g, 1, 1) - m.graphics(g, 2, 1);
    const double dy = m.graphics(g, 1, 2) - m.graphics(g, 2, 2);
    const double dz = m.graphics(g, 1, 3) - m.graphics(g, 2, 3);
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < tol) m.graphics(g, 0, 0) = 0;
  }
}

void takesnapshot(Editor& e) {
  model::InputState& sh = e.doc.input;
  if (!sh.snapon) return;
  saveundo(e.doc, sh.snapon);
  if (e.hooks.setundo) e.hooks.setundo(true);
}

}  // namespace

int mergeselectednodes(Editor& e) {
  if (nodecount(e.doc.selection) == 0) return 0;
  const int merged = findmergenodes(e.doc, e.doc.options.mergetol);
  // The undo of the move would name nodes that are gone or renumbered.
  if (merged > 0 && e.hooks.setundo) e.hooks.setundo(false);
  return merged;
}

void endmove(Editor& e) {
  model::InputState& sh = e.doc.input;
  model::Selection& sel = e.doc.selection;
  if (e.hooks.resetcoordlabels) e.hooks.resetcoordlabels();
  busy(e, true);
  sh.pasted = false;
  sh.promptverb = "Select";
  sh.prompthint = "";
  sh.promptqualifier = "for moving";
  model::leavemove(sh);
  const model::Colors& c = e.doc.colors;
  views::ViewState& vs = e.views;
  vs.curcolor = shownodes(e) ? c.colnodes : c.colview;
  views::drawselnodes(vs);
  const int graphiccolor = showgraphics(e) ? c.colgraphics : c.colview;
  vs.curcolor = graphiccolor;
  views::drawselpoints(vs);
  drawselectedelements(e, showelements(e) ? c.colmesh : c.colview);
  vs.curcolor = graphiccolor;
  views::drawselgraphics(vs);
  present(e);
  if (e.doc.options.automergenodes && nodecount(sel) > 0) {
    sh.promptverb = "Merging";
    if (e.hooks.textcaption) e.hooks.textcaption();
    mergeselectednodes(e);
  }
  clearnodes(sel);
  if (e.doc.options.automergeelems && elemcount(sel) > 0 && selectelements(e)) mergeelements(e.doc);
  clearelems(sel);
  clearpatches(sel);
  cleargraphics(sel);
  cleargpoints(sel);
  e.picks.picknode = 0;
  e.picks.pickelem = 0;
  sh.snapon = true;
  busy(e, false);
  if (e.hooks.addready) e.hooks.addready();
  e.doc.options.viewwindow = false;
  e.doc.options.pointinput = false;
}

void startmove(Editor& e) {
  model::InputState& sh = e.doc.input;
  if (sh.mode == model::Mode::Move) return endmove(e);
  if (e.hooks.resetcoordlabels) e.hooks.resetcoordlabels();
  if (sh.mode == model::Mode::MoveReference) {
    sh.mode = model::Mode::Move;
    sh.promptverb = "Enter or point location to move selected";
    sh.prompthint = " <ESC>, [Edit,Undo] to undo";
    sh.promptqualifier = "";
    return;
  }
  const bool drag = e.hooks.dragdrop && e.hooks.dragdrop();
  sh.promptverb = drag ? "Drag or Select Reference point of selected" : "Select Reference point of selected";
  sh.promptqualifier = "for moving";
  sh.prompthint = "<ESC>";
  // Another mode (adding nodes, a dialog's picks) keeps the clicks.
  if (sh.mode == model::Mode::Select) sh.mode = model::Mode::MoveReference;
}

void movereference(Editor& e, int v) {
  PickKinds k;
  k.graphics = selectgraphics(e);
  k.graphicsshown = showgraphics(e);
  findnode(e.doc.model, e.picks, pickview(e, v), k);
  const double zoom = viewscale(e, v);
  e.movefrom = {e.picks.at.x / zoom, e.picks.at.y / zoom, e.picks.at.z / zoom};
  startmove(e);
}

views::Point3 movetopoint(Editor& e, int v) {
  model::Model& m = e.doc.model;
  model::InputState& sh = e.doc.input;
  PickState& p = e.picks;
  const double zoom = viewscale(e, v);
  const double limit = 2 * e.doc.options.unitlength;
  p.picknode = 0;
  double tx = e.click.scaled.x / zoom, ty = e.click.scaled.y / zoom, tz = e.click.scaled.z / zoom;
  if (sh.snap) {
    const PickView pv = pickview(e, v);
    PickKinds k;
    k.graphics = selectgraphics(e);
    k.graphicsshown = showgraphics(e);
    findnode(m, p, pv, k);
    if (p.pickentity != 0) {
      const int g = p.pickentity, k3 = p.pickpoint;
      const bool holds = p.snapdist <= limit;
      snapdecide(p, e.doc.options.unitlength);
      if (holds) tx = m.graphics(g, k3, 1), ty = m.graphics(g, k3, 2), tz = m.graphics(g, k3, 3);
    }
    if (p.snapgpoint != 0) {
      const std::optional<views::Point3> on = findonline(m, p, pv, p.snapgpoint);
      const bool holds = on && p.snapdist <= limit;
      snapdecide(p, e.doc.options.unitlength);
      if (holds) tx = on->x, ty = on->y, tz = on->z;
    }
    if (p.picknode != 0) {
      const int n = p.picknode;
      const bool holds = p.snapdist <= limit;
      snapdecide(p, e.doc.options.unitlength);
      if (holds) tx = m.nodes(0, n, 0), ty = m.nodes(0, n, 1), tz = m.nodes(0, n, 2);
    }
  } else {
    // As a new node lands: on the node whose picture the click is on, or
    // in the plane of the view through the node beside it.
    const ClickPlace c = placeclick(e, v);
    p.picknode = c.node;
    if (c.node != 0)
      tx = m.nodes(0, c.node, 0), ty = m.nodes(0, c.node, 1), tz = m.nodes(0, c.node, 2);
    else
      tx = c.at.x / zoom, ty = c.at.y / zoom, tz = c.at.z / zoom;
  }
  const double dx = tx - e.movefrom.x, dy = ty - e.movefrom.y, dz = tz - e.movefrom.z;
  takesnapshot(e);
  drawmoved(e, e.doc.colors.colview);
  shift(e, dx, dy, dz, p.picknode);
  dropdegenerate(e);
  drawmoved(e, e.doc.colors.colselection);
  present(e);
  settlemove(e);
  return {tx * zoom, ty * zoom, tz * zoom};
}

void dragmove(Editor& e, int v) {
  model::Model& m = e.doc.model;
  model::InputState& sh = e.doc.input;
  const model::Selection& s = e.doc.selection;
  const PickState& p = e.picks;
  if (sh.mode != model::Mode::Move) return;
  if (!sh.pasted && !(e.hooks.dragdrop && e.hooks.dragdrop())) return;
  // The handle: the picked node or graphic point, which must be one of the
  // items that move, or the selection would run away from the mouse.
  double hx, hy, hz;
  if (p.picknode >= 1 && p.picknode <= nodelimit(m) && nodeat(s, p.picknode) != 0) {
    hx = m.nodes(0, p.picknode, 0);
    hy = m.nodes(0, p.picknode, 1);
    hz = m.nodes(0, p.picknode, 2);
  } else if (p.picknode == 0 && p.pickentity >= 1 && p.pickentity <= graphiclimit(m) &&
             p.pickpoint >= 1 && p.pickpoint <= 3 && gpointat(s, p.pickentity, p.pickpoint) != 0) {
    hx = m.graphics(p.pickentity, p.pickpoint, 1);
    hy = m.graphics(p.pickentity, p.pickpoint, 2);
    hz = m.graphics(p.pickentity, p.pickpoint, 3);
  } else {
    return;
  }
  takesnapshot(e);
  const double zoom = viewscale(e, v);
  views::Point3 at = e.views.pointer.scaled;
  // In a view that is not a plane view the picture plane through the view
  // point is no plane of the model: the handle keeps its depth, so that the
  // selection goes where the view draws it.
  const views::Camera cam = views::camera(e.views, v);
  if (!views::planeview(cam)) {
    const views::Projected h = views::Projection(cam, views::layoutof(e.views))(zoom * hx, zoom * hy, zoom * hz);
    at = views::pointatdepth(cam, e.views.pointer.px, e.views.pointer.py, h.w);
  }
  const double dragx = at.x / zoom, dragy = at.y / zoom, dragz = at.z / zoom;
  if (e.hooks.showcoords) {
    CoordDisplay d;
    d.fill = true;
    d.textx = std::to_string(p.picknode);
    e.hooks.showcoords(d);
  }
  drawmoved(e, e.doc.colors.colview);
  shift(e, dragx - hx, dragy - hy, dragz - hz, 0);
  drawmoved(e, e.doc.colors.colselection);
  present(e);
  // Drawn anew once, at the drop: not at every step of the drag.
  e.dragged = true;
}

void dropmove(Editor& e) {
  if (!e.dragged) return;
  e.dragged = false;
  settlemove(e);
}

void settlemove(Editor& e) {
  // Results on show belong to the model before the move: drawn anew, the
  // views leave them out, whatever the option says.
  if (!e.doc.options.redraw[2] && !views::resultsonshow(e.views)) return;
  views::redraw(e.views);
  drawmoved(e, e.doc.colors.colselection);
  present(e);
}

}  // namespace editing
