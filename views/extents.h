#pragma once
// Extents of what a view shows, and the camera that fits them ("Auto").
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

}  // namespace views
