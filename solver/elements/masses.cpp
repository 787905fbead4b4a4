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
  const bool beam = type.beam();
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
  r.centre = rec.centre;
  return r;
}

// The four records of a four-node element of triangles cover it twice
// (its share).
LumpedMass trianglemasses(const GeomRecord& rec, const ElementType& type, double rho, double size, double) {
  LumpedMass r;
  r.m = trianglenodemass(size, rec.area, rho, type.share);
  r.total = 3.0 * r.m;
  r.centre = rec.centre;
  return r;
}

// A four-node element whose corners k and k + 1 are one node is the
// triangle of its three nodes: a third of its mass at each, centred at the
// triangle's centroid, which lies a third of the way from the record's
// centre (the mean of the four corners) away from the doubled node.
LumpedMass quadmasses(const GeomRecord& rec, const ElementType&, double rho, double size, double) {
  LumpedMass r;
  const double area = quadarea(rec.quadmap);
  r.centre = rec.centre;
  const int k = repeatedcorner(rec.node);
  if (k < 0) {
    r.m = quadnodemass(size, rho, area);
    r.total = 4.0 * r.m;
    return r;
  }
  r.m = trianglenodemass(size, area, rho, 1.0);
  r.total = 3.0 * r.m;
  r.repeated = secondcorner(k);
  const QuadShape s = quadshape(rec.quadmap);
  const double x = cornerx(s, k), y = cornery(s, k);
  for (int i = 0; i < 3; ++i) r.centre[i] -= (x * rec.xaxis[i] + y * rec.yaxis[i]) / 3.0;
  return r;
}

LumpedMass nomasses(const GeomRecord&, const ElementType&, double, double, double) { return {}; }

constexpr ByKind<Family, MassOf> kMasses[] = {
    {Family::None, nomasses},          {Family::Line, linemasses}, {Family::Triangle, trianglemasses},
    {Family::Triangles, trianglemasses}, {Family::Quad, quadmasses}, {Family::Spring, nomasses},
};
static_assert(oneperkind(kMasses), "one entry per family, in their order");

}  // namespace

LumpedMass lumpedmass(const GeomRecord& rec, double rho, double size, double polar) {
  const ElementType& type = elementtype(rec.type);
  return bykind(kMasses, type.family)(rec, type, rho, size, polar);
}

}  // namespace solver::elements
