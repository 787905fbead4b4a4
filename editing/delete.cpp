#include "editing/delete.h"

#include <algorithm>
#include <vector>

#include "editing/selection.h"
#include "model/document.h"
#include "model/pack.h"
#include "views/elementdata.h"

namespace editing {

namespace {

void call(const std::function<void()>& f) {
  if (f) f();
}

// Patches that name a graphic entity that is deleted (kind 0) or missing
// get shape 0; returns how many.
int dropbrokenpatches(model::Model& m) {
  if (m.patches.data.empty()) return 0;
  const int entities =
      m.graphics.data.empty() ? 0 : std::clamp(m.graphiccount(), 0, m.graphics.ubound0());
  const int count = std::clamp(m.patchcount(), 0, m.patches.ubound0());
  int dropped = 0;
  for (int p = 1; p <= count; ++p) {
    const int sides = std::clamp(m.patches(p, 0, 0), 0, m.patches.ubound1());
    bool broken = false;
    for (int s = 1; s <= sides && !broken; ++s) {
      const int k = std::clamp(m.patches(p, s, 0), 0, m.patches.ubound2());
      for (int j = 1; j <= k && !broken; ++j) {
        const int g = m.patches(p, s, j);
        broken = g < 1 || g > entities || m.graphics(g, 0, 0) == 0;
      }
    }
    if (broken) {
      m.patches(p, 0, 0) = 0;
      ++dropped;
    }
  }
  return dropped;
}

}  // namespace

std::string patchesremovedtext(int n) {
  return std::to_string(n) + (n == 1 ? " patch" : " patches") +
         " removed with the deleted graphics";
}

DeleteResult deleteselected(model::Document& d, const SelectKinds& k, const DeleteDraw& draw) {
  model::Model& m = d.model;
  model::Selection& s = d.selection;
  DeleteResult r;

  // 1. Patches.
  if (patchcount(s) > 0 && k.patches) {
    call(draw.erasepatches);
    const int count = m.patches.data.empty() ? 0 : std::clamp(m.patchcount(), 0, m.patches.ubound0());
    for (int i = 1; i <= patchcount(s); ++i) {
      const int p = s.selpatches[i];
      if (p >= 1 && p <= count) m.patches(p, 0, 0) = 0;
    }
    clearpatches(s);
    model::packpatches(m);
  }

  // 2. Elements, with their nodes listed for the node branch.
  if (elemcount(s) > 0 && k.elements) {
    selnodesofelems(s, m);
    call(draw.eraseelements);
    const int slots = views::slotlimit(m);
    for (int i = 1; i <= elemcount(s); ++i) {
      const int e = s.selelems[i];
      if (e >= 1 && e <= slots) m.elements(e, 0) = 0;
    }
    clearelems(s);
    model::packelements(d);
    r.renumbered = true;
  }

  // 3. Nodes that no element uses.
  if (nodecount(s) > 0 && (k.nodes || k.elements)) {
    call(draw.unmarknodes);
    bool stayed = false;
    const model::NodeMap map = model::packnodes(m, s.selnodes, stayed);
    r.nodesstayed = stayed && !k.elements;
    model::renumbernoderefs(m, map);
    call(draw.erasenodes);
    model::movenodes(m, map);
    clearnodes(s);
    if (map.newcount != map.oldcount) r.renumbered = true;
  }

  // 4. Graphic entities: kind 0 until the next save packs them; the
  // patches built on them go now.
  if (graphiccount(s) > 0) {
    call(draw.erasegraphics);
    const int entities =
        m.graphics.data.empty() ? 0 : std::clamp(m.graphiccount(), 0, m.graphics.ubound0());
    for (int i = 1; i <= graphiccount(s); ++i) {
      const int g = s.selgraphics(i, 0);
      if (g >= 1 && g <= entities) m.graphics(g, 0, 0) = 0;
    }
    cleargraphics(s);
    cleargpoints(s);
    r.patchesremoved = dropbrokenpatches(m);
    if (r.patchesremoved > 0) {
      model::packpatches(m);
      clearpatches(s);
    }
  }

  // 5. Constraints and loads of what went.
  model::deletenodeattrs(m);
  if (r.renumbered) model::clearresults(d);

  // 6. The interaction is back to selecting.
  d.input.pasted = false;
  model::leave(d.input, model::Mode::Move);
  d.input.promptverb = "Select";
  d.input.prompthint.clear();
  return r;
}

}  // namespace editing
