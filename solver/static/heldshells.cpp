// The holds of rotations at the shells' nodes that hold the shells'
// bending only in part (stiffness::ShellHold::inpart): what freeing them
// changes, measured on the model by solving it again with those rotations
// free, and the warning that says it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "model/analysistypes.h"
#include "solver/static/heldshells.h"
#include "solver/static/sparsesolver.h"

namespace solver::statics {

namespace {

// A share as the warnings state it: two significant digits, in plain
// figures.
std::string percent(double share) {
  const double p = 100.0 * share;
  char text[48];
  if (p < 10.0)
    std::snprintf(text, sizeof text, "%.1f %%", p);
  else {
    const double unit = std::pow(10.0, std::floor(std::log10(p)) - 1.0);
    std::snprintf(text, sizeof text, "%.0f %%", std::round(p / unit) * unit);
  }
  return text;
}

}  // namespace

std::vector<int> heldinpart(const stiffness::ShellHolds& shells) {
  std::vector<int> nodes;
  for (std::size_t n = 1; n < shells.node.size(); ++n)
    if (shells.node[n].inpart) nodes.push_back(static_cast<int>(n));
  return nodes;
}

FreedModel::FreedModel(const RunState& rs, const sparse::SparseMatrix& held, const HeldFreedoms& hold,
                       const std::vector<int>& nodes, int n)
    : k(held) {
  // The matrix as assembled, without the holds of `hold`, then held again
  // with the springs at `nodes` freed.
  releasedirections(k, hold.kept);
  releasefreedoms(k, hold.held, hold.original);
  freed.assign(static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1, 0);
  for (const int node : nodes) freed[static_cast<std::size_t>(node)] = 1;
  freedhold = std::make_unique<HeldFreedoms>(rs, k, n, &freed);
}

FreedModel::~FreedModel() = default;

Table2<double> FreedModel::loads(const RunState& rs) const {
  // The loads as applied, the moments about the held rotations that the
  // springs still take at the other nodes to the support.
  Table2<double> out = rs.appliedloads;
  stiffness::ShellHolds kept = freedhold->shells;
  for (std::size_t node = 1; node < kept.node.size() && node < freed.size(); ++node)
    if (freed[node]) kept.node[node].springs = 0;
  dropheldmoments(rs, kept, out);
  for (const Constraint& c : freedhold->constraints) out(1, c.eq) = c.value * kPenalty;
  return out;
}

double freedchange(RunState& rs, const SolveOptions& opt, const sparse::SparseMatrix& k, const HeldFreedoms& hold,
                   const std::vector<int>& nodes, int n) {
  FreedModel model(rs, k, hold, nodes, n);
  Table2<double> loads = model.loads(rs);
  sparse::Factorization f;
  SolveOptions quiet = opt;
  quiet.showProgress = false;
  try {
    f.analyse(model.k, model.freedhold->held, rs.solver, rs.nloadcases);
    f.factor(quiet);
    f.solve({loads.row(1), rs.nloadcases, static_cast<std::size_t>(loads.cols)}, quiet);
  } catch (const StageError&) {
    // Free, those rotations leave a mechanism: the holds hold all there is.
    return HUGE_VAL;
  }
  // The largest move of a node against the largest displacement, over
  // the load cases.
  double change = 0.0;
  for (int lc = 1; lc <= rs.nloadcases; ++lc) {
    const double* u = rs.loadvec.row(lc);
    const double* v = loads.row(lc);
    double largest = 0.0, moved = 0.0;
    for (int node = 1; node <= rs.nnodes; ++node) {
      const int b = (node - 1) * rs.ndof;
      double d2 = 0.0;
      for (int a = 1; a <= 3; ++a) d2 += (v[b + a] - u[b + a]) * (v[b + a] - u[b + a]);
      largest = std::max(largest, nodetranslation(rs, u, node));
      moved = std::max(moved, std::sqrt(d2));
    }
    if (largest > 0.0)
      change = std::max(change, moved / largest);
    else if (moved > 0.0)
      change = HUGE_VAL;
  }
  return change;
}

std::string heldinpartwarning(const RunState& rs, const stiffness::ShellHolds& shells, const std::vector<int>& nodes,
                              double change, const std::string& what) {
  if (nodes.empty() || !(change > kHeldInPartWarned)) return {};
  // The angles between the shells' normals and the held rotations.
  double least = HUGE_VAL, most = 0.0;
  for (const int node : nodes) {
    least = std::min(least, shells.at(node).least);
    most = std::max(most, shells.at(node).most);
  }
  char angles[64];
  if (std::round(least) == std::round(most))
    std::snprintf(angles, sizeof angles, "%.0f DEGREES", most);
  else
    std::snprintf(angles, sizeof angles, "%.0f TO %.0f DEGREES", least, most);
  const bool one = nodes.size() == 1;
  const std::string where = one ? "AT NODE " + std::to_string(nodes.front()) + " OF SHELLS"
                                : "AT " + std::to_string(nodes.size()) + " NODES OF SHELLS, THE FIRST NODE " +
                                      std::to_string(nodes.front()) + ",";
  (void)rs;
  return "WARNING: " + where + " A ROTATION IS HELD ABOUT AN AXIS AT " + angles +
         " TO THE SHELLS' NORMAL: THERE THE HOLD HOLDS THE SHELLS' BENDING ONLY IN PART, BY A STIFFNESS THAT STANDS "
         "FOR THEIR ROTATION ABOUT THEIR NORMAL, WHICH THEY HAVE NOT; FREEING " +
         (one ? "THAT HOLD " : "THESE HOLDS ") + what + " BY " +
         (std::isinf(change) ? std::string("MORE THAN ANY FIGURE (FREE, THEY LEAVE A MECHANISM)") : percent(change)) +
         "; HOLD ROTATIONS ABOUT AXES IN THE SHELLS' PLANE OR ALONG THEIR NORMAL THERE, OR NONE";
}

}  // namespace solver::statics
