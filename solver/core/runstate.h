#pragma once
// The run state of one derbin run: the values the control file selects, the
// tables the geometry stage leaves for the later stages, and the arrays the
// stages hand to each other in memory. One RunState lives for the whole run;
// every stage takes it by reference.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "model/analysisoptions.h"
#include "model/groupproperties.h"
#include "platform/io/files.h"
#include "solver/core/modelfiles.h"
#include "solver/core/sparsematrix.h"

namespace solver {

namespace stress {
struct StressModel;  // solver/stress/stressrun.h
}

// A table with fixed bounds 0..rows-1 by 0..cols-1 in one contiguous block,
// row by row (the second index runs fastest). Index 0 rows and columns exist,
// as the stages count from 1 and keep entry 0 for counts or scratch.
template <class T>
struct Table2 {
  int rows = 0;
  int cols = 0;
  std::vector<T> v;

  // Bounds as the stages state them: 0..hi1 by 0..hi2.
  void dim(int hi1, int hi2, T fill = T{}) {
    rows = hi1 + 1;
    cols = hi2 + 1;
    v.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill);
  }
  void clear() { rows = cols = 0; v.clear(); }
  bool empty() const { return v.empty(); }
  T& operator()(int i, int j) { return v[static_cast<std::size_t>(i) * cols + j]; }
  const T& operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * cols + j]; }
  T* row(int i) { return v.data() + static_cast<std::size_t>(i) * cols; }
  const T* row(int i) const { return v.data() + static_cast<std::size_t>(i) * cols; }
};

// Three-index table 0..hi1 by 0..hi2 by 0..hi3, last index fastest.
template <class T>
struct Table3 {
  int n1 = 0, n2 = 0, n3 = 0;
  std::vector<T> v;

  void dim(int hi1, int hi2, int hi3, T fill = T{}) {
    n1 = hi1 + 1;
    n2 = hi2 + 1;
    n3 = hi3 + 1;
    v.assign(static_cast<std::size_t>(n1) * n2 * n3, fill);
  }
  T& operator()(int i, int j, int k) { return v[(static_cast<std::size_t>(i) * n2 + j) * n3 + k]; }
  const T& operator()(int i, int j, int k) const {
    return v[(static_cast<std::size_t>(i) * n2 + j) * n3 + k];
  }
};

// One load case of a stress file's element-node records gathered by
// (group, node) pair: the pairs of node n are linked from head[n] through
// next (-1 ends the chain), each with its group, the count of its records
// and the sum of their 13 values, added in the order of the records.
struct PairSums {
  std::vector<int> head, next, group, count;
  std::vector<std::array<double, 13>> sum;
};

// The element-node records of the nodal stress stage as the averaging
// stage takes them: the sums of ".NSR" (global) and ".NSL" (local) per load
// case (index lc - 1), and the group and node of every record of a load
// case in the order of the files (the same in every load case and in both
// files).
struct NodalSums {
  std::vector<PairSums> global, local;
  std::vector<std::pair<int, int>> records;
  bool empty() const { return global.empty(); }
};

// A work or result file a run wrote beside the model, as it wrote it.
struct RunFile {
  std::string path;
  pio::FileIdentity id;
  std::uint64_t hash = 0;  // pio::contenthash of the content
};

// A vector of three components x, y, z at indices 0, 1, 2.
using Vec3 = std::array<double, 3>;

// The ways a stage ends a run as failed and lets it go on with the later
// stages (a refusal stops it): each is one place of one stage, and the run
// then exits with 1 and its results are not stamped.
enum class FailedEnd : int {
  NodalForces,        // the nodal-force stage stopped: no ".KRT"
  ModesMissed,        // the count found modes below the highest that the iteration did not
  ModesNotConverged,  // the iteration stopped before every mode wanted converged
  GapPasses,          // the gap iteration ran out of passes before the gaps settled
  LineStresses,       // the line-element stress stage stopped: no ".LES"
  Count
};
inline constexpr std::size_t kFailedEnds = static_cast<std::size_t>(FailedEnd::Count);

struct RunState {
  // ---- start-up and control file ------------------------------------------
  std::string apppath;    // program folder, ending in a path separator
  std::string modelbase;  // model path and base name (control file line 1)
  std::string version = "3.2";
  // The digests of the model files as this run read them, which its
  // results are stamped with (model/resultstamp.h); empty: none taken.
  std::string inputstamp;
  // The stamp of the results of an earlier run of the same model files that
  // this run found beside the model and may build on (its text); empty:
  // none.
  std::string earlierstamp;
  // Why the displacement file of an earlier run was removed at the start of
  // this one, when no stamp vouched for it (it was cut short, changed, or
  // belongs to other model files); empty when it was not.
  std::string displacementsgone;
  // The same for the stiffness matrix file, which a run without the
  // stiffness stage reads.
  std::string matrixgone;
  // The work and result files this run wrote (solver/core/files.h).
  std::vector<RunFile> written;
  // What the model readers told of in this run, each told once
  // (solver/core/modelinput.h).
  std::vector<std::string> toldreads;

  // The stages of the run as the control file's flags select them (a flag
  // is set only when it equals 1; `renumber` is read and written, not used
  // by the solver) and the stand-alone mode's two-dimensional choice
  // (`analysis2d`); `clearmem` is the main program's alone.
  model::AnalysisOptions options{.renumber = 0};
  // Control file field 3: its freedoms are model::freedomsof(anatype).
  int anatype = 0;

  int ndof = 0;       // freedoms per node from anatype: 3, 2, 3, 6
  int neq = 0;        // upper bound of the load vectors (ndof * nnodes + ndof)
  int bandwidth = 0;  // band width of the geometry file plus ndof (band-layout ".MAT")
  bool gapflag = false;  // the model holds a gap element (type 14)
  int iter = 0;          // pass counter of the gap iteration
  double dnorm = 0;      // displacement change between two gap passes
  // The estimated relative error of load case 1 of the last static
  // solution: the gap states of the next pass are decided within it.
  double case1error = 0;
  bool stopflag = false; // the geometry stage did not complete
  std::string pickedmodel;  // model picked in stand-alone mode, no extension
  std::array<int, 8> modelsize{};  // entries 1..7 from "decmem.DAT"
  double pi = std::numbers::pi;
  std::array<double, 2> gausspt{-0.5773502691, -0.5773502691};
  int nloadcases = 0;

  // Stages built in this run (the driver sets them after a stage returns);
  // a later stage may take its input from memory instead of from the file.
  bool stiffnessbuilt = false;
  bool massbuilt = false;
  // The note that type-3 elements are solved as type 2 was shown (once per
  // run, whichever stage meets them first).
  bool trimsshown = false;

  // ---- element-type catalogue ("ELTYP.DAT") --------------------------------
  std::vector<std::string> eltypename;  // 0..25
  std::vector<int> eltypenodes;         // 0..25

  // ---- tables left by the geometry stage ------------------------------------
  int nnodes = 0;
  int nelements = 0;
  int nelemrec = 0;               // element records in the geometry file
  int halfband = 0;               // band width written in the geometry file header
  Table2<double> xyz;             // (0..nnodes, 0..3): x, y, z in columns 1..3
  // How far each node as the ".tek" writes it may lie from where it was
  // meant (model::noderounding), 0..nnodes: the precision the rules of
  // round-off read the model's geometry to.
  std::vector<double> noderounding;
  // The same as the ".tek" shows it, without single precision
  // (model::shownrounding), 0..nnodes: the least rounding of the lines
  // between nodes.
  std::vector<double> nodeshown;
  Table2<int> elements;           // (0..nelements, 0..4): type code, nodes 1..4
  std::vector<int> elemgroup;     // 0..nelements
  std::vector<double> elemstate;  // 0..max(nelements, nelemrec), every entry 1 (gap factor per record)
  std::vector<double> elemvalue;  // 0..nelements, in-plane axis rotation (radians)

  // ---- arrays the later stages share ----------------------------------------
  // The stiffness matrix the stiffness stage assembled in this run, as it
  // wrote it to ".MAT" (compressed sparse storage, unconstrained); empty
  // when that stage did not run. The solution stages (frequencies, static,
  // nodal forces, the gap iteration) work on it in place and leave it as
  // they found it; without it they read ".MAT".
  sparse::SparseMatrix kmatrix;
  // The equation solver of every solution stage of this run, chosen where
  // the run starts (the environment's DERBIN_SOLVER, solver/driver).
  sparse::Method solver = sparse::Method::Automatic;
  std::vector<double> nodalmass;  // 0..neq lumped masses
  // The products of inertia of each node's rotations (analysis type 3):
  // RX-RY, RX-RZ, RY-RZ of node k at 3 (k - 1) .. 3 (k - 1) + 2, the parts
  // of the inclined beams' rotary inertia that nodalmass, a diagonal, has
  // no place for. Empty in the other analysis types.
  std::vector<double> rotarycoupling;
  Table2<double> loadvec;         // (0..nloadcases, 0..neq) loads, then displacements
  // The loads of every load case as the static stage of this run built them
  // (nodal, element and acceleration loads; neither prescribed
  // displacements nor the gap forces of an iteration): the nodal-force
  // stage takes them instead of building them again. Empty until then.
  Table2<double> appliedloads;
  // K u as the check of the last static solution of this run found it
  // (rows of the free freedoms; the held freedoms flagged in checkedheld,
  // whose rows it summed otherwise) and the displacements u it is of: the
  // nodal-force stage takes those rows instead of multiplying again. Empty
  // when the matrix of that solution was not the run's own unchanged.
  Table2<double> checkedforces;
  std::vector<char> checkedheld;
  Table2<double> checkeddisp;
  // Group properties of the model's ".mlt" as the last stage that read them
  // left them: (0..groups, model::GroupProperty), groupprop(0, 0) = number of groups.
  Table2<double> groupprop;
  Table3<float> groupmatrix;      // (0..groups, 0..6, 0..6) spring matrices
  // How far each entry of them as written may lie from the one meant
  // (model::GroupFile::rounding), in the same places.
  Table3<float> groupmatrixrounding;
  std::vector<std::string> lcname;  // 0..nloadcases
  std::vector<int> lctype;          // 0..nloadcases
  Table2<float> lcparam;            // (0..nloadcases, 0..4)
  // Element-load records the last load-vector assembly passed over: on
  // element types that take no element loads (15, 16, 17) and of value 0,
  // in all and per load case (0..nloadcases).
  int ignoredtypeloads = 0;
  int ignoredzeroloads = 0;
  std::vector<int> ignoredelementloads;
  // What the last assembly lost to freedoms the analysis type does not
  // have, per load case (0..nloadcases): nodal-load records (not zero),
  // element loads with a part across the plane of analysis types 1 and 2,
  // and the acceleration of the case when it acts across that plane
  // (1 or 0).
  std::vector<int> droppedloads;
  std::vector<int> droppedelementloads;
  std::vector<int> droppedaccelerations;
  // Set by addnodeforce when a force it was given has a part across the
  // plane of analysis types 1 and 2, which it drops.
  bool forceacrossplane = false;
  // The constraints on freedoms the analysis type does not have were
  // reported (once per run, by the first stage that holds the freedoms).
  bool droppedconstraintsshown = false;
  // The holds of rotations at the shells' nodes were reported (once per
  // run, by the first stage that holds the freedoms).
  bool heldnormalshown = false;
  // Displacements of the stress stages, read from ".RVP" by the first
  // stress stage that needs them (empty until then):
  // (0..nloadcases, 0..nnodes, 0..ndof).
  Table3<double> disp;
  // The element-node stresses the nodal stress stage of this run wrote to
  // ".NSR" (global axes) and ".NSL" (element axes); the averaging stage
  // takes them from here instead of reading the files back. Empty when that
  // stage did not complete in this run.
  NodalSums nodalsums;
  // The model as the stress stages read it (element table, geometry
  // records and their map), read by the first of them that needs it and
  // kept for the others of the same stress window, which end it; null
  // outside it.
  std::shared_ptr<const stress::StressModel> stressmodel;
  // The ways stages of this run ended it as failed while it went on
  // (endfailed); the run ends with a failure status.
  std::array<bool, kFailedEnds> failedends{};
  // The check of the last static solution and that of the natural modes,
  // for the run's summary; the warning of a solution that barely meets its
  // equations is shown once.
  std::string solutionsummary;
  std::string modesummary;
  bool solutionwarned = false;
  // The static stage said that the stiffness matrix is not positive
  // definite (once per run, also over the passes of the gap iteration).
  bool notpositivewarned = false;
  // The static stage warned of displacements beyond linear theory (once
  // per run).
  bool largedisplacementwarned = false;

  // Local axes of the current element: axis1 local x, axis2 the normal
  // (local z), axis3 local y.
  Vec3 axis1{}, axis2{}, axis3{};

  // Model file: modelbase plus the extension (".TEK", ".DAT", ...).
  std::string modelfile(const std::string& ext) const { return modelbase + ext; }

  // The names of the model's files, from one listing of its folder for the
  // run (made again when modelbase changes).
  const ModelFiles& modelfiles() const {
    if (files.base() != modelbase) files = ModelFiles(modelbase);
    return files;
  }
  mutable ModelFiles files;
};

// Freedoms per node of an analysis type; 0 for a type outside 0..3.
int dofsOfAnalysisType(int anatype);

// A stage ends the run as failed in the way `how`, and the run goes on.
inline void endfailed(RunState& rs, FailedEnd how) { rs.failedends[static_cast<std::size_t>(how)] = true; }
// Whether the run was ended as failed in the way `how`; in any way.
inline bool endedfailed(const RunState& rs, FailedEnd how) { return rs.failedends[static_cast<std::size_t>(how)]; }
inline bool endedfailed(const RunState& rs) {
  for (const bool f : rs.failedends)
    if (f) return true;
  return false;
}

}  // namespace solver
