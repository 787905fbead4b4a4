#pragma once
// What a hold of rotations holds at a node of shells.
//
// A held rotation is held as at every node of the model: one constraint
// per held direction on the node's rotation. A shell's membrane and plate
// have no stiffness about its normal; the element ties that rotation to
// its membrane by an artifice (solver/elements/shell.h), which must not
// decide what a hold does. So where the held rotations span the part p =
// |P n|^2 of a shell's unit normal n (P the projector on the held
// directions), the shell's tie comes off at that node by heldrelease: a
// hold of the rotation about a flat shell's normal holds nothing of it, a
// hold in the shell's plane holds its slope as it stands, and a hold of
// more rotations never makes the model softer.
//
// Between the two a held direction is in part the shell's bending slope,
// in part its rotation about the normal: what it holds of the slope is
// decided by what else holds that rotation, another shell's bending where
// shells meet at an angle, or only the element's artifice where they lie
// in one plane. The static and frequency stages measure what freeing such
// holds changes, and warn (solver/static/heldshells.h).
#include <array>
#include <vector>

#include "solver/core/elementtypes.h"
#include "solver/core/runstate.h"
#include "solver/stiffness/actednodes.h"

namespace solver::stiffness {

// The part of the unit normal n that the held rotations of `held` span:
// the sum of the squares of n's components along them.
double heldpart(HeldMask held, const Vec3& n);

// How far a shell's tie of its rotation about the normal to its membrane
// comes off where the held rotations span the part p of its normal, whose
// slack is `slack` (radians, normalslack): min(1, p / slack^2), whole
// beyond the rounding of the normal, continuously within it.
double heldrelease(double p, double slack);

// A node whose held rotations span part of a shell's normal there beyond
// its slack, or the normals of shells that meet at an angle where the
// node moves, and that is no line of symmetry or clamped edge (mirrorhold,
// which holds what the structure does there): the directions freed to
// measure what the hold does (an orthonormal basis of the held parts of
// the shells' normals), and the least and largest angle between those
// normals and the held directions (degrees).
struct ShellHold {
  int node = 0;
  int count = 0;
  std::array<Vec3, 3> dir{};
  double least = 0.0, most = 0.0;
};
struct ShellHolds {
  std::vector<ShellHold> at;  // ascending by node
  bool any() const { return !at.empty(); }
};

// A shell as shellholds takes it: its nodes (a repeated corner counts
// once), its unit normal and the slack of its normal.
struct ShellAt {
  std::array<int, 4> node{};
  Vec3 normal{};
  double slack = 0.0;
};

// The holds of `held` (entry n for node n) at the shells' nodes, but for
// the nodes `plain` marks (entry n for node n; empty: none).
ShellHolds shellholds(int nnodes, const std::vector<HeldMask>& held, const std::vector<char>& plain,
                      const std::vector<ShellAt>& shells);

// The same from the run's tables (elements and coordinates): the nodes
// where a beam or a spring acts on the rotations, or where a rotation is
// held at a value other than 0 (`prescribed`, entry n for node n; empty:
// none), are held as the constraints say and not measured.
ShellHolds shellholds(const RunState& rs, const std::vector<HeldMask>& held, const std::vector<char>& prescribed);

// The constraints of ".vpl" as HeldMask per node (entry n for node n, 0
// unused; empty without rotations among the freedoms of `anatype`, or
// where the file cannot be read: the static and frequency stages report
// it).
std::vector<HeldMask> heldfreedoms(const ModelFiles& files, int anatype, int nnodes);

// The slack of the normal of a shell whose corners are `corner`
// (radians): the rounding of its corners' positions relative to each
// other, the larger of its diagonals', over the shorter diagonal. Each
// component of a diagonal, the difference of two coordinates as the node
// table holds them, is a value of its own written to the finer last digit
// of its ends: known to that digit where it shows six significant digits
// or more there, else to its sixth. A side of 50 mm, of 0.05 m and one
// from 10000000 to 10000050 mm are known alike, to 5e-5 mm.
double normalslack(const std::array<Vec3, 4>& corner);

}  // namespace solver::stiffness
