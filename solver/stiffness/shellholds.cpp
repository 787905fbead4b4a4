#include "solver/stiffness/shellholds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/analysistypes.h"
#include "model/groupproperties.h"
#include "model/modelreaders.h"
#include "solver/core/errors.h"
#include "solver/core/modelinput.h"

namespace solver::stiffness {

namespace {

// What a hold off the shells' normal holds of the node's rotation about the
// normal, over D, times the normal's part along it: the stiffness by which
// the shells hold each corner's rotation to their mean (shell.h).
constexpr double kHoldTurn = 1e-3;

// The held rotations of a mask, bit a for RX + a.
unsigned heldrotations(HeldMask m) { return (m >> (model::RX - model::DX)) & 7u; }

}  // namespace

double slopehold(double t) {
  if (!(t > 0.0)) return 0.0;
  const double t3 = t * t * t;
  return std::min(kHoldSlope * t3 * t3, kHoldSlopeCap * std::sqrt(t));
}

double shownflat(double turn) {
  const double r = turn / kShownFlat;
  return 1.0 / (1.0 + r * r);
}

const ShellHold& ShellHolds::at(int n) const {
  static const ShellHold none;
  return n >= 1 && static_cast<std::size_t>(n) < node.size() ? node[static_cast<std::size_t>(n)] : none;
}

double platestiffness(double e, double nu, double t) {
  const double d = e * t * t * t / (12.0 * (1.0 - nu * nu));
  return std::isfinite(d) && d > 0.0 ? d : 0.0;
}

double normalslack(const std::array<Vec3, 4>& corner, const std::array<int, 4>& node,
                   const std::vector<double>* rounding) {
  // How far each corner may lie from where it was meant: its rounding as
  // written, corner by corner.
  double size = 0.0, diag = 0.0;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto n = static_cast<std::size_t>(node[k]);
    const bool written = rounding && node[k] >= 1 && n < rounding->size();
    size = std::max(size, written ? (*rounding)[n] : model::noderounding(corner[k], {}));
  }
  for (std::size_t k = 0; k < 2; ++k) {
    double d = 0.0;
    for (std::size_t a = 0; a < 3; ++a) d += std::pow(corner[k + 2][a] - corner[k][a], 2);
    d = std::sqrt(d);
    diag = k == 0 ? d : std::min(diag, d);
  }
  return diag > 0.0 ? size / diag : 0.0;
}

std::vector<char> plainnodes(int nnodes, const ActedNodes& acted, const std::vector<char>& prescribed) {
  std::vector<char> plain = prescribed;
  for (int n = 1; n <= nnodes; ++n)
    if (acted.elementat(n)) {
      if (plain.empty()) plain.assign(static_cast<std::size_t>(nnodes) + 1, 0);
      plain[static_cast<std::size_t>(n)] = 1;
    }
  return plain;
}

std::vector<HeldMask> heldfreedoms(const ModelFiles& files, int anatype, int nnodes, std::vector<char>* prescribed) {
  const model::AnalysisType& at = model::freedomsof(anatype);
  if (prescribed) prescribed->clear();
  if (!at.allrotations() || nnodes < 1) return {};
  std::vector<HeldMask> held;
  try {
    const std::vector<model::NodeRecord> records = readvplfile(files, nnodes, 0);
    held.assign(static_cast<std::size_t>(nnodes) + 1, 0);
    for (const model::NodeRecord& r : records) {
      if (at.nodefreedom(r.dof) == 0 || r.node < 1 || r.node > nnodes) continue;
      held[static_cast<std::size_t>(r.node)] |= 1u << (r.dof - model::DX);
      if (prescribed && r.dof >= model::RX && r.value != 0.0) {
        if (prescribed->empty()) prescribed->assign(held.size(), 0);
        (*prescribed)[static_cast<std::size_t>(r.node)] = 1;
      }
    }
  } catch (const StageError&) {
    held.clear();
    if (prescribed) prescribed->clear();
  }
  return held;
}

namespace {

// Adds the spring k e e^T to `spring` (xx, yy, zz, xy, xz, yz).
void addspring(std::array<double, 6>& spring, double k, const Vec3& e) {
  spring[0] += k * e[0] * e[0];
  spring[1] += k * e[1] * e[1];
  spring[2] += k * e[2] * e[2];
  spring[3] += k * e[0] * e[1];
  spring[4] += k * e[0] * e[2];
  spring[5] += k * e[1] * e[2];
}

// The springs of the held rotations `axes` (bit a for RX + a, one or two
// of them) on a shell of normal n, D `plate` and the slack `slack` of its
// normal, added to h: along the held direction nearest n, slopehold(t) on
// its part in the shell's plane; along a held direction in the plane, as
// in the plane as the slack allows.
void shellsprings(ShellHold& h, unsigned axes, const Vec3& n, double plate, double slack) {
  constexpr double kDegree = 180.0 / std::numbers::pi;
  const double slack2 = std::max(slack * slack, 1e-24);
  const double inplane = slopehold(1.0 / slack2) * plate;
  int first = -1, second = -1;
  for (int a = 0; a < 3; ++a)
    if (((axes >> a) & 1u) != 0) (first < 0 ? first : second) = a;
  if (first < 0) return;
  // The held directions' part of the normal, m = P n / |P n|, p = |P n|^2.
  Vec3 m{};
  double p = 0.0;
  for (const int a : {first, second}) {
    if (a < 0) continue;
    m[static_cast<std::size_t>(a)] = n[static_cast<std::size_t>(a)];
    p += n[static_cast<std::size_t>(a)] * n[static_cast<std::size_t>(a)];
  }
  if (!(p > slack2)) {
    // Every held direction in the shell's plane.
    for (const int a : {first, second}) {
      if (a < 0) continue;
      Vec3 e{};
      e[static_cast<std::size_t>(a)] = 1.0;
      addspring(h.spring, inplane, e);
    }
    return;
  }
  for (double& c : m) c /= std::sqrt(p);
  // The other held direction, in the shell's plane.
  if (second >= 0) {
    Vec3 e{};
    e[static_cast<std::size_t>(first)] = -m[static_cast<std::size_t>(second)];
    e[static_cast<std::size_t>(second)] = m[static_cast<std::size_t>(first)];
    addspring(h.spring, inplane, e);
  }
  if (!(1.0 - p > slack2)) return;  // m along the normal: nothing of the shell
  const double c = std::sqrt(std::min(p, 1.0));
  const double t = (1.0 - p) / p, k = slopehold(t);
  // The node's rotation about the normal held by its part along the held
  // directions, as weakly as the shells' corners are held to their mean
  // there: so the rigid turn of the shells in their plane is held as a
  // hold of RZ holds it on a plate in the X-Y plane.
  addspring(h.spring, kHoldTurn * p * plate, n);
  // On the slope about m's part in the shell's plane, never on the
  // rotation about the normal, which the shell's bending does not see.
  Vec3 e = m;
  const double along = m[0] * n[0] + m[1] * n[1] + m[2] * n[2];
  for (std::size_t a = 0; a < 3; ++a) e[a] -= along * n[a];
  const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  for (double& v : e) v /= length;
  addspring(h.spring, k * plate, e);
  h.least_spring = std::min(h.least_spring, k);
  h.tie = std::max(h.tie, k / (1.0 + k));
  if (k < kHeldPartLimit) {
    const double angle = std::acos(c) * kDegree;
    h.least = h.inpart ? std::min(h.least, angle) : angle;
    h.most = h.inpart ? std::max(h.most, angle) : angle;
    h.inpart = true;
  }
}

}  // namespace

ShellHolds shellholds(int nnodes, const std::vector<HeldMask>& held, const std::vector<char>& plain,
                      const std::vector<ShellAt>& shells) {
  ShellHolds out;
  if (held.empty() || shells.empty() || nnodes < 1) return out;
  const auto rotations = [&](int n) {
    return static_cast<std::size_t>(n) < held.size() ? heldrotations(held[static_cast<std::size_t>(n)]) : 0u;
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
  if (at.empty()) return out;
  std::stable_sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  out.node.assign(static_cast<std::size_t>(nnodes) + 1, ShellHold{});
  for (std::size_t from = 0, to = 0; from < at.size(); from = to) {
    const int nd = at[from].first;
    for (to = from; to < at.size() && at[to].first == nd; ++to) {}
    ShellHold& h = out.node[static_cast<std::size_t>(nd)];
    h.rotations = rotations(nd);
    // The mean normal, and the largest turn between two shells there.
    const Vec3& first = shells[at[from].second].normal;
    double turn = 0.0;
    for (std::size_t i = from; i < to; ++i) {
      const Vec3& n = shells[at[i].second].normal;
      const double c = first[0] * n[0] + first[1] * n[1] + first[2] * n[2];
      for (std::size_t a = 0; a < 3; ++a) h.normal[a] += (c < 0.0 ? -1.0 : 1.0) * n[a];
      turn = std::max(turn, std::acos(std::min(1.0, std::fabs(c))));
    }
    const double len = std::sqrt(h.normal[0] * h.normal[0] + h.normal[1] * h.normal[1] + h.normal[2] * h.normal[2]);
    for (double& c : h.normal) c = len > 0.0 ? c / len : 0.0;
    h.flat = shownflat(turn);
    // The held rotations hold every shell's normal: held as they stand.
    h.normals = true;
    for (std::size_t i = from; i < to; ++i) {
      const ShellAt& s = shells[at[i].second];
      double p = 0.0;
      for (int a = 0; a < 3; ++a)
        if (((h.rotations >> a) & 1u) != 0) p += s.normal[static_cast<std::size_t>(a)] * s.normal[static_cast<std::size_t>(a)];
      h.normals = h.normals && 1.0 - p <= s.slack * s.slack;
    }
    if (h.normals) {
      h.release = 1.0;
      continue;
    }
    // A line of symmetry or a clamped edge holds as it stands, where the
    // membrane turns as the structure does: the tie stays.
    bool mirror = true;
    for (std::size_t i = from; i < to && mirror; ++i)
      mirror = mirrorhold(held[static_cast<std::size_t>(nd)], shells[at[i].second].normal) > 0.0;
    if (mirror) continue;
    // Else those in every shell's plane stand; the others go to springs.
    for (int a = 0; a < 3; ++a) {
      if (((h.rotations >> a) & 1u) == 0) continue;
      bool inplane = true;
      for (std::size_t i = from; i < to; ++i) {
        const ShellAt& s = shells[at[i].second];
        inplane = inplane && std::fabs(s.normal[static_cast<std::size_t>(a)]) <= s.slack;
      }
      if (!inplane) h.springs |= 1u << a;
    }
    h.least_spring = HUGE_VAL;
    for (std::size_t i = from; i < to && h.springs != 0; ++i) {
      const ShellAt& s = shells[at[i].second];
      shellsprings(h, h.springs, s.normal, s.plate, s.slack);
    }
    // The tie comes off as far as the weakest of those springs holds the
    // shells' slopes.
    if (std::isfinite(h.least_spring)) h.release = h.least_spring / (1.0 + h.least_spring);
  }
  return out;
}

ShellHolds shellholds(const RunState& rs, const std::vector<HeldMask>& held, const std::vector<char>& prescribed) {
  bool rotation = false;
  for (const HeldMask m : held) rotation = rotation || heldrotations(m) != 0;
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
  const std::vector<ShellAt> shells = shellsat(rs.elements, rs.nelements, rs.elemgroup, rs.xyz, &rs.noderounding, [&](int g) {
    return g >= 1 && g < rs.groupprop.rows
               ? platestiffness(rs.groupprop(g, model::kModulus), rs.groupprop(g, model::kPoisson),
                                rs.groupprop(g, model::kThickness))
               : 0.0;
  });
  return shellholds(rs.nnodes, held, plainnodes(rs.nnodes, acted, prescribed), shells);
}

}  // namespace solver::stiffness
