#pragma once
// Stage "Mass 1.0" (lumped masses of the elements, ".MAS" and ".EMS") and
// stage "Freq 1.0" (natural modes, ".EIG").
//
// The mass stage leaves rs.nodalmass (0 .. neq, entry (node - 1) * ndof + d
// is the mass on freedom d of the node) for the frequency stage and for the
// acceleration loads of the static stage.
#include <string>
#include <vector>

#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "solver/dynamics/eigen.h"

namespace solver::dynamics {

// Statement labels shown in the error display.
namespace line {
inline constexpr int kGeomHeader = 5025;
inline constexpr int kAllocate = 5090;
inline constexpr int kElementLoop = 5100;
inline constexpr int kMaterialCount = 60010;
inline constexpr int kMaterialOpen = 60050;
inline constexpr int kMaterialGroup = 60060;
inline constexpr int kMassFile = 62000;
inline constexpr int kMassSummary = 62500;

inline constexpr int kFreqSizes = 2400;
inline constexpr int kLoadCases = 2810;
inline constexpr int kLumpedMass = 2900;
inline constexpr int kModeFile = 6970;
inline constexpr int kConstraints = 15010;
inline constexpr int kMatrix = 13600;
inline constexpr int kMassScaling = 31010;
inline constexpr int kSolution = 20010;
inline constexpr int kAppend = 30010;
}  // namespace line

// ---- mass stage ------------------------------------------------------------

// Per material group: 0 the mass, 1..3 the sums of m x, m y, m z, 4..6 the
// sums of m (y^2 + z^2), m (x^2 + z^2), m (x^2 + y^2) over the element
// records, m the record's mass and (x, y, z) its centre.
struct GroupSums {
  int ngroups = 0;            // groups of the material file; lines of ".EMS"
  Table2<double> groupsum;    // (0..rows, 0..6)
};

// Adds m to the translational freedoms of a node: DX and DY always, DZ in
// analysis types 0 and 3 (type 1 has no third freedom, in type 2 it is RZ).
void masselem(std::vector<double>& nodalmass, double m, int node, int anatype, int ndof);

// Adds one element record's mass at (x, y, z) to the sums of its group.
void groupmass(GroupSums& sums, int group, double mass, const Vec3& centre);

// The element masses of the geometry file "<model>.DAT" with the specific
// masses and sizes of "<model>.MLT", lumped at the nodes: the diagonal
// (0 .. nnodes * ndof + ndof), the products of inertia of the rotations
// (as RunState::rotarycoupling) and the sums of every group. `label`
// follows the steps for the error display. The mass stage
// (`massstage`) also shows its sizes, steps and progress in `win` and sets
// rs.neq and rs.bandwidth. A failure is thrown as StageError.
struct ElementMasses {
  std::vector<double> nodalmass;
  std::vector<double> rotarycoupling;
  GroupSums sums;
};
ElementMasses lumpelementmasses(RunState& rs, StageReporter& rep, Window win, int& label, bool massstage);

// The mass stage. Reads "<model>.DAT" and "<model>.MLT", fills rs.nodalmass
// and rs.rotarycoupling and writes ".MAS" (the diagonal) and ".EMS". A failure is shown through `rep` (messages
// or the error display with "CALCULATION STOPPED") and then thrown as
// StageError.
void massmatrix(RunState& rs, StageReporter& rep);

// Text of ".MAS" for the masses of rs (nodes 1..nnodes, ndof values each,
// then per freedom total, moment, centre) and of ".EMS" for the sums.
std::string masfiletext(const RunState& rs, const std::vector<double>& nodalmass);
std::string emsfiletext(const GroupSums& sums);

// The lumped masses of an earlier run from ".MAS": entries 0..nnodes*ndof
// (entry 0 unused). Throws StageError when the file is missing or does not
// hold exactly the nodes and freedoms of the model.
std::vector<double> readmassfile(const RunState& rs);

// ---- frequency stage ---------------------------------------------------------

// Nodal masses that more than one acceleration load case gives on the same
// freedom: how many freedoms, and the load cases that give them.
struct RepeatedMasses {
  int freedoms = 0;
  std::vector<int> cases;  // ascending
};

// The lumped mass of every equation 1..nnodes*ndof: the element masses
// `elementmass` plus the nodal masses of the acceleration load cases
// (types 1 to 6) from ".KNK"; the records of the other load cases are
// forces. A freedom with mass in several acceleration cases (gravity and
// the horizontal cases of one mass) takes the largest of them, not their
// sum: `repeated`, when given, says where. rs.lctype must be read.
std::vector<double> readnodalmass(const RunState& rs, const std::vector<double>& elementmass,
                                  RepeatedMasses* repeated = nullptr);

// The notice of the masses given in several load cases; empty when none
// was.
std::string repeatedmassnotice(const RepeatedMasses& repeated);

// The notice of `count` masses on freedoms without stiffness, which the
// frequency stage holds at zero, the first at equation `first`; empty
// when count is 0.
std::string stifflessmassnotice(int anatype, int ndof, int count, int first);

// The frequency stage: up to ten natural modes of K phi = lambda M phi,
// written to ".EIG" (header: analysis type and node count; per mode the
// period 2 pi / omega, then the shape at unit length). A failure is shown
// through `rep` and thrown as StageError.
void frequencies(RunState& rs, StageReporter& rep);

// Writes the modes found to ".EIG" (n equations; held[e] != 0 for the
// freedoms held at zero). Modes that did not converge are not in `modes`:
// when some of those wanted are missing, a message says how many were
// written and the run ends as failed (FailedEnd::ModesMissed or
// ModesNotConverged); `notpositive`, when not empty, ends that message
// with why (a stiffness matrix that is not positive definite, whose
// eigenvalues below 0 the iteration does not give and the count holds).
// The shapes of `modes` are taken over.
void writemodes(RunState& rs, StageReporter& rep, int n, EigenResult& modes, const std::vector<char>& held,
                const std::string& notpositive = {});

// Text of ".EIG" for the given modes: `periods` per mode and the shapes,
// mode j's component of equation e at shapes[j * (n + 1) + e].
std::string eigfiletext(int anatype, int nnodes, int n, const std::vector<double>& periods,
                        const std::vector<double>& shapes);

}  // namespace solver::dynamics

namespace solver::stages {

// Stages "Mass 1.0" (options.mass = 1) and "Freq 1.0" (options.eigen = 1) of the
// driver's run.
void massmatrix(RunState& rs, StageReporter& rep);
void frequencies(RunState& rs, StageReporter& rep);

}  // namespace solver::stages
