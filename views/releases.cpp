// End-release marks: every released freedom of an element end as a short
// line along the element's local axis, translations thick, rotations thin
// and twice as long, in fixed colours.
#include "platform/ui/surface.h"
#include "views/elementdata.h"
#include "views/elements.h"

namespace views {

void drawendrelease(ViewState& s, int e, int end, int v) {
  if (!s.m || v < 1 || v > 4 || (end != 1 && end != 2)) return;
  const model::Model& m = *s.m;
  const auto& rel = m.endrelease;
  if (rel.data.empty() || !rel.inbounds(e, end, 6)) return;
  const ElementAxes a = elementaxes(m, e);
  if (!a.valid) return;  // empty slot, one node, degenerate or bad data
  if (!inviewset(s, v, e)) return;
  pui::DrawSurface* d = s.surface[v];  // never on the printer
  // base point: a tenth of the way in from the end for a line element,
  // the centre otherwise
  double b[3] = {a.cx, a.cy, a.cz};
  if (a.count == 2) {
    const int n1 = m.elements(e, 1), n2 = m.elements(e, 2);
    const double t = end == 1 ? 0.1 : 0.9;
    for (int k = 0; k < 3; ++k) {
      const double p1 = m.nodes(0, n1, k), p2 = m.nodes(0, n2, k);
      b[k] = p1 + t * (p2 - p1);
    }
  }
  if (d) d->lineWidth = 5;
  const Projection proj = projection(s, v);
  const float zoom = proj.camera().viewzoom;
  const double bx = zoom * b[0], by = zoom * b[1], bz = zoom * b[2];
  const Projected base = proj(bx, by, bz);
  if (!proj.inside(base)) return;
  const double x0 = base.x, y0 = base.y;
  static constexpr int kColors[7] = {0,
                                     rgb(255, 0, 0),  rgb(0, 255, 0),  rgb(0, 0, 255),
                                     rgb(255, 0, 50), rgb(0, 255, 50), rgb(50, 0, 255)};
  const model::Axis* axes[3] = {&a.e1, &a.e2, &a.e3};
  for (int k = 1; k <= 6; ++k) {
    if (k == 4 && d) d->lineWidth = 2;
    if (rel(e, end, k) != 1.0f) continue;
    const model::Axis& ax = *axes[(k - 1) % 3];
    const double len = (k <= 3 ? 1 : 2) * s.options.unitlength;
    const Projected tip = proj(bx + len * ax[0], by + len * ax[1], bz + len * ax[2]);
    if (d) d->line(x0, y0, tip.x, tip.y, kColors[k]);
  }
}

void drawallreleases(ViewState& s, int v) {
  if (!s.m) return;
  const int n = slotlimit(*s.m);
  for (int e = 1; e <= n; ++e) {
    drawendrelease(s, e, 1, v);
    drawendrelease(s, e, 2, v);
  }
  if (v >= 1 && v <= 4 && s.surface[v]) s.surface[v]->lineWidth = 1;
}

}  // namespace views
