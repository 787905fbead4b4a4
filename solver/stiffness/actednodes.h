#pragma once
// What the tie of a shell's rotation about its normal to its membrane
// (solver/elements/shell.h) depends on at each node: what besides the
// shells acts on the node's rotation about the shells' normal (a beam, a
// spring whose matrix has terms in that rotation, a moment about it or a
// rotary mass about it in a load case), the angles by which the shells
// meeting there turn against each other, and what the constraints hold
// there (solver/stiffness/shellholds.h).
// Where flat shells alone meet, the rotation about the normal has no
// stiffness of its own, as in the plain element.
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
  // Whether a beam or a spring acts on the rotations of `node`.
  bool elementat(int node) const;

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
  std::vector<char> turner;  // a beam or a spring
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
  const auto mark = [&](std::vector<char>& v) {
    if (v.empty()) v.assign(nodes, 0);
    for (int k = 0; k < count; ++k)
      if (node[k] >= 1 && static_cast<std::size_t>(node[k]) < nodes) v[static_cast<std::size_t>(node[k])] = 1;
  };
  if (type.beam()) {
    mark(beam);
    mark(turner);
    return;
  }
  if (!type.groupmatrix() || !springturns(at)) return;
  mark(turner);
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

// Whether the holds `held` of a node of shells of unit normal n hold the
// rotation about the normal as a line of symmetry or a clamped edge does,
// where the membrane turns as the structure does: a translation of the
// plane held with the rotations about the two axes across it (every
// rotation with two translations or more, in any placement), the less the
// further the translation held lies out of the plane (whole within
// kMirrorTurn of it, its sine, some 11.5 degrees; not at all beyond twice
// that).
inline constexpr double kMirrorTurn = 0.2;
double mirrorhold(HeldMask held, const Vec3& n);

// The notice of the nodes where a beam acts on the rotations and the
// constraints hold the rotation about the normal of a shell there whole
// (beyond a line of symmetry or a clamped edge, mirrorhold), with their
// count and the lowest: there the shells tie that rotation to their
// membranes, so that the hold holds the membrane's own rotation. Empty
// where there is none. From the run's tables (the elements, the groups'
// spring matrices, the coordinates) and `held` per node.
std::string beamheldnotice(const RunState& rs, const std::vector<HeldMask>& held);

// The unit normal of a four-node shell on the nodes node[0..3] from the
// coordinates `xyz` (x, y, z of node n in columns 1..3 of row n), across
// its diagonals (of a corner repeated, across two sides of the triangle);
// its area (that of its projection on the plane of n), or 0 where the
// nodes are not in `xyz` or give no normal (n is then not set).
double shellnormal(const Table2<double>& xyz, const int* node, Vec3& n);

}  // namespace solver::stiffness
