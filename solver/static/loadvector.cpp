// Load vectors, constraints and group properties as the static stage reads
// them from the model files.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/elementtypes.h"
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
  const auto blocks = readellfile(rs.modelfiles(), label);
  const std::string file = modelfilepath(rs.modelfiles(), ".ell");
  // The position of a block gives its load case.
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const int lc = static_cast<int>(b) + 1;
    for (std::size_t k = 0; k < blocks[b].size(); ++k) {
      const model::ElementLoadRecord& r = blocks[b][k];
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
      const ElementType& et = elementtype(type);
      if (et.shape == GeomShape::Line && et.loads && r.value != 0.0f && accelerationcase(rs, lc)) {
        accelerated.push_back({lc, r.element, r.direction, r.value});
        continue;
      }
      const std::array<float, 3> rec{static_cast<float>(r.element), static_cast<float>(r.direction),
                                     r.value};
      if (!elemloadforces(rs, lc, rec)) {
        // Links, springs and type 17 take no distributed load: counted apart.
        ++(et.nodes > 0 && !et.loads ? rs.ignoredtypeloads : rs.ignoredzeroloads);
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

std::vector<Constraint> readconstraints(const RunState& rs, int* dropped) {
  const int label = line::kConstraints;
  std::vector<Constraint> out;
  if (dropped) *dropped = 0;
  const std::string file = modelfilepath(rs.modelfiles(), ".vpl");
  for (const model::NodeRecord& r : readvplfile(rs.modelfiles(), label)) {
    const int node = checkednode(rs, file, r.node, label);
    const int f = freedomOfCode(rs.anatype, r.dof);
    if (f == 0) {
      if (dropped) ++*dropped;
      continue;
    }
    double value = r.value;
    if (r.dof == 3) value /= kFilePi / 180.0;  // stored scaled like an angle
    out.push_back({(node - 1) * rs.ndof + f, value});
  }
  return out;
}

void readgrouptable(RunState& rs) {
  const int label = line::kGroups;
  stiffness::keepgrouptable(
      rs, stiffness::grouptable(readgroups(rs.modelfiles(), model::GroupParts::All, GroupLabels::all(label), false)));
}

void loadvector(RunState& rs) {
  const int nlc = rs.nloadcases;
  if (rs.loadvec.rows != nlc + 1 || rs.loadvec.cols != rs.neq + 1)
    throw StageError(err::kSubscript, line::kNodalLoads, "load vectors not sized for the model");
  std::fill(rs.loadvec.v.begin(), rs.loadvec.v.end(), 0.0);

  std::vector<AcceleratedLoad> accelerated;
  elementloads(rs, accelerated);

  const int label = line::kNodalLoads;
  const auto blocks = readknkfile(rs.modelfiles(), label);
  const std::string file = modelfilepath(rs.modelfiles(), ".KNK");
  rs.droppedloads.assign(static_cast<std::size_t>(nlc) + 1, 0);
  for (int lc = 1; lc <= nlc; ++lc) {
    if (lc > static_cast<int>(blocks.size()))
      throw StageError(err::kPastEnd, label,
                       "no nodal loads for load case " + std::to_string(lc) + " in " + file);
    for (const model::NodeRecord& r : blocks[lc - 1]) {
      const int node = checkednode(rs, file, r.node, label);
      const int f = freedomOfCode(rs.anatype, r.dof);
      if (f > 0)
        rs.loadvec(lc, (node - 1) * rs.ndof + f) += r.value;
      else if (r.value != 0.0)
        ++rs.droppedloads[lc];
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

std::string droppedloadsnotice(const RunState& rs, int droppedconstraints) {
  int loads = 0;
  std::vector<int> lost;
  for (int lc = 1; lc < static_cast<int>(rs.droppedloads.size()); ++lc) {
    if (rs.droppedloads[lc] == 0) continue;
    loads += rs.droppedloads[lc];
    // A load case left without any load at all.
    bool empty = lc < rs.loadvec.rows;
    for (int e = 1; empty && e < rs.loadvec.cols; ++e) empty = rs.loadvec(lc, e) == 0.0;
    if (empty) lost.push_back(lc);
  }
  if (loads == 0 && droppedconstraints == 0) return {};
  static const char* const kFreedoms[] = {"DX, DY, DZ", "DX, DY", "DX, DY, RZ", "DX, DY, DZ, RX, RY, RZ"};
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text;
  if (loads > 0) text = count(loads, "NODAL LOAD", "NODAL LOADS");
  if (loads > 0 && droppedconstraints > 0) text += " AND ";
  if (droppedconstraints > 0) text += count(droppedconstraints, "CONSTRAINT", "CONSTRAINTS");
  text += " IGNORED: " + std::string(loads + droppedconstraints == 1 ? "IT ACTS" : "THEY ACT") +
          " ON FREEDOMS THAT ANALYSIS TYPE " + std::to_string(rs.anatype) + " (" +
          (rs.anatype >= 0 && rs.anatype <= 3 ? kFreedoms[rs.anatype] : "") + ") DOES NOT HAVE";
  if (!lost.empty()) {
    std::string list;
    for (std::size_t i = 0; i < lost.size(); ++i)
      list += (i == 0 ? "" : i + 1 == lost.size() ? " AND " : ", ") + std::to_string(lost[i]);
    text += "; " + std::string(lost.size() == 1 ? "LOAD CASE " : "LOAD CASES ") + list +
            (lost.size() == 1 ? " HAS" : " HAVE") + " NO LOAD LEFT";
  }
  return text;
}

}  // namespace solver::statics
