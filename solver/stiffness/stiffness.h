#pragma once
// Stage "VOD 3.1": element stiffness matrices from the geometry file
// "<model>.DAT", assembled into the global matrix (compressed sparse storage) and saved to
// "<model>.MAT"; gap elements leave their lines in "<model>.GPD".
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "solver/core/sparsematrix.h"
#include "solver/core/runstate.h"
#include "solver/core/stage.h"
#include "solver/stiffness/elemwork.h"

namespace solver::stiffness {

struct StiffnessInput {
  std::string modelbase;            // model path and base name
  int anatype = 0;                  // analysis type 0 .. 3
  std::filesystem::path apppath;    // program folder ("PLAT.ELM")
  bool trimsshown = false;          // the type-3 note was shown earlier in the run
  // The run's table of the model's files; a table of its own when it
  // belongs to another base name (modelfiles()).
  ModelFiles files;
  ModelFiles modelfiles() const { return files.of(modelbase); }
  // The node coordinates as the geometry stage read them (x, y, z of node n
  // in columns 1..3 of row n); null: the stage reads the model's ".TEK"
  // when a shell needs them.
  const Table2<double>* xyz = nullptr;
  // How far each node as written may lie from where it was meant
  // (model::noderounding), 1..nnodes; null or short: the single precision
  // of its coordinates.
  const std::vector<double>* rounding = nullptr;
  // The same as the ".tek" shows it, without single precision
  // (model::shownrounding), 1..nnodes; null or short: none.
  const std::vector<double>* shown = nullptr;
};

struct StiffnessResult {
  int ndof = 0;
  int nnodes = 0;
  int neq = 0;        // ndof * nnodes + ndof
  int bandwidth = 0;  // halfband + ndof
  int nelemrec = 0;
  int ngaprecords = 0;
  bool trimsshown = false;       // the type-3 note has been shown in the run
  sparse::SparseMatrix kmatrix;  // the assembled matrix, as saved
};

// The element nodes of the geometry-file records that follow the header in
// `dat` (read from a copy; `dat` itself stays where it is), for the pattern
// of the stiffness matrix: every record with a shape whose nodes are in
// 1..nnodes. Reading stops quietly at the first record that cannot be read;
// the element loop reports it.
sparse::Connectivity connectivity(const pio::FieldReader& dat, int nelemrec, int nnodes);

// The angle, in radians, by which the shells (four-node elements with a
// bending part) that meet at each node of 1..nnodes turn against each
// other (entry n): the largest angle between the normal of the first
// shell at the node and that of any other, whichever side each normal
// points to; a right angle where one shell meets (nothing says how the
// surface goes on), 0 where none does. From the records of `dat` as
// connectivity reads them.
std::vector<double> shellkinks(const pio::FieldReader& dat, int nelemrec, int nnodes);

// The group table of a read ".MLT": count (also in groupprop(0, 0)), the
// twelve properties of every group, and the spring matrices when they were
// read (zeros otherwise).
GroupTable grouptable(const model::GroupFile& g);

// Keeps `groups` in rs.groupprop and rs.groupmatrix, the group tables the
// later stages of the run share.
void keepgrouptable(RunState& rs, const GroupTable& groups);

// Freedoms per node of an analysis type: 3, 2, 3, 6 for types 0 .. 3
// (0 for any other value).
int freedomsPerNode(int anatype);

// The warning of `count` type-6 elements whose longest side exceeds their
// thickness, `worst` the largest ratio of the two.
std::string thinplatewarning(int count, double worst);

// The warning of the shells warped too far (elements::warpedtoofar):
// `count` per type code, `worst` the largest warp in degrees, `offset` the
// largest offset of their corners from their planes over their thickness.
std::string warpedshellwarning(const std::array<int, kLastElementType + 1>& count, double worst, double offset);

// Runs the stage. Shows its texts through `rep`. On a failure it shows the
// stage's messages and error display itself and then throws StageError;
// "<model>.MAT" is then not written.
// The group table read from "<model>.MLT" is left in `groups` when given.
StiffnessResult stiffness(const StiffnessInput& in, StageReporter& rep,
                          GroupTable* groups = nullptr);

}  // namespace solver::stiffness

namespace solver::stages {

// Stage "VOD 3.1" of the driver's run (options.stiff = 1).
void stiffness(RunState& rs, StageReporter& rep);

}  // namespace solver::stages
