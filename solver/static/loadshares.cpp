// How far the displacements depend on how the loads per area on four-node
// shells are shared among their corners (loadshares.h).
#include "solver/static/loadshares.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/core/elementtypes.h"
#include "solver/core/shared.h"
#include "solver/elements/quad.h"
#include "solver/static/elementloads.h"
#include "solver/static/statics.h"
#include "model/analysistypes.h"

namespace solver::statics {

namespace {

// The change of a corner's share (of an element of `area` on the nodes
// `c`) that the round-off of the corners' coordinates can make: the
// corners moved by that round-off skew a parallelogram by as much against
// its size, the square root of its area.
double shareroundoff(const RunState& rs, const std::array<int, 4>& c, double area) {
  double largest = 0.0;
  for (int n : c)
    for (int i = 1; i <= 3; ++i) largest = std::max(largest, std::fabs(rs.xyz(n, i)));
  return kShareRoundoffs * kCoordinateRoundoff * largest * std::sqrt(std::fabs(area)) / 4.0;
}

}  // namespace

bool loadsharechanges(RunState& rs, const ElementLoadBlocks& records, Table2<double>& change) {
  change.clear();
  const bool spatial = model::freedomsof(rs.anatype).spatial();
  // Sized at the first shell with a load per area: a model without one
  // costs nothing here.
  Table2<double> out;
  bool any = false;
  // Whether a corner's share changes by more than the round-off of the
  // coordinates of its element's corners.
  bool beyond = false;
  for (std::size_t b = 0; b < records.size() && static_cast<int>(b) < rs.nloadcases; ++b) {
    const int lc = static_cast<int>(b) + 1;
    for (const model::ElementLoadRecord& r : records[b]) {
      if (r.element < 1 || r.element > rs.nelements || r.direction < 1 || r.direction > 3 || r.value == 0.0f)
        continue;
      const int e = r.element;
      if (!elementtype(rs.elements(e, 0)).shell()) continue;
      std::array<int, 4> c{};
      bool inside = true;
      for (int k = 0; k < 4; ++k) {
        c[k] = rs.elements(e, k + 1);
        inside = inside && c[k] >= 1 && c[k] <= rs.nnodes;
      }
      // A triangle of three nodes shares its load in thirds whatever its shape.
      if (!inside || elements::repeatedcorner(c) != elements::kDistinctCorners) continue;
      if (!any) out.dim(rs.nloadcases, rs.neq);
      any = true;
      std::array<double, 4> w{};
      quadaxes(rs, c, w, line::kQuadLoads);
      localaxes(rs, e, line::kQuadLoads);
      const Vec3 dir = loaddirection(rs, r.direction);
      const double area = w[0] + w[1] + w[2] + w[3];
      const double roundoff = shareroundoff(rs, c, area);
      for (int k = 0; k < 4; ++k) {
        beyond = beyond || !(std::fabs(area / 4.0 - w[k]) <= roundoff);
        const double share = static_cast<double>(r.value) * (area / 4.0 - w[k]);
        const int base = (c[k] - 1) * rs.ndof;
        for (int i = 0; i < (spatial ? 3 : 2); ++i) out(lc, base + 1 + i) += share * dir[i];
      }
    }
  }
  // Shares that differ by round-off alone (rectangles and parallelograms
  // to the precision of their nodes) change nothing worth a solution.
  if (!any || !beyond) return false;
  change = std::move(out);
  return true;
}

std::string loadsharewarning(const RunState& rs, const Table2<double>& response) {
  if (response.empty()) return {};
  const auto length = [&](const double* v, int node) { return nodetranslation(rs, v, node); };
  double worst = 0.0;
  int worstcase = 0, worstnode = 0;
  for (int lc = 1; lc <= rs.nloadcases && lc < response.rows; ++lc) {
    double largest = 0.0, change = 0.0;
    int at = 0;
    for (int n = 1; n <= rs.nnodes; ++n) {
      largest = std::max(largest, length(rs.loadvec.row(lc), n));
      if (const double d = length(response.row(lc), n); d > change) {
        change = d;
        at = n;
      }
    }
    if (largest > 0.0 && change > kLoadShareLimit * largest && change / largest > worst) {
      worst = change / largest;
      worstcase = lc;
      worstnode = at;
    }
  }
  if (worstcase == 0) return {};
  return "WARNING: THE DISPLACEMENTS OF LOAD CASE " + std::to_string(worstcase) + " CHANGE BY " +
         std::to_string(static_cast<long long>(std::lround(100.0 * worst))) + " % OF THEIR LARGEST (AT NODE " +
         std::to_string(worstnode) +
         ") WHEN THE LOADS PER AREA ON ITS SHELLS ARE SHARED EQUALLY AMONG THE CORNERS INSTEAD OF BY THE "
         "ELEMENTS' SHAPES: A THIN CURVED SHELL OF UNEVEN ELEMENTS, WHOSE DISPLACEMENTS MAY BE OFF BY AS MUCH; "
         "MESH IT MORE EVENLY OR FINER";
}

std::string loadsharecheck(RunState& rs, const ElementLoadBlocks& records, const sparse::Factorization& f,
                           const std::vector<char>& held, const SolveOptions& opt) {
  Table2<double> change;
  if (!loadsharechanges(rs, records, change)) return {};
  const int n = rs.nnodes * rs.ndof;
  for (int lc = 1; lc <= rs.nloadcases; ++lc)
    for (int i = 1; i <= n && i < static_cast<int>(held.size()); ++i)
      if (held[i]) change(lc, i) = 0.0;
  SolveOptions quiet = opt;
  quiet.rep = nullptr;
  f.solve({change.row(1), rs.nloadcases, static_cast<std::size_t>(change.cols)}, quiet);
  return loadsharewarning(rs, change);
}

}  // namespace solver::statics
