#include "solver/core/shared.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "model/localaxes.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/files.h"

namespace solver {

std::string percentshown(long long p) { return " " + std::to_string(p) + " %"; }

int checkedfreedoms(int anatype, int line) {
  const int ndof = dofsOfAnalysisType(anatype);
  if (ndof == 0)
    throw StageError(err::kSubscript, line, "analysis type " + std::to_string(anatype) + " is not 0 to 3");
  return ndof;
}

void showstagefailure(StageReporter& rep, Window win, int label) {
  try {
    throw;
  } catch (const StageError& e) {
    rep.errorDisplay(win, e.errnum, e.line);
    rep.message(e.what());
    throw;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  rep.errorDisplay(win, err::kOutOfMemory, label);
  rep.message("NOT ENOUGH MEMORY");
  throw StageError(err::kOutOfMemory, label, "NOT ENOUGH MEMORY");
}

void rotaxes(double angle, Vec3& s1, Vec3& s2) {
  const double c = std::cos(angle), t = std::sin(angle);
  const Vec3 a = s1, b = s2;
  for (int i = 0; i < 3; ++i) {
    s1[i] = c * a[i] + t * b[i];
    s2[i] = c * b[i] - t * a[i];
  }
}

void localaxes(RunState& rs, int e, int line) {
  if (e < 1 || e > rs.elements.rows - 1) throw StageError(err::kSubscript, line, "element number out of range");
  const int type = rs.elements(e, 0);
  if (type == 0) return;
  if (type < 0 || type >= static_cast<int>(rs.eltypenodes.size()))
    throw StageError(err::kSubscript, line, "element type outside the catalogue");
  const int k = rs.eltypenodes[type];
  if (k == 2 || k == 3) {
    const int g = rs.elemgroup[e];
    if (g < 0 || g >= rs.groupprop.rows || rs.groupprop.cols <= 6)
      throw StageError(err::kSubscript, line, "element group outside the group table");
    model::turnsection(rs.pi * rs.groupprop(g, 6) / 180.0, rs.axis3, rs.axis2);
  } else {
    if (static_cast<std::size_t>(e) >= rs.elemvalue.size())
      throw StageError(err::kSubscript, line, "element number out of range");
    model::turninplane(rs.elemvalue[e], rs.axis1, rs.axis3);
  }
}

void readloadcases(RunState& rs, int line) {
  const std::string path = findmodelfile(rs, ".lcd");
  std::string content;
  if (path.empty() || !pio::readWholeFile(path, content))
    throw StageError(err::kFileNotFound, line, "cannot read " + rs.modelbase + ".lcd");
  const std::size_t size = content.size();
  try {
    pio::FieldReader in(std::move(content), path);
    const int n = in.readInt();
    // Seven fields of at least two characters per load case.
    if (n < 0 || static_cast<double>(n) * 14 > static_cast<double>(size))
      throw StageError(n < 0 ? err::kSubscript : err::kPastEnd, line, "load-case count out of range in " + path);
    rs.nloadcases = n;
    rs.lcname.assign(static_cast<std::size_t>(n) + 1, std::string());
    rs.lctype.assign(static_cast<std::size_t>(n) + 1, 0);
    rs.lcparam.dim(n, 4);
    for (int i = 1; i <= n; ++i) {
      rs.lcname[i] = in.readString();
      rs.lctype[i] = in.readInt();
      for (int j = 0; j <= 4; ++j) rs.lcparam(i, j) = in.readSingle();
    }
  } catch (const pio::FieldError& e) {
    const bool atend = std::strstr(e.what(), "end of file") != nullptr;
    throw StageError(atend ? err::kPastEnd : err::kTypeMismatch, line, e.what());
  }
}

}  // namespace solver
