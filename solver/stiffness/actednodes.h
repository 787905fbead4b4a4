#pragma once
// What the tie of a shell's rotation about its normal to its membrane
// (solver/elements/shell.h) depends on at each node: what besides the
// shells acts on the node's rotation about the shells' normal (a beam, a
// spring whose matrix has terms in that rotation, a moment about it or a
// rotary mass about it in a load case), the angles by which the shells
// meeting there turn against each other, and how far the constraints hold
// that rotation.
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
// by its share about that axis (of a moment its component along the axis
// over its size; of a spring the size of its matrix's column of that
// rotation over that of its three; of a rotary mass the square root of its
// inertia about the axis over the sum of the three) over kActedShare,
// whole from kActedShare on: a moment about an axis in a plate's plane
// acts on nothing the tie holds, one tilted out of it by a small angle by
// as little, so that the rotation about the normal it makes follows the
// tilt (had it acted on nothing below kActedShare, a moment tilted by 0.05
// degrees would have turned its node about the normal by the stabiliser
// alone, 0.03 rad where 3e-7 is right). The round-off of a model turned in
// space (its moments and spring matrices given to six digits, the springs
// rounded to single precision) acts by less than a thousandth.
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

  // How far something besides the shells acts on the rotation of `node`
  // about the unit vector `axis`: 1 where a beam does, or where a moment, a
  // spring or a rotary mass does by kActedShare or more; below that its
  // share over kActedShare; 0 where nothing does.
  double about(int node, const Vec3& axis) const;
  // Whether a beam acts on the rotations of `node` (and so on the rotation
  // about any axis, held or not).
  bool beamat(int node) const;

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

// How far the constraints `held` of a node hold its rotation about the
// unit normal n of a shell, from 0 to 1: the part of that rotation the
// held rotations hold (heldpart) over kAlongNormal^2, whole from there on
// (RZ held where the normal lies up to 84 degrees from Z), but nothing at
// a line of symmetry or a clamped edge: a translation of the plane held
// with the rotations about the two axes across it (every rotation with
// two translations or more in any placement), where the membrane turns as
// in the structure whole, the less the further the translation held lies
// out of the plane (kMirrorTurn). Where it holds that rotation, the shells' tie of it
// to their membranes would hold the membrane's own rotation through the
// hold, which the plain element leaves free: the tie holds only what is
// left. Continuous in the normal.
inline constexpr double kAlongNormal = 0.1;
// A translation held across a line of symmetry lies in a shell's plane:
// whole where the shell's normal lies within kMirrorTurn (its sine, some
// 11.5 degrees) of the plane of symmetry, as the facets of a curved
// surface next to the line do on meshes of four elements to a right angle
// or finer; not at all beyond twice that.
inline constexpr double kMirrorTurn = 0.2;
double heldnormal(HeldMask held, const Vec3& n);
// The part of the rotation about the unit normal n that the rotations
// `held` hold: the sum of the squares of n's components along them.
double heldpart(HeldMask held, const Vec3& n);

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
// the rotation about a shell's normal (heldnormal), that rotation is in
// part the bending rotation of the others, by sin b, and the hold holds
// them in their plane through their bending: by some kHeldBending (t^2 /
// A) sin^2 b of their stiffness in their plane, t the thickness and A the
// area of a shell there (measured on a deep cantilever folded along its
// axis by 1 to 10 degrees, 2 to 100 thick on elements 25 to 100 wide, all
// rotations held at every node: 30.5 to 34, the largest taken). So where
// a shell lies at an angle a to a held direction (heldtilt), by the same
// with sin^2 2a (that cantilever tilted by 3 degrees, 40 thick, held
// along Z and in every rotation: 24 % estimated, 23 % measured). A run
// warns where that exceeds kHeldStiffening.
inline constexpr double kHeldBending = 34.0;
inline constexpr double kHeldStiffening = 0.01;

// Where a shell lies at an angle to a held direction: the largest sin^2 2a
// over the held translations (a the angle between the translation and the
// shell's normal `n`: a direction of the plane coupled to the normal),
// times the part of the plane's bending that the held rotation nearest
// the normal holds beyond what the free rotations leave (1 where the
// rotations that turn the shell's bending are all held, 0 where the free
// ones turn it as the held one would); `angle` gets a, or the angle
// between the translation and the plane where that is the smaller. A
// plate a few degrees out of the X-Y plane held along Z and in every
// rotation: the translation along Z moves the plate across its plane as
// it moves in it, and the rotations held hold the bending that would
// follow.
double heldtilt(HeldMask held, const Vec3& n, double& angle);

// The messages of the shells' nodes where the constraints, `held` per node
// (entry n for node n, as heldfreedoms), hold the rotation about a shell's
// normal (heldnormal, with the normal of each shell at the node across its
// diagonals from rs.xyz), each with the count of its nodes and the lowest:
// a notice of those where a beam acts on that rotation (shellties), whose
// shells tie it to their membranes, so that the hold holds the membrane's
// own rotation there; a warning of the others where the shells meet at an
// angle, or lie at one to a held direction, at which the hold stiffens
// them in their plane by more than kHeldStiffening, with the largest
// estimate. One pass over the shells.

std::vector<std::string> heldnormalmessages(const RunState& rs, const std::vector<HeldMask>& held);

// The unit normal of a four-node shell on the nodes node[0..3] from the
// coordinates `xyz` (x, y, z of node n in columns 1..3 of row n), across
// its diagonals (of a corner repeated, across two sides of the triangle);
// its area (that of its projection on the plane of n), or 0 where the
// nodes are not in `xyz` or give no normal (n is then not set).
double shellnormal(const Table2<double>& xyz, const int* node, Vec3& n);

}  // namespace solver::stiffness
