#pragma once
// The holds of rotations at the shells' nodes that span part of a shell's
// normal (stiffness::shellholds), or hold every rotation off the shells'
// axes: what freeing them changes, measured on the factor of the held
// model, and the warning that says it.
//
// The held model's factor A solves for every freedom but the held ones.
// Freeing the directions E at the nodes of the holds adds their
// coordinates y to the unknowns: their Schur complement S = E^T K E - E^T
// K_g A^-1 K_g E (K_g the rows A solves for) is solved for the holds'
// reactions by conjugate gradients deflated by the smooth fields (each
// axis's part of the freed directions times the node's position and 1,
// whose S is formed once, a solution of A a field) and preconditioned
// by each node's block E^T K E, one solution of A a pass; the freedoms move by E y - A^-1 K_g E y,
// one solution more. The passes end where the reactions left are a
// hundredth of the first (in the preconditioner's norm), or where the
// measure's solutions and products with K E have cost a tenth of the
// factorisation's multiply-adds (made in dense blocks on every core: a
// solution streams the factor) and some milliseconds more; the smooth
// fields and the last solution are made whatever they cost.
#include <functional>
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"
#include "solver/stiffness/shellholds.h"

namespace solver::statics {

// Solves the held model in place for p vectors, vector c at x + c * ld.
using HeldSolve = std::function<void(double* x, int p, std::size_t ld)>;

// The solutions x of the held model, which `solve` solves (vector c at
// x[c * stride + e], e = 1..n): their change when the holds of
// hold.shells are freed, into dx (the same layout), the loads on the held
// rotations left to the supports, in the passes that the factor whose
// analysis found `e` affords. False where the model so freed is a mechanism.
bool freedsolutions(const RunState& rs, const HeldFreedoms& hold, const HeldSolve& solve, const sparse::Estimate& e,
                    const double* x, double* dx, int nv, std::size_t stride);

// How far the displacements of every load case (rs.loadvec, of the loads
// `applied`) move when the holds of hold.shells are freed: the largest
// move of a node's translation against the largest translation, over the
// load cases (infinite where the model so freed is a mechanism).
double freedchange(const RunState& rs, const HeldFreedoms& hold, const sparse::Factorization& f,
                   const SolveOptions& opt, const Table2<double>& applied);

// `holds` with the nodes where every rotation is held (`held`, entry n
// for node n) and shells meet at an angle or lie at one to the axes, but
// lines of symmetry, clamped edges, nodes of beams or springs and
// rotations held at a value (`prescribed`): freed there, every rotation
// where shells meet at an angle, else those in their plane.
stiffness::ShellHolds everyrotationheld(const RunState& rs, const std::vector<stiffness::HeldMask>& held,
                                        const std::vector<char>& prescribed, stiffness::ShellHolds holds);

// The warning of the holds of hold.shells, freeing which changes the
// results by `change` ("MOVES THE DISPLACEMENTS" or another `what`), from
// kHeldWarned on; else empty.
inline constexpr double kHeldWarned = 0.01;
std::string heldshellwarning(const RunState& rs, const HeldFreedoms& hold, double change, const std::string& what);

}  // namespace solver::statics
