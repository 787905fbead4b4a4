#include "editing/dispatch.h"

#include <cmath>

#include "editing/add.h"
#include "editing/move.h"
#include "editing/window.h"
#include "views/graphics.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace editing {

using model::Mark;

Editor::Editor(model::Document& d, views::ViewState& vs, model::MenuMarks& m, PickState& p)
    : doc(d), views(vs), menus(m), picks(p) {}

bool selectnodes(const Editor& e) { return e.menus.checked(Mark::SelectNodes); }
bool selectelements(const Editor& e) { return e.menus.checked(Mark::SelectElements); }
bool selectpatches(const Editor& e) { return e.menus.checked(Mark::SelectPatches); }
bool selectgraphics(const Editor& e) { return e.menus.checked(Mark::SelectGraphics); }
bool shownodes(const Editor& e) { return e.menus.checked(Mark::DrawNodes); }
bool showelements(const Editor& e) { return e.menus.checked(Mark::DrawElements); }
bool showgraphics(const Editor& e) { return e.menus.checked(Mark::DrawGraphics); }

PickView pickview(const Editor& e, int v) {
  ViewSet set;
  set.v = v;
  set.viewset = e.doc.viewsets.viewset[v];
  set.viewcount = e.doc.viewsets.viewcount[v];
  set.flags = &e.doc.work.elemviewflag;
  return PickView{views::camera(e.views, v), views::layoutof(e.views), set, e.click};
}

void noteclick(Editor& e) { e.click = e.views.pointer; }

void present(Editor& e) { views::presentviews(e.views); }

double viewscale(const Editor& e, int v) {
  return static_cast<double>(views::clampzoom(views::camera(e.views, v).viewzoom));
}

namespace {

void setprompt(Editor& e, const char* verb) { e.doc.input.promptverb = verb; }

// The kinds a selection click picks from: those checked in the Select
// menu. Nodes do not compete while only "Graphics" is checked, or the
// node at every end of a meshed line would take every click on it.
PickKinds selectionkinds(const Editor& e) {
  PickKinds k;
  k.nodes = selectnodes(e);
  k.graphics = selectgraphics(e);
  k.graphicsshown = showgraphics(e);
  return k;
}

// The kinds a point snaps to while nodes or elements are added: every node,
// and the graphic points when "Graphics" is checked.
PickKinds snapkinds(const Editor& e) {
  PickKinds k = selectionkinds(e);
  k.nodes = true;
  return k;
}

// Node pick in view v from the press.
void picknode(Editor& e, int v, const PickKinds& k) { findnode(e.doc.model, e.picks, pickview(e, v), k); }

// The selected items of some kinds drawn in `color`.
void drawnodes(Editor& e, int color) {
  e.views.curcolor = color;
  views::drawselnodes(e.views);
}
void drawelements(Editor& e, int color) { drawselectedelements(e, color); }
void drawpoints(Editor& e, int color) {
  e.views.curcolor = color;
  views::drawselpoints(e.views);
}
void drawentities(Editor& e, int color) {
  e.views.curcolor = color;
  views::drawselgraphics(e.views);
}
void drawpatches(Editor& e, int color) {
  e.views.curcolor = color;
  views::drawselpatches(e.views);
}

void showcoords(Editor& e, const CoordDisplay& c) {
  if (c.fill && e.hooks.showcoords) e.hooks.showcoords(c);
}

// Ends the running move or selection cycle (any button but the left in the
// "Group" and "Window" types, and the way out of the view window).
void endcycle(Editor& e) { endmove(e); }

// The rubber band of view v erased.
void eraseband(Editor& e, int v) {
  views::ViewState& vs = e.views;
  vs.curcolor = vs.colors.colview;
  views::rubberband(vs, v, vs.mousex, vs.mousey);
}

// The view a band is drawn in: that of its first corner, which may not be
// the view of the press that ends it.
int bandview(const Editor& e, int v) {
  const int z = e.views.zoomview;
  return z >= 1 && z <= 4 ? z : v;
}

// The rubber band's anchor and moving corner at the press.
void startband(Editor& e, int v) {
  eraseband(e, v);
  e.views.rubberon = true;
  e.views.anchorx = e.click.x;
  e.views.anchory = e.click.y;
  e.views.mousex = e.click.x;
  e.views.mousey = e.click.y;
}

// ---- the modes ------------------------------------------------------------------

void viewwindowpress(Editor& e, int v, int button) {
  model::InputState& sh = e.doc.input;
  model::Options& o = e.doc.options;
  if (button != 1) {
    e.views.rubberon = false;
    eraseband(e, bandview(e, v));
    present(e);
    endcycle(e);
    return;
  }
  if (o.viewwindow) {
    // The band marked the window while the view was chosen; it goes with
    // the zoom.
    eraseband(e, bandview(e, v));
    views::zoomwindow(e.views, e.views.zoomview, v);
    views::drawview(e.views, v);
    o.viewwindow = false;
    o.pointinput = false;
    endcycle(e);
    return;
  }
  if (!e.views.rubberon) {
    e.views.zoomview = v;
    startband(e, v);
    sh.snapon = true;
    sh.promptverb = "View Window";
    sh.promptobject = "";
    sh.promptqualifier = "";
    sh.prompthint = "<Mouse Left Button> to define upper right corner, <ESC> to stop";
    return;
  }
  // The second corner is where the pointer is now, whether or not a mouse
  // move reported it.
  e.views.rubberon = false;
  e.views.mousex = e.click.x;
  e.views.mousey = e.click.y;
  sh.promptverb = "View Window";
  sh.promptobject = "";
  sh.promptqualifier = "";
  sh.prompthint = "<Mouse Left Button> to select view, <ESC> to stop";
  o.viewwindow = true;
}

void clickzoom(Editor& e) {
  const int a = e.doc.viewsets.activeview;
  if (a < 1 || a > 4) return;
  views::Camera c = views::camera(e.views, a);
  const double zoom = views::clampzoom(c.viewzoom);
  c.viewx = static_cast<float>(e.click.scaled.x / zoom);
  c.viewy = static_cast<float>(e.click.scaled.y / zoom);
  c.viewz = static_cast<float>(e.click.scaled.z / zoom);
  c.viewzoom = views::clampzoom(zoom * 1.5);
  views::storecamera(e.views, a, c);
  views::drawview(e.views, a);
}

// The right button in the add-nodes mode: the new nodes merged with
// coincident ones, the node selection emptied, back to idle.
void endaddnodes(Editor& e, int v) {
  mergeselectednodes(e);
  clearnodes(e.doc.selection);
  if (e.hooks.addready) e.hooks.addready();
  e.views.curcolor = e.views.colors.colnodes;
  views::drawnodes(e.views, v);
  present(e);
}

void reshow(Editor& e, PickDialog d) {
  if (e.hooks.reshow) e.hooks.reshow(d);
}

// Any button but the left in the "All" and "Single" types: ends the
// selection when elements alone are selectable, else steps the move.
void otherbutton(Editor& e) {
  if (selectelements(e) && !selectnodes(e))
    endmove(e);
  else
    startmove(e);
}

void targetclick(Editor& e, int v) {
  const views::Point3 to = movetopoint(e, v);
  const double zoom = viewscale(e, v);
  e.movefrom = {to.x / zoom, to.y / zoom, to.z / zoom};
}

// The part of the "All" and "Single" types that is not selecting: the right
// button on nothing does nothing, the other buttons step the move, and the
// left button gives the reference or the target of a running move. True
// when the press was taken here.
bool movepress(Editor& e, int v, int button) {
  model::InputState& sh = e.doc.input;
  e.views.rubberon = false;
  if (e.doc.selection.empty() && button == 2) return true;
  if (button != 1) {
    otherbutton(e);
    return true;
  }
  if (sh.mode == model::Mode::MoveReference) {
    movereference(e, v);
    return true;
  }
  if (sh.mode == model::Mode::Move) {
    targetclick(e, v);
    return true;
  }
  return false;
}

void grouppress(Editor& e, int v, int button) {
  e.views.rubberon = false;
  if (button != 1) {
    endcycle(e);
    return;
  }
  if (!selectelements(e)) return;
  findelement(e.doc.model, e.picks, pickview(e, v));
  const model::Colors& c = e.doc.colors;
  drawelements(e, c.colmesh);
  if (!notegroup(e.doc.selection, e.doc.model, e.picks.pickelem, e.doc.current.curgroup)) {
    CoordDisplay d;
    d.fill = true;
    d.textx = "Error find.notegroup";
    showcoords(e, d);
  }
  drawelements(e, c.colselection);
  present(e);
}

void allpress(Editor& e, int v, int button) {
  model::InputState& sh = e.doc.input;
  model::Selection& sel = e.doc.selection;
  const model::Colors& c = e.doc.colors;
  if (movepress(e, v, button)) return;
  const ViewSet set = pickview(e, v).set;
  if (selectelements(e)) {
    selectallelements(sel, e.doc.model, set);
    drawelements(e, c.colselection);
    setprompt(e, "Select");
  }
  if (selectnodes(e)) {
    selectallnodes(sel, e.doc.model, set, e.picks);
    drawnodes(e, c.colselection);
    setprompt(e, "Select or move");
  }
  if (selectgraphics(e)) {
    selectallgpoints(sel, e.doc.model, e.picks);
    drawpoints(e, c.colselection);
    setprompt(e, "Select or move");
    selectallgraphics(sel, e.doc.model);
    drawentities(e, c.colselection);
    e.views.curcolor = c.colmesh;
    setprompt(e, "Select");
    sh.promptqualifier = " for editing";
  }
  present(e);
}

void singlepress(Editor& e, int v, int button) {
  model::InputState& sh = e.doc.input;
  model::Selection& sel = e.doc.selection;
  model::Model& m = e.doc.model;
  const model::Colors& c = e.doc.colors;
  if (movepress(e, v, button)) return;
  if (selectpatches(e)) {
    findpatch(m, e.picks, pickview(e, v));
    drawpatches(e, c.coledges);
    togglepatch(sel, e.picks.pickpatch, sh.pasted);
    drawpatches(e, c.colselection);
    setprompt(e, "Select");
  }
  if (selectelements(e)) {
    findelement(m, e.picks, pickview(e, v));
    drawelements(e, c.colmesh);
    toggleelement(sel, e.picks.pickelem, sh.pasted);
    drawelements(e, c.colselection);
    setprompt(e, "Select");
  }
  const bool graphics = selectgraphics(e);
  const bool meshing = sh.mode == model::Mode::Mesh;
  if (selectnodes(e) || (graphics && !meshing)) {
    picknode(e, v, selectionkinds(e));
    // The point the pick settled on, for the coordinate display.
    const double px = e.picks.at.x, py = e.picks.at.y, pz = e.picks.at.z;
    if (selectnodes(e) && e.picks.picknode != 0) {
      drawnodes(e, c.colnodes);
      showcoords(e, shownodecoords(sel, m, e.picks, sh.pasted));
      drawnodes(e, c.colselection);
      e.views.curcolor = selectelements(e) ? c.colselection : c.colmesh;
      attachedelements(sel, m);
    }
    if (graphics && !meshing && e.picks.pickentity != 0) {
      drawpoints(e, c.colgraphics);
      showcoords(e, showgraphcoords(sel, m, e.picks, px, py, pz));
      togglegraphic(sel, e.picks, false);
      drawpoints(e, c.colselection);
    }
    setprompt(e, "Select or move");
  }
  if (graphics && meshing) {
    findgraphic(m, e.picks, pickview(e, v));
    const int points = gpointcount(sel);
    if (sh.pasted && points > 0) {
      e.picks.pickentity = sel.selgpoints(points, 0);
      e.picks.pickpoint = sel.selgpoints(points, 1);
    }
    drawentities(e, c.colgraphics);
    togglegraphic(sel, e.picks, true);
    drawentities(e, c.colselection);
    setprompt(e, "Select");
    sh.promptqualifier = " for edge";
  }
  sh.prompthint = " <ESC> to stop";
  present(e);
}

void windowpress(Editor& e, int v, int button) {
  model::InputState& sh = e.doc.input;
  model::Selection& sel = e.doc.selection;
  const model::Colors& c = e.doc.colors;
  if (button != 1) {
    e.views.rubberon = false;
    eraseband(e, bandview(e, v));
    present(e);
    endcycle(e);
    return;
  }
  if (e.views.rubberon) {
    const int band = bandview(e, v);
    WindowCorners w{e.views.anchorx, e.views.anchory, e.click.x, e.click.y};
    eraseband(e, band);
    const PickView pv = pickview(e, band);
    WindowKinds k{selectnodes(e), selectgraphics(e), selectelements(e)};
    const WindowResult r = windowselect(e.doc.model, sel, e.picks, pv, w, k, sh.pasted,
                                          sh.mode == model::Mode::Mesh);
    e.views.rubberon = false;
    showcoords(e, r.coords);
    if (r.removed) {
      // What left the selection is drawn as it is drawn unselected.
      views::redraw(e.views);
    } else {
      drawelements(e, c.colselection);
      drawnodes(e, c.colselection);
      drawpoints(e, c.colselection);
      present(e);
    }
    // A window toggles: the count tells whether it took away as well.
    sh.prompthint = windowcount(sel, k);
    if (e.hooks.textcaption) e.hooks.textcaption();
    return;
  }
  e.views.zoomview = v;
  startband(e, v);
  picknode(e, v, selectionkinds(e));
  sh.snapon = true;
}

}  // namespace

void drawselectedelements(Editor& e, int color) {
  views::ViewState& vs = e.views;
  if (color != vs.colors.colview) {
    vs.curcolor = color;
    views::drawselelements(vs);
    return;
  }
  // Erased: every selected element drawn in the background colour in every
  // view shown.
  const model::Selection& s = e.doc.selection;
  const int count = elemcount(s);
  const int bound = e.doc.model.elements.data.empty() ? 0 : e.doc.model.elements.ubound0();
  const int last = vs.options.lastview();
  for (int v = 1; v <= last; ++v) {
    for (int i = 1; i <= count; ++i) {
      const int el = s.selelems[i];
      if (el < 1 || el > bound) continue;
      vs.curcolor = color;
      views::drawelement(vs, el, v);
    }
  }
  vs.curcolor = color;
}

void drawselection(Editor& e, int color) {
  drawpoints(e, color);
  drawentities(e, color);
  drawnodes(e, color);
  drawelements(e, color);
}

views::Point3 pointsnap(Editor& e, int v) {
  model::Model& m = e.doc.model;
  PickState& p = e.picks;
  const double unit = e.doc.options.unitlength;
  const double zoom = viewscale(e, v);
  picknode(e, v, snapkinds(e));
  if (p.pickentity != 0) {
    p.at = {zoom * m.graphics(p.pickentity, p.pickpoint, 1), zoom * m.graphics(p.pickentity, p.pickpoint, 2),
            zoom * m.graphics(p.pickentity, p.pickpoint, 3)};
    snapdecide(p, unit);
  }
  if (p.snapgpoint != 0) {
    if (const std::optional<views::Point3> on = findonline(m, p, pickview(e, v), p.snapgpoint))
      p.at = {on->x * zoom, on->y * zoom, on->z * zoom};
    snapdecide(p, unit);
  }
  if (p.picknode != 0) {
    p.at = {zoom * m.nodes(0, p.picknode, 0), zoom * m.nodes(0, p.picknode, 1), zoom * m.nodes(0, p.picknode, 2)};
    snapdecide(p, unit);
  }
  return p.at;
}

void mousedown(Editor& e, int v, int button) {
  if (v < 1 || v > 4) return;
  noteclick(e);
  model::InputState& sh = e.doc.input;
  using model::Mode;
  if (button == 1 && sh.mode == Mode::AddElement) {
    pickelementnode(e, v);
    present(e);
    return;
  }
  if (e.doc.options.pointinput) {
    viewwindowpress(e, v, button);
    return;
  }
  if (model::graphicinput(sh)) {
    if (e.hooks.graphicsinput) e.hooks.graphicsinput(button);
    return;
  }
  if (sh.cmdactive) {
    clickzoom(e);
    return;
  }
  if (button == 2) {
    switch (sh.mode) {
      case Mode::PostPick: return reshow(e, PickDialog::PostOptions);
      case Mode::ViewPick: return reshow(e, PickDialog::ViewSettings);
      case Mode::Mesh: return reshow(e, PickDialog::Mesh);
      case Mode::AddElement: return reshow(e, PickDialog::SingleElement);
      case Mode::AddNodes: return endaddnodes(e, v);
      default: break;
    }
  }
  if (button == 1 && sh.mode == Mode::AddNodes) {
    // A node taken is added again on its point: the end of the mode
    // merges the two.
    const AddPoint a = addpoint(e, v);
    if (addnode(e, v, a.at) == AddResult::Added && a.free)
      notemadebyclick(e.picks, e.doc.model, e.picks.picknode, views::camera(e.views, v), views::layoutof(e.views));
    present(e);
    return;
  }
  const std::string type = e.hooks.selecttype ? e.hooks.selecttype() : std::string("Single");
  if (type == "Group") return grouppress(e, v, button);
  if (type == "All") return allpress(e, v, button);
  if (type == "Single") return singlepress(e, v, button);
  if (type == "Window") return windowpress(e, v, button);
}

void graphicsselectmode(Editor& e) {
  if (e.hooks.showready) e.hooks.showready();
  e.doc.input.clickreset = true;
  model::selectonly(e.menus, Mark::SelectGraphics);
  if (e.hooks.labelselect) e.hooks.labelselect();
}

void startelementpick(model::MenuMarks& menus, model::InputState& sh, const std::string& qualifier) {
  model::selectonly(menus, model::Mark::SelectElements);
  sh.promptverb = "Select";
  sh.promptobject = "Element(s)";
  sh.promptqualifier = qualifier;
  sh.prompthint = "<Mouse Left Button> to select, <ESC> to stop";
}

}  // namespace editing
