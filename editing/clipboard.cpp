#include "editing/clipboard.h"

#include <algorithm>
#include <vector>

#include "editing/selection.h"
#include "model/pack.h"
#include "views/elementdata.h"

namespace editing {

namespace {

int entitylimit(const model::Model& m) {
  return m.graphics.data.empty() ? 0 : std::clamp(m.graphiccount(), 0, m.graphics.ubound0());
}

}  // namespace

SelectKinds selectkinds(const model::MenuMarks& menus) {
  using model::Mark;
  return SelectKinds{menus.checked(Mark::SelectNodes), menus.checked(Mark::SelectElements),
                     menus.checked(Mark::SelectPatches), menus.checked(Mark::SelectGraphics)};
}

void copyselected(model::Document& d, const SelectKinds& k) {
  model::Model& m = d.model;
  model::WorkTables& w = d.work;
  model::Selection& s = d.selection;
  w.tmpnodes(0, 0) = 0;
  w.tmpelements(0, 0) = 0;
  w.tmpgraphics(0, 0, 0) = 0;

  if (k.nodes || k.elements) {
    if (!k.nodes) selnodesofelems(s, m);
    const int count = views::nodelimit(m);
    // Temporary row of each model node taken, 0 = not taken.
    std::vector<int> row(static_cast<std::size_t>(count) + 1, 0);
    int tn = 0;
    auto take = [&](int n) {
      if (n < 1 || n > count || row[n] != 0 || tn >= w.tmpnodes.ubound0()) return;
      row[n] = ++tn;
      w.tmpnodes(tn, 0) = static_cast<float>(n);
      for (int c = 0; c < 3; ++c) w.tmpnodes(tn, c + 1) = m.nodes(0, n, c);
    };
    const int nsel = nodecount(s);
    for (int i = 1; i <= nsel; ++i) take(s.selnodes[i]);

    int te = 0;
    if (k.elements) {
      const int esel = elemcount(s);
      for (int i = 1; i <= esel && te < w.tmpelements.ubound0(); ++i) {
        const int e = s.selelems[i];
        const views::ElementNodes en = views::elementnodes(m, e, count);
        if (en.count == 0) continue;
        for (int j = 1; j <= en.count; ++j) take(en.node[j]);  // missing nodes come along
        ++te;
        w.tmpelements(te, 0) = en.type;
        for (int j = 1; j <= 4; ++j) w.tmpelements(te, j) = j <= en.count ? row[en.node[j]] : 0;
        w.tmpelements(te, 5) = views::elementgroup(m, e);
      }
    }
    w.tmpnodes(0, 0) = static_cast<float>(tn);
    w.tmpelements(0, 0) = te;
  }

  if (k.graphics) {
    const int limit = entitylimit(m);
    const int gsel = graphiccount(s);
    int tg = 0;
    for (int i = 1; i <= gsel && tg < w.tmpgraphics.ubound0(); ++i) {
      const int g = s.selgraphics(i, 0);
      if (g < 1 || g > limit) continue;
      ++tg;
      for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c) w.tmpgraphics(tg, r, c) = m.graphics(g, r, c);
    }
    w.tmpgraphics(0, 0, 0) = static_cast<float>(tg);
  }
}

PasteResult pasteselected(model::Document& d, PickState& p, model::MenuMarks* menus) {
  model::Model& m = d.model;
  const model::WorkTables& w = d.work;
  model::Selection& s = d.selection;
  d.input.pasted = false;

  const int tn = static_cast<int>(w.tmpnodes(0, 0));
  const int te = w.tmpelements(0, 0);
  const int tg = static_cast<int>(w.tmpgraphics(0, 0, 0));
  if (tn <= 0 && te <= 0 && tg <= 0) return PasteResult::Nothing;
  if (tn < 0 || te < 0 || tg < 0 || tn > w.tmpnodes.ubound0() || te > w.tmpelements.ubound0() ||
      tg > w.tmpgraphics.ubound0())
    return PasteResult::Invalid;
  for (int i = 1; i <= te; ++i) {
    const int k = m.typenodes(w.tmpelements(i, 0));
    if (k < 1 || k > 4) return PasteResult::Invalid;
    for (int j = 1; j <= k; ++j)
      if (w.tmpelements(i, j) < 1 || w.tmpelements(i, j) > tn) return PasteResult::Invalid;
  }

  const int N = views::nodelimit(m);
  const int E = views::slotlimit(m);
  const int G = entitylimit(m);
  if (static_cast<long long>(N) + tn > m.nodes.ubound1() ||
      static_cast<long long>(E) + te > m.elements.ubound0() ||
      static_cast<long long>(G) + tg > m.graphics.ubound0() ||
      3LL * tg > s.selgpoints.ubound0())
    return PasteResult::Full;

  if (te > 0 && menus) {
    menus->setchecked(model::Mark::SelectNodes, true);
    menus->setchecked(model::Mark::SelectElements, false);
  }
  clearelems(s);
  cleargraphics(s);

  // Nodes, where their source lay.
  clearnodes(s);
  for (int i = 1; i <= tn; ++i) {
    const int n = N + i;
    for (int c = 0; c < 3; ++c) {
      m.nodes(0, n, c) = w.tmpnodes(i, c + 1);
      m.nodes(1, n, c) = 0;
    }
    m.nodes(0, n, 3) = 0;
    m.nodename[n].clear();
    appendnode(s, n);
  }
  m.nodes(0, 0, 0) = static_cast<float>(N + tn);

  // Elements, marked for the active view.
  const int v = std::clamp(d.viewsets.activeview, 1, 4);
  model::Array2<std::uint8_t>& flags = d.work.elemviewflag;
  for (int i = 1; i <= te; ++i) {
    const int e = E + i;
    model::clearslot(d, e);
    const int type = w.tmpelements(i, 0);
    const int k = m.typenodes(type);
    m.elements(e, 0) = type;
    for (int j = 1; j <= k; ++j) m.elements(e, j) = N + w.tmpelements(i, j);
    m.elemgroup[e] = w.tmpelements(i, 5);
    if (flags.inbounds(v, e)) flags(v, e) = 1;
    appendelem(s, e);
  }
  if (te > 0) {
    m.elements(0, 0) = E + te;
    d.viewsets.viewcount[v] += te;
  }

  // Graphic entities; their points become the selected points.
  if (tg > 0) {
    cleargpoints(s);
    for (int i = 1; i <= tg; ++i) {
      const int g = G + i;
      for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c) m.graphics(g, r, c) = w.tmpgraphics(i, r, c);
      const float kind = m.graphics(g, 0, 0);
      appendgpoint(s, g, 1);
      appendgpoint(s, g, 2);
      if (kind == 2 || kind == 3) appendgpoint(s, g, 3);
    }
    m.graphics(0, 0, 0) = static_cast<float>(G + tg);
  }

  p.picknode = m.nodecount();
  m.modelchanged = 1;
  return PasteResult::Pasted;
}

}  // namespace editing
