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

bool ActedNodes::beamat(int node) const {
  return node >= 1 && static_cast<std::size_t>(node) < nodes && !beam.empty() && beam[static_cast<std::size_t>(node)];
}

double ActedNodes::about(int node, const Vec3& axis) const {
  if (node < 1 || static_cast<std::size_t>(node) >= nodes) return 0.0;
  if (beamat(node)) return 1.0;
  if (share.empty()) return 0.0;
  const std::array<double, 6>& a = share[static_cast<std::size_t>(node)];
  const double x = axis[0], y = axis[1], z = axis[2];
  const double along = a[0] * x * x + a[1] * y * y + a[2] * z * z + 2.0 * (a[3] * x * y + a[4] * x * z + a[5] * y * z);
  return std::min(1.0, std::sqrt(std::max(0.0, along)) / kActedShare);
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

double heldpart(HeldMask held, const Vec3& n) {
  double part = 0.0;
  for (int a = 0; a < 3; ++a)
    if (((held >> (model::RX + a - model::DX)) & 1u) != 0)
      part += n[static_cast<std::size_t>(a)] * n[static_cast<std::size_t>(a)];
  return part;
}

double heldnormal(HeldMask held, const Vec3& n) {
  const auto holds = [&](int f) { return ((held >> (f - model::DX)) & 1u) != 0; };
  const double whole = kAlongNormal * kAlongNormal;
  const double part = heldpart(held, n);
  if (!(part > 0.0)) return 0.0;
  // A line of symmetry or a clamped edge: a translation of the plane held
  // with the rotations about the two axes across it (every rotation, and
  // two translations or more, at a clamped edge in any placement). There
  // the membrane's rotation is that of the structure whole.
  int translations = 0, rotations = 0, freerotation = 0;
  for (int a = 0; a < 3; ++a) {
    translations += holds(model::DX + a) ? 1 : 0;
    if (holds(model::RX + a))
      ++rotations;
    else
      freerotation = a;
  }
  double mirror = 0.0;
  const auto across = [&](int a) {
    const double out = std::fabs(n[static_cast<std::size_t>(a)]);
    return holds(model::DX + a) ? std::clamp(2.0 - out / kMirrorTurn, 0.0, 1.0) : 0.0;
  };
  if (rotations == 3)
    mirror = translations >= 2 ? 1.0 : std::max({across(0), across(1), across(2)});
  else if (rotations == 2)
    mirror = across(freerotation);
  return std::min(1.0, part / whole) * (1.0 - mirror);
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

double heldtilt(HeldMask held, const Vec3& n, double& angle) {
  const auto holds = [&](int f) { return ((held >> (f - model::DX)) & 1u) != 0; };
  const auto dot = [](const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  // The held translation that couples the plane and the normal most:
  // along an axis at the angle a to the normal, sin^2 2a; `angle` the
  // smaller of a and the angle between the axis and the plane.
  double coupling = 0.0;
  angle = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (!holds(model::DX + a)) continue;
    const double c = n[static_cast<std::size_t>(a)] * n[static_cast<std::size_t>(a)];
    if (4.0 * c * (1.0 - c) > coupling) {
      coupling = 4.0 * c * (1.0 - c);
      angle = std::asin(std::sqrt(std::clamp(std::min(c, 1.0 - c), 0.0, 1.0)));
    }
  }
  if (!(coupling > 0.0)) return 0.0;
  // The held rotation nearest the normal, and what its turn does to the
  // shell's bending (its part in the plane) beyond what the free rotations
  // do: the part of it outside the span of theirs.
  int nearest = -1;
  for (int a = 0; a < 3; ++a)
    if (holds(model::RX + a) && (nearest < 0 || std::fabs(n[static_cast<std::size_t>(a)]) >
                                                    std::fabs(n[static_cast<std::size_t>(nearest)])))
      nearest = a;
  if (nearest < 0) return 0.0;
  const auto inplane = [&](int a) {
    Vec3 v{};
    v[static_cast<std::size_t>(a)] = 1.0;
    const double along = n[static_cast<std::size_t>(a)];
    for (std::size_t i = 0; i < 3; ++i) v[i] -= along * n[i];
    return v;
  };
  Vec3 rest = inplane(nearest);
  const double whole = dot(rest, rest);
  if (!(whole > 0.0)) return 0.0;
  std::array<Vec3, 2> basis{};  // orthonormal, of the free rotations' parts in the plane
  std::size_t count = 0;
  for (int a = 0; a < 3 && count < 2; ++a) {
    if (holds(model::RX + a)) continue;
    Vec3 v = inplane(a);
    for (std::size_t k = 0; k < count; ++k) {
      const double d = dot(v, basis[k]);
      for (std::size_t i = 0; i < 3; ++i) v[i] -= d * basis[k][i];
    }
    const double length = std::sqrt(dot(v, v));
    if (!(length > 1e-9)) continue;
    for (std::size_t i = 0; i < 3; ++i) basis[count][i] = v[i] / length;
    ++count;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const double d = dot(rest, basis[k]);
    for (std::size_t i = 0; i < 3; ++i) rest[i] -= d * basis[k][i];
  }
  return coupling * std::min(1.0, dot(rest, rest) / whole);
}

std::vector<std::string> heldnormalmessages(const RunState& rs, const std::vector<HeldMask>& held) {
  const std::size_t nodes = static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1;
  // Per node: a beam acts where the rotation about a shell's normal is
  // held; the estimate of what the hold stiffens the shells there by, and
  // the angle it comes from.
  std::vector<char> tied(nodes, 0);
  std::vector<double> estimate(nodes, 0.0), angle(nodes, 0.0);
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
      if (nd < 1 || at >= nodes || at >= held.size()) continue;
      const double released = heldnormal(held[at], n);
      if (!(released > 0.0)) continue;
      if (!ties) ties = shellties(rs);
      if (ties->acted.beamat(nd)) {
        tied[at] = tied[at] || released >= 1.0;
        continue;
      }
      const double b = at < ties->turn.size() ? ties->turn[at] : 0.0;
      double tiltangle = 0.0;
      const double tilt = heldtilt(held[at], n, tiltangle);
      const double kink = std::sin(b) * std::sin(b);
      const double e = kHeldBending * t * t / area * std::max(heldpart(held[at], n) * kink, tilt) * released;
      if (e > estimate[at]) {
        estimate[at] = e;
        angle[at] = heldpart(held[at], n) * kink >= tilt ? b : tiltangle;
      }
    }
  }
  struct Count {
    int nodes = 0, first = 0;
    void add(int node) {
      if (nodes++ == 0) first = node;
    }
  } beams, stiffened;
  double widest = 0.0, most = 0.0;
  for (std::size_t at = 1; at < nodes; ++at) {
    if (tied[at]) {
      beams.add(static_cast<int>(at));
    } else if (estimate[at] > kHeldStiffening) {
      stiffened.add(static_cast<int>(at));
      widest = std::max(widest, angle[at]);
      most = std::max(most, estimate[at]);
    }
  }
  const auto where = [](const Count& c) {
    return c.nodes == 1 ? "AT NODE " + std::to_string(c.first)
                        : "AT " + std::to_string(c.nodes) + " NODES, THE FIRST NODE " + std::to_string(c.first);
  };
  std::vector<std::string> out;
  if (beams.nodes > 0)
    out.push_back("THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " + where(beams) +
                  (beams.nodes == 1 ? ", WHICH IS" : ", WHICH ARE") +
                  " FREE TO MOVE IN THE SHELL'S PLANE: IT HOLDS THE MEMBRANE'S OWN ROTATION THERE, WHICH STIFFENS THE "
                  "SHELL IN ITS PLANE; FREE THAT ROTATION UNLESS THE MEMBRANE'S ROTATION IS MEANT TO BE HELD");
  if (stiffened.nodes > 0) {
    char degrees[32], share[32];
    std::snprintf(degrees, sizeof degrees, "%.3g", widest * 180.0 / std::numbers::pi);
    if (most < 1.0)
      std::snprintf(share, sizeof share, "%.2g %%", 100.0 * most);
    else
      std::snprintf(share, sizeof share, "100 %% OR MORE");
    out.push_back("WARNING: THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " + where(stiffened) +
                  ", WHERE SHELLS MEET AT AN ANGLE OR LIE AT ONE TO A HELD DIRECTION (UP TO " + degrees +
                  " DEGREES): THERE THE HELD ROTATION IS IN PART THE SHELLS' BENDING ROTATION, SO THAT THE HOLD HOLDS "
                  "THE SHELLS IN THEIR PLANE THROUGH THEIR BENDING AND THE RESULTS ARE STIFFER THAN THE STRUCTURE'S, "
                  "BY AN ESTIMATED " + share + "; FREE THE ROTATIONS THERE UNLESS THEY ARE MEANT TO BE HELD");
  }
  return out;
}

}  // namespace solver::stiffness
