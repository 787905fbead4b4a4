#pragma once
// What linear theory leaves out of the bars' forces, judged bar by bar
// on a static solution.
//
// Linear theory takes a member's length to change by the motion of its
// ends along it, delta, and leaves out the shortening that their motion
// across it makes, s = c^2 / 2L (c that motion, L the length), with the
// turn of its force N across it, N c / L. Those are the forces the
// displacements u leave out: on each bar, beam and type-17 bar, E A s / L
// along it and N c / L across it. Solved with the factor of the held
// matrix, they give the motion du by which the structure takes up what it
// lets go: a cantilever's tip draws in by its members' shortening, a part
// that turns as a whole turns on, and nothing is left of it; a support, or
// a structure that holds the member's ends apart, keeps the rest. What is
// left of a bar's force, E A (s + du along it) / L, is judged against the
// largest force its ends take: of the members there (E A |delta| / L; a
// beam's bending counted as the force at the radius of gyration of its
// section that makes its moment), of the springs to the ground there and
// of the loads there. For a bar among others of its kind that is the
// share of its own strain, or of theirs where it carries less; a bar that
// carries nothing while springs carry its nodes is judged against what
// they carry. All of it vectors, so that the verdict is the same wherever
// the model lies and in any units.
//
// The structure's stiffness along its motion is judged as one figure per
// load case: the work over u of the forces left out (of a member E A / L
// times three times its elongation and its shortening) against the work
// of the linear forces over it, u.K u. Where the left-out forces take all
// of it, against the motion, the structure's stiffness along that motion
// rests on what linear theory leaves out, whether its nodes are free,
// held or moved by a support.
//
// Bars and type-17 bars are judged one by one. Beams joined end to end at
// nodes that no other line element meets are one member, however many
// elements make it: each of them is judged against the largest force at
// any node along that member, since a beam's bending vanishes at its pins
// and points of contraflexure while what its shortening leaves out runs
// along the whole member (judged at its own ends, a finer mesh would be
// said earlier). Members an end of which a plane element meets (a shell,
// a membrane) are left out: the plane elements' own shortening, which is
// not measured, takes up part of theirs. Gaps and links are no such
// members.
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/static/bandsolver.h"
#include "solver/static/sparsesolver.h"

namespace solver::statics {

struct Kinks;

// The share of the largest force at a bar's ends beyond which what linear
// theory leaves out of its force is said (said as "0.1").
inline constexpr double kLeftOutShare = 0.1;

// The share of the work of the linear forces along the motion that what
// linear theory leaves out may take before the structure's stiffness along
// that motion rests on it (said as "1").
inline constexpr double kRestsOnShare = 1.0;

// Per load case: the bar whose force linear theory leaves most out of,
// with that share of the largest force at its ends (element 0 where no bar
// is judged); and the work over the motion u of the forces that linear
// theory leaves out of every member, against the work of the linear forces
// over it (u.K u): `rests`, where that work is softening, 0 where it
// stiffens. A von Mises truss of apex rise h moved down by w, pushed or
// moved by a support, loses 1.5 w / h of its force along that motion. The
// member whose left-out work softens most is `softest` (nodes sa, sb); or,
// where a node's kink gives the larger figure (restsonkinks), its bar that
// turns most.
struct LeftOut {
  int loadcase = 0, element = 0, a = 0, b = 0;
  double share = 0.0;
  double rests = 0.0;
  int softest = 0, sa = 0, sb = 0;
};

// Per load case of the displacements rs.loadvec, what linear theory leaves
// out (above). `k` the run's matrix with kPenalty on the freedoms `held`
// (0..n), whose own diagonals `original` holds; they take their share as a
// support does; `f` its factor. Empty where the model has no member or the
// solution of what is left out fails.
std::vector<LeftOut> leftoutforces(const RunState& rs, const sparse::SparseMatrix& k, const std::vector<char>& held,
                                   const std::vector<double>& original, const sparse::Factorization& f,
                                   const SolveOptions& opt);

// At each node that only the kink of its bars holds (`kinks`), the same
// figure for the node's motion along its weakest direction v against its
// bars' far ends: the work of what linear theory leaves out of its bars
// over that motion against the work of the node's stiffness along v, S.
// A bar (E A / L = k) turned by t along the part of v across it (the
// node's motion against its far end along that part, over its length),
// whose axis lies at `along` = cos of its angle to v, adds 1.5 k |along| t
// / S, whichever way its force acts: at such a node the stiffness along v
// is the kink's alone, which the turn itself changes. Bars of a kink of
// angle a alone (S = k a^2 a bar) give 1.5 t / a, as the structure's
// figure does for a von Mises truss. Where the figure is more than `rests`
// of its load case, it takes its place, with the bar that adds most;
// `leftout` gets a load case each where it had none. True where a kink's
// figure reaches kRestsOnShare.
bool restsonkinks(const RunState& rs, const Kinks& kinks, std::vector<LeftOut>& leftout);

// The refusal of a load case whose stiffness along its motion rests on
// what linear theory leaves out (`rests` at least kRestsOnShare), the first
// by load case; empty where there is none. Said in words alone, as a
// mechanism is.
std::string restsonleftout(const std::vector<LeftOut>& leftout);

}  // namespace solver::statics
