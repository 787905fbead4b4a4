#include "views/extents.h"

#include <algorithm>
#include <cmath>

namespace views {

void fitcamera(const Extents& e, const Layout& l, double unitlength, Camera& c) {
  if (!e.any) {
    c.viewx = c.viewy = c.viewz = 0;
    c.viewzoom = 1;
    return;
  }
  const double dx = e.xmax - e.xmin, dy = e.ymax - e.ymin, dz = e.zmax - e.zmin;
  c.viewx = static_cast<float>((e.xmin + e.xmax) / 2);
  c.viewy = static_cast<float>((e.ymin + e.ymax) / 2);
  c.viewz = static_cast<float>((e.zmin + e.zmax) / 2);
  double m;
  if (dx > dy && dx > dz)
    m = dx;
  else if (dy > dz)
    m = dy;
  else
    m = dz;
  const double s = l.viewwidth < l.viewheight ? l.viewwidth / l.scalex : l.viewheight / l.scaley;
  if (m == 0) {
    c.viewzoom = 1;
    return;
  }
  // A margin wider than the view would give a scale of 0 or below (a
  // collapsed or mirrored picture): the extents then fill the view.
  const double room = s - 2 * unitlength > 0 ? s - 2 * unitlength : s;
  c.viewzoom = clampzoom(room / m);
}

void fitcameratopoints(const std::vector<Point3>& points, const Layout& l, double unitlength, Camera& c) {
  Extents e;
  for (const Point3& p : points) e.add(p.x, p.y, p.z);
  fitcamera(e, l, unitlength, c);
  if (!e.any || l.scalex <= 0 || l.scaley <= 0) return;
  // Half the room of the view on the picture plane, in scaled units, less
  // the margin (none where the margin would take it all).
  auto room = [&](double side, double scale) {
    const double half = side / scale / 2;
    return half - unitlength > 0 ? half - unitlength : half;
  };
  const double halfwidth = room(l.viewwidth, l.scalex), halfheight = room(l.viewheight, l.scaley);
  if (!(halfwidth > 0) || !(halfheight > 0)) return;
  // Seen without perspective one step gives the scale; with it, a point
  // nearer the eye grows with the scale, and a few steps settle it.
  for (int step = 0; step < 8; ++step) {
    const Projection proj(c, l);
    const double zoom = c.viewzoom;
    double over = 0;
    for (const Point3& p : points) {
      const Projected q = proj(zoom * p.x, zoom * p.y, zoom * p.z);
      over = std::max({over, std::fabs(q.px) / halfwidth, std::fabs(q.py) / halfheight});
    }
    // A point a hair into the margin (the default perspective, the rounding
    // of the scale) is in.
    if (!(over > 1 + 1e-4) || !std::isfinite(over)) return;
    c.viewzoom = clampzoom(zoom / over);
  }
}

}  // namespace views
