#include "solver/stiffness/shellholds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/analysistypes.h"
#include "model/modelreaders.h"
#include "solver/core/errors.h"
#include "solver/core/modelinput.h"
#include "solver/elements/shell.h"

namespace solver::stiffness {

double heldpart(HeldMask held, const Vec3& n) {
  double p = 0.0;
  for (int a = 0; a < 3; ++a)
    if (((held >> (model::RX + a - model::DX)) & 1u) != 0) p += n[static_cast<std::size_t>(a)] * n[static_cast<std::size_t>(a)];
  return std::min(p, 1.0);
}

double heldrelease(double p, double slack) {
  const double s2 = slack * slack;
  return !(p > 0.0) ? 0.0 : p >= s2 ? 1.0 : p / s2;
}

double normalslack(const std::array<Vec3, 4>& corner) {
  // The normal is that of the diagonals: each may turn by its rounding
  // across it over its length.
  double rounding = 0.0, diag = HUGE_VAL;
  for (std::size_t k = 0; k < 2; ++k) {
    double r2 = 0.0, d2 = 0.0;
    for (std::size_t a = 0; a < 3; ++a) {
      const double d = corner[k + 2][a] - corner[k][a], r = model::differencerounding(corner[k][a], corner[k + 2][a]);
      d2 += d * d;
      r2 += r * r;
    }
    rounding = std::max(rounding, std::sqrt(r2));
    diag = std::min(diag, std::sqrt(d2));
  }
  return diag > 0.0 ? rounding / diag : 0.0;
}

std::vector<HeldMask> heldfreedoms(const ModelFiles& files, int anatype, int nnodes) {
  const model::AnalysisType& at = model::freedomsof(anatype);
  if (!at.allrotations() || nnodes < 1) return {};
  try {
    std::vector<HeldMask> held(static_cast<std::size_t>(nnodes) + 1, 0);
    for (const model::NodeRecord& r : readvplfile(files, nnodes, 0))
      if (at.nodefreedom(r.dof) != 0 && r.node >= 1 && r.node <= nnodes)
        held[static_cast<std::size_t>(r.node)] |= 1u << (r.dof - model::DX);
    return held;
  } catch (const StageError&) {
    return {};
  }
}

namespace {

constexpr HeldMask kRotations = 7u << (model::RX - model::DX);

// The held rotations at node `nd` that shellholds looks at: none outside
// the model or where `plain` marks the node.
HeldMask heldrotations(int nd, int nnodes, const std::vector<HeldMask>& held, const std::vector<char>& plain) {
  const auto i = static_cast<std::size_t>(nd);
  if (nd < 1 || nd > nnodes || i >= held.size() || (i < plain.size() && plain[i])) return 0;
  return held[i] & kRotations;
}

}  // namespace

ShellHolds shellholds(int nnodes, const std::vector<HeldMask>& held, const std::vector<char>& plain,
                      const std::vector<ShellAt>& shells) {
  constexpr double kDegree = 180.0 / std::numbers::pi;
  ShellHolds out;
  // The shells at each node with a held rotation, in a list by node (a
  // repeated corner once).
  std::vector<std::pair<int, std::size_t>> at;  // node, shell
  for (std::size_t s = 0; s < shells.size(); ++s) {
    const std::array<int, 4>& node = shells[s].node;
    for (std::size_t k = 0; k < 4; ++k)
      if (heldrotations(node[k], nnodes, held, plain) != 0 &&
          std::count(node.begin(), node.begin() + static_cast<long>(k), node[k]) == 0)
        at.push_back({node[k], s});
  }
  std::stable_sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::size_t from = 0, to = 0; from < at.size(); from = to) {
    const int nd = at[from].first;
    const HeldMask mask = held[static_cast<std::size_t>(nd)] & kRotations;
    ShellHold h{nd, 0, {}, HUGE_VAL, 0.0};
    // A line of symmetry or a clamped edge (mirrorhold) holds what the
    // structure does there: not measured.
    bool inpart = false, mirror = true;
    for (to = from; to < at.size() && at[to].first == nd; ++to) {
      const ShellAt& s = shells[at[to].second];
      mirror = mirror && mirrorhold(held[static_cast<std::size_t>(nd)], s.normal) >= 1.0;
      const double p = heldpart(mask, s.normal), s2 = s.slack * s.slack;
      if (!(p > s2)) continue;  // the held rotations lie in its plane
      // The part outside the held rotations from its own components (as 1
      // - p it would be p's round-off where every rotation is held).
      inpart = inpart || heldpart(kRotations & ~mask, s.normal) > s2;
      const double angle = std::acos(std::sqrt(p)) * kDegree;
      h.least = std::min(h.least, angle);
      h.most = std::max(h.most, angle);
      // The held part of the normal, beyond those found before.
      Vec3 m{};
      for (std::size_t a = 0; a < 3; ++a)
        if (((mask >> (model::RX - model::DX + a)) & 1u) != 0) m[a] = s.normal[a] / std::sqrt(p);
      for (int k = 0; k < h.count; ++k) {
        const Vec3& d = h.dir[static_cast<std::size_t>(k)];
        const double c = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
        for (std::size_t a = 0; a < 3; ++a) m[a] -= c * d[a];
      }
      const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
      if (h.count < 3 && length > std::max(s.slack, 1e-12)) {
        for (double& c : m) c /= length;
        h.dir[static_cast<std::size_t>(h.count++)] = m;
      }
    }
    // A hold of the rotation about the one normal that the shells share
    // holds nothing of them; where they meet at an angle, a hold of their
    // normals holds their bending, as far as the node moves: not measured
    // where it holds neither.
    const bool fixed = (held[static_cast<std::size_t>(nd)] & 7u) == 7u;
    if (!mirror && (inpart || (h.count >= 2 && !fixed))) out.at.push_back(h);
  }
  return out;
}

ShellHolds shellholds(const RunState& rs, const std::vector<HeldMask>& held, const std::vector<char>& prescribed) {
  if (rs.nnodes < 1 || std::none_of(held.begin(), held.end(), [](HeldMask m) { return (m & kRotations) != 0; }))
    return {};
  ActedNodes acted(rs.nnodes);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    if (!type.beam() && !type.groupmatrix()) continue;
    const int g = e < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(e)] : 0;
    int node[4] = {0, 0, 0, 0};
    const int count = std::min(type.nodes, 4);
    for (int k = 0; k < count; ++k) node[k] = rs.elements(e, k + 1);
    const bool matrix = g >= 1 && g < rs.groupmatrix.n1 && rs.groupmatrix.n2 == 7 && rs.groupmatrix.n3 == 7;
    acted.element(type, node, count, [&](int i, int j) { return matrix ? rs.groupmatrix(g, i, j) : 0.0f; });
  }
  std::vector<char> plain = prescribed;
  plain.resize(static_cast<std::size_t>(rs.nnodes) + 1, 0);
  for (int n = 1; n <= rs.nnodes; ++n)
    if (acted.elementat(n)) plain[static_cast<std::size_t>(n)] = 1;
  // A shell without a held rotation at its nodes holds nothing of them.
  const auto measured = [&](int nd) { return heldrotations(nd, rs.nnodes, held, plain) != 0; };
  std::vector<ShellAt> shells;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    if (!elementtype(rs.elements(e, 0)).shell()) continue;
    ShellAt s;
    for (std::size_t k = 0; k < 4; ++k) s.node[k] = rs.elements(e, static_cast<int>(k) + 1);
    std::array<Vec3, 4> corner{};
    if (std::none_of(s.node.begin(), s.node.end(), measured) || !(shellnormal(rs.xyz, s.node.data(), s.normal) > 0.0) ||
        elements::cornerpoints(rs.xyz, s.node, corner) >= 0)
      continue;
    s.slack = normalslack(corner);
    shells.push_back(s);
  }
  return shellholds(rs.nnodes, held, plain, shells);
}

}  // namespace solver::stiffness
