#pragma once
// What the three stress stages share: their input from the run, the model
// as they read it, the progress text and the result file names.
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "solver/core/stage.h"
#include "solver/core/displacements.h"
#include "solver/core/modelfiles.h"
#include "solver/core/runstate.h"
#include "solver/stress/modelinput.h"

namespace solver::stress {

struct StressModel;

struct StressInput {
  std::string modelbase;  // model path and base name
  // The run's table of the model's files; a table of its own when it
  // belongs to another base name (modelfiles()).
  ModelFiles files;
  ModelFiles modelfiles() const { return files.of(modelbase); }
  std::string apppath;    // program folder ("ELTYP.DAT")
  int anatype = 0;        // analysis type 0..3
  int nloadcases = 0;     // load cases of the model's ".lcd"
  std::string dispgone;   // why the run removed the displacement file (RunState::displacementsgone)
  double pi = std::numbers::pi;
  // State factor of each geometry record (1..nelemrec, in record order; the
  // gap iteration sets 0 for an open gap). Empty: 1 for every record.
  std::vector<double> elemstate;
  // The node coordinates as the geometry stage read them (x, y, z of node n
  // in columns 1..3 of row n), which say where a shell's corners lie off
  // the plane of its record; null: read from the ".TEK" when a shell needs
  // them.
  const Table2<double>* xyz = nullptr;
  // The element table as the geometry stage of this run read it from the
  // ".tek" with the coordinates above (type code and nodes 1..4 of each
  // element, its group, the nodes of each type code in the catalogue);
  // null: the stages read the ".tek" again.
  const Table2<int>* elements = nullptr;
  const std::vector<int>* elemgroup = nullptr;
  const std::vector<int>* typenodes = nullptr;
  // Where the stages of one stress window keep the model the first of them
  // read (RunState::stressmodel); null: each stage reads it.
  std::shared_ptr<const StressModel>* model = nullptr;
};

// The model as a stress stage reads it: the element table of the ".tek",
// the geometry records and which element each belongs to.
struct StressModel {
  ModelElements model;
  DatFile dat;
  RecordMap map;
};

// Model file modelbase + ext (an existing file in any case of the
// extension, else the name as given).
std::string modelpath(const StressInput& in, const std::string& ext);

// The element table of the model's ".tek" (with the catalogue of the
// program folder), coordinates in double precision; the geometry stage's
// tables where the input holds them whole.
ModelElements readmodelelements(const StressInput& in, int line);

// The properties of the model's groups (".MLT").
GroupProps readgroupprops(const StressInput& in, int line);

// Reads the catalogue, the ".tek" and the geometry file and maps the
// records to the elements. `line` labels the errors.
StressModel readstressmodel(const StressInput& in, int line);
// The same, read once per stress window: the model an earlier stage kept
// in in.model, else read now and kept there for the later ones.
std::shared_ptr<const StressModel> sharedstressmodel(const StressInput& in, int line);

// Loads the displacement table unless it holds this model's displacements
// already (read once per run by the first stage that needs them).
void ensuredisplacements(const StressInput& in, int nnodes, Displacements& disp, int line);

// Whole percentage of record `done` of `total` (0 when there are none).
long long percentof(long long done, long long total);

// Progress text of record `done` of `total`: the whole percentage with a
// leading blank, followed by "%".
std::string percenttext(long long done, long long total);

// The error of stresses that are not finite: "Overflow in the stresses of
// element <element>" at `line`.
StageError stressoverflow(int line, int element);

}  // namespace solver::stress
