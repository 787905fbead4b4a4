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
#include "model/analysistypes.h"
#include "model/loadcasekinds.h"

namespace solver::statics {

namespace {

// Throws a subscript StageError that names the file and the node when n lies outside 1..nnodes;
// otherwise returns n unchanged, so callers can check a node and use it in one expression.
int checkednode(const RunState& rs, const std::string& file, int n, int label) {
  if (n < 1 || n > rs.nnodes)
    throw StageError(err::kSubscript, label, "node " + std::to_string(n) + " outside the model in " + file);
  return n;
}

// A load case past the end of lctype counts as one of applied loads, so it is never an
// acceleration case.
bool accelerationcase(const RunState& rs, int lc) {
  const int t = lc < static_cast<int>(rs.lctype.size()) ? rs.lctype[lc] : model::kAppliedLoads;
  return model::loadcasekind(t).acceleration();
}

// Element loads into the load vectors; those on line elements in an
// acceleration case go to `accelerated` for accloads instead. Returns the
// records read.
ElementLoadBlocks elementloads(RunState& rs, std::vector<AcceleratedLoad>& accelerated) {
  const int label = line::kElemLoads;
  // The counters are reset on every call, so a second read of the loads does not add to the first.
  // The per-case vectors have nloadcases + 1 slots, so that a load case indexes them directly and
  // slot 0 stays unused.
  rs.ignoredtypeloads = rs.ignoredzeroloads = 0;
  rs.ignoredelementloads.assign(static_cast<std::size_t>(rs.nloadcases) + 1, 0);
  rs.droppedelementloads.assign(static_cast<std::size_t>(rs.nloadcases) + 1, 0);
  ElementLoadBlocks blocks = readellfile(rs.modelfiles(), rs.nelements, label);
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
      // The direction is checked before this, so a damaged record in a block beyond the last load
      // case is reported by its direction. A block past nloadcases is an error here, not something
      // to skip.
      if (lc > rs.nloadcases)
        throw StageError(err::kSubscript, label,
                         "element loads for load case " + std::to_string(lc) + " of " +
                             std::to_string(rs.nloadcases) + " in " + file);
      if (r.element < 1 || r.element > rs.nelements)
        throw StageError(err::kSubscript, label,
                         "element " + std::to_string(r.element) + " outside the model in " + file);
      const int type = rs.elements(r.element, 0);
      const ElementType& et = elementtype(type);
      // Only nonzero loads on members whose type takes loads are set aside for accloads, and only
      // in acceleration cases. A zero load on such a member still goes through elemloadforces and
      // is counted there as ignored.
      if (et.member() && et.loads && r.value != 0.0f && accelerationcase(rs, lc)) {
        accelerated.push_back({lc, r.element, r.direction, r.value});
        continue;
      }
      const std::array<float, 3> rec{static_cast<float>(r.element), static_cast<float>(r.direction),
                                     r.value};
      // Cleared before each record so that the flag, which elemloadforces may set, tells about
      // this record alone.
      rs.forceacrossplane = false;
      if (!elemloadforces(rs, lc, rec)) {
        // Links, springs and type 17 take no distributed load: counted apart.
        ++(et.nodes > 0 && !et.loads ? rs.ignoredtypeloads : rs.ignoredzeroloads);
        ++rs.ignoredelementloads[lc];
      } else if (rs.forceacrossplane) {
        // A plane analysis keeps only the part in its plane.
        ++rs.droppedelementloads[lc];
      }
    }
  }
  // Every record read is returned, including those handed to `accelerated`.
  return blocks;
}

}  // namespace

// 0 when the analysis type has no freedom for the file's code; callers take 0 as a freedom to
// drop.
int freedomOfCode(int anatype, int code) { return model::freedomsof(anatype).nodefreedom(code); }

// Each constraint's equation is (node - 1) * ndof + freedom; for example node 3 with ndof 6 and
// freedom 2 gives equation 14. `dropped` may be null; when given, it counts the records whose code
// the analysis type lacks, whatever their value.
std::vector<Constraint> readconstraints(const RunState& rs, int* dropped) {
  const int label = line::kConstraints;
  std::vector<Constraint> out;
  if (dropped) *dropped = 0;
  const std::string file = modelfilepath(rs.modelfiles(), ".vpl");
  for (const model::NodeRecord& r : readvplfile(rs.modelfiles(), rs.nnodes, label)) {
    const int node = checkednode(rs, file, r.node, label);
    const int f = freedomOfCode(rs.anatype, r.dof);
    if (f == 0) {
      if (dropped) ++*dropped;
      continue;
    }
    double value = r.value;
    if (r.dof == 3) value /= model::kFilePi / 180.0;  // stored scaled like an angle
    out.push_back({(node - 1) * rs.ndof + f, value});
  }
  return out;
}

void readgrouptable(RunState& rs) {
  const int label = line::kGroups;
  stiffness::keepgrouptable(
      rs, stiffness::grouptable(readgroups(rs.modelfiles(), model::GroupParts::All, GroupLabels::all(label), false)));
}

// loadvec must already be sized (nloadcases + 1) x (neq + 1), with row and column 0 unused. It is
// zeroed because element, nodal and case loads all add into it. Element loads come first, because
// accloads needs the member loads they collect in `accelerated`.
ElementLoadBlocks loadvector(RunState& rs) {
  const int nlc = rs.nloadcases;
  if (rs.loadvec.rows != nlc + 1 || rs.loadvec.cols != rs.neq + 1)
    throw StageError(err::kSubscript, line::kNodalLoads, "load vectors not sized for the model");
  std::fill(rs.loadvec.v.begin(), rs.loadvec.v.end(), 0.0);

  std::vector<AcceleratedLoad> accelerated;
  ElementLoadBlocks elementrecords = elementloads(rs, accelerated);

  const int label = line::kNodalLoads;
  const auto blocks = readknkfile(rs.modelfiles(), rs.nnodes, label);
  const std::string file = modelfilepath(rs.modelfiles(), ".KNK");
  rs.droppedloads.assign(static_cast<std::size_t>(nlc) + 1, 0);
  rs.droppedaccelerations.assign(static_cast<std::size_t>(nlc) + 1, 0);
  for (int lc = 1; lc <= nlc; ++lc) {
    // Every load case needs a block of nodal loads. Blocks beyond nloadcases are never read.
    if (lc > static_cast<int>(blocks.size()))
      throw StageError(err::kPastEnd, label,
                       "no nodal loads for load case " + std::to_string(lc) + " in " + file);
    for (const model::NodeRecord& r : blocks[lc - 1]) {
      const int node = checkednode(rs, file, r.node, label);
      const int f = freedomOfCode(rs.anatype, r.dof);
      // Loads add, so two records on one freedom of a node sum. Only nonzero loads on freedoms the
      // analysis type lacks count as dropped.
      if (f > 0)
        rs.loadvec(lc, (node - 1) * rs.ndof + f) += r.value;
      else if (r.value != 0.0)
        ++rs.droppedloads[lc];
    }
    const model::LoadCaseKind& kind =
        model::loadcasekind(lc < static_cast<int>(rs.lctype.size()) ? rs.lctype[lc] : model::kAppliedLoads);
    switch (kind.category) {
      case model::LoadCategory::Acceleration:
        accloads(rs, lc, accelerated);
        // An acceleration along Z, or turning about X or Y, moves a plane
        // structure out of its plane.
        if (!model::freedomsof(rs.anatype).spatial() && kind.outofplane()) rs.droppedaccelerations[lc] = 1;
        break;
      case model::LoadCategory::Wave:
        waveloads(rs, lc);
        break;
      case model::LoadCategory::Wind:
        windloads(rs, lc);
        break;
      // These add nothing beyond the nodal and element loads already in the vectors.
      case model::LoadCategory::Buoyancy:
      case model::LoadCategory::Applied:
        break;
    }
  }
  return elementrecords;
}

// Names only the load cases that lost something and whose every equation in loadvec (column 0
// excluded) is 0. Load cases past loadvec's rows are skipped.
std::string emptycasesclause(const RunState& rs, const std::vector<int>& lost) {
  std::vector<int> empty;
  for (int lc = 1; lc < static_cast<int>(lost.size()); ++lc) {
    if (lost[lc] == 0 || lc >= rs.loadvec.rows) continue;
    bool none = true;
    for (int e = 1; none && e < rs.loadvec.cols; ++e) none = rs.loadvec(lc, e) == 0.0;
    if (none) empty.push_back(lc);
  }
  if (empty.empty()) return {};
  const std::string list = andlist(empty);
  // For example, load cases 2 and 5 give "; LOAD CASES " and their andlist, then " HAVE NO LOAD
  // LEFT".
  return "; " + std::string(empty.size() == 1 ? "LOAD CASE " : "LOAD CASES ") + list +
         (empty.size() == 1 ? " HAS" : " HAVE") + " NO LOAD LEFT";
}

std::string droppedloadsnotice(const RunState& rs, int droppedconstraints) {
  // What each load case lost, by kind.
  const std::vector<int>* kinds[3] = {&rs.droppedloads, &rs.droppedelementloads, &rs.droppedaccelerations};
  static const char* const kOne[4] = {"NODAL LOAD", "ELEMENT LOAD", "ACCELERATION", "CONSTRAINT"};
  static const char* const kMany[4] = {"NODAL LOADS", "ELEMENT LOADS", "ACCELERATIONS", "CONSTRAINTS"};
  // Constraints enter only the total: they belong to no load case, so they never mark a load case
  // in `lost`.
  int count[4] = {0, 0, 0, droppedconstraints};
  std::vector<int> lost;
  for (int k = 0; k < 3; ++k)
    for (int lc = 1; lc < static_cast<int>(kinds[k]->size()); ++lc) {
      const int n = (*kinds[k])[lc];
      if (n == 0) continue;
      count[k] += n;
      // `lost` grows only as far as the highest load case that lost anything, which is as far as
      // emptycasesclause looks.
      if (lost.size() <= static_cast<std::size_t>(lc)) lost.resize(static_cast<std::size_t>(lc) + 1, 0);
      lost[lc] += n;
    }
  std::vector<std::string> parts;
  int total = 0;
  for (int k = 0; k < 4; ++k) {
    if (count[k] == 0) continue;
    parts.push_back(std::to_string(count[k]) + " " + (count[k] == 1 ? kOne[k] : kMany[k]));
    total += count[k];
  }
  if (total == 0) return {};
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " AND " : ", ") + parts[i];
  text += " IGNORED: " + std::string(total == 1 ? "IT ACTS" : "THEY ACT") + " ON FREEDOMS THAT ANALYSIS TYPE " +
          std::to_string(rs.anatype) + " (" + model::freedomsof(rs.anatype).names +
          ") DOES NOT HAVE";
  return text + emptycasesclause(rs, lost);
}

}  // namespace solver::statics
