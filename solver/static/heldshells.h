#pragma once
// The holds of rotations at the shells' nodes that hold the shells'
// bending only in part (stiffness::ShellHold::inpart): what freeing them
// changes, measured on the model, and the warning that says it.
#include <memory>
#include <string>
#include <vector>

#include "solver/core/frame.h"
#include "solver/core/runstate.h"
#include "solver/static/bandsolver.h"
#include "solver/static/statics.h"
#include "solver/stiffness/shellholds.h"

namespace solver::statics {

// The nodes whose holds hold the shells' bending only in part
// (stiffness::ShellHold::inpart), ascending.
std::vector<int> heldinpart(const stiffness::ShellHolds& shells);

// The model with the holds that the shells' springs take freed at
// `nodes` (those held in every shell's plane, as at a line of symmetry,
// stay held): a copy of the matrix `held` that `hold` holds, held anew so.
// Of n equations.
struct FreedModel {
  std::vector<char> freed;  // entry n for node n
  sparse::SparseMatrix k;
  std::unique_ptr<HeldFreedoms> freedhold;
  FreedModel(const RunState& rs, const sparse::SparseMatrix& held, const HeldFreedoms& hold,
             const std::vector<int>& nodes, int n);
  ~FreedModel();
  FreedModel(const FreedModel&) = delete;
  FreedModel& operator=(const FreedModel&) = delete;
  // The loads of the model so freed (rs.appliedloads, as the static stage
  // takes them).
  Table2<double> loads(const RunState& rs) const;
};

// How far the displacements of every load case move when those holds are
// freed at `nodes`: the model solved again so (FreedModel of the matrix k
// that `hold` holds), the largest move of a node's translation against
// the largest translation, over the load cases (infinite where the model
// so freed is a mechanism). From the solution in rs.loadvec.
double freedchange(RunState& rs, const SolveOptions& opt, const sparse::SparseMatrix& k, const HeldFreedoms& hold,
                   const std::vector<int>& nodes, int n);

// The warning of holds that hold the shells' bending in part at `nodes`,
// freeing which changes the results by `change` ("MOVES THE DISPLACEMENTS"
// or another `what`), where that exceeds kHeldInPartWarned; empty
// otherwise.
inline constexpr double kHeldInPartWarned = 0.01;
std::string heldinpartwarning(const RunState& rs, const stiffness::ShellHolds& shells, const std::vector<int>& nodes,
                              double change, const std::string& what);

}  // namespace solver::statics
