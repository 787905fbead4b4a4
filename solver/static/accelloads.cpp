// Acceleration load cases: masses times the acceleration of their node.
#include "solver/static/accelloads.h"

#include <string>

#include "solver/core/shared.h"
#include "solver/static/loadparts.h"

namespace solver::statics {

const std::vector<double>& elementmasses(const RunState& rs, int lc) {
  if (!rs.massbuilt || rs.nodalmass.size() != static_cast<std::size_t>(rs.neq) + 1)
    throw StageError(err::kSubscript, line::kAccLoads,
                     "ELEMENT MASSES NOT CALCULATED: load case " + std::to_string(lc) +
                         " adds the element masses, run the mass matrix with it");
  return rs.nodalmass;
}

void accloads(RunState& rs, int lc) {
  const int type = rs.lctype[lc];
  const double a = rs.lcparam(lc, 0);
  const Vec3 centre{rs.lcparam(lc, 1), rs.lcparam(lc, 2), rs.lcparam(lc, 3)};
  // Only the exact value 1 of the switch adds the element masses.
  const std::vector<double>* mass = rs.lcparam(lc, 4) == 1.0f ? &elementmasses(rs, lc) : nullptr;
  const int ndof = rs.ndof;
  double* v = rs.loadvec.row(lc);
  for (int n = 1; n <= rs.nnodes; ++n) {
    const int b = (n - 1) * ndof;
    if (mass)
      for (int d = 1; d <= ndof; ++d) v[b + d] += (*mass)[b + d];
    accelerate(rs.anatype, type, a, {rs.xyz(n, 1), rs.xyz(n, 2), rs.xyz(n, 3)}, centre, v + b + 1);
  }
}

}  // namespace solver::statics
