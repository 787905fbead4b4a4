// Load vectors, constraints and group properties as the static stage reads
// them from the model files.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/files.h"
#include "solver/core/shared.h"
#include "solver/static/loadparts.h"
#include "solver/static/statics.h"

namespace solver::statics {

namespace {

[[noreturn]] void fieldfailure(const pio::FieldReader& r, const pio::FieldError& e, int label) {
  throw StageError(r.atEnd() ? err::kPastEnd : err::kTypeMismatch, label, e.what());
}

// A whole number lo..hi, or lo - 1.
int wholeIn(double v, int lo, int hi) {
  if (!(v >= lo && v <= hi) || v != std::floor(v)) return lo - 1;
  return static_cast<int>(v);
}

int checkednode(const RunState& rs, const pio::FieldReader& r, double v, int label) {
  const int n = wholeIn(v, 1, rs.nnodes);
  if (n < 1)
    throw StageError(err::kSubscript, label,
                     "node " + pio::fieldDouble(v) + " outside the model in " + r.name());
  return n;
}

int checkedcode(const pio::FieldReader& r, double v, int label) {
  const int c = wholeIn(v, 1, 6);
  if (c < 1)
    throw StageError(err::kSubscript, label, "DOF code " + pio::fieldDouble(v) + " is not 1 to 6 in " + r.name());
  return c;
}

int checkedcount(const pio::FieldReader& r, int n, int label) {
  if (n < 0) throw StageError(err::kSubscript, label, "negative count in " + r.name());
  return n;
}

void elementloads(RunState& rs) {
  const int label = line::kElemLoads;
  pio::FieldReader r = openmodelfile(rs, ".ell", label);
  try {
    // The position of a block gives its load case.
    for (int lc = 1; !r.atEnd(); ++lc) {
      const int count = checkedcount(r, r.readInt(), label);
      for (int k = 0; k < count; ++k) {
        const double e = r.readDouble();
        const double dir = r.readDouble();
        const double value = r.readDouble();
        if (lc > rs.nloadcases)
          throw StageError(err::kSubscript, label,
                           "element loads for load case " + std::to_string(lc) + " of " +
                               std::to_string(rs.nloadcases) + " in " + r.name());
        if (wholeIn(e, 1, rs.nelements) < 1)
          throw StageError(err::kSubscript, label,
                           "element " + pio::fieldDouble(e) + " outside the model in " + r.name());
        const std::array<float, 3> rec{static_cast<float>(e), static_cast<float>(dir),
                                       static_cast<float>(value)};
        elemloadforces(rs, lc, rec);
      }
    }
  } catch (const pio::FieldError& e) {
    fieldfailure(r, e, label);
  }
}

}  // namespace

pio::FieldReader openmodelfile(const RunState& rs, const std::string& ext, int label) {
  const std::string path = findmodelfile(rs, ext);
  std::string content;
  if (path.empty() || !pio::readWholeFile(path, content))
    throw StageError(err::kFileNotFound, label, "FILE NOT FOUND: " + rs.modelbase + ext);
  return pio::FieldReader(std::move(content), path);
}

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
  pio::FieldReader r = openmodelfile(rs, ".vpl", label);
  std::vector<Constraint> out;
  try {
    const int count = checkedcount(r, r.readInt(), label);
    for (int k = 0; k < count; ++k) {
      const double nv = r.readDouble();
      const double cv = r.readDouble();
      double value = r.readDouble();
      const int node = checkednode(rs, r, nv, label);
      const int code = checkedcode(r, cv, label);
      const int f = freedomOfCode(rs.anatype, code);
      if (f == 0) continue;
      if (code == 3) value /= kFilePi / 180.0;  // stored scaled like an angle
      out.push_back({(node - 1) * rs.ndof + f, value});
    }
  } catch (const pio::FieldError& e) {
    fieldfailure(r, e, label);
  }
  return out;
}

void readgrouptable(RunState& rs) {
  const int label = line::kGroups;
  pio::FieldReader r = openmodelfile(rs, ".MLT", label);
  try {
    const int n = checkedcount(r, r.readInt(), label);
    // A group takes at least 49 fields; refuse a count the file cannot hold
    // before sizing the tables.
    if (n > 1000000) throw StageError(err::kSubscript, label, "group count out of range in " + r.name());
    Table2<double> prop;
    Table3<float> mat;
    prop.dim(n, 12);
    mat.dim(n, 6, 6);
    prop(0, 0) = n;
    for (int g = 1; g <= n; ++g) {
      r.readString();  // the name, not kept
      for (int k = 1; k <= 12; ++k) prop(g, k) = r.readDouble();
    }
    for (int g = 1; g <= n; ++g)
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) mat(g, i, j) = r.readSingle();
    rs.groupprop = std::move(prop);
    rs.groupmatrix = std::move(mat);
  } catch (const pio::FieldError& e) {
    fieldfailure(r, e, label);
  }
}

void loadvector(RunState& rs) {
  const int nlc = rs.nloadcases;
  if (rs.loadvec.rows != nlc + 1 || rs.loadvec.cols != rs.neq + 1)
    throw StageError(err::kSubscript, line::kNodalLoads, "load vectors not sized for the model");
  std::fill(rs.loadvec.v.begin(), rs.loadvec.v.end(), 0.0);

  elementloads(rs);

  const int label = line::kNodalLoads;
  pio::FieldReader r = openmodelfile(rs, ".KNK", label);
  try {
    for (int lc = 1; lc <= nlc; ++lc) {
      const int count = checkedcount(r, r.readInt(), label);
      for (int k = 0; k < count; ++k) {
        const double nv = r.readDouble();
        const double cv = r.readDouble();
        const double value = r.readDouble();
        const int node = checkednode(rs, r, nv, label);
        const int f = freedomOfCode(rs.anatype, checkedcode(r, cv, label));
        if (f > 0) rs.loadvec(lc, (node - 1) * rs.ndof + f) += value;
      }
      switch (lc < static_cast<int>(rs.lctype.size()) ? rs.lctype[lc] : 0) {
        case 1: case 2: case 3: case 4: case 5: case 6:
          accloads(rs, lc);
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
  } catch (const pio::FieldError& e) {
    fieldfailure(r, e, label);
  }
}

}  // namespace solver::statics
