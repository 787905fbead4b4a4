#include "solver/core/files.h"
#include "solver/stress/nodalstress.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "model/resultfiles.h"
#include "platform/io/files.h"
#include "solver/core/modelinput.h"
#include "solver/core/elementtypes.h"
#include "solver/core/errors.h"
#include "solver/stress/transforms.h"
#include "model/analysistypes.h"

namespace solver::stress {

namespace {

// Statement labels of the stage.
constexpr int kLabelStart = 100;
constexpr int kLabelModel = 140;
constexpr int kLabelAngles = 150;
constexpr int kLabelGroups = 160;
constexpr int kLabelDisp = 170;
constexpr int kLabelWrite = 800;

// The fields of a record, without its line end.
void writefields(pio::FieldWriter& w, int element, int node, int group, int type, const Stress13& c) {
  w.integer(element).integer(node).integer(group).integer(type);
  for (double v : c) w.num(v);
}

}  // namespace

void addrecord(PairSums& sums, int nnodes, int node, int group, const std::array<double, 13>& v) {
  if (sums.head.empty()) sums.head.assign(static_cast<std::size_t>(std::max(nnodes, 0)) + 1, -1);
  // A node outside the model is not gathered: the averaging stage refuses
  // its record.
  if (node < 1 || node > nnodes) return;
  int& head = sums.head[static_cast<std::size_t>(node)];
  for (int k = head; k >= 0; k = sums.next[static_cast<std::size_t>(k)])
    if (sums.group[static_cast<std::size_t>(k)] == group) {
      auto& s = sums.sum[static_cast<std::size_t>(k)];
      for (int c = 0; c < 13; ++c) s[c] += v[c];
      ++sums.count[static_cast<std::size_t>(k)];
      return;
    }
  sums.next.push_back(head);
  head = static_cast<int>(sums.group.size());
  sums.group.push_back(group);
  sums.count.push_back(1);
  sums.sum.push_back(v);
}

void NodalFrame::loadgroup(int g, int line) {
  if (g == lastgroup) return;
  const auto& p = groups.of(g, line);
  elprop = p;
  elprop[model::kStressCondition] = 0;  // held apart, in planestrain
  planestrain = p[model::kStressCondition];
  lastgroup = g;
}

NodeDisp NodalFrame::nodedisp(int node, int line) {
  ensuredisplacements(in, sm.model.nnodes, disp, kLabelDisp);
  return disp.node(lc, node, line);
}

void NodalFrame::writestress(int node, int group, int type, const Mat3& axes, const PlaneStress& s,
                             int line, bool averaged) {
  const Stress13 local = turnedstress(angle[element], s);
  const Stress13 global = globalstress(axes, s);
  for (int k = 0; k < 13; ++k)
    if (!std::isfinite(local[k]) || !std::isfinite(global[k]))
      throw stressoverflow(line, element);
  const std::size_t from = nsl.size();
  writefields(nsl, element, node, group, type, local);
  // Where the element's axes are the global ones (every shell of a flat
  // plate in the x-y plane), both records hold the same numbers: the text
  // of the first serves the second.
  if (local == global && nsl.sound())
    nsr.raw(nsl.since(from));
  else
    writefields(nsr, element, node, group, type, global);
  nsl.endl();
  nsr.endl();
  const int nnodes = sm.model.nnodes;
  if (averaged) {
    addrecord(sums.local[lc - 1], nnodes, node, group, local);
    addrecord(sums.global[lc - 1], nnodes, node, group, global);
  }
  if (lc == 1) sums.records.emplace_back(group, node);
}

namespace {

// The nodal stresses of each family: the routine of a geometry record, the
// element-node records it writes in each load case at most (four for a
// triangle, whose records may be four corners' worth in type 13), and
// whether it keeps the corners of a four-node element. Line elements,
// beams, gaps and springs have none.
struct StressFamily {
  void (*record)(NodalFrame& f, const DatRecord& rec);
  std::size_t records;
  bool corners;
};
constexpr ByKind<Family, StressFamily> kStressFamilies[] = {
    {Family::None, {nullptr, 0, false}},
    {Family::Line, {nullptr, 0, false}},
    {Family::Triangle, {trianglerecord, 4, false}},
    {Family::Triangles, {trianglerecord, 4, false}},
    {Family::Quad, {quadstress, 4, true}},
    {Family::Spring, {nullptr, 0, false}},
};
static_assert(oneperkind(kStressFamilies), "one entry per family, in their order");
const StressFamily& stressfamily(const DatRecord& rec) {
  return bykind(kStressFamilies, elementtype(rec.type).family);
}

// Records the geometry records write in each load case, at most, and the
// four-node records among them.
struct RecordCount {
  std::size_t records = 0, quads = 0;
};
RecordCount recordsperloadcase(const StressModel& sm) {
  RecordCount n;
  for (const DatRecord& rec : sm.dat.records) {
    const StressFamily& family = stressfamily(rec);
    n.records += family.records;
    if (family.corners) ++n.quads;
  }
  return n;
}

}  // namespace

NodalSums nodalstressrecords(const StressInput& in, const StressModel& sm, const GroupProps& groups,
                                Displacements& disp, const std::vector<double>& angle,
                                StageReporter& rep, pio::FieldWriter& nsr, pio::FieldWriter& nsl) {
  NodalFrame f(in, sm, groups, disp, angle, nsr, nsl);
  const auto& recs = sm.dat.records;
  const long long total = static_cast<long long>(recs.size());
  long long shown = -1;
  const std::size_t nlc = static_cast<std::size_t>(std::max(in.nloadcases, 0));
  f.sums.global.resize(nlc);
  f.sums.local.resize(nlc);
  const RecordCount count = recordsperloadcase(sm);
  f.sums.records.reserve(count.records);
  f.quad.corners.reserve(4 * count.quads * nlc);
  // Most nodes take the records of one group; the first load case tells
  // how many pairs every load case holds.
  std::size_t pairs = static_cast<std::size_t>(std::max(sm.model.nnodes, 0));
  for (int lc = 1; lc <= in.nloadcases; ++lc) {
    f.lc = lc;
    if (lc > 1) pairs = f.sums.global[0].group.size();
    for (PairSums* s : {&f.sums.global[lc - 1], &f.sums.local[lc - 1]}) {
      s->next.reserve(pairs);
      s->group.reserve(pairs);
      s->count.reserve(pairs);
      s->sum.reserve(pairs);
    }
    for (std::size_t r = 0; r < recs.size(); ++r) {
      const long long pct = percentof(static_cast<long long>(r) + 1, total);
      if (pct != shown) {
        rep.progress(Window::Stress, percenttext(r + 1, total));
        shown = pct;
      }
      f.record = r;
      f.element = sm.map.element[r];
      f.part = sm.map.part[r];
      const DatRecord& rec = recs[r];
      if (const auto record = stressfamily(rec).record) record(f, rec);
    }
    f.nsr.text("END").endl();
    f.nsl.text("END").endl();
  }
  return std::move(f.sums);
}

void nodalstress(const StressInput& in, Displacements& disp, StageReporter& rep, NodalSums* keep) {
  rep.progress(Window::Stress, percenttext(0, 1));
  if (!model::freedomsof(in.anatype).valid())
    throw StageError(err::kSubscript, kLabelStart,
                     "analysis type " + std::to_string(in.anatype) + " is not 0, 1, 2 or 3");
  const std::shared_ptr<const StressModel> shared = sharedstressmodel(in, kLabelModel);
  const StressModel& sm = *shared;
  // A model saved without its angle file has every angle 0, as the main
  // program opens it; an angle file with fewer angles than elements is an
  // error.
  const std::string rot = modelpath(in, ".rot");
  std::error_code ec;
  const std::vector<double> angle =
      std::filesystem::exists(rot, ec)
          ? readrot(in.modelfiles(), sm.model.nelements, kLabelAngles)
          : std::vector<double>(static_cast<std::size_t>(sm.model.nelements) + 1, 0.0);
  const GroupProps groups = readgroupprops(in, kLabelGroups);

  // The files are written as the records are found, each to a temporary
  // that replaces it at the end. Both files or neither: the second
  // replaces its file only after the first, and the first is removed again
  // when the second fails.
  const std::string nsr = modelpath(in, std::string(model::result::kStressGlobal)),
                    nsl = modelpath(in, std::string(model::result::kStressLocal));
  RunStream nsrfile(nsr), nslfile(nsl);
  pio::FieldWriter nsrtext(nsrfile), nsltext(nslfile);
  NodalSums records = nodalstressrecords(in, sm, groups, disp, angle, rep, nsrtext, nsltext);
  nsrtext.flush();
  nsltext.flush();
  if (!nsrfile.commit()) throw StageError(err::kFileAccess, kLabelWrite, nsrfile.error());
  if (!nslfile.commit()) {
    removerunfile(nsr);
    throw StageError(err::kFileAccess, kLabelWrite, nslfile.error());
  }
  if (keep) *keep = std::move(records);
}

}  // namespace solver::stress
