#pragma once
// How far the displacements depend on how the loads per area on four-node
// shells are shared among their corners.
//
// A load per area on a four-node element goes to its corners by the
// element's shape (each corner the integral of its bilinear shape
// function). Equally sound shares converge to the same load as the mesh is
// refined (a quarter at each corner, the same on a parallelogram), but on a
// thin curved shell whose elements are uneven (not parallelograms) the
// displacements can depend on the choice far more than on anything else:
// the membrane carries a pressure by the angles between the elements, in
// shares set by the direction of its forces, and whatever part of the load
// lies elsewhere bends the shell, whose bending stiffness is some (span /
// thickness)^2 times smaller. An open cylinder (radius 100 times its
// thickness) of 32 x 16 elements whose inner nodes are slid along it by up
// to 4 % of an element expands by 0.82 to 1.16 of p R^2 / (E t) instead of
// 0.995. No local rule of sharing avoids it (the shares that balance the
// membrane differ with the direction of its forces), so the static stage
// measures it: the change of the displacements when the load is shared
// equally instead, against the displacements themselves.
#include <string>

#include "solver/core/runstate.h"
#include "solver/static/sparsesolver.h"
#include "solver/static/statics.h"

namespace solver::statics {

// A load case's displacements that change by more than this part of its
// largest translation when the loads per area on its shells are shared
// equally among their corners are warned of.
inline constexpr double kLoadShareLimit = 0.05;

// The relative round-off of a node's coordinates, in the single precision
// in which the main program keeps and writes them.
inline constexpr double kCoordinateRoundoff = 1.0 / (1 << 23);

// A corner's share that changes by no more than kShareRoundoffs times that
// round-off of its element's largest coordinate over the element's size,
// against the share itself, changes by round-off alone: the shells are
// rectangles or parallelograms to the precision of their nodes, whose
// shares are equal.
inline constexpr double kShareRoundoffs = 4.0;

// The change of every load case's loads (rows 1..nloadcases, equations
// 1..neq of `change`) when the load per area on each four-node shell of
// four distinct nodes is shared equally among its corners instead of by
// its shape. False, leaving `change` empty, when no load case has such a
// load, or when no corner's share changes by more than round-off
// (kShareRoundoffs). `records` are the element loads as loadvector read
// and checked them.
bool loadsharechanges(RunState& rs, const ElementLoadBlocks& records, Table2<double>& change);

// The warning of a solved run whose displacements (rs.loadvec) change by
// more than kLoadShareLimit of the largest translation of their load case
// under the changes of the shares solved in `response` (loadsharechanges,
// then solved with the run's matrix and supports); empty when none does.
std::string loadsharewarning(const RunState& rs, const Table2<double>& response);

// Measures a solved static run: loadsharechanges of its element loads
// `records` solved with the factor `f` of the run's matrix (the freedoms
// `held` of it held at zero), and the warning of loadsharewarning.
std::string loadsharecheck(RunState& rs, const ElementLoadBlocks& records, const sparse::Factorization& f,
                           const std::vector<char>& held, const SolveOptions& opt);

}  // namespace solver::statics
