/*
 * Runs the steps of the 2D mesh dialog on the document. Edges are picked into `patchsides` and
 * labelled with their node counts. The labels are then checked against the mesh kind and the
 * model's declared sizes. A preview is built into the temporary node and element tables, and an
 * accepted preview is pasted into the model as a new patch. `Mesh2d` carries the edge labels, the
 * edge being picked, the message for the user and whether a preview exists. `acceptmesh` refuses
 * until `generatemesh` has succeeded, and it ends with `resetmesh`.
 */
#include "geometry/mesher2d.h"

#include <algorithm>

#include "editing/add.h"
#include "editing/clipboard.h"
#include "editing/merge.h"
#include "editing/selection.h"
#include "geometry/patchmesh.h"
#include "loads/modelcheck.h"
#include "model/connectivity.h"

namespace geometry {

namespace {

// The number a count label shows; -1 for "Not defined".
long long labelcount(const Mesh2d& w, int e) {
  const std::string& t = w.edgelabel[e];
  if (t.empty() || t == kNotDefined) return -1;
  // A label that does not parse as a number counts as undefined, the same as `kNotDefined`.
  try {
    return std::stoll(t);
  } catch (...) {
    return -1;
  }
}

}  // namespace

MeshType meshtypeof(const std::string& kind) {
  if (kind == "Quad") return {4, true, 4};
  if (kind == "Triang") return {3, true, 3};
  if (kind == "Transit") return {3, false, 4};
  if (kind == "Line") return {1, true, 2};
  return {};
}

std::vector<int> elementtypesfor(const model::Model& m, int nodes) {
  std::vector<int> out;
  // Type numbers run from 0 up to the smaller of the declared type count and the catalogue bound,
  // inclusive.
  for (int t = 0; t <= std::min(m.neltypes, model::kCatalogueBound); ++t)
    if (m.typenodes(t) == nodes) out.push_back(t);
  return out;
}

int edgenodecount(const model::Model& m, const std::vector<int>& g) {
  long long n = 1;
  for (int e : g)
    if (validentity(m.graphics, e)) n += divisionof(m.graphics, e).n;
  // Nodes of a chain of entities are the sum of their divisions plus one: entities with 3 and 4
  // divisions give 8 nodes. The sum is capped at 2^30 so it fits an int.
  return static_cast<int>(std::min<long long>(n, 1 << 30));
}

int storeedge(model::Document& d, Mesh2d& w) {
  // `picking` holds the index 0..3 of the edge being picked, and edge s is that index plus one. It
  // is reset to -1, so a later selection is stored only after another edge is armed.
  if (w.picking < 0 || w.picking > 3) return 0;
  const int s = w.picking + 1;
  w.picking = -1;
  auto& sides = d.work.patchsides;
  const auto& list = d.selection.selgraphics;
  // The entity count is clamped to both the selection's bound and the width of a `patchsides` row.
  const int n = std::clamp(list(0, 0), 0, std::min(list.ubound0(), sides.ubound1()));
  std::vector<int> picked;
  for (int i = 1; i <= n; ++i) picked.push_back(list(i, 0));
  sides(s, 0) = n;
  for (int i = 1; i <= n; ++i) sides(s, i) = picked[i - 1];
  if (n == 0) {
    w.edgelabel[s] = kNotDefined;
    w.message = " No graphic elements picked: Edge " + std::to_string(s) + " is not defined. ";
  } else {
    w.edgelabel[s] = std::to_string(edgenodecount(d.model, picked));
  }
  return s;
}

bool checkedges(model::Document& d, Mesh2d& w) {
  const std::string& kind = d.current.patchkind;
  bool ok = true;
  w.message.clear();
  const auto& l = w.edgelabel;
  if (kind == "Quad") {
    // Labels are compared as texts, so two edges that both show "Not defined" count as equal here.
    if (l[1] != l[2]) {
      w.message = " Number of nodes of Edge 1 and Edge 2 should be equal. ";
      ok = false;
    }
    if (l[3] != l[4]) {
      w.message += " Number of nodes of Edge 3 and Edge 4 should be equal. ";
      ok = false;
    }
  } else if (kind == "Triang") {
    if (l[1] != l[2] || l[2] != l[3]) {
      w.message = " Number of nodes of Edge 1, Edge 2 and Edge 3 should be equal. ";
      ok = false;
    }
  }
  // Undefined labels give -1, so they never exceed the edge limit. Each edge over the limit
  // replaces the message, so the last such edge is the one named.
  for (int e = 1; e <= 4; ++e)
    if (labelcount(w, e) > d.model.sizes().nedge) {
      w.message = " To many nodes on edge  " + std::to_string(e) + " ";
      ok = false;
    }
  return ok;
}

bool checksize(model::Document& d, Mesh2d& w) {
  const model::Model& m = d.model;
  const std::string& kind = d.current.patchkind;
  w.message.clear();
  const MeshType t = meshtypeof(kind);
  // The edges the estimate needs must have been picked.
  for (int e : {1, 3}) {
    // A Line mesh needs only edge 1, and a mesh type with fewer edges skips the edges it lacks.
    if (e > t.edges || (kind == "Line" && e == 3)) continue;
    if (labelcount(w, e) < 0) {
      w.message = " Edge " + std::to_string(e) + " is not defined. ";
      return false;
    }
  }
  const long long a = labelcount(w, 1), c = labelcount(w, 3);
  long long nodes = 0, elements = 0;
  if (kind == "Quad") {
    // With a = 5 and c = 4 this gives 20 + 10 + 8 = 38 nodes and 4 * 3 = 12 elements.
    nodes = a * c + 2 * a + 2 * c;
    elements = (a - 1) * (c - 1);
  } else if (kind == "Triang") {
    nodes = a * c + 3 * a;
    elements = (a - 1) * (c - 1);
  } else if (kind == "Line") {
    nodes = 2 * a;
    elements = a - 1;
  } else {
    // Kinds without an estimate, such as Transit, pass unchecked.
    return true;
  }
  bool ok = true;
  // Both checks run, so when both fail the message names the elements.
  if (m.nodecount() + nodes > m.sizes().nn) {
    m.say(editing::kModelFullMessage);
    w.message = " Too many nodes, increase node declaration. ";
    ok = false;
  }
  if (m.slotcount() + elements > m.sizes().ne) {
    m.say(editing::kModelFullMessage);
    w.message = " Too many elements, increase element declaration. ";
    ok = false;
  }
  return ok;
}

bool generatemesh(model::Document& d, Mesh2d& w) {
  const MeshType t = meshtypeof(d.current.patchkind);
  // The chosen element type must have exactly the node count that the mesh type builds.
  if (!t.generate || t.nodes == 0 || d.model.typenodes(d.current.curelemtype) != t.nodes) {
    w.message = " Choose a mesh type and an element type that can be generated. ";
    return false;
  }
  if (!checkedges(d, w) || !checksize(d, w)) return false;
  // A repeated Generate replaces the preview.
  w.generated = false;
  d.work.tmpnodes(0, 0) = 0;
  d.work.tmpelements(0, 0) = 0;
  PatchDef def;
  def.kind = d.current.patchkind;
  def.elemtype = d.current.curelemtype;
  def.group = d.current.curgroup;
  const auto& sides = d.work.patchsides;
  for (int s = 1; s <= t.edges; ++s)
    for (int k = 1; k <= std::clamp(sides(s, 0), 0, sides.ubound1()); ++k) def.sides[s].push_back(sides(s, k));
  Mesher ms = drawnmesher(d);
  ms.mergetol = d.options.mergetol;
  // Messages from the patch builder go straight into the dialog's message.
  ms.say = [&w](const std::string& text) { w.message = text; };
  std::vector<PatchDef> defs{def};
  const bool ok = buildpatches(ms, defs);
  w.generated = ok;
  return ok;
}

void resetmesh(model::Document& d, Mesh2d& w) {
  d.selection.selgraphics(0, 0) = 0;
  d.work.tmpnodes(0, 0) = 0;
  d.work.tmpelements(0, 0) = 0;
  d.input.pasted = false;
  model::leave(d.input, model::Mode::Move);
  editing::clearnodes(d.selection);
  editing::clearelems(d.selection);
  w.generated = false;
}

int mergeaccepted(model::Document& d) {
  int merged = 0;
  if (d.options.automergenodes && editing::nodecount(d.selection) > 0)
    merged = editing::findmergenodes(d, d.options.mergetol);
  if (d.options.automergeelems && editing::elemcount(d.selection) > 0) editing::mergeelements(d);
  return merged;
}

bool acceptmesh(model::Document& d, Mesh2d& w, editing::PickState& picks, model::MenuMarks* menus) {
  if (!w.generated) return false;
  model::Model& m = d.model;
  model::InputState& sh = d.input;
  Mesher ms = drawnmesher(d);
  ms.patchkind = d.current.patchkind;
  ms.elemtype = d.current.curelemtype;
  ms.group = d.current.curgroup;
  const int np = m.patchcount() + 1;
  // The new patch number must fit both the patch limit and the table.
  if (np > std::min(model::kMaxPatches, m.patches.ubound0())) {
    w.message = " The patch table is full. ";
    return false;
  }
  d.work.tmpgraphics(0, 0, 0) = 0;
  // The preview becomes model nodes and elements only through the paste, and a failed paste stops
  // before any patch is recorded.
  if (editing::pasteselected(d, picks, menus) != editing::PasteResult::Pasted) {
    m.say(editing::kModelFullMessage);
    w.message = " Too many nodes or elements, increase the model declaration. ";
    return false;
  }
  // The patch is stored first, then the count is raised to include it.
  addpatch(ms, np);
  m.patches(0, 0, 0) = np;
  d.work.tmpnodes(0, 0) = 0;
  d.work.tmpelements(0, 0) = 0;
  sh.pasted = false;
  model::leave(sh, model::Mode::Move);
  // The number of merged nodes is not used here.
  mergeaccepted(d);
  editing::clearnodes(d.selection);
  editing::clearelems(d.selection);
  // The local axes of the group's elements made to agree, each element's
  // angle stored.
  model::elemelemtable(d);
  loads::AxisCheck check;
  check.homogenize = true;
  std::vector<char> visited;
  loads::browsgroup(d, check, d.current.curgroup, {}, visited);
  model::nodeelemtable(d);
  if (menus) {
    model::selectonly(*menus, model::Mark::SelectGraphics);
  }
  // The reset clears `generated`, so the same preview cannot be accepted twice.
  resetmesh(d, w);
  return true;
}

}  // namespace geometry
