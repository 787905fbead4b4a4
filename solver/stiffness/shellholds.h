#pragma once
// What a hold of rotations holds at a node of shells.
//
// A shell's membrane and plate have no stiffness of their own against the
// rotation of a corner about the normal: the element holds it by an
// artifice (solver/elements/shell.h), which where shells meet at an angle
// ties it to their membranes' turn. A hold of rotations at a shell node is
// taken by what it holds of each shell's bending, never by that artifice:
//
// - Where the held rotations hold every shell's normal there (RZ of a plate
//   in the X-Y plane, every rotation, the rotations about the axes of a
//   plane of symmetry that holds the normals), the node is held as the
//   constraints say, and the shells' rotation about their normal is not
//   tied to their membranes there (the hold would hold the membranes).
// - Elsewhere the held rotations along which a shell's normal has a part
//   are taken off the node and given to springs on each shell's slopes:
//   for each shell, with a the angle between its normal n and the held
//   rotations (the sum p of the squares of n's components along them, t =
//   tan^2 a = (1 - p) / p), its slope about the part in its plane of the
//   held direction nearest n is held by
//       slopehold(t) D = min(kHoldSlope t^6, kHoldSlopeCap sqrt(t)) D
//   (D = E t^3 / (12 (1 - nu^2)) of the shell), and its slopes about the
//   held directions in its plane as a plain hold holds them (the same with
//   t as far as the round-off of its normal allows). So a hold near the
//   normal holds nothing, one in the plane the slope as a plain hold does
//   (a wall whose RZ is its bending slope), and between the two the spring
//   rises without a jump: 1e-3 D at 45 degrees, 0.7 D at 60, 1e3 D at 72.5,
//   5.7e4 D at 80, 5.7e5 D at 89. The structure is that of the model with
//   those rotations free, plus these springs: such a hold never makes it
//   softer. A held rotation that lies in every shell's plane there is held
//   as it stands.
//
// Where the holds go to springs the results show the node's rotation with
// the held ones at 0 where the shells lie in one plane (their rotation
// about the normal, which their bending does not see, taken off:
// shownflat), and the shells' own rotation where they meet at an angle,
// where that rotation is in part their slopes; a moment about such a held
// rotation goes to the support.
//
// Nodes where a beam or a spring acts on the rotations, or where a
// rotation is held at a value other than 0, are held as the constraints
// say, and the shells' tie stays.
#include <array>
#include <vector>

#include "solver/core/elementtypes.h"
#include "solver/core/runstate.h"
#include "solver/stiffness/actednodes.h"

namespace solver::stiffness {

inline constexpr double kHoldSlope = 1e-3;
inline constexpr double kHoldSlopeCap = 1e4;
// What a hold about an axis at tan^2 t from a shell's normal holds of the
// shell's slope, over D.
double slopehold(double t);

// Where slopehold exceeds kHeldPartLimit the hold holds the slope as a
// plain hold would (a cantilever wall whose bending slope is held at every
// node, which that holds 1700 times as stiffly as free, comes within 0.3 %
// of the same wall standing upright).
inline constexpr double kHeldPartLimit = 1e3;

// How the holds of rotations at a node of shells are taken.
struct ShellHold {
  unsigned rotations = 0;  // the held rotations, bit a for RX + a
  // The held rotations hold every shell's normal there: held as they
  // stand.
  bool normals = false;
  // How far the shells' tie of their rotation about the normal to their
  // membranes is taken off at the node (shell.h, DrillTie::released): 1
  // where the held rotations hold every shell's normal, else s / (1 + s),
  // s the least spring of a held direction that lies neither along a
  // shell's normal nor in its plane, over D (0 without one): where the
  // holds fix the shells' rotation, the tie would hold their membranes'
  // turn through them.
  double release = 0.0;
  // How far the shells' rotation about their normal is tied to their
  // membranes' turn at the node (shell.h, DrillTie::acted): k / (1 + k),
  // k the largest spring of a held direction with a part along a shell's
  // normal, over D.
  double tie = 0.0;
  // The held rotations given to the springs (the others held as they
  // stand), and the springs on the node's rotations, summed over the
  // shells: xx, yy, zz, xy, xz, yz.
  unsigned springs = 0;
  std::array<double, 6> spring{};
  Vec3 normal{};  // the shells' mean normal (unit, each turned to the side of the first)
  // The share of the rotation about the normal taken off the results
  // shown (shownflat).
  double flat = 1.0;
  // The springs hold a shell's bending only in part: one of them lies
  // below kHeldPartLimit D, where a held direction is neither along the
  // shell's normal nor in its plane.
  bool inpart = false;
  // The least and the largest angle between a shell's normal and the held
  // direction nearest it, over the springs below that limit (degrees).
  double least = 0.0, most = 0.0;
  // The least spring of those, over D (working value of shellholds).
  double least_spring = 0.0;
};

struct ShellHolds {
  std::vector<ShellHold> node;  // entry n for node n; empty where no rotation is held at a shell
  bool any() const { return !node.empty(); }
  // The hold of node n (one that holds nothing outside the table).
  const ShellHold& at(int n) const;
};

// A shell as shellholds takes it: its nodes (a repeated corner counts
// once), its unit normal, D, and the slack of its normal from the digits of
// its corners' coordinates (radians).
struct ShellAt {
  std::array<int, 4> node{};
  Vec3 normal{};
  double plate = 0.0;
  double slack = 0.0;
};

// The holds at the shells' nodes, from `held` (entry n for node n), `plain`
// (nodes held as the constraints say, entry n for node n; empty: none) and
// the shells.
ShellHolds shellholds(int nnodes, const std::vector<HeldMask>& held, const std::vector<char>& plain,
                      const std::vector<ShellAt>& shells);

// The shells of the elements `elements` (type code and nodes 1..4 in
// columns 0..4, rows 1..count), the group of element e in group[e], D of
// group g plate(g), from the coordinates `xyz`: their normals across their
// diagonals (shellnormal); those whose nodes `xyz` does not hold are left
// out.
template <class Plate>
std::vector<ShellAt> shellsat(const Table2<int>& elements, int count, const std::vector<int>& group,
                              const Table2<double>& xyz, Plate&& plate);

// The nodes held as the constraints say whatever their holds: those where
// a beam or a spring acts on the rotations (`acted`), or where a rotation
// is held at a value other than 0 (`prescribed`, entry n for node n).
std::vector<char> plainnodes(int nnodes, const ActedNodes& acted, const std::vector<char>& prescribed);

// The same from the run's tables (elements, groups, coordinates): the
// holds `held` per node and the nodes `prescribed` where a rotation is held
// at a value other than 0 (entry n for node n; empty: none).
ShellHolds shellholds(const RunState& rs, const std::vector<HeldMask>& held, const std::vector<char>& prescribed);

// The constraints of ".vpl" as HeldMask per node (entry n for node n, 0
// unused; empty without rotations among the freedoms of `anatype`, or
// where the file cannot be read: the static and frequency stages report
// it). With `prescribed`, entry n of it is set where a rotation of node n
// is held at a value other than 0.
std::vector<HeldMask> heldfreedoms(const ModelFiles& files, int anatype, int nnodes,
                                   std::vector<char>* prescribed = nullptr);

// The share of a node's rotation about the shells' normal that the results
// show held, where the shells meet at `turn` radians: 1 where they lie in
// one plane, 1 / (1 + (turn / kShownFlat)^2) (the slopes of shells that
// meet at an angle see that rotation, and the results show what they see).
inline constexpr double kShownFlat = 1e-3;
double shownflat(double turn);

// D of a plate of modulus e, Poisson ratio nu and thickness t (0 where
// those give none).
double platestiffness(double e, double nu, double t);

// The slack of the normal of a shell whose corners are `corner`, node
// numbers `node`: the largest rounding of a corner as written (`rounding`
// by node, model::noderounding; where it has none, the single precision of
// the corner's coordinates) over the shorter diagonal.
double normalslack(const std::array<Vec3, 4>& corner, const std::array<int, 4>& node = {},
                   const std::vector<double>* rounding = nullptr);

template <class Plate>
std::vector<ShellAt> shellsat(const Table2<int>& elements, int count, const std::vector<int>& group,
                              const Table2<double>& xyz, const std::vector<double>* rounding, Plate&& plate) {
  std::vector<ShellAt> out;
  for (int e = 1; e <= count && e < elements.rows; ++e) {
    if (!elementtype(elements(e, 0)).shell()) continue;
    ShellAt s;
    for (int k = 0; k < 4; ++k) s.node[static_cast<std::size_t>(k)] = elements(e, k + 1);
    if (!(shellnormal(xyz, s.node.data(), s.normal) > 0.0)) continue;
    std::array<Vec3, 4> corner{};
    for (std::size_t k = 0; k < 4; ++k)
      for (int a = 0; a < 3; ++a) corner[k][static_cast<std::size_t>(a)] = xyz(s.node[k], a + 1);
    s.slack = normalslack(corner, s.node, rounding);
    s.plate = plate(e < static_cast<int>(group.size()) ? group[static_cast<std::size_t>(e)] : 0);
    out.push_back(s);
  }
  return out;
}

}  // namespace solver::stiffness
