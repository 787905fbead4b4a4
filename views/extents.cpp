#include "views/extents.h"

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

}  // namespace views
