// Load vectors, constraints and group properties as the static stage reads
// them from the model files.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/files.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"
#include "solver/static/loadparts.h"
#include "solver/static/statics.h"
#include "solver/stiffness/stiffness.h"

namespace solver::statics {

namespace {

int checkednode(const RunState& rs, const std::string& file, int n, int label) {
  if (n < 1 || n > rs.nnodes)
    throw StageError(err::kSubscript, label, "node " + std::to_string(n) + " outside the model in " + file);
  return n;
}

bool accelerationcase(const RunState& rs, int lc) {
  const int t = lc < static_cast<int>(rs.lctype.size()) ? rs.lctype[lc] : 0;
  return t >= 1 && t <= 6;
}

// Element loads into the load vectors; those on line elements in an
// acceleration case go to `accelerated` for accloads instead.
void elementloads(RunState& rs, std::vector<AcceleratedLoad>& accelerated) {
  const int label = line::kElemLoads;
  rs.ignoredtypeloads = rs.ignoredzeroloads = 0;
  const auto blocks = readellfile(rs.modelbase, label);
  // The position of a block gives its load case.
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const int lc = static_cast<int>(b) + 1;
    for (std::size_t k = 0; k < blocks[b].size(); ++k) {
      const model::ElementLoadRecord& r = blocks[b][k];
      const std::string file = modelfilepath(rs.modelbase, ".ell");
      // A load in no direction of the element is a damaged record, not one
      // to leave out of the load case.
      if (r.direction < 1 || r.direction > 3)
        throw StageError(err::kSubscript, label,
                         "element load " + std::to_string(k + 1) + " of load case " + std::to_string(lc) +
                             " (element " + std::to_string(r.element) + ") has the direction " +
                             std::to_string(r.direction) + ", not 1, 2 or 3, in " + file);
      if (lc > rs.nloadcases)
        throw StageError(err::kSubscript, label,
                         "element loads for load case " + std::to_string(lc) + " of " +
                             std::to_string(rs.nloadcases) + " in " + file);
      if (r.element < 1 || r.element > rs.nelements)
        throw StageError(err::kSubscript, label,
                         "element " + std::to_string(r.element) + " outside the model in " + file);
      const int type = rs.elements(r.element, 0);
      if ((type == 1 || type == 7 || type == 14) && r.value != 0.0f && accelerationcase(rs, lc)) {
        accelerated.push_back({lc, r.element, r.direction, r.value});
        continue;
      }
      const std::array<float, 3> rec{static_cast<float>(r.element), static_cast<float>(r.direction),
                                     r.value};
      if (!elemloadforces(rs, lc, rec)) {
        ++(type >= 15 && type <= 17 ? rs.ignoredtypeloads : rs.ignoredzeroloads);
      }
    }
  }
}

}  // namespace

int freedomOfCode(int anatype, int code) {
  if (anatype == 2) {
    switch (code) {
      case 1: return 1;
      case 2: return 2;
      case 6: return 3;
      default: return 0;
    }
  }
  const int ndof = dofsOfAnalysisType(anatype);
  return code >= 1 && code <= ndof ? code : 0;
}

std::vector<Constraint> readconstraints(const RunState& rs) {
  const int label = line::kConstraints;
  std::vector<Constraint> out;
  for (const model::NodeRecord& r : readvplfile(rs.modelbase, label)) {
    const int node = checkednode(rs, modelfilepath(rs.modelbase, ".vpl"), r.node, label);
    const int f = freedomOfCode(rs.anatype, r.dof);
    if (f == 0) continue;
    double value = r.value;
    if (r.dof == 3) value /= kFilePi / 180.0;  // stored scaled like an angle
    out.push_back({(node - 1) * rs.ndof + f, value});
  }
  return out;
}

void readgrouptable(RunState& rs) {
  const int label = line::kGroups;
  stiffness::keepgrouptable(
      rs, stiffness::grouptable(readgroups(rs.modelbase, model::GroupParts::All, GroupLabels::all(label), false)));
}

void loadvector(RunState& rs) {
  const int nlc = rs.nloadcases;
  if (rs.loadvec.rows != nlc + 1 || rs.loadvec.cols != rs.neq + 1)
    throw StageError(err::kSubscript, line::kNodalLoads, "load vectors not sized for the model");
  std::fill(rs.loadvec.v.begin(), rs.loadvec.v.end(), 0.0);

  std::vector<AcceleratedLoad> accelerated;
  elementloads(rs, accelerated);

  const int label = line::kNodalLoads;
  const auto blocks = readknkfile(rs.modelbase, label);
  for (int lc = 1; lc <= nlc; ++lc) {
    if (lc > static_cast<int>(blocks.size()))
      throw StageError(err::kPastEnd, label,
                       "no nodal loads for load case " + std::to_string(lc) + " in " +
                           modelfilepath(rs.modelbase, ".KNK"));
    for (const model::NodeRecord& r : blocks[lc - 1]) {
      const int node = checkednode(rs, modelfilepath(rs.modelbase, ".KNK"), r.node, label);
      const int f = freedomOfCode(rs.anatype, r.dof);
      if (f > 0) rs.loadvec(lc, (node - 1) * rs.ndof + f) += r.value;
    }
    switch (lc < static_cast<int>(rs.lctype.size()) ? rs.lctype[lc] : 0) {
      case 1: case 2: case 3: case 4: case 5: case 6:
        accloads(rs, lc, accelerated);
        break;
      case 7:
        waveloads(rs, lc);
        break;
      case 8:
        windloads(rs, lc);
        break;
      default:
        break;
    }
  }
}

}  // namespace solver::statics
