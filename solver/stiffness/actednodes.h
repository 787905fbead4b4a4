#pragma once
// What the tie of a shell's rotation about its normal to its membrane
// (solver/elements/shell.h) depends on at each node: what besides the
// shells acts on the node's rotation about the shells' normal (a beam, a
// spring whose matrix has terms in that rotation, a moment about it or a
// rotary mass about it in a load case), the angles by which the shells
// meeting there turn against each other, and whether the constraints hold
// that rotation where the node is free to move in the shells' plane.
// Where flat shells alone meet, the rotation about the normal has no
// stiffness of its own, as in the plain element, and holding it holds
// nothing of the membrane.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "model/modelreaders.h"
#include "solver/core/elementtypes.h"
#include "solver/core/runstate.h"

namespace solver::stiffness {

// A moment, a spring or a rotary mass acts on the rotation about an axis
// where more than kActedShare of it lies about that axis (of a moment its
// component along the axis over its size; of a spring the size of its
// matrix's column of that rotation over that of its three; of a rotary
// mass the square root of its inertia about the axis over the sum of the
// three): a moment about an axis in a plate's plane acts on nothing the
// tie holds. Far above the round-off of a model turned in space (its
// moments and spring matrices given to six digits, the springs rounded to
// single precision), and the share of an axis within kFlatTurn of the
// plane (elements::kFlatTurn).
inline constexpr double kActedShare = 1e-3;

class ActedNodes {
 public:
  // Nodes 1..nnodes, none acted on yet.
  explicit ActedNodes(int nnodes);

  // An element of `type` on the nodes node[0..count-1] (those outside the
  // model are passed over): a beam acts on every rotation of its nodes; a
  // spring to the ground (type.groupmatrix()) by its group's matrix, at(i,
  // j) for i, j = 1..6 (a coupling written above the diagonal or below
  // it), on the rotations its matrix has terms in (springturns).
  template <class At>
  void element(const ElementType& type, const int* node, int count, At&& at);

  // The nodal records of every load case (readknkfile): `masses[lc - 1]`
  // true where load case lc is an acceleration case, whose records of the
  // rotations (direction codes 4 to 6) are rotary masses about the axes;
  // in the others the records of a node are one moment.
  void nodalrecords(const std::vector<std::vector<model::NodeRecord>>& blocks, const std::vector<char>& masses);

  // Whether something besides the shells acts on the rotation of `node`
  // about the unit vector `axis` (beyond kActedShare). Where the
  // constraints hold that rotation (`held`), only a beam does: a moment
  // there goes to the support, a spring or a rotary mass there has nothing
  // to move.
  bool about(int node, const Vec3& axis, bool held = false) const;

 private:
  // Adds what acts on the rotations of `node`, a 3 x 3 matrix A (xx, yy,
  // zz, xy, xz, yz) whose a^T A a is what it does about the unit axis a
  // (the square of a moment, a spring's column, or a rotary mass), taken
  // over its trace.
  void add(int node, const std::array<double, 6>& a);
  std::size_t nodes;
  // Per node whether a beam acts on its rotations, and the sum of the
  // shares of the springs, moments and rotary masses; allocated at the
  // first.
  std::vector<char> beam;
  std::vector<std::array<double, 6>> share;
};

// Whether the 6 x 6 matrix of a spring, at(i, j) for i, j = 1..6, has a
// term in a rotation (row or column 4 to 6).
template <class At>
bool springturns(At&& at) {
  for (int i = 1; i <= 6; ++i)
    for (int j = 4; j <= 6; ++j)
      if (at(i, j) != 0 || at(j, i) != 0) return true;
  return false;
}

template <class At>
void ActedNodes::element(const ElementType& type, const int* node, int count, At&& at) {
  if (type.beam()) {
    if (beam.empty()) beam.assign(nodes, 0);
    for (int k = 0; k < count; ++k)
      if (node[k] >= 1 && static_cast<std::size_t>(node[k]) < nodes) beam[static_cast<std::size_t>(node[k])] = 1;
    return;
  }
  if (!type.groupmatrix() || !springturns(at)) return;
  // The spring's columns of the rotations, C (rows 1..6): A = C^T C.
  const auto sym = [&](int i, int j) {
    const double above = at(std::min(i, j), std::max(i, j));
    return static_cast<double>(above != 0 ? above : at(std::max(i, j), std::min(i, j)));
  };
  constexpr int kPair[6][2] = {{4, 4}, {5, 5}, {6, 6}, {4, 5}, {4, 6}, {5, 6}};
  std::array<double, 6> a{};
  for (std::size_t p = 0; p < 6; ++p)
    for (int i = 1; i <= 6; ++i) a[p] += sym(i, kPair[p][0]) * sym(i, kPair[p][1]);
  for (int k = 0; k < count; ++k) add(node[k], a);
}

// The angles by which the shells that meet at each node turn against each
// other, gathered shell by shell from their normals.
class ShellTurns {
 public:
  // Nodes 1..nnodes, no shell yet.
  explicit ShellTurns(int nnodes);

  // A shell on the nodes node[0..count-1] (a node repeated, as a
  // triangle's, counts once; those outside the model are passed over) with
  // the unit normal `normal`.
  void add(const int* node, int count, const Vec3& normal);

  // Whether a shell was added.
  bool any() const { return anyshell; }

  // The largest angle between the first shell's normal and another's at
  // each node where two shells or more meet (radians), 0 elsewhere.
  std::vector<double> turns() const;
  // The same with a node of one shell taken for a fold (a right angle):
  // nothing says how the surface goes on beyond it.
  std::vector<double> kinks() &&;

 private:
  std::vector<double> kink;  // by node
  std::vector<Vec3> first;   // the normal of the first shell at the node
  std::vector<int> shells;   // the shells at the node
  bool anyshell = false;
};

// The freedoms held at a node, bit f - 1 for the freedom f (model::DX ..
// model::RZ).
using HeldMask = unsigned;

// The constraints of ".vpl" as HeldMask per node (entry n for node n, 0
// unused; empty without rotations among the freedoms of `anatype`, or
// where the file cannot be read: the static and frequency stages report
// it).
std::vector<HeldMask> heldfreedoms(const ModelFiles& files, int anatype, int nnodes);

// Whether the constraints `held` of a node hold its rotation about the
// unit normal n of a shell while the node is free to move in the shell's
// plane: the rotations left free turn it by less than kAlongNormal about
// n, and the translations left free move it along every direction of the
// plane by more than kAlongNormal (a clamped edge, a simple support that
// holds a direction of the plane, or a line of symmetry, where the
// membrane does not turn, is no such node; a plate a few degrees out of
// the X-Y plane held along Z, or a fold in it, is). There the tie would
// hold the membrane's own rotation.
inline constexpr double kAlongNormal = 0.1;
bool heldaboutnormal(HeldMask held, const Vec3& n);

// What ties the shells' rotations about their normals to their membranes
// where the constraints hold them, from the run's tables: the elements
// that act on the rotations (rs.elements, rs.elemgroup and rs.groupmatrix;
// where the constraints hold a rotation only a beam counts, so the load
// cases are not read) and the angles by which the shells turn against each
// other at each node (ShellTurns::turns, the normals across the shells'
// diagonals from rs.xyz).
struct ShellTies {
  ActedNodes acted;
  std::vector<double> turn;
};
ShellTies shellties(const RunState& rs);

// Where shells meet at an angle b at a node where the constraints hold
// the rotation about a shell's normal (heldaboutnormal), that rotation is
// in part the bending rotation of the others, by sin b, and the hold holds
// them in their plane through their bending: by some kHeldBending (t^2 /
// A) sin^2 b of their stiffness in their plane, t the thickness and A the
// area of a shell there (measured on a deep cantilever folded along its
// axis by 1 to 10 degrees, 2 to 100 thick on elements 25 to 100 wide, all
// rotations held at every node: 30.5 to 34, the largest taken). A run
// warns where that exceeds kHeldStiffening.
inline constexpr double kHeldBending = 34.0;
inline constexpr double kHeldStiffening = 0.01;

// The messages of the shells' nodes where the constraints, `held` per node
// (entry n for node n, as heldfreedoms), hold the rotation about a shell's
// normal while the node is free to move in the shell's plane
// (heldaboutnormal, with the normal of each shell at the node across its
// diagonals from rs.xyz), each with the count of its nodes and the lowest:
// a notice of those where a beam acts on that rotation (shellties), whose
// shells tie it to their membranes, so that the hold holds the membrane's
// own rotation there; a warning of the others where the shells meet at an
// angle at which the hold stiffens them in their plane by more than
// kHeldStiffening. One pass over the shells.
std::vector<std::string> heldnormalmessages(const RunState& rs, const std::vector<HeldMask>& held);

// The unit normal of a four-node shell on the nodes node[0..3] from the
// coordinates `xyz` (x, y, z of node n in columns 1..3 of row n), across
// its diagonals (of a corner repeated, across two sides of the triangle);
// its area (that of its projection on the plane of n), or 0 where the
// nodes are not in `xyz` or give no normal (n is then not set).
double shellnormal(const Table2<double>& xyz, const int* node, Vec3& n);

}  // namespace solver::stiffness
