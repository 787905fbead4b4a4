#include "solver/stiffness/actednodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "model/analysistypes.h"
#include "solver/core/errors.h"
#include "solver/core/modelinput.h"

namespace solver::stiffness {

ActedNodes::ActedNodes(int nnodes) : nodes(static_cast<std::size_t>(nnodes < 0 ? 0 : nnodes) + 1) {}

void ActedNodes::add(int node, const std::array<double, 6>& a) {
  const double trace = a[0] + a[1] + a[2];
  if (node < 1 || static_cast<std::size_t>(node) >= nodes || !(trace > 0.0)) return;
  if (share.empty()) share.assign(nodes, {});
  for (std::size_t i = 0; i < 6; ++i) share[static_cast<std::size_t>(node)][i] += a[i] / trace;
}

void ActedNodes::nodalrecords(const std::vector<std::vector<model::NodeRecord>>& blocks,
                              const std::vector<char>& masses) {
  // The rotation records of one load case, summed per node.
  std::vector<Vec3> sum;
  std::vector<int> touched;
  for (std::size_t lc = 0; lc < blocks.size(); ++lc) {
    const bool mass = lc < masses.size() && masses[lc] != 0;
    for (const model::NodeRecord& r : blocks[lc]) {
      if (r.dof < 4 || r.dof > 6 || r.value == 0.0 || r.node < 1 || static_cast<std::size_t>(r.node) >= nodes)
        continue;
      if (sum.empty()) sum.assign(nodes, Vec3{});
      Vec3& v = sum[static_cast<std::size_t>(r.node)];
      if (v == Vec3{}) touched.push_back(r.node);
      v[static_cast<std::size_t>(r.dof - 4)] += mass ? std::fabs(r.value) : r.value;
    }
    for (const int n : touched) {
      Vec3& v = sum[static_cast<std::size_t>(n)];
      // A rotary mass about each axis; a moment about its own.
      if (mass)
        add(n, {v[0], v[1], v[2], 0.0, 0.0, 0.0});
      else
        add(n, {v[0] * v[0], v[1] * v[1], v[2] * v[2], v[0] * v[1], v[0] * v[2], v[1] * v[2]});
      v = {};
    }
    touched.clear();
  }
}

bool ActedNodes::about(int node, const Vec3& axis, bool held) const {
  if (node < 1 || static_cast<std::size_t>(node) >= nodes) return false;
  if (!beam.empty() && beam[static_cast<std::size_t>(node)]) return true;
  if (held || share.empty()) return false;
  const std::array<double, 6>& a = share[static_cast<std::size_t>(node)];
  const double x = axis[0], y = axis[1], z = axis[2];
  const double along = a[0] * x * x + a[1] * y * y + a[2] * z * z + 2.0 * (a[3] * x * y + a[4] * x * z + a[5] * y * z);
  return along > kActedShare * kActedShare;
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

std::vector<HeldMask> heldfreedoms(const ModelFiles& files, int anatype, int nnodes) {
  const model::AnalysisType& at = model::freedomsof(anatype);
  if (!at.allrotations() || nnodes < 1) return {};
  std::vector<HeldMask> held;
  try {
    const std::vector<model::NodeRecord> records = readvplfile(files, nnodes, 0);
    held.assign(static_cast<std::size_t>(nnodes) + 1, 0);
    for (const model::NodeRecord& r : records) {
      if (at.nodefreedom(r.dof) == 0 || r.node < 1 || r.node > nnodes) continue;
      held[static_cast<std::size_t>(r.node)] |= 1u << (r.dof - model::DX);
    }
  } catch (const StageError&) {
    held.clear();
  }
  return held;
}

bool heldaboutnormal(HeldMask held, const Vec3& n) {
  const auto holds = [&](int f) { return ((held >> (f - model::DX)) & 1u) != 0; };
  double free = 0.0;
  bool any = false;
  for (int a = 0; a < 3; ++a) {
    if (holds(model::RX + a))
      any = true;
    else
      free += n[static_cast<std::size_t>(a)] * n[static_cast<std::size_t>(a)];
  }
  if (!any || free > kAlongNormal * kAlongNormal) return false;
  // Two directions of the plane, e and f, and the 2 x 2 matrix of the
  // parts of them that the free translations give: its smallest
  // eigenvalue is the least square of the part of a direction of the
  // plane that the node is free to move along.
  const std::size_t least = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                            : std::fabs(n[1]) <= std::fabs(n[2])                              ? 1
                                                                                                : 2;
  Vec3 e{};
  e[least] = 1.0;
  const double along = e[least] * n[least];
  for (std::size_t a = 0; a < 3; ++a) e[a] -= along * n[a];
  const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  for (double& v : e) v /= length;
  const Vec3 f{n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2], n[0] * e[1] - n[1] * e[0]};
  double ee = 0.0, ff = 0.0, ef = 0.0;
  for (std::size_t a = 0; a < 3; ++a) {
    if (holds(model::DX + static_cast<int>(a))) continue;
    ee += e[a] * e[a];
    ff += f[a] * f[a];
    ef += e[a] * f[a];
  }
  const double mean = (ee + ff) / 2.0, spread = std::hypot((ee - ff) / 2.0, ef);
  return mean - spread > kAlongNormal * kAlongNormal;
}

double shellnormal(const Table2<double>& xyz, const int* node, Vec3& n) {
  for (int k = 0; k < 4; ++k)
    if (node[k] < 1 || node[k] >= xyz.rows) return 0.0;
  Vec3 d1, d2;
  for (std::size_t a = 0; a < 3; ++a) {
    d1[a] = xyz(node[2], static_cast<int>(a) + 1) - xyz(node[0], static_cast<int>(a) + 1);
    d2[a] = xyz(node[3], static_cast<int>(a) + 1) - xyz(node[1], static_cast<int>(a) + 1);
  }
  const Vec3 c{d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
  const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (!(length > 0.0)) return 0.0;
  for (std::size_t a = 0; a < 3; ++a) n[a] = c[a] / length;
  return length / 2.0;
}

ShellTies shellties(const RunState& rs) {
  ShellTies ties{ActedNodes(rs.nnodes), {}};
  ShellTurns shells(rs.nnodes);
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e) {
    const ElementType& type = elementtype(rs.elements(e, 0));
    int node[4];
    const int count = std::min(type.nodes, 4);
    bool inside = true;
    for (int k = 0; k < count; ++k) {
      node[k] = rs.elements(e, k + 1);
      inside = inside && node[k] >= 1 && node[k] <= rs.nnodes;
    }
    Vec3 n;
    if (type.shell() && inside && shellnormal(rs.xyz, node, n) > 0.0) shells.add(node, count, n);
    if (!type.beam() && !type.groupmatrix()) continue;
    const int g = e < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(e)] : 0;
    const bool matrix = g >= 1 && g < rs.groupmatrix.n1;
    ties.acted.element(type, node, count, [&](int i, int j) { return matrix ? rs.groupmatrix(g, i, j) : 0.0f; });
  }
  ties.turn = shells.turns();
  return ties;
}

std::vector<std::string> heldnormalmessages(const RunState& rs, const std::vector<HeldMask>& held) {
  // Per node: whether it is counted.
  std::vector<char> told(static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1, 0);
  struct Count {
    int nodes = 0, first = 0;
    void add(int node) {
      if (nodes++ == 0 || node < first) first = node;
    }
  } tied, turned;
  double widest = 0.0;
  std::optional<ShellTies> ties;  // found at the first node held
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    if (!elementtype(rs.elements(el, 0)).shell()) continue;
    int node[4];
    for (int c = 0; c < 4; ++c) node[c] = rs.elements(el, c + 1);
    Vec3 n;
    const double area = shellnormal(rs.xyz, node, n);
    if (!(area > 0.0)) continue;
    const int g = el < static_cast<int>(rs.elemgroup.size()) ? rs.elemgroup[static_cast<std::size_t>(el)] : 0;
    const double t = g >= 1 && g < rs.groupprop.rows ? rs.groupprop(g, model::kThickness) : 0.0;
    for (const int nd : node) {
      const auto at = static_cast<std::size_t>(nd);
      if (nd < 1 || at >= told.size() || told[at] || at >= held.size() || !heldaboutnormal(held[at], n)) continue;
      if (!ties) ties = shellties(rs);
      const double b = at < ties->turn.size() ? ties->turn[at] : 0.0;
      if (ties->acted.about(nd, n, true)) {
        told[at] = 1;
        tied.add(nd);
      } else if (kHeldBending * t * t / area * std::sin(b) * std::sin(b) > kHeldStiffening) {
        told[at] = 1;
        turned.add(nd);
        widest = std::max(widest, b);
      }
    }
  }
  const auto where = [](const Count& c) {
    return c.nodes == 1 ? "AT NODE " + std::to_string(c.first) + ", WHICH IS"
                        : "AT " + std::to_string(c.nodes) + " NODES, THE FIRST NODE " + std::to_string(c.first) +
                              ", WHICH ARE";
  };
  std::vector<std::string> out;
  if (tied.nodes > 0)
    out.push_back("THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " + where(tied) +
                  " FREE TO MOVE IN THE SHELL'S PLANE: IT HOLDS THE MEMBRANE'S OWN ROTATION THERE, WHICH STIFFENS THE "
                  "SHELL IN ITS PLANE; FREE THAT ROTATION UNLESS THE MEMBRANE'S ROTATION IS MEANT TO BE HELD");
  if (turned.nodes > 0) {
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.3g", widest * 180.0 / std::numbers::pi);
    out.push_back("WARNING: THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " + where(turned) +
                  " FREE TO MOVE IN THE SHELL'S PLANE WHERE SHELLS MEET AT AN ANGLE (UP TO " + angle +
                  " DEGREES): THERE THE ROTATION ABOUT ONE SHELL'S NORMAL IS IN PART THE BENDING ROTATION OF THE "
                  "OTHERS, SO THAT THE HOLD HOLDS THE SHELLS IN THEIR PLANE THROUGH THEIR BENDING AND THE RESULTS ARE "
                  "STIFFER THAN THE STRUCTURE'S; FREE THE ROTATIONS THERE UNLESS THEY ARE MEANT TO BE HELD");
  }
  return out;
}

}  // namespace solver::stiffness
