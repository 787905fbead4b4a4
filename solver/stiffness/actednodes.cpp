/*
 * Records, per node numbered from 1 (slot 0 unused), what besides the shells acts on the node's
 * rotations and how the shells meeting there turn against each other. ActedNodes turns each
 * moment, rotary mass and spring into a symmetric 3 x 3 matrix scaled to unit trace and sums these
 * per node; about() reads that sum along an axis. ShellTurns keeps each node's first shell normal
 * and the largest angle any later shell makes with it. mirrorhold and shellnormal serve
 * beamheldnotice, which marks beam nodes and then tests each shell corner on one against its held
 * freedoms.
 */
#include "solver/stiffness/actednodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "model/analysistypes.h"
#include "solver/core/errors.h"
#include "solver/core/modelinput.h"
#include "solver/stiffness/shellholds.h"

namespace solver::stiffness {

// One slot more than the nodes, so a node number indexes directly; a negative count leaves slot 0
// only, and every node check then fails.
ActedNodes::ActedNodes(int nnodes) : nodes(static_cast<std::size_t>(nnodes < 0 ? 0 : nnodes) + 1) {}

void ActedNodes::add(int node, const std::array<double, 6>& a) {
  const double trace = a[0] + a[1] + a[2];
  // The negated test also passes over a NaN trace. Scaling by the trace makes a^T A a a fraction
  // of the whole: a moment (0, 0, 2) gives (0, 0, 4, 0, 0, 0), trace 4, share (0, 0, 1, 0, 0, 0).
  if (node < 1 || static_cast<std::size_t>(node) >= nodes || !(trace > 0.0)) return;
  // Allocated at the first share, so about() can tell a model with none by an empty vector.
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
      // Only rotation records (direction codes 4 to 6) with a nonzero value on a node inside the
      // model count.
      if (r.dof < 4 || r.dof > 6 || r.value == 0.0 || r.node < 1 || static_cast<std::size_t>(r.node) >= nodes)
        continue;
      if (sum.empty()) sum.assign(nodes, Vec3{});
      Vec3& v = sum[static_cast<std::size_t>(r.node)];
      // A node whose sum returns to zero and is hit again is listed twice; harmless, as the first
      // visit zeroes it and add passes over the zero trace.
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
      // The sum vector is reused by the next load case, so each node's sum starts from zero there.
      v = {};
    }
    touched.clear();
  }
}

bool ActedNodes::beamat(int node) const {
  return node >= 1 && static_cast<std::size_t>(node) < nodes && !beam.empty() && beam[static_cast<std::size_t>(node)];
}

bool ActedNodes::elementat(int node) const {
  return node >= 1 && static_cast<std::size_t>(node) < nodes && !turner.empty() &&
         turner[static_cast<std::size_t>(node)];
}

double ActedNodes::about(int node, const Vec3& axis) const {
  if (node < 1 || static_cast<std::size_t>(node) >= nodes) return 0.0;
  // A beam counts whole about every axis, whatever the shares.
  if (beamat(node)) return 1.0;
  if (share.empty()) return 0.0;
  const std::array<double, 6>& a = share[static_cast<std::size_t>(node)];
  const double x = axis[0], y = axis[1], z = axis[2];
  // The off-diagonal terms stand for two matrix entries each, hence the factor 2. Worked: a moment
  // about X, share (1, 0, 0, 0, 0, 0), and axis (0.0005, 0, ~1) give 2.5e-7, whose root 5e-4 over
  // kActedShare is 0.5.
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
    // The first shell at a node only stores its normal; angles come from later shells against it.
    if (shells[at]++ == 0) {
      first[at] = normal;
      continue;
    }
    // The absolute cosine makes a reversed normal count as no turn, so angles lie in 0 .. pi/2;
    // min keeps round-off above 1 from giving acos a NaN. Normals (0, 0, 1) and (0, 1, 0) give
    // pi/2.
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

// Moves kink out, so the object must not be read after this call; nodes without a shell keep 0.
std::vector<double> ShellTurns::kinks() && {
  for (std::size_t n = 1; n < kink.size(); ++n)
    if (shells[n] == 1) kink[n] = std::numbers::pi / 2;
  return std::move(kink);
}

double mirrorhold(HeldMask held, const Vec3& n) {
  const auto holds = [&](int f) { return ((held >> (f - model::DX)) & 1u) != 0; };
  int translations = 0, rotations = 0, freerotation = 0;
  for (int a = 0; a < 3; ++a) {
    translations += holds(model::DX + a) ? 1 : 0;
    if (holds(model::RX + a))
      ++rotations;
    else
      freerotation = a;
  }
  const auto across = [&](int a) {
    const double out = std::fabs(n[static_cast<std::size_t>(a)]);
    // Worked with kMirrorTurn 0.2: out 0.1 gives 1, out 0.3 gives 0.5, out 0.4 or more gives 0; a
    // translation not held gives 0.
    return holds(model::DX + a) ? std::clamp(2.0 - out / kMirrorTurn, 0.0, 1.0) : 0.0;
  };
  // With every rotation held, two held translations hold it whole; otherwise the best single held
  // translation decides.
  if (rotations == 3) return translations >= 2 ? 1.0 : std::max({across(0), across(1), across(2)});
  // With two rotations held, only the translation along the axis of the free one counts; one
  // rotation or none gives 0.
  if (rotations == 2) return across(freerotation);
  return 0.0;
}

double shellnormal(const Table2<double>& xyz, const int* node, Vec3& n) {
  for (int k = 0; k < 4; ++k)
    if (node[k] < 1 || node[k] >= xyz.rows) return 0.0;
  Vec3 d1, d2;
  for (std::size_t a = 0; a < 3; ++a) {
    d1[a] = xyz(node[2], static_cast<int>(a) + 1) - xyz(node[0], static_cast<int>(a) + 1);
    d2[a] = xyz(node[3], static_cast<int>(a) + 1) - xyz(node[1], static_cast<int>(a) + 1);
  }
  // The cross product of the diagonals has twice the quadrilateral's area as length. A unit square
  // gives d1 (1, 1, 0), d2 (-1, 1, 0), c (0, 0, 2), area 1.
  const Vec3 c{d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
  const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (!(length > 0.0)) return 0.0;
  for (std::size_t a = 0; a < 3; ++a) n[a] = c[a] / length;
  return length / 2.0;
}

std::string beamheldnotice(const RunState& rs, const std::vector<HeldMask>& held) {
  const std::size_t nodes = static_cast<std::size_t>(std::max(rs.nnodes, 0)) + 1;
  std::vector<char> beam(nodes, 0);
  bool any = false;
  for (int e = 1; e <= rs.nelements && e < rs.elements.rows; ++e)
    if (elementtype(rs.elements(e, 0)).beam())
      for (int k = 1; k <= 2; ++k) {
        const int n = rs.elements(e, k);
        // The chained assignment marks the node and records that some beam exists.
        if (n >= 1 && static_cast<std::size_t>(n) < nodes) beam[static_cast<std::size_t>(n)] = any = 1;
      }
  // Without a beam no node can be tied, so the shells are not scanned.
  if (!any) return {};
  // The nodes where a beam acts and the held rotations hold a shell's
  // normal whole: the share of the normal along them is 1 to the round-off
  // of the shell's coordinates.
  std::vector<char> tied(nodes, 0);
  for (int el = 1; el <= rs.nelements && el < rs.elements.rows; ++el) {
    if (!elementtype(rs.elements(el, 0)).shell()) continue;
    int node[4];
    for (int c = 0; c < 4; ++c) node[c] = rs.elements(el, c + 1);
    Vec3 n;
    if (!(shellnormal(rs.xyz, node, n) > 0.0)) continue;
    std::array<Vec3, 4> corner{};
    for (std::size_t k = 0; k < 4; ++k)
      for (int a = 0; a < 3; ++a) corner[k][static_cast<std::size_t>(a)] = rs.xyz(node[k], a + 1);
    const double slack = normalslack(corner);
    for (const int nd : node) {
      const auto at = static_cast<std::size_t>(nd);
      // A node past the end of `held` is passed over as well as non-beam nodes.
      if (nd < 1 || at >= nodes || at >= held.size() || !beam[at]) continue;
      // The part of the normal outside the held rotations, from its own
      // components.
      const auto others = static_cast<HeldMask>(~held[at] & (7u << (model::RX - model::DX)));
      // A node that mirrorhold finds held as a line of symmetry or clamped edge is left out of the
      // notice.
      if (heldpart(others, n) <= slack * slack && mirrorhold(held[at], n) <= 0.0) tied[at] = 1;
    }
  }
  int count = 0, first = 0;
  for (std::size_t at = 1; at < nodes; ++at)
    if (tied[at] && count++ == 0) first = static_cast<int>(at);
  if (count == 0) return {};
  const std::string where = count == 1 ? "AT NODE " + std::to_string(first)
                                       : "AT " + std::to_string(count) + " NODES, THE FIRST NODE " +
                                             std::to_string(first);
  return "THE ROTATION ABOUT A SHELL'S NORMAL IS HELD " + where + (count == 1 ? ", WHICH IS" : ", WHICH ARE") +
         " FREE TO MOVE IN THE SHELL'S PLANE: IT HOLDS THE MEMBRANE'S OWN ROTATION THERE, WHICH STIFFENS THE "
         "SHELL IN ITS PLANE; FREE THAT ROTATION UNLESS THE MEMBRANE'S ROTATION IS MEANT TO BE HELD";
}

}  // namespace solver::stiffness
