/*
 * Helpers that several solver stages share: message text for number lists and percentages, a
 * freedom count checked against the analysis type, turning of element local axes, and loading of
 * the load-case table into the run state.
 */
#include "solver/core/shared.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "model/groupproperties.h"
#include "model/localaxes.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/elementtypes.h"
#include "solver/core/files.h"
#include "solver/core/modelinput.h"

namespace solver {

// The first item takes no separator, the last one " AND " and every other one ", "; an empty
// vector gives an empty string and a single item stands alone.
std::string andlist(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i)
    list += (i == 0 ? "" : i + 1 == items.size() ? " AND " : ", ") + items[i];
  return list;
}

std::string andlist(const std::vector<int>& numbers) {
  std::vector<std::string> items;
  items.reserve(numbers.size());
  for (int n : numbers) items.push_back(std::to_string(n));
  return andlist(items);
}

std::string percentshown(long long p) { return " " + std::to_string(p) + " %"; }

int checkedfreedoms(int anatype, int line) {
  // A result of 0 marks a type that dofsOfAnalysisType does not know; any other count passes
  // through unchanged.
  const int ndof = dofsOfAnalysisType(anatype);
  if (ndof == 0)
    throw StageError(err::kSubscript, line, "analysis type " + std::to_string(anatype) + " is not 0 to 3");
  return ndof;
}

void rotaxes(double angle, Vec3& s1, Vec3& s2) {
  const double c = std::cos(angle), t = std::sin(angle);
  // Copies of the old axes, so that s2's new value is built from s1 as it was before this loop
  // changed it.
  const Vec3 a = s1, b = s2;
  for (int i = 0; i < 3; ++i) {
    s1[i] = c * a[i] + t * b[i];
    s2[i] = c * b[i] - t * a[i];
  }
}

void localaxes(RunState& rs, int e, int line) {
  // Row 0 of the element table is not an element, so element numbers run from 1 to rows - 1.
  if (e < 1 || e > rs.elements.rows - 1) throw StageError(err::kSubscript, line, "element number out of range");
  const int type = rs.elements(e, 0);
  if (type == 0) return;
  if (type < 0 || type > kLastElementType)
    throw StageError(err::kSubscript, line, "element type outside the type table");
  // Line elements and three-node triangles turn by their group's section
  // rotation (a gap by none), the four-node elements by their own angle.
  const int k = elementtype(type).nodes;
  if (k == 2 || k == 3) {
    const int g = rs.elemgroup[e];
    if (g < 0 || g >= rs.groupprop.rows || rs.groupprop.cols <= model::kSectionRotation)
      throw StageError(err::kSubscript, line, "element group outside the group table");
    const double degrees = model::sectionrotation(type, rs.groupprop(g, model::kSectionRotation));
    model::turnsection(rs.pi * degrees / 180.0, rs.axis3, rs.axis2);
  } else {
    if (static_cast<std::size_t>(e) >= rs.elemvalue.size())
      throw StageError(err::kSubscript, line, "element number out of range");
    model::turninplane(rs.elemvalue[e], rs.axis1, rs.axis3);
  }
}

void readloadcases(RunState& rs, int line) {
  model::LoadCaseFile f = readloadcasefile(rs.modelfiles(), false, line);
  const int n = f.nloadcases;
  rs.nloadcases = n;
  rs.lcname = std::move(f.name);
  rs.lctype = std::move(f.type);
  rs.lcparam.dim(n, 4);
  // The loop fills rows 1..n only, and each of the five parameters (columns 0..4) is narrowed to
  // float.
  for (int i = 1; i <= n; ++i)
    for (int j = 0; j <= 4; ++j) rs.lcparam(i, j) = static_cast<float>(f.param[i][j]);
}

}  // namespace solver
