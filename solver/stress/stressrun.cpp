#include "solver/stress/stressrun.h"

#include <cmath>

#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/modelinput.h"
#include "solver/core/errors.h"

namespace solver::stress {

std::string modelpath(const StressInput& in, const std::string& ext) {
  return in.modelfiles().path(ext);
}

ModelElements readmodelelements(const StressInput& in, int line) {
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
