#include "solver/stress/triangle.h"

#include "solver/stress/errors.h"

namespace solver::stress {

StressMatrix trianglematrix(const TriangleData& t, double E, int line) {
  if (t.area == 0.0) throw divisionbyzero(line, "triangle of area 0");
  if (E == 0.0) throw divisionbyzero(line, "E modulus of 0");
  const double a = t.area / E;
  const auto& r = t.r;
  const double rows[3][6] = {
      {r[5], 0, -r[4], 0, r[3], 0},
      {0, -r[2], 0, r[1], 0, -r[0]},
      {-r[2], r[5], r[1], -r[4], -r[0], r[3]},
  };
  StressMatrix sm;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j) sm.m[i][j] = rows[i][j] / 2.0 / a;
  return sm;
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
