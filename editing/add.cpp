#include "editing/add.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/io/numfmt.h"

#include "views/elements.h"
#include "views/viewstate.h"

namespace editing {

const char* const kRepeatedNode =
    "An element cannot use one node twice: pick different nodes for the element.";
const char* const kNoElementType = "Choose an element type before adding elements.";
const char* const kNoElementGroup = "Choose an element group before adding elements.";
const char* const kElementPickHint =
    "<Left Button> to pick (a new node unless Snap takes one), <Right Button> for the dialog, <ESC> to stop";

namespace {

void say(Editor& e, const char* text) {
  if (e.hooks.say) e.hooks.say(text);
}

// Results on show belong to the model before the node or element was
// added: drawn anew, the views leave them out and say so.
void dropshownresults(Editor& e) {
  if (views::resultsonshow(e.views)) views::redraw(e.views);
}

}  // namespace

AddResult addnode(Editor& e, int v, const views::Point3& at) {
  model::Model& m = e.doc.model;
  model::Selection& sel = e.doc.selection;
  views::ViewState& vs = e.views;
  if (m.nodes.data.empty() || v < 1 || v > 4) return AddResult::Refused;
  const int n = std::max(m.nodecount(), 0) + 1;
  const int room = static_cast<int>(sel.selnodes.size()) - 1;
  if (n > m.nodes.ubound1() || nodecount(sel) >= room) {
    say(e, kModelFullMessage);
    return AddResult::Full;
  }
  const double zoom = viewscale(e, v);
  const double x = at.x, y = at.y, z = at.z;
  m.nodes(0, 0, 0) = static_cast<float>(n);
  m.nodes(0, n, 0) = static_cast<float>(x / zoom);
  m.nodes(0, n, 1) = static_cast<float>(y / zoom);
  m.nodes(0, n, 2) = static_cast<float>(z / zoom);
  m.nodes(0, n, 3) = 1;
  for (int c = 0; c <= 3; ++c) m.nodes(1, n, c) = 0;
  if (n < static_cast<int>(m.nodename.size())) m.nodename[n].clear();
  m.modelchanged = 1;
  dropshownresults(e);
  vs.curcolor = vs.colors.colselection;
  const views::Projected p = views::projection(vs, v)(at);
  e.picks.picknode = n;
  views::drawnode(vs, v, n, p.x, p.y);
  appendnode(sel, n);
  // The fields show where the node went (a snapped or typed point, not the
  // press that came before it).
  if (e.hooks.showcoords) e.hooks.showcoords(nodecoords(m, n));
  return AddResult::Added;
}

AddResult addelement(Editor& e, int v) {
  model::Model& m = e.doc.model;
  model::Selection& sel = e.doc.selection;
  views::ViewState& vs = e.views;
  const int type = e.doc.current.curelemtype;
  const int count = m.typenodes(type);
  const int picked = nodecount(sel);
  auto dropnodes = [&] {
    vs.curcolor = vs.colors.colnodes;
    views::drawselnodes(vs);
    clearnodes(sel);
  };
  if (type == 0 || count < 1 || count > 4) {
    say(e, kNoElementType);
    dropnodes();
    return AddResult::Refused;
  }
  if (picked < count) return AddResult::Waiting;
  if (picked > count) {
    dropnodes();
    return AddResult::Waiting;
  }
  if (e.doc.current.curgroup < 1 || e.doc.current.curgroup > m.groupcount()) {
    say(e, kNoElementGroup);
    dropnodes();
    return AddResult::Refused;
  }
  for (int i = 1; i <= count; ++i)
    for (int j = i + 1; j <= count; ++j)
      if (sel.selnodes[i] == sel.selnodes[j]) {
        say(e, kRepeatedNode);
        dropnodes();
        return AddResult::Refused;
      }
  const int slot = std::max(m.slotcount(), 0) + 1;
  if (m.elements.data.empty() || slot > m.elements.ubound0() ||
      elemcount(sel) >= static_cast<int>(sel.selelems.size()) - 1) {
    say(e, kModelFullMessage);
    return AddResult::Full;
  }
  for (int j = 0; j <= m.elements.ubound1(); ++j) m.elements(slot, j) = 0;
  m.elements(slot, 0) = type;
  for (int i = 1; i <= count; ++i) m.elements(slot, i) = sel.selnodes[i];
  m.elemgroup[slot] = e.doc.current.curgroup;
  m.elemrot[slot] = 0;
  m.elemname[slot].clear();
  for (int end = 0; end <= m.endrelease.ubound1(); ++end)
    for (int d = 0; d <= m.endrelease.ubound2(); ++d) m.endrelease(slot, end, d) = 0;
  m.elements(0, 0) = slot;
  m.modelchanged = 1;
  dropshownresults(e);
  model::WorkTables& w = e.doc.work;
  if (w.elemviewflag.inbounds(v, slot)) {
    for (int k = 0; k <= w.elemviewflag.ubound0(); ++k) w.elemviewflag(k, slot) = 0;
    w.elemviewflag(v, slot) = 1;
    ++e.doc.viewsets.viewcount[v];
  }
  appendelem(sel, slot);
  vs.curcolor = vs.colors.colselection;
  views::drawselelements(vs);
  dropnodes();
  return AddResult::Added;
}

void elementpickprompt(model::Document& d, const std::string& note) {
  model::InputState& s = d.input;
  const model::Model& m = d.model;
  const int type = d.current.curelemtype;
  const int count = m.typenodes(type);
  const int next = std::clamp(nodecount(d.selection) + 1, 1, std::max(count, 1));
  s.promptverb = "Pick";
  s.promptobject = "node " + std::to_string(next) + " of " + std::to_string(count);
  s.promptqualifier =
      "of a new " + (type > 0 && type < static_cast<int>(m.eltypename.size()) ? m.eltypename[type] : std::string("element"));
  s.prompthint = note.empty() ? kElementPickHint : note;
}

std::string besidenote(const model::Model& m, int made, int near) {
  double d2 = 0;
  for (int c = 0; c < 3; ++c) {
    const double dc = static_cast<double>(m.nodes(0, made, c)) - m.nodes(0, near, c);
    d2 += dc * dc;
  }
  const std::string n = std::to_string(near);
  return "New node " + std::to_string(made) + " lies " + pio::generalNumber(std::sqrt(d2), 3) + " from node " + n +
         ": Snap is off (Select > Snap picks node " + n + ")";
}

ClickPlace placeclick(Editor& e, int v) {
  const views::Camera cam = views::camera(e.views, v);
  ClickPlace c{0, 0, e.click.scaled};
  if (views::planeview(cam)) return c;
  PickKinds nodesonly;
  nodesonly.graphics = false;
  findnode(e.doc.model, e.picks, pickview(e, v), nodesonly);
  const int n = e.picks.picknode;
  const double d = e.picks.pickbest;
  e.picks.picknode = 0;
  if (n == 0) return c;
  const views::Layout layout = views::layoutof(e.views);
  const double ring = views::kNodeMarkerRadius / (layout.scalex > 0 ? layout.scalex : 1.0);
  const model::Model& m = e.doc.model;
  const double zoom = viewscale(e, v);
  const views::Point3 node{zoom * m.nodes(0, n, 0), zoom * m.nodes(0, n, 1), zoom * m.nodes(0, n, 2)};
  if (d <= ring) return {n, 0, node};
  if (d <= 2 * e.doc.options.unitlength) {
    const views::Projected q = views::Projection(cam, layout)(node);
    c.at = views::pointatdepth(cam, e.click.px, e.click.py, q.w);
    c.beside = n;
  }
  return c;
}

void graphicpoint(Editor& e, int v) {
  model::InputState& s = e.doc.input;
  const double zoom = viewscale(e, v);
  if (s.snap) {
    const views::Point3 at = pointsnap(e, v);
    s.refx = at.x / zoom;
    s.refy = at.y / zoom;
    s.refz = at.z / zoom;
    return;
  }
  const ClickPlace p = placeclick(e, v);
  if (p.node != 0) {
    const model::Model& m = e.doc.model;
    s.refx = m.nodes(0, p.node, 0);
    s.refy = m.nodes(0, p.node, 1);
    s.refz = m.nodes(0, p.node, 2);
  } else if (p.beside != 0) {
    s.refx = p.at.x / zoom;
    s.refy = p.at.y / zoom;
    s.refz = p.at.z / zoom;
  }
}

AddPoint addpoint(Editor& e, int v) {
  AddPoint a;
  e.picks.picknode = 0;
  if (e.doc.input.snap) {
    a.at = pointsnap(e, v);
    a.node = e.picks.picknode;
    const views::Point3& c = e.click.scaled;
    a.free = a.node == 0 && a.at.x == c.x && a.at.y == c.y && a.at.z == c.z;
    return a;
  }
  const ClickPlace p = placeclick(e, v);
  a.node = p.node;
  a.at = p.at;
  a.free = p.node == 0;
  e.picks.picknode = p.node;
  return a;
}

void pickelementnode(Editor& e, int v) {
  const AddPoint a = addpoint(e, v);
  std::string note;
  if (a.node != 0) {
    appendnode(e.doc.selection, a.node);
  } else {
    // The node the pick lands beside: one the snap would have taken.
    PickKinds nodesonly;
    nodesonly.graphics = false;
    findnode(e.doc.model, e.picks, pickview(e, v), nodesonly);
    const int near = e.picks.picknode != 0 && e.picks.pickbest <= 2 * e.doc.options.unitlength ? e.picks.picknode : 0;
    if (addnode(e, v, a.at) != AddResult::Added) return;
    if (a.free)
      notemadebyclick(e.picks, e.doc.model, e.picks.picknode, views::camera(e.views, v), views::layoutof(e.views));
    if (near != 0) note = besidenote(e.doc.model, e.picks.picknode, near);
  }
  e.views.curcolor = e.views.colors.colselection;
  views::drawselnodes(e.views);
  addelement(e, v);
  elementpickprompt(e.doc, note);
  if (e.hooks.textcaption) e.hooks.textcaption();
}

}  // namespace editing
