#pragma once
// Extents of what a view shows, and the camera that fits them ("Auto").
#include <vector>

#include "views/projection.h"

namespace views {

struct Extents {
  double xmin = 1e30, ymin = 1e30, zmin = 1e30;
  double xmax = -1e30, ymax = -1e30, zmax = -1e30;
  bool any = false;
  void add(double x, double y, double z) {
    any = true;
    if (x > xmax) xmax = x;
    if (x < xmin) xmin = x;
    if (y > ymax) ymax = y;
    if (y < ymin) ymin = y;
    if (z > zmax) zmax = z;
    if (z < zmin) zmin = z;
  }
};

// Centres the camera on the extents and scales it so the largest coordinate
// range spans the shorter side of the view less a margin of `unitlength` on
// each side (scaled by the layout). Nothing to measure: view point at the
// origin and scale 1; a single point: scale 1 centred on it.
void fitcamera(const Extents& e, const Layout& l, double unitlength, Camera& c);

// "Auto": fitcamera on the extents of `points` (model coordinates), then the
// scale lowered wherever the view's own angles (and perspective) would
// draw a point outside the view less the margin, so that the whole of what
// was measured is in sight, whatever the layout and the direction of view.
void fitcameratopoints(const std::vector<Point3>& points, const Layout& l, double unitlength, Camera& c);

}  // namespace views
