#include "solver/elements/masses.h"

#include "solver/core/elementtypes.h"
#include "solver/elements/line.h"
#include "solver/elements/quad.h"
#include "solver/elements/triangle.h"

namespace solver::elements {

LumpedMass lumpedmass(const GeomRecord& rec, double rho, double size, double polar) {
  const ElementType& type = elementtype(rec.type);
  LumpedMass r;
  switch (rec.shape) {
    case GeomShape::Line: {
      const bool beam = type.line == LinePart::Beam;
      const LineMass lm = linemass(beam, size, rho, polar, rec.length);
      r.m = lm.m;
      if (beam) {
        r.rotary = true;
        r.across = lm.across;
        const RotaryInertia j = endrotaryinertia(lm, rec.cosines);
        r.rotations = j.diagonal;
        r.couplings = j.coupling;
      }
      r.total = 2.0 * r.m;
      break;
    }
    case GeomShape::Triangle:
      // The four records of a four-node element of triangles cover it twice.
      r.m = trianglenodemass(size, rec.area, rho, type.share);
      r.total = 3.0 * r.m;
      break;
    case GeomShape::Quad:
      r.m = quadnodemass(size, rho, quadarea(rec.quadmap));
      r.total = 4.0 * r.m;
      break;
    case GeomShape::Spring:
    case GeomShape::None:
      break;
  }
  return r;
}

}  // namespace solver::elements
