#pragma once
// Stage "Sys 2.4": the load vectors of every load case, the constraints by
// the penalty method, the band solver and the displacement file ".RVP";
// with the services the other stages share (the stored matrix reread, the
// load vector assembly, the displacement change of the gap iteration).
#include <cmath>
#include <functional>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/fieldio.h"
#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "solver/core/sparsematrix.h"
#include "model/analysistypes.h"
#include "model/modelreaders.h"
#include "solver/stiffness/shellholds.h"

namespace solver::statics {

// Penalty stiffness of a constrained freedom.
inline constexpr double kPenalty = 1e30;
// A freedom has no stiffness when its diagonal is at most kZeroDiagonal
// times the largest diagonal of the freedoms of its kind (translations, or
// rotations): a limit in the matrix's own scale, so that a model gives the
// same results in any consistent units (rotations and translations scale
// apart with the unit of length). It lies far below the stiffness ratios
// that can still be solved (1e12) and far above the round-off of a sum of
// element terms.
inline constexpr double kZeroDiagonal = 1e-14;
// Statement labels shown in the error display.
namespace line {
inline constexpr int kHeader = 2100;      // geometry file header
inline constexpr int kSizes = 2400;       // equation count and band width
inline constexpr int kLoadCases = 3000;   // ".lcd"
inline constexpr int kGroups = 3500;      // ".MLT"
inline constexpr int kMatrix = 6020;      // reading ".MAT"
inline constexpr int kElemLoads = 7100;   // ".ell" and the element-load forces
inline constexpr int kNodalLoads = 7200;  // ".KNK"
inline constexpr int kTypeLoads = 7300;   // accelerations, waves, wind
inline constexpr int kConstraints = 8000; // ".vpl"
inline constexpr int kDispChange = 12000; // ".RVP" of the previous gap pass
inline constexpr int kWriteRvp = 12500;   // writing ".RVP"
}  // namespace line

// Freedom (1..ndof) that a DOF code (1..6 = DX, DY, DZ, RX, RY, RZ) of a
// constraint, load or mass acts on, or 0 when the analysis type has no such
// freedom. Analysis type 2 (DX, DY, RZ) maps codes 1, 2 and 6 to freedoms
// 1, 2 and 3 and has no freedom for codes 3, 4 and 5; the other types take
// the codes up to their number of freedoms as they are.
int freedomOfCode(int anatype, int code);

// The length of node `node`'s translation in v (equation e at v[e], the
// freedoms of each node together).
inline double nodetranslation(const RunState& rs, const double* v, int node) {
  const int translations = model::freedomsof(rs.anatype).translations;
  const double* u = v + static_cast<std::size_t>(node - 1) * rs.ndof;
  double s = 0.0;
  for (int i = 1; i <= translations; ++i) s += u[i] * u[i];
  return std::sqrt(s);
}

// One record of ".vpl" that acts in the analysis type: its equation and the
// prescribed value (a length for DX, DY, DZ, radians for rotations).
struct Constraint {
  int eq = 0;
  double value = 0.0;
};

// Reads ".vpl" in file order and keeps the records whose DOF code has a
// freedom in the analysis type; `dropped`, when given, receives the number
// of the others. A DZ value is divided by model::kFilePi / 180, since the file
// holds it scaled like an angle. A node outside 1..nnodes or a DOF code
// that is not a whole number 1..6 is a StageError.
std::vector<Constraint> readconstraints(const RunState& rs, int* dropped = nullptr);

// A direction without stiffness at a node that only line elements and
// springs to the ground meet, held as a support along it would hold it, so
// that the verdict and the results do not depend on how the model lies:
// - at a node of bars, with or without springs, or of springs alone:
//   across the bars where they lie in one line, along the normal of their
//   plane where they lie in one plane, any direction without bars, where
//   no spring at the node holds it;
// - at a node that only beams and bars meet, one of the beams of a group
//   with a torsion constant Ixx or a moment of inertia Iyy or Izz of 0, no
//   spring there: of each kind of its freedoms (translations, rotations)
//   that no support holds, the directions that no beam or bar there
//   stiffens (the axis of beams without torsion constant, as the rotation
//   about X of such beams along X is held at zero).
// Along a global axis such a direction's diagonal is 0 and the freedom is
// held as any other without stiffness (HeldFreedoms).
//
// An element stiffens the directions of its own stiff parts: a bar and a
// beam their axis, a beam the axes across it that its moments of inertia
// and torsion constant give stiffness. A direction has none when it lies
// across all of them within what the coordinates leave open, the slack of
// each element's direction (directionslack): bars in line or in one plane
// to that much are taken as in line or in one plane; a kink beyond it
// holds the node across as its geometry gives. The elements' terms of the
// matrix along the direction are checked to be no more than that allows.
//
// A spring holds such a direction where it is stiff along it beyond its
// rounding (taken out of its matrix first: unroundedspring), or where its
// force on a unit motion along it (its moment: against the geometric mean
// of its largest translational and rotational stiffness) lies beyond how
// far a spring meant along the bars may lie off them, the bars' own slack,
// and the rounding of its values: a spring along a bar, the bar given by
// coordinates as typed, lies across it by that much. What such a spring
// gives along the directions held is taken out of its matrix (`force`).
// The directions of one node are orthonormal and orthogonal to the node's
// freedoms held at zero.
struct HeldDirection {
  int node = 0;
  double v[3] = {0.0, 0.0, 0.0};  // unit, along the node's translations (or rotations)
  int first = 0;                  // the freedom of the node v starts at: 0, or the first rotation
  int eq = 0;                     // the equation of its largest component, which messages name
  double scale = 0.0;             // the largest diagonal of that kind at the node
  // How far a load meant along the node's stiff directions may lie off
  // them, from the slack of its elements' directions: a load along it
  // within this much of the node's load of its kind is that rounding.
  double slack = 0.0;
  // The force on the node's freedoms (DX .. of the analysis type) of its
  // springs to the ground, without their rounding, for a unit motion
  // along v: what the hold takes out of their matrices.
  double force[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// How far node n may lie from where it was meant by the digits its
// coordinates show (rs.nodeshown; 0 without it).
double nodeshownof(const RunState& rs, int node);

// The slack of the direction of the line from node a to node b: how far
// it may lie off the one meant, as an angle: the rounding of b - a, each
// component a value of its own to its own digits and no finer than its
// ends' texts show (model::linerounding, nodeshownof), over its length, and no less than the least kink whose
// hold round-off leaves to tell (the square root of a machine epsilon over
// kStateAbove, some 1.5e-5 rad); 0 where the line has no length. Bars in
// line to their slack are in line as far as their coordinates tell,
// wherever the model lies and in any units.
double directionslack(const RunState& rs, int a, int b);

// The direction of least stiffness at a node of bars (with or without
// springs to the ground) that no support holds, across the directions
// held there, where that stiffness comes from the
// bars' directions, and from springs lying off them, rather than from a
// spring's own stiffness: bars that lie in one line or plane only to more
// than their slack (directionslack) hold their node across it by their
// kink alone, `angle` (the square root of that stiffness, `stiffness`,
// over the node's translational stiffness). What linear theory leaves out
// of those bars is judged with the rest of it (restsonkinks). A joint of
// bars that span space has a kink of the order of 1 rad.
struct Kink {
  int node = 0;
  double v[3] = {0.0, 0.0, 0.0};  // unit, along the node's translations
  double angle = 0.0, stiffness = 0.0;
  int first = 0, count = 0;  // its bars: Kinks::ends[first .. first + count)
};
struct KinkEnd {
  int other = 0, element = 0;  // a bar's far end and the bar
};
struct Kinks {
  std::vector<Kink> at;  // by node
  std::vector<KinkEnd> ends;
};


// A spring's matrix as the model gives it is rounded: each value to the
// digits it is written with, and to the single precision of its group, as
// the group file's reader reads them (model::entryrounding, kept in
// elements::SpringMatrix::r). A spring that holds along one direction
// turned in space keeps that much of its stiffness across it, of either
// sign, which would hold a structure that nothing else holds there (a
// frame on springs along a turned direction moved thousands of millimetres
// with exit status 0, where along the axes it was refused as a mechanism)
// or push it. An eigenvalue of a spring's translations (or rotations)
// within the rounding of its stiffness along its eigenvector (the sum of
// |d_a| r_ab |d_b|), whose forces on the other kind lie within theirs, is
// that rounding: the spring neither holds nor pushes along it, in any
// placement. A spring written along the axes, its other entries 0, has no
// such direction but those of exactly 0, however its stiffnesses differ.
//
// Takes the rounding of every spring to the ground out of `k`: each
// spring's matrix S made P S P, P the projector across the directions of
// its rounding. The values replaced go to `kept` (position, value), as
// holddirections does. A spring without rounding (along the axes, or
// holding in every direction) changes nothing.
void unroundsprings(const RunState& rs, sparse::SparseMatrix& k, std::vector<std::pair<std::size_t, double>>& kept);

// The words that name the springs at the node of equation `eq` whose
// rounding, taken out, was the stiffness their values as written gave it
// (beyond what single precision alone leaves): the group, and that
// stiffness and its rounding against the spring's largest. Empty where
// none did.
std::string roundedspringtext(const RunState& rs, int eq);

// What the rounding of the springs' values can change in a solution. Each
// spring's stiffness along each of its principal directions is known only
// to its rounding there (the sum over its entries of |d_a| r_ab |d_b|):
// taken out where the stiffness lies within it (unroundsprings), and kept
// as written beyond it, however close. A stiffness of that rounding along
// each direction, on the node's motion along it, is a force the data
// cannot tell from none, beyond what a spring of that stiffness along
// that direction alone would have (its entries written to six digits,
// one of them perhaps a decade above it: the precision the model's other
// values have too; what the spring's far stiffer directions add):
// springroundingforces adds those forces on the
// nvec motions x (equation e of motion c at x[c * stride + e]) to
// `forces` (the same layout), and returns the principal direction whose
// rounding does most work on them (group 0 where no spring has a
// rounding that works on them).
struct SpringHold {
  int group = 0, node = 0;
  bool rotation = false;          // along the node's rotations
  double v[3] = {0.0, 0.0, 0.0};  // unit, in the node's translations (rotations)
  double stiffness = 0.0;         // the spring's eigenvalue along v as written
  double rounding = 0.0;          // how far the values as written leave it open
  bool taken = false;             // within that rounding: taken out as none
};
SpringHold springroundingforces(const RunState& rs, const double* x, int nvec, std::size_t stride, double* forces);

// The words that name that direction: the spring's group and node, the
// direction, its stiffness and rounding, and what to do.
std::string springholdtext(const SpringHold& h);

// The springs' part of the check of a solution u (nvec load cases, the
// layout of springroundingforces) of the held matrix k factored for
// `solve`: the displacements that the forces of the springs' rounding at
// u cause, against u, as the estimate measures its parts
// (relativecorrection): per load case in `change`, and the direction that
// does most in `hold`. The solve with and without a stiffness of its
// rounding along a direction differs by no more than this; where it lies
// beyond the error the check allows, the results rest on digits the model
// does not give.
struct SpringRoundingPart {
  std::vector<double> change;
  SpringHold hold;
};
SpringRoundingPart springroundingpart(const RunState& rs, const sparse::SparseMatrix& k,
                                      const std::vector<char>& held, const std::vector<double>& original,
                                      const std::function<bool(double*, int, std::size_t)>& solve, const double* u,
                                      int nvec, std::size_t stride);

// Holds `directions` (ordered by node) in `k`: each node's translations
// (rotations) get s q q^T for each direction q of them, s the largest
// diagonal of that kind at the node, whose force along q is the load along
// it; what the springs give along the directions (their `force`) is taken
// out, their matrices S made P S P, P the projector across the node's
// directions. The values replaced are added to `kept` (position, value),
// each position once with its value before the first change, for
// releasedirections.
void holddirections(sparse::SparseMatrix& k, int ndof, int translations, const std::vector<HeldDirection>& directions,
                    std::vector<std::pair<std::size_t, double>>& kept);
void releasedirections(sparse::SparseMatrix& k, const std::vector<std::pair<std::size_t, double>>& kept);

// The reactions of those holds: the forces of the change of `k` that
// `kept` holds (k as holddirections left it) on the displacements of every
// load case (rs.loadvec), taken off forcevec (0..nloadcases, 0..neq).
void directionreactions(const RunState& rs, const sparse::SparseMatrix& k,
                        const std::vector<std::pair<std::size_t, double>>& kept, Table2<double>& forcevec);

// The first equation of `directions` whose node has a load along them
// beyond kAcrossLoad, and beyond the directions' slack, of the largest
// component of its load, the freedom of the largest component of that
// part of the load, with its load case in `loadcase`; 0 when there is
// none. A load meant along a node's stiff directions departs from them by
// the precision of the coordinates (the slack), of the springs' matrices
// (single precision) and of the load itself (six digits typed): within
// that it is that rounding, which the hold carries, and no load along them.
inline constexpr double kAcrossLoad = 1e-5;
int loadacross(const RunState& rs, int ndof, int translations, const std::vector<HeldDirection>& directions,
               int* loadcase);

// Gives the held freedoms of `k` back their own diagonals: the matrix is
// again the unconstrained one that the stiffness stage assembled.
void releasefreedoms(sparse::SparseMatrix& k, const std::vector<char>& held,
                     const std::vector<double>& original);

// Freedoms held by the penalty method for the life of this object: the
// freedoms 1..n that a constraint of ".vpl" names (held[eq] = 1) and those
// without stiffness, whose diagonal is at most kZeroDiagonal of the
// largest of their kind over the freedoms that no spring to the ground
// stiffens, and of the largest of their kind at their own node (held[eq]
// = 2), get kPenalty on the diagonal of `k`; every other entry of `held`
// (0..n) is 0. The diagonals replaced are kept in `original` (0..n,
// entries of free freedoms unused): the matrix is given back its own
// diagonals when the object ends, also when a solution fails.
struct HeldFreedoms {
  sparse::SparseMatrix& k;
  std::vector<char> held;
  std::vector<double> original;
  std::vector<Constraint> constraints;  // in file order
  // The holds at the shells' nodes that span part of a shell's normal
  // (stiffness::shellholds).
  stiffness::ShellHolds shells;
  int dropped = 0;  // constraints on freedoms the analysis type does not have
  // Directions without stiffness at nodes of bars, springs and beams
  // without section (HeldDirection), held in k, ordered by node; and the
  // directions that a kink of bars alone holds (Kink).
  std::vector<HeldDirection> directions;
  Kinks kinks;
  std::vector<std::pair<std::size_t, double>> kept;
  int stiffless = 0;       // freedoms held for want of stiffness (held 2), and directions
  int firststiffless = 0;  // the first of them, an equation
  HeldFreedoms(const RunState& rs, sparse::SparseMatrix& k_, int n);
  ~HeldFreedoms() {
    releasedirections(k, kept);
    releasefreedoms(k, held, original);
  }
  HeldFreedoms(const HeldFreedoms&) = delete;
  HeldFreedoms& operator=(const HeldFreedoms&) = delete;
};

// The notice of `count` freedoms held at zero for want of stiffness, the
// first at equation `first`; empty when count is 0.
std::string stifflessnotice(int anatype, int ndof, int count, int first);

// The notice of the nodes where a beam acts and the constraints (held[e]
// == 1) hold the rotation about a shell's normal (stiffness::beamheldnotice);
// none when there is no such node, or when a stage of this run has given
// it already (rs.heldnormalshown).
std::vector<std::string> heldnormalrotationnotice(RunState& rs, const std::vector<char>& held);

// Reads the group properties and spring matrices of ".MLT" into
// rs.groupprop and rs.groupmatrix.
void readgrouptable(RunState& rs);

// Node count, band width and element record count of the geometry file's
// header into rs.nnodes, rs.halfband and rs.nelemrec. A missing file, a
// negative count or a field that is not a number is a StageError (`label`).
void readdatheader(RunState& rs, int label);

// Bounds of the band matrix from rs.nnodes and rs.halfband with `ndof`
// freedoms per node: rs.ndof, rs.neq and rs.bandwidth. Bounds beyond the
// int range are a StageError (`label`).
void bandbounds(RunState& rs, int ndof, int label);

// Reads the stored stiffness matrix ".MAT" into `k`: the compressed layout
// the stiffness stage writes, or the band layout of earlier runs (bounds
// rs.neq and rs.bandwidth, as the stiffness stage wrote it). A missing file
// or one that does not fit the model is a StageError.
void loadmatrix(const RunState& rs, sparse::SparseMatrix& k);

// The unconstrained matrix of the run: rs.kmatrix, read from ".MAT" first
// when the stiffness stage did not run (it then stays in rs.kmatrix for the
// later stages). A stage that holds freedoms in it gives them back
// (releasefreedoms) before it ends.
sparse::SparseMatrix& basematrix(RunState& rs);

// Builds the load vectors of every load case in rs.loadvec, which the
// caller has sized (0..nloadcases, 0..neq): element loads from ".ell",
// nodal loads (or nodal masses) from ".KNK", then by the load case's type
// the accelerations (types 1 to 6), waves (7) and wind (8). Everything is
// cleared first. Any failure is a StageError; nothing is shown here.
// Returns the element-load records of ".ell" as read, one block per load
// case, for the checks of the static stage (loadsharecheck) to take
// without reading the file again.
using ElementLoadBlocks = std::vector<std::vector<model::ElementLoadRecord>>;
ElementLoadBlocks loadvector(RunState& rs);

// Sum of the squared changes of load case 1's displacements against the
// first block of the ".RVP" on disk, into rs.dnorm. A file of another
// model (node count or analysis type) is a StageError.
void dispchange(RunState& rs);

// Writes ".RVP" from rs.loadvec (atomic replacement).
void writervp(const RunState& rs);

// The mechanism a solver names ("MECHANISM AT NODE 12, DZ") in the words
// of what it means for the model: nothing holds the structure, or a part
// of it, against a rigid motion along that freedom.
StageError notheld(const StageError& mechanism);

// The whole stage. The stiffness matrix is taken from `inMemory` when
// given (the gap iteration's rebuilt matrix); otherwise it is the matrix the
// stiffness stage assembled (basematrix), left unconstrained on return.
// The equations are solved by the band or the sparse solver, whichever the
// symbolic analysis finds cheaper (sparsesolver.h); the step text names it. `addload`, when given (0..neq), is added to
// the load vector of every load case before the constraints are applied
// (the clearance forces of the closed gaps). On return rs.loadvec holds the
// displacements of every load case. On a failure the error display and a
// message are shown, then StageError is thrown and no ".RVP" is written.
void solvesys(RunState& rs, StageReporter& rep, sparse::SparseMatrix* inMemory = nullptr,
              const std::vector<double>* addload = nullptr);

}  // namespace solver::statics

namespace solver::stages {

// Stage "Sys 2.4" of the driver's run (no gap element, options.solve = 1).
void solvesys(RunState& rs, StageReporter& rep);

}  // namespace solver::stages
