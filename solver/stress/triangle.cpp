#include "solver/stress/triangle.h"

#include "solver/elements/triangle.h"

namespace solver::stress {

StressMatrix trianglematrix(const TriangleData& t, double E, int line) {
  return elements::trianglematrix(elements::trianglecoefficients(t.r), t.area, E, line);
}

PlaneStress trianglestress(const TriangleData& t, const MembraneProps& p, int anatype,
                           const std::array<NodeDisp, 3>& d, int line) {
  const StressMatrix sm = trianglematrix(t, p.E, line);
  double local[6];
  memlocaldisp(anatype, t.xaxis, t.yaxis, d.data(), 3, local);
  const auto law = stresslaw(p.planestrain, p.nu, memproduct(sm, local, 6), line);
  PlaneStress s;
  s.sx = law[0];
  s.sy = law[1];
  s.sxy = law[2];
  return s;
}

}  // namespace solver::stress
