#include "solver/stress/stressrun.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/modelinput.h"
#include "solver/core/errors.h"

namespace solver::stress {

std::string modelpath(const StressInput& in, const std::string& ext) {
  return in.modelfiles().path(ext);
}

namespace {

// The element table of the geometry stage's tables, as readmodelelements
// would read it from the ".tek" they were read from; false when the input
// does not hold them whole (a run without the geometry stage).
bool tableelements(const StressInput& in, ModelElements& m) {
  if (!in.xyz || !in.elements || !in.elemgroup || !in.typenodes) return false;
  const Table2<double>& xyz = *in.xyz;
  const Table2<int>& el = *in.elements;
  const int nelements = el.rows - 1;
  if (xyz.rows < 1 || xyz.cols != 4 || nelements < 0 || el.cols != 5 ||
      in.elemgroup->size() != static_cast<std::size_t>(el.rows))
    return false;
  m.nnodes = xyz.rows - 1;
  m.nelements = nelements;
  m.xyz.assign(static_cast<std::size_t>(m.nnodes) + 1, Vec3d{});
  for (int n = 1; n <= m.nnodes; ++n) m.xyz[static_cast<std::size_t>(n)] = {xyz(n, 1), xyz(n, 2), xyz(n, 3)};
  const std::size_t size = static_cast<std::size_t>(nelements) + 1;
  m.type.assign(size, 0);
  m.nodecount.assign(size, 0);
  m.nodes.assign(size, std::array<int, 4>{});
  m.group.assign(size, 0);
  for (int e = 1; e <= nelements; ++e) {
    const int type = el(e, 0);
    // The reader takes type codes from 1 that the catalogue gives nodes.
    if (type < 1 || static_cast<std::size_t>(type) >= in.typenodes->size() ||
        (*in.typenodes)[static_cast<std::size_t>(type)] <= 0)
      return false;
    const std::size_t k = static_cast<std::size_t>(e);
    m.type[k] = type;
    m.nodecount[k] = std::min((*in.typenodes)[static_cast<std::size_t>(type)], 4);
    for (int j = 0; j < m.nodecount[k]; ++j) m.nodes[k][static_cast<std::size_t>(j)] = el(e, j + 1);
    m.group[k] = (*in.elemgroup)[k];
  }
  return true;
}

}  // namespace

ModelElements readmodelelements(const StressInput& in, int line) {
  if (ModelElements m; tableelements(in, m)) return m;
  const model::Catalogue catalogue = readcatalogue(in.apppath, line);
  // The coordinates as the geometry stage reads them: the axes of a type-13
  // element and the accelerations along a line element come from them, and
  // in single precision a model far from the origin would turn those axes
  // by the coordinates' round-off against the element's size.
  return modelelements(readtek(in.modelfiles(), catalogue.nodes, false, line));
}

GroupProps readgroupprops(const StressInput& in, int line) {
  return groupprops(readgroups(in.modelfiles(), model::GroupParts::Properties, GroupLabels::all(line), false));
}

StressModel readstressmodel(const StressInput& in, int line) {
  StressModel s;
  s.model = readmodelelements(in, line);
  s.dat = readdat(modelpath(in, ".DAT"), line);
  if (s.dat.nnodes != s.model.nnodes)
    throw StageError(err::kTypeMismatch, line,
                     "The geometry file does not belong to the model: " +
                         std::to_string(s.dat.nnodes) + " nodes, the model has " +
                         std::to_string(s.model.nnodes));
  s.map = maprecords(s.dat, s.model, line);
  return s;
}

std::shared_ptr<const StressModel> sharedstressmodel(const StressInput& in, int line) {
  if (in.model && *in.model) return *in.model;
  auto s = std::make_shared<const StressModel>(readstressmodel(in, line));
  if (in.model) *in.model = s;
  return s;
}

void ensuredisplacements(const StressInput& in, int nnodes, Displacements& disp, int line) {
  if (!disp.empty() && disp.nnodes == nnodes && disp.anatype == in.anatype &&
      disp.nloadcases == in.nloadcases)
    return;
  disp = readdisplacements(modelpath(in, ".RVP"), {nnodes, in.anatype, in.nloadcases}, line, in.dispgone);
}

long long percentof(long long done, long long total) {
  return total > 0 ? static_cast<long long>(
                         std::floor(100.0 * static_cast<double>(done) / static_cast<double>(total)))
                   : 0;
}

std::string percenttext(long long done, long long total) {
  return pio::strNumber(static_cast<double>(percentof(done, total))) + "%";
}

StageError stressoverflow(int line, int element) {
  return StageError(err::kOverflow, line, "Overflow in the stresses of element " + std::to_string(element));
}

}  // namespace solver::stress
