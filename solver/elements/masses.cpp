#include "solver/elements/masses.h"

#include "solver/core/elementtypes.h"
#include "solver/elements/line.h"
#include "solver/elements/quad.h"
#include "solver/elements/triangle.h"

namespace solver::elements {

namespace {

// The masses of each family: `size` the area of a line element, the
// thickness of a plane one.
using MassOf = LumpedMass (*)(const GeomRecord& rec, const ElementType& type, double rho, double size, double polar);

LumpedMass linemasses(const GeomRecord& rec, const ElementType& type, double rho, double size, double polar) {
  LumpedMass r;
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
  return r;
}

// The four records of a four-node element of triangles cover it twice
// (its share).
LumpedMass trianglemasses(const GeomRecord& rec, const ElementType& type, double rho, double size, double) {
  LumpedMass r;
  r.m = trianglenodemass(size, rec.area, rho, type.share);
  r.total = 3.0 * r.m;
  return r;
}

LumpedMass quadmasses(const GeomRecord& rec, const ElementType&, double rho, double size, double) {
  LumpedMass r;
  r.m = quadnodemass(size, rho, quadarea(rec.quadmap));
  r.total = 4.0 * r.m;
  return r;
}

LumpedMass nomasses(const GeomRecord&, const ElementType&, double, double, double) { return {}; }

// By family: None, Line, Triangle, Triangles, Quad, Spring.
constexpr MassOf kMasses[kFamilies] = {nomasses, linemasses, trianglemasses, trianglemasses, quadmasses, nomasses};

}  // namespace

LumpedMass lumpedmass(const GeomRecord& rec, double rho, double size, double polar) {
  const ElementType& type = elementtype(rec.type);
  return kMasses[familyindex(type.family)](rec, type, rho, size, polar);
}

}  // namespace solver::elements
