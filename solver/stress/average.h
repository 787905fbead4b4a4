#pragma once
// Stage "Nodal Stress Average 3.0": the element nodal stresses averaged at
// every node, separately for each material group, per element node
// (<model>.NSA from the global ".NSR", <model>.NLA from the element-axes
// ".NSL") and per group and node (<model>.RSA, <model>.RLA); and the
// deletion of the old stress result files before a run.
#include <string>

#include "solver/core/stage.h"
#include "solver/stress/modelinput.h"
#include "solver/stress/nodalstress.h"
#include "solver/stress/stressrun.h"

namespace solver::stress {

// Deletes the stress result files of the model (".RSA", ".RLA", ".NSR",
// ".NSL", ".NSA", ".NLA", ".GSR", ".LSR", ".LES", in any case of the
// extension). Files that do not exist or cannot be deleted are passed over
// quietly.
void killresults(const ModelFiles& files);

// Runs the stage: both passes, the four files written completely or none
// of them. Throws StageError on any failure (a missing or malformed source
// file, a record naming a group or node the model does not have).
// `fromMemory`, when given, holds the records of ".NSR" and ".NSL" as the
// nodal stress stage of this run gathered them; the files are then not
// read.
void stressaverage(const StressInput& in, StageReporter& rep,
                   const NodalSums* fromMemory = nullptr);

// The progress of the stage over the records of both passes: the whole
// percentage of the records read, and the group and node of the record, in
// the stress window each time the percentage grows and at the last record.
class AverageProgress {
 public:
  AverageProgress(StageReporter& rep, long long total) : rep_(&rep), total_(total) {}
  // One more record read, of group g at node n.
  void record(int g, int n);
  // After the last record: its group and node, and 100 %.
  void finish();

 private:
  void show();
  StageReporter* rep_;
  long long total_;
  long long done_ = 0;
  long long shown_ = -1;
  bool lastshown_ = true;
  int group_ = 0, node_ = 0;
};

// One pass over the text of a source file: the element-node file and the
// group-node file. A (group, node) pair that received no value is written
// with every component 0. Each record read is counted in `progress` when
// given.
struct AverageText {
  std::string elementnode, groupnode;
};
AverageText averagetext(const std::string& source, const std::string& sourcename,
                        const ModelElements& model, int ngroups, int nloadcases,
                        AverageProgress* progress = nullptr);
}  // namespace solver::stress
