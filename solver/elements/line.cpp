#include "solver/elements/line.h"

#include "solver/core/lineloads.h"

namespace solver::elements {

BeamPlane beamplane(double k, double L) {
  return {{{12 * k, 6 * k * L, -12 * k, 6 * k * L},
           {6 * k * L, 4 * k * L * L, -6 * k * L, 2 * k * L * L},
           {-12 * k, -6 * k * L, 12 * k, -6 * k * L},
           {6 * k * L, 2 * k * L * L, -6 * k * L, 4 * k * L * L}}};
}

LineMass linemass(bool beam, double area, double rho, double polar, double length) {
  LineMass r;
  r.m = area * length * rho / 2.0;
  if (beam) {
    r.across = lumpedrotaryinertia(r.m, length);
    r.along = rho * polar * length / 2.0;
  }
  return r;
}

}  // namespace solver::elements
