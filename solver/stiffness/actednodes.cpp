#include "solver/stiffness/actednodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "solver/core/errors.h"
#include "solver/core/modelinput.h"
#include "solver/elements/shell.h"

namespace solver::stiffness {

ActedNodes::ActedNodes(int nnodes) : acted(static_cast<std::size_t>(nnodes < 0 ? 0 : nnodes) + 1, 0) {}

void ActedNodes::element(const ElementType& type, const int* node, int count, bool springturns) {
  if (!type.beam() && !(type.groupmatrix() && springturns)) return;
  for (int k = 0; k < count; ++k)
    if (node[k] >= 1 && static_cast<std::size_t>(node[k]) < acted.size()) acted[static_cast<std::size_t>(node[k])] = 1;
}

void ActedNodes::nodalrecords(const std::vector<std::vector<model::NodeRecord>>& blocks) {
  for (const auto& block : blocks)
    for (const model::NodeRecord& r : block)
      if (r.dof >= 4 && r.dof <= 6 && r.value != 0.0 && r.node >= 1 &&
          static_cast<std::size_t>(r.node) < acted.size())
        acted[static_cast<std::size_t>(r.node)] = 1;
}

ShellTurns::ShellTurns(int nnodes)
    : kink(static_cast<std::size_t>(nnodes < 0 ? 0 : nnodes) + 1, 0.0),
      first(kink.size(), Vec3{}),
      shells(kink.size(), 0) {}

void ShellTurns::add(const int* node, int count, const Vec3& normal) {
  anyshell = true;
  const int nnodes = static_cast<int>(kink.size()) - 1;
  for (int k = 0; k < count; ++k) {
    if (node[k] < 1 || node[k] > nnodes) continue;
    bool again = false;  // a node the shell has met already (a triangle's)
    for (int j = 0; j < k; ++j) again = again || node[j] == node[k];
    if (again) continue;
    const auto at = static_cast<std::size_t>(node[k]);
    if (shells[at]++ == 0) {
      first[at] = normal;
      continue;
    }
    const double c = std::fabs(first[at][0] * normal[0] + first[at][1] * normal[1] + first[at][2] * normal[2]);
    kink[at] = std::max(kink[at], std::acos(std::min(1.0, c)));
  }
}

std::vector<double> ShellTurns::turns() const {
  std::vector<double> turn(kink.size(), 0.0);
  for (std::size_t n = 1; n < kink.size(); ++n)
    if (shells[n] > 1) turn[n] = kink[n];
  return turn;
}

std::vector<double> ShellTurns::kinks() && {
  for (std::size_t n = 1; n < kink.size(); ++n)
    if (shells[n] == 1) kink[n] = std::numbers::pi / 2;
  return std::move(kink);
}

std::vector<char> tiednodes(const RunState& rs) {
  ActedNodes acted(rs.nnodes);
  ShellTurns shells(rs.nnodes);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    int node[4];
    const int count = std::min(type.nodes, 4);
    bool inside = true;
    for (int k = 0; k < count; ++k) {
      node[k] = rs.elements(e, k + 1);
      inside = inside && node[k] >= 1 && node[k] <= rs.nnodes && node[k] < rs.xyz.rows;
    }
    if (type.shell() && inside) {
      // Across the diagonals (of a corner repeated, across two sides of
      // the triangle).
      Vec3 d1, d2;
      for (std::size_t a = 0; a < 3; ++a) {
        d1[a] = rs.xyz(node[2], static_cast<int>(a) + 1) - rs.xyz(node[0], static_cast<int>(a) + 1);
        d2[a] = rs.xyz(node[3], static_cast<int>(a) + 1) - rs.xyz(node[1], static_cast<int>(a) + 1);
      }
      Vec3 n{d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (length > 0.0) {
        for (double& v : n) v /= length;
        shells.add(node, count, n);
      }
    }
    if (!type.beam() && !type.groupmatrix()) continue;
    const int g = e < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(e)] : 0;
    const bool turns = type.groupmatrix() && g >= 1 && g < rs.groupmatrix.n1 &&
                       springturns([&](int i, int j) { return rs.groupmatrix(g, i, j); });
    acted.element(type, node, count, turns);
  }
  try {
    acted.nodalrecords(readknkfile(rs.modelfiles(), rs.nnodes, 0));
  } catch (const StageError&) {
  }
  std::vector<char> tied = acted.take();
  const std::vector<double> turn = shells.turns();
  for (std::size_t n = 1; n < tied.size() && n < turn.size(); ++n)
    if (turn[n] > elements::kFlatTurn + elements::kCurvedTurn / 3.0) tied[n] = 1;
  return tied;
}

}  // namespace solver::stiffness
