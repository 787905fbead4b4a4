// Local axes of the elements: computation and the local-axes layer.
#include <cmath>
#include <numbers>

#include "platform/ui/surface.h"
#include "views/elementdata.h"
#include "views/elements.h"

namespace views {

namespace {

using model::Axis;

// a / |a|; false for a vector of length 0 (or not finite).
bool unit(Axis& a) {
  const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (!(l > 0.0) || !std::isfinite(l)) return false;
  for (double& c : a) c /= l;
  return true;
}

Axis cross(const Axis& a, const Axis& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

ElementAxes elementaxes(const model::Model& m, int e) {
  ElementAxes a;
  const ElementNodes en = elementnodes(m, e, nodelimit(m));
  a.type = en.type;
  a.count = en.count;
  if (en.count < 2) return a;
  Axis p[5];
  float sum[3] = {0, 0, 0};
  for (int i = 1; i <= en.count; ++i)
    for (int k = 0; k < 3; ++k) {
      const float c = m.nodes(0, en.node[i], k);
      p[i][k] = c;
      sum[k] += c;
    }
  const float div = static_cast<float>(en.count);
  a.cx = sum[0] / div;
  a.cy = sum[1] / div;
  a.cz = sum[2] / div;
  bool ok = true;
  if (en.count == 4) {
    Axis s;
    for (int k = 0; k < 3; ++k) {
      a.e1[k] = ((p[2][k] + p[3][k]) - (p[1][k] + p[4][k])) / 2;
      s[k] = (p[4][k] - p[1][k]) / 2;
    }
    ok = unit(a.e1);
    a.e3 = cross(a.e1, s);
    ok = ok && unit(a.e3);
    a.e2 = cross(a.e3, a.e1);
    ok = ok && unit(a.e2);
  } else if (en.count == 3) {
    Axis s;
    for (int k = 0; k < 3; ++k) {
      a.e1[k] = p[2][k] - p[1][k];
      s[k] = p[3][k] - p[1][k];
    }
    ok = unit(a.e1) && unit(s);
    a.e3 = cross(a.e1, s);
    ok = ok && unit(a.e3);
    a.e2 = cross(a.e3, a.e1);
    ok = ok && unit(a.e2);
  } else {
    for (int k = 0; k < 3; ++k) a.e1[k] = p[2][k] - p[1][k];
    ok = unit(a.e1);
    if (ok) model::linesectionaxes(a.e1, a.e2, a.e3);
  }
  if (!ok) {
    a.e1 = a.e2 = a.e3 = Axis{};
    return a;
  }
  a.valid = true;
  elemaxes(m, e, a);
  return a;
}

void elemaxes(const model::Model& m, int e, ElementAxes& a) {
  if (!a.valid) return;
  if (a.count == 2) {
    const int g = elementgroup(m, e);
    const double held = m.groupprop.inbounds(g, model::kSectionRotation) ? m.groupprop(g, model::kSectionRotation) : 0.0;
    const double deg = model::sectionrotation(a.type, held);
    const double b = deg * std::numbers::pi / 180;
    if (b != 0 && std::isfinite(b)) model::turnsection(b, a.e2, a.e3);
  } else if (a.count == 3 || a.count == 4) {
    const double r = e >= 0 && e < static_cast<int>(m.elemrot.size()) ? m.elemrot[e] : 0.0;
    if (r != 0 && std::isfinite(r)) model::turninplane(r, a.e1, a.e2);
  }
}

ElementAxes drawelemaxes(ViewState& s, int e, int v) {
  if (!s.m) return {};
  const ElementAxes a = elementaxes(*s.m, e);
  if (!a.valid || v < 1 || v > 4 || !inviewset(s, v, e)) return a;
  drawaxes(s, a, v, s.surface[v]);  // the picture only, never the printer
  return a;
}

void drawaxes(ViewState& s, const ElementAxes& a, int v, pui::DrawSurface* d) {
  if (!a.valid || v < 1 || v > 4) return;
  const Projection proj = projection(s, v);
  const float zoom = proj.camera().viewzoom;
  const float cx = zoom * a.cx, cy = zoom * a.cy, cz = zoom * a.cz;
  const Projected centre = proj(cx, cy, cz);
  const double x0 = centre.x, y0 = centre.y;
  const model::Axis* axes[3] = {&a.e1, &a.e2, &a.e3};
  double ends[3][2];
  const double len = 2 * s.options.unitlength;
  for (int k = 0; k < 3; ++k) {
    const Projected end = proj(cx + len * (*axes[k])[0], cy + len * (*axes[k])[1], cz + len * (*axes[k])[2]);
    ends[k][0] = end.x;
    ends[k][1] = end.y;
  }
  s.linex1 = ends[0][0];
  s.liney1 = ends[0][1];
  s.linex2 = ends[1][0];
  s.liney2 = ends[1][1];
  if (!d) return;
  static constexpr int kColors[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
  for (int k = 0; k < 3; ++k) d->line(x0, y0, ends[k][0], ends[k][1], kColors[k]);
}

void drawallaxes(ViewState& s, int v) {
  if (!s.m) return;
  const int n = slotlimit(*s.m);
  for (int e = 1; e <= n; ++e) drawelemaxes(s, e, v);
}

}  // namespace views
