#include "solver/stiffness/shellholds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/analysistypes.h"
#include "model/modelreaders.h"
#include "platform/io/numfmt.h"
#include "solver/core/errors.h"
#include "solver/core/modelinput.h"

namespace solver::stiffness {

double heldpart(HeldMask held, const Vec3& n) {
  double p = 0.0;
  for (int a = 0; a < 3; ++a)
    if (((held >> (model::RX + a - model::DX)) & 1u) != 0) p += n[static_cast<std::size_t>(a)] * n[static_cast<std::size_t>(a)];
  return std::min(p, 1.0);
}

double heldrelease(double p, double slack) {
  const double s2 = slack * slack;
  if (!(p > 0.0)) return 0.0;
  return p >= s2 ? 1.0 : p / s2;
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
  std::vector<HeldMask> held;
  try {
    const std::vector<model::NodeRecord> records = readvplfile(files, nnodes, 0);
    held.assign(static_cast<std::size_t>(nnodes) + 1, 0);
    for (const model::NodeRecord& r : records)
      if (at.nodefreedom(r.dof) != 0 && r.node >= 1 && r.node <= nnodes)
        held[static_cast<std::size_t>(r.node)] |= 1u << (r.dof - model::DX);
  } catch (const StageError&) {
    held.clear();
  }
  return held;
}

ShellHolds shellholds(int nnodes, const std::vector<HeldMask>& held, const std::vector<char>& plain,
                      const std::vector<ShellAt>& shells) {
  constexpr double kDegree = 180.0 / std::numbers::pi;
  ShellHolds out;
  const auto rotations = [&](int n) {
    return static_cast<std::size_t>(n) < held.size() ? (held[static_cast<std::size_t>(n)] >> (model::RX - model::DX)) & 7u
                                                     : 0u;
  };
  const auto isplain = [&](int n) { return static_cast<std::size_t>(n) < plain.size() && plain[static_cast<std::size_t>(n)]; };
  // The shells at each node with a held rotation, in a list by node.
  std::vector<std::pair<int, std::size_t>> at;  // node, shell
  for (std::size_t s = 0; s < shells.size(); ++s)
    for (std::size_t k = 0; k < 4; ++k) {
      const int nd = shells[s].node[k];
      if (nd < 1 || nd > nnodes || rotations(nd) == 0 || isplain(nd)) continue;
      bool again = false;
      for (std::size_t j = 0; j < k; ++j) again = again || shells[s].node[j] == nd;
      if (!again) at.push_back({nd, s});
    }
  std::stable_sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::size_t from = 0, to = 0; from < at.size(); from = to) {
    const int nd = at[from].first;
    for (to = from; to < at.size() && at[to].first == nd; ++to) {}
    const HeldMask mask = rotations(nd) << (model::RX - model::DX);
    ShellHold h;
    h.node = nd;
    bool inpart = false;
    double least = HUGE_VAL, most = 0.0;
    for (std::size_t i = from; i < to; ++i) {
      const ShellAt& s = shells[at[i].second];
      const double p = heldpart(mask, s.normal), s2 = s.slack * s.slack;
      if (!(p > s2)) continue;  // the held rotations lie in its plane
      // The part outside the held rotations from its own components (as 1
      // - p it would be p's round-off where every rotation is held).
      const auto others = static_cast<HeldMask>(~mask & (7u << (model::RX - model::DX)));
      inpart = inpart || heldpart(others, s.normal) > s2;
      const double angle = std::acos(std::sqrt(p)) * kDegree;
      least = std::min(least, angle);
      most = std::max(most, angle);
      // The held part of the normal, beyond those found before.
      Vec3 m{};
      for (int a = 0; a < 3; ++a)
        if (((mask >> (model::RX + a - model::DX)) & 1u) != 0)
          m[static_cast<std::size_t>(a)] = s.normal[static_cast<std::size_t>(a)] / std::sqrt(p);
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
    if (!inpart && (h.count < 2 || fixed)) continue;
    // A line of symmetry or a clamped edge (mirrorhold) holds what the
    // structure does there: not measured.
    bool mirror = true;
    for (std::size_t i = from; i < to && mirror; ++i)
      mirror = mirrorhold(held[static_cast<std::size_t>(nd)], shells[at[i].second].normal) >= 1.0;
    if (mirror) continue;
    h.least = least;
    h.most = most;
    out.at.push_back(h);
  }
  return out;
}

ShellHolds shellholds(const RunState& rs, const std::vector<HeldMask>& held, const std::vector<char>& prescribed) {
  bool rotation = false;
  for (const HeldMask m : held) rotation = rotation || ((m >> (model::RX - model::DX)) & 7u) != 0;
  if (!rotation || rs.nnodes < 1) return {};
  // Nodes where a beam or a spring acts on the rotations, or a rotation is
  // held at a value, are held as the constraints say.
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
  std::vector<ShellAt> shells;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    if (!elementtype(rs.elements(e, 0)).shell()) continue;
    ShellAt s;
    // A shell without a held rotation at its nodes holds nothing of them.
    bool holds = false;
    for (int k = 0; k < 4; ++k) {
      const int nd = s.node[static_cast<std::size_t>(k)] = rs.elements(e, k + 1);
      const auto at = static_cast<std::size_t>(nd);
      holds = holds || (nd >= 1 && nd <= rs.nnodes && at < held.size() && ((held[at] >> (model::RX - model::DX)) & 7u) != 0 &&
                        !plain[at]);
    }
    if (!holds || !(shellnormal(rs.xyz, s.node.data(), s.normal) > 0.0)) continue;
    std::array<Vec3, 4> corner{};
    for (std::size_t k = 0; k < 4; ++k)
      for (int a = 0; a < 3; ++a) corner[k][static_cast<std::size_t>(a)] = rs.xyz(s.node[k], a + 1);
    s.slack = normalslack(corner);
    shells.push_back(s);
  }
  return shellholds(rs.nnodes, held, plain, shells);
}

}  // namespace solver::stiffness
