#pragma once
// The nodes at which something besides the four-node shells acts on the
// rotations: a beam, a spring whose matrix has terms in them, or a nodal
// record of a rotation (a moment, or a rotary mass of an acceleration load
// case) in any load case. There a shell's rotation about its normal is
// tied to its membrane's own rotation (solver/elements/shell.h), as where
// the shells meet at an angle; where flat shells alone meet, it has no
// stiffness of its own, as in the plain element, and holding it holds
// nothing of the membrane.
#include <utility>
#include <vector>

#include "model/modelreaders.h"
#include "solver/core/elementtypes.h"
#include "solver/core/runstate.h"

namespace solver::stiffness {

class ActedNodes {
 public:
  // Nodes 1..nnodes, none acted on yet.
  explicit ActedNodes(int nnodes);

  // An element of `type` on the nodes node[0..count-1] (those outside the
  // model are passed over); `springturns`: a spring whose group matrix has
  // a term in a rotation (springturns).
  void element(const ElementType& type, const int* node, int count, bool springturns);

  // The nodal records of every load case (readknkfile): a record of a
  // rotation (direction code 4 to 6) that is not 0.
  void nodalrecords(const std::vector<std::vector<model::NodeRecord>>& blocks);

  // Entry n is 1 where something besides the shells acts on node n's
  // rotations (entry 0 unused).
  std::vector<char> take() { return std::move(acted); }

 private:
  std::vector<char> acted;
};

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

// Whether the 6 x 6 matrix of a spring, at(i, j) for i, j = 1..6, has a
// term in a rotation (row or column 4 to 6).
template <class At>
bool springturns(At&& at) {
  for (int i = 1; i <= 6; ++i)
    for (int j = 4; j <= 6; ++j)
      if (at(i, j) != 0 || at(j, i) != 0) return true;
  return false;
}

// The nodes at which the shells' rotations about their normals are tied to
// their membranes (entry n is 1), from the run's tables: those of
// ActedNodes (the elements, their groups and the spring matrices of
// rs.elements, rs.elemgroup and rs.groupmatrix, and the model's ".KNK",
// none when it cannot be read), and those where the shells turn against
// each other by more than elements::kFlatTurn and a third of
// elements::kCurvedTurn (the normals across their diagonals from rs.xyz),
// where the tie is mostly whole.
std::vector<char> tiednodes(const RunState& rs);

}  // namespace solver::stiffness
