// Filled element faces, the depth order of the elements and the
// hidden-line picture with its shading.
#include <QString>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

#include "platform/ui/questions.h"
#include "platform/ui/surface.h"
#include "views/elementdata.h"
#include "views/elements.h"
#include "views/screen.h"

namespace views {

namespace {

// With printerok off this gives null, so every printer step in the drawers below is skipped.
pui::DrawSurface* printerof(ViewState& s) { return s.options.printerok ? s.printer : nullptr; }

// The element label of a filled face: a later checked item replaces an
// earlier one in the order Number, Name, Type, Group.
QString facelabel(const model::Model& m, const LabelMarks& lm, int e, int t) {
  // Each checked mark overwrites the text. With Number and Group both checked and a valid group
  // index, the group name is returned. A number gets a leading space, and a name is used only when
  // e indexes elemname.
  QString text;
  if (lm.number) text = QStringLiteral(" ") + QString::number(e);
  if (lm.name && e < static_cast<int>(m.elemname.size())) text = QString::fromStdString(m.elemname[e]);
  if (lm.type && t >= 0 && t < static_cast<int>(m.eltypename.size()))
    text = QString::fromStdString(m.eltypename[t]);
  const int g = elementgroup(m, e);
  if (lm.group && g >= 0 && g < static_cast<int>(m.groupname.size()))
    text = QString::fromStdString(m.groupname[g]);
  return text;
}

}  // namespace

// Example: 1.25 cm at 2 px/cm is 2.5, which gives pixel 2, and 1.75 cm gives pixel 4. The clamp
// keeps the int cast from overflowing, and NaN fails both tests and becomes -2^30.
int topixel(double cm, double pixelspercm) {
  const double p = std::nearbyint(cm * pixelspercm);  // halves to the even number
  constexpr double kLimit = 1 << 30;                  // far points stay far, in range
  if (!(p > -kLimit)) return -(1 << 30);
  if (!(p < kLimit)) return 1 << 30;
  return static_cast<int>(p);
}

// The colours are set on every output before the checks below. So a call for element 0, for a view
// outside 1..4, or for an element outside the view set still leaves curcolor as the fore colour.
void drawfilledelem(ViewState& s, int e, int v, bool bare) {
  if (!s.m) return;
  model::Model& m = *s.m;
  pui::DrawSurface* printer = printerof(s);
  if (printer) printer->foreColor = s.curcolor;
  forviews(s, [&](pui::DrawSurface& d) { d.foreColor = s.curcolor; });
  if (e == 0 || v < 1 || v > 4 || !inviewset(s, v, e)) return;
  const ElementNodes en = elementnodes(m, e, nodelimit(m));
  if (en.count == 0) return;
  const int k = en.count;
  const LabelMarks lm = labelmarksfrom(s);
  // Two-node elements are drawn two wide, and with colour coding they are drawn in their group's
  // colour.
  const int width = k == 2 ? 2 : 1;
  if (k == 2 && lm.colorcode) {
    const int g = groupcolor(m, elementgroup(m, e));
    if (printer) printer->foreColor = g;
    forviews(s, [&](pui::DrawSurface& d) { d.foreColor = g; });
  }
  if (printer) printer->lineWidth = width;
  forviews(s, [&](pui::DrawSurface& d) { d.lineWidth = width; });
  // A bare face has its outline in the fill colour, so only the fill shows.
  if (bare) {
    if (printer) printer->foreColor = printer->fillColor;
    forviews(s, [](pui::DrawSurface& d) { d.foreColor = d.fillColor; });
  }
  const Camera c = camera(s, v);
  const Projection proj(c, layoutof(s));
  pui::DrawSurface* d = output(s, v);
  const double ppc = d ? d->pixelsPerCm() : s.options.drawscale;
  std::vector<QPoint>& pts = s.facepoints;
  pts.resize(static_cast<std::size_t>(k));
  double sumx = 0, sumy = 0;
  Projected p;
  for (int j = 1; j <= k; ++j) {
    // p keeps the last projected node, which is where the one-node symbol is drawn.
    p = proj(drawpoint(s, c, v, en.node[j]));
    sumx += p.x;
    sumy += p.y;
    pts[j - 1] = QPoint(topixel(p.x, ppc), topixel(p.y, ppc));
  }
  if (k == 1)
    drawsymbol(s, en.type, v, p.x, p.y);
  else if (d)
    d->polygon(pts);
  if (printer) printer->lineWidth = 1;
  forviews(s, [](pui::DrawSurface& d) { d.lineWidth = 1; });
  // label, view 1 only, undeformed drawing only
  if (v == 1 && s.undeformed == 1 && !lm.off) {
    setelemfont(s, s.surface[1]);
    setelemfont(s, printer);
    const QString text = facelabel(m, lm, e, en.type);
    const double size = s.options.elemfontsize;
    // The label is centred on the mean of the projected nodes. Example: a 4-character label at
    // size 10 is moved 0.4 left and 0.2 up.
    const double x = sumx / k - (text.size() / 2.0 * size) / 50;
    const double y = sumy / k - size / 50;
    if (pui::DrawSurface* out = output(s, 1)) {
      out->currentX = x;
      out->currentY = y;
      out->print(text);
    }
  }
  // node markers at the model positions
  if (!bare && facemarkers(s, v)) {
    forviews(s, [](pui::DrawSurface& d) { d.fillStyle = pui::FillStyle::Transparent; });
    if (printer) printer->fillStyle = pui::FillStyle::Transparent;
    drawelementnodes(s, v, en.node, k, false);
    // After drawing the markers the printer's fill goes back to solid. The views' fill style stays
    // transparent.
    if (printer) printer->fillStyle = pui::FillStyle::Solid;
  }
}

// ---- depth order -------------------------------------------------------------

namespace {

// Buffers of the depth order, kept between pictures.
struct OrderWork {
  // keys holds the depth keys, key is a working copy permuted along with slot, and tree is the
  // tournament.
  std::vector<double> keys, key;
  std::vector<int> slot, tree;
};

OrderWork& orderwork() {
  static OrderWork w;
  return w;
}

// The order of depthorder into w.slot (keys[1..n], keys[0] unused).
void orderinto(const std::vector<double>& keys, int n, OrderWork& w) {
  // A selection sort driven by a tournament tree. Each round moves the largest remaining key to
  // the end, so slot[1..n] ends up listing the rows by increasing key. NaN keys count as -infinity
  // and come first.
  std::vector<int>& slot = w.slot;
  std::vector<double>& key = w.key;
  slot.resize(static_cast<std::size_t>(n) + 1);
  key.resize(static_cast<std::size_t>(n) + 1);
  slot[0] = 0;
  key[0] = 0;
  for (int i = 1; i <= n; ++i) {
    slot[i] = i;
    key[i] = std::isnan(keys[i]) ? -std::numeric_limits<double>::infinity() : keys[i];
  }
  if (n < 2) return;
  // A tournament tree over rows 1..n: every node holds the row that wins
  // its range, the first row with the largest key (0: none). A row moved to
  // the end leaves the tournament: its leaf becomes 0.
  int size = 1;
  while (size < n) size <<= 1;
  std::vector<int>& tree = w.tree;
  tree.assign(2 * static_cast<std::size_t>(size), 0);
  auto better = [&](int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return key[b] > key[a] ? b : a;  // a lies before b: it wins a tie
  };
  for (int i = 1; i <= n; ++i) tree[size + i - 1] = i;
  for (int t = size - 1; t >= 1; --t) tree[t] = better(tree[2 * t], tree[2 * t + 1]);
  for (int last = n; last > 1; --last) {
    const int win = tree[1];
    // The tree holds positions, not rows. After the swap, leaf win still points at position win,
    // which now carries the key that was at last.
    std::swap(slot[win], slot[last]);
    std::swap(key[win], key[last]);
    tree[size + last - 1] = 0;
    // the paths of both leaves up to where they meet, then the rest once
    int a = (size + win - 1) / 2, b = (size + last - 1) / 2;
    for (; a != b; a /= 2, b /= 2) {
      tree[a] = better(tree[2 * a], tree[2 * a + 1]);
      tree[b] = better(tree[2 * b], tree[2 * b + 1]);
    }
    for (; a >= 1; a /= 2) tree[a] = better(tree[2 * a], tree[2 * a + 1]);
  }
}

}  // namespace

// Uses its own buffers, so the shared ones of depthsort are untouched. keys[0] is ignored, and an
// empty or one-entry vector gives {0}.
std::vector<int> depthorder(const std::vector<double>& keys) {
  OrderWork w;
  orderinto(keys, keys.empty() ? 0 : static_cast<int>(keys.size()) - 1, w);
  return w.slot;
}

// Ranks the elements 1..n of view v by the projected w of their centre. It writes the element into
// hiddensort(r,0) and its key into hiddensort(r,1) for rank r, and returns n, or 0 when there is
// nothing to sort.
int depthsort(ViewState& s, int v) {
  if (!s.m) return 0;
  const model::Model& m = *s.m;
  model::Array2<double>& hiddensort = s.doc.work.hiddensort;
  const int n = std::min(slotlimit(m), hiddensort.ubound0());
  if (n <= 0 || hiddensort.ubound1() < 1) return 0;
  const Camera c = camera(s, v);
  const Projection proj(c, layoutof(s));
  const int nodes = nodelimit(m);
  OrderWork& work = orderwork();
  std::vector<double>& keys = work.keys;
  keys.resize(static_cast<std::size_t>(n) + 1);
  // The depth of each element's centre.
  auto centres = [&](int first, int last) {
    for (int i = first; i < last; ++i) {
      const ElementNodes en = elementnodes(m, i, nodes);
      if (en.count == 0) {
        keys[i] = -std::numeric_limits<double>::infinity();  // never drawn
        continue;
      }
      float sum[3] = {0, 0, 0};
      for (int j = 1; j <= en.count; ++j)
        for (int q = 0; q < 3; ++q) sum[q] += m.nodes(0, en.node[j], q);
      const float div = static_cast<float>(en.count);
      // The node coordinates are averaged in float and scaled by the zoom, as the drawn points
      // are, before projection.
      const float x = c.viewzoom * (sum[0] / div);
      const float y = c.viewzoom * (sum[1] / div);
      const float z = c.viewzoom * (sum[2] / div);
      keys[i] = proj(x, y, z).w;
    }
  };
  // Each range writes only its own keys, so the parallel pieces never overlap. With referencedraw
  // set the keys are computed in one serial pass.
  if (s.referencedraw)
    centres(1, n + 1);
  else
    parallelrange(1, n + 1, 20000, centres);
  orderinto(keys, n, work);
  const std::vector<int>& order = work.slot;
  for (int r = 1; r <= n; ++r) {
    hiddensort(r, 0) = order[r];
    hiddensort(r, 1) = keys[order[r]];
  }
  return n;
}

// ---- shading and the picture --------------------------------------------------

namespace {

// Converts degrees to a unit vector: the azimuth turns from +x toward +y, and the elevation rises
// toward +z. Azimuth 90 with elevation 0 gives (0,1,0).
model::Axis lightdirection(double azimuth, double elevation) {
  const double a = azimuth * std::numbers::pi / 180, b = elevation * std::numbers::pi / 180;
  return {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
}

int shade(const model::Axis& n, const model::Axis& towardeye, const model::Axis& light, double intensity,
          int lightcolor, bool axisdisplay) {
  const double side = n[0] * towardeye[0] + n[1] * towardeye[1] + n[2] * towardeye[2];
  // A normal facing away from the eye is flipped, so both sides of a face light alike. In axis
  // display it is kept as it is.
  const double s = axisdisplay || side > 0 ? 1.0 : -1.0;
  const double nl = n[0] * light[0] + n[1] * light[1] + n[2] * light[2];
  const double i = intensity;
  // The intensity i sets the range. With i = 200, nl = 1 gives 255, nl = 0 gives 155 and nl = -1
  // gives 55. A non-finite value becomes white.
  const double value = 255 - i + std::floor(i * (1 + s * nl) / 2);
  const int c = std::isfinite(value) ? static_cast<int>(std::clamp(value, 0.0, 255.0)) : 255;
  int r = c, g = c, b = c;
  // The chosen light colour pins its channel at 255.
  if (lightcolor == 1) r = 255;
  if (lightcolor == 2) g = 255;
  if (lightcolor == 3) b = 255;
  return rgb(r, g, b);
}

}  // namespace

int shadecolor(const model::Axis& n, const model::Axis& towardeye, double lightazimuth,
               double lightelevation, double intensity, int lightcolor, bool axisdisplay) {
  return shade(n, towardeye, lightdirection(lightazimuth, lightelevation), intensity, lightcolor,
               axisdisplay);
}

namespace {

// Draws the depth order one element at a time with drawfilledelem, in the order of increasing key,
// so later faces cover earlier ones.
void hiddenperface(ViewState& s, int v) {
  model::Model& m = *s.m;
  pui::DrawSurface* printer = printerof(s);
  forviews(s, [&](pui::DrawSurface& d) { d.fillColor = s.colors.colhiddenfill; });
  if (printer) {
    printer->foreColor = s.colors.colmesh;
    printer->fillColor = s.colors.colhiddenfill;
    printer->fillStyle = pui::FillStyle::Solid;
    printer->lineStyle = pui::LineStyle::Solid;
  }
  try {
    const int n = depthsort(s, v);
    const bool shading = s.options.shadingon || s.shadeaxis != 0;
    const bool axisdisplay = s.shadeaxis >= 1 && s.shadeaxis <= 3;
    const bool colorcode = labelmarksfrom(s).colorcode;
    const Camera c = camera(s, v);
    const double ca = std::cos(static_cast<double>(c.viewazim)), sa = std::sin(static_cast<double>(c.viewazim));
    const double ce = std::cos(static_cast<double>(c.viewelev)), se = std::sin(static_cast<double>(c.viewelev));
    const model::Axis towardeye{ca * ce, sa * ce, se};
    const model::Axis light = lightdirection(s.options.lightazimuth, s.options.lightelevation);
    for (int row = 1; row <= n; ++row) {
      const int e = static_cast<int>(s.doc.work.hiddensort(row, 0));
      if (e < 1 || e > m.elements.ubound0() || m.elements(e, 0) == 0) continue;
      forviews(s, [](pui::DrawSurface& d) { d.fillStyle = pui::FillStyle::Solid; });
      // Element types with two nodes use elemfill, the rest colmesh.
      s.curcolor = m.typenodes(m.elements(e, 0)) == 2 ? s.colors.elemfill : s.colors.colmesh;
      if (shading) {
        const ElementAxes ax = elementaxes(m, e);
        const model::Axis& axis =
            axisdisplay ? (s.shadeaxis == 1 ? ax.e1 : s.shadeaxis == 2 ? ax.e2 : ax.e3) : ax.e3;
        const int face = shade(axis, towardeye, light, s.options.lightintensity, s.options.lightcolor, axisdisplay);
        // With colour coding, the views fill with the group colour, while the printer still gets
        // the shade.
        const int fill = colorcode ? groupcolor(m, elementgroup(m, e)) : face;
        forviews(s, [&](pui::DrawSurface& d) { d.fillColor = fill; });
        if (printer) printer->fillColor = face;
      }
      drawfilledelem(s, e, v);
      if (s.marks.localaxis) drawelemaxes(s, e, v);
    }
  } catch (const std::exception&) {
    // On a std::exception it shows the message and returns before the fill style is set back to
    // transparent.
    pui::msgbox(QStringLiteral("Error Hiddenline; Try agian"), pui::Buttons::Ok, pui::Icon::None);
    return;
  }
  forviews(s, [](pui::DrawSurface& d) { d.fillStyle = pui::FillStyle::Transparent; });
  if (printer) printer->fillStyle = pui::FillStyle::Transparent;
}

// What the hidden-line picture does with one row of the depth order.
struct HiddenRow {
  int e = 0;
  // None rows are skipped. Hidden rows are not drawn but still set the final colours, as
  // drawfilledelem sets them before its view-set check. Face rows are batched, and Symbol rows go
  // through drawfilledelem.
  enum Kind : signed char { None, Hidden, Face, Symbol } kind = None;  // Hidden: outside the set or no face
  int curcolor = 0, fill = 0, outline = 0, width = 1, count = 0;
  int node[4] = {};
};

// Kept between pictures, so a redraw allocates nothing once sized.
std::vector<HiddenRow>& hiddenrows() {
  static std::vector<HiddenRow> rows;
  return rows;
}

// The same picture as hiddenperface: the faces of the depth order with
// their node markers in one batch. A node marker drawn again later in the
// same place and colour is drawn only the last time: the picture is the
// same. The outputs are left in the state the face-by-face drawing leaves.
void hiddenbatched(ViewState& s, int v) {
  // Fills the rows in parallel, with each row written only by its own range, then draws them in
  // order into one DrawBatch. It then sets the colours, line width and facepoints that
  // hiddenperface would leave.
  model::Model& m = *s.m;
  pui::DrawSurface* out = output(s, v);
  forviews(s, [&](pui::DrawSurface& d) { d.fillColor = s.colors.colhiddenfill; });
  try {
    const int n = depthsort(s, v);
    const bool shading = s.options.shadingon || s.shadeaxis != 0;
    const bool axisdisplay = s.shadeaxis >= 1 && s.shadeaxis <= 3;
    const bool colorcode = labelmarksfrom(s).colorcode;
    const bool markers = facemarkers(s, v);
    const Camera c = camera(s, v);
    const double ca = std::cos(static_cast<double>(c.viewazim)), sa = std::sin(static_cast<double>(c.viewazim));
    const double ce = std::cos(static_cast<double>(c.viewelev)), se = std::sin(static_cast<double>(c.viewelev));
    const model::Axis towardeye{ca * ce, sa * ce, se};
    const model::Axis light = lightdirection(s.options.lightazimuth, s.options.lightelevation);
    const int lim = nodelimit(m);
    BatchWork& w = batchwork();
    std::vector<HiddenRow>& hrows = hiddenrows();
    hrows.resize(static_cast<std::size_t>(std::max(n, 0)) + 1);
    parallelrange(1, n + 1, 8000, [&](int first, int last) {
      for (int r = first; r < last; ++r) {
        HiddenRow& row = hrows[r];
        const int e = static_cast<int>(s.doc.work.hiddensort(r, 0));
        row.e = e;
        row.kind = HiddenRow::None;
        if (e < 1 || e > m.elements.ubound0() || m.elements(e, 0) == 0) continue;
        row.kind = HiddenRow::Hidden;
        row.curcolor = m.typenodes(m.elements(e, 0)) == 2 ? s.colors.elemfill : s.colors.colmesh;
        // The fill is worked out before the view-set check because hiddenperface sets it for every
        // valid row.
        row.fill = s.colors.colhiddenfill;
        if (shading) {
          const ElementAxes ax = elementaxes(m, e);
          const model::Axis& axis =
              axisdisplay ? (s.shadeaxis == 1 ? ax.e1 : s.shadeaxis == 2 ? ax.e2 : ax.e3) : ax.e3;
          const int face = shade(axis, towardeye, light, s.options.lightintensity, s.options.lightcolor, axisdisplay);
          row.fill = colorcode ? groupcolor(m, elementgroup(m, e)) : face;
        }
        if (!inviewset(s, v, e)) continue;
        const ElementNodes en = elementnodes(m, e, lim);
        if (en.count == 0) continue;
        row.count = en.count;
        for (int j = 0; j < en.count; ++j) row.node[j] = en.node[j + 1];
        row.kind = en.count == 1 ? HiddenRow::Symbol : HiddenRow::Face;
        row.width = en.count == 2 ? 2 : 1;
        row.outline = en.count == 2 && colorcode ? groupcolor(m, elementgroup(m, e)) : row.curcolor;
      }
    });
    drawpositions(s, v, out->pixelsPerCm(), w.draw);
    if (markers) {
      modelpositions(s, v, w.model);
      // lastmarker[node] becomes the last Face or Symbol row that uses the node. Only that row
      // draws its marker, since later faces would paint over earlier ones. A Symbol row draws its
      // own markers through drawfilledelem.
      w.lastmarker.assign(static_cast<std::size_t>(lim) + 1, 0);
      for (int r = 1; r <= n; ++r)
        if (hrows[r].kind >= HiddenRow::Face)
          for (int j = 0; j < hrows[r].count; ++j) w.lastmarker[hrows[r].node[j]] = r;
    }
    pui::DrawBatch& b = w.batch;
    b.clear();
    QPoint pts[4];
    int lastvalid = 0, lastdrawn = 0;
    for (int r = 1; r <= n; ++r) {
      const HiddenRow& row = hrows[r];
      if (row.kind == HiddenRow::None) continue;
      lastvalid = r;
      if (row.kind == HiddenRow::Hidden) continue;
      lastdrawn = r;
      if (row.kind == HiddenRow::Symbol) {
        // The batch is flushed first, so the faces before the symbol land on the output before it.
        out->draw(b);
        b.clear();
        forviews(s, [](pui::DrawSurface& d) { d.fillStyle = pui::FillStyle::Solid; });
        s.curcolor = row.curcolor;
        if (shading) forviews(s, [&](pui::DrawSurface& d) { d.fillColor = row.fill; });
        drawfilledelem(s, row.e, v);
        continue;
      }
      for (int j = 0; j < row.count; ++j) pts[j] = QPoint(w.draw.px[row.node[j]], w.draw.py[row.node[j]]);
      b.polygon(pts, row.count, row.outline, row.fill, pui::FillStyle::Solid, row.width);
      if (markers)
        for (int j = 0; j < row.count; ++j) {
          const int node = row.node[j];
          if (w.lastmarker[node] == r)
            b.circle(w.model.x[node], w.model.y[node], kNodeMarkerRadius, s.colors.colnodes, row.fill,
                     pui::FillStyle::Transparent, 1);
        }
    }
    out->draw(b);
    b.clear();
    // the state of the outputs after the last face
    if (lastvalid) {
      const HiddenRow& row = hrows[lastvalid];
      s.curcolor = row.curcolor;
      const int fore = row.kind == HiddenRow::Face ? row.outline : row.curcolor;
      forviews(s, [&](pui::DrawSurface& d) {
        d.foreColor = fore;
        if (shading) d.fillColor = row.fill;
      });
    }
    if (lastdrawn) {
      const HiddenRow& row = hrows[lastdrawn];
      forviews(s, [](pui::DrawSurface& d) { d.lineWidth = 1; });
      s.facepoints.resize(static_cast<std::size_t>(row.count));
      for (int j = 0; j < row.count; ++j)
        s.facepoints[j] = QPoint(w.draw.px[row.node[j]], w.draw.py[row.node[j]]);
      if (markers && s.surface[1]) {
        const int fore = s.surface[1]->foreColor;
        setnodefont(s, s.surface[1]);
        // setnodefont may change the fore colour. When a hidden row followed the last drawn face,
        // that row's fore colour, set above, is put back.
        if (lastdrawn != lastvalid) s.surface[1]->foreColor = fore;
      }
    }
  } catch (const std::exception&) {
    pui::msgbox(QStringLiteral("Error Hiddenline; Try agian"), pui::Buttons::Ok, pui::Icon::None);
    return;
  }
  forviews(s, [](pui::DrawSurface& d) { d.fillStyle = pui::FillStyle::Transparent; });
}

}  // namespace

void Hiddenline(ViewState& s, int v) {
  if (!s.m) return;
  // The batched path is taken only when the state allows it and no local axes are asked for.
  if (batchable(s, v) && !s.marks.localaxis)  // local axes are drawn between the faces
    hiddenbatched(s, v);
  else
    hiddenperface(s, v);
}

}  // namespace views
