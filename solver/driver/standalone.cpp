#include "solver/driver/standalone.h"

#include <filesystem>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/driver/driver.h"
#include "solver/core/files.h"
#include "solver/core/shared.h"
#include "solver/stiffness/geometry.h"

namespace solver {

std::string stripextension(const std::string& file) {
  const std::filesystem::path p(file);
  if (!p.has_extension()) return file;
  std::filesystem::path q = p;
  q.replace_extension();
  return q.string();
}

void scantek(RunState& rs) {
  RunState probe;
  probe.modelbase = rs.pickedmodel;
  const std::string path = findmodelfile(probe, ".tek");
  std::string content;
  if (path.empty() || !pio::readWholeFile(path, content))
    throw StageError(err::kFileNotFound, 0, "cannot read " + rs.pickedmodel + ".tek");
  int anatype = rs.twodflag ? 1 : 0;
  const int ntypes = static_cast<int>(rs.eltypenodes.size());
  try {
    pio::FieldReader in(std::move(content), path);
    const int nnodes = in.readInt();
    const int nelements = in.readInt();
    if (nnodes < 0 || nelements < 0) throw StageError(err::kSubscript, 0, "negative count in " + path);
    for (long long i = 0; i < 3LL * nnodes; ++i) in.readDouble();
    for (int e = 1; e <= nelements; ++e) {
      const int type = in.readInt();
      if (type >= ntypes) throw StageError(err::kSubscript, 0, "element type outside the catalogue in " + path);
      const int k = type <= 0 ? 2 : rs.eltypenodes[type];
      for (int j = 0; j <= k; ++j) in.readInt();  // nodes and group
      if (type >= 6 && type <= 11) anatype = rs.twodflag ? 2 : 3;
    }
  } catch (const pio::FieldError& e) {
    throw StageError(err::kTypeMismatch, 0, e.what());
  }
  rs.anatype = anatype;
}

std::string writectr(RunState& rs) {
  if (rs.pickedmodel.empty()) return "Please pick a model first (Browse).";
  try {
    readeltyp(rs);
  } catch (const StageError&) {
    return " ELTYP.DAT not found; Place this file in the same directory as derbin";
  }
  try {
    scantek(rs);
  } catch (const StageError&) {
    return "Model " + rs.pickedmodel + ".tek cannot be read.";
  }
  if (!writectrfile(rs, rs.pickedmodel)) {
    finish(rs);
    return "Cannot write " + ctrpath(rs);
  }
  return {};
}

}  // namespace solver
