#include "solver/stress/linestress.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "model/resultfiles.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/lineloads.h"
#include "solver/core/modelinput.h"
#include "solver/stress/errors.h"
#include "solver/stress/lineelements.h"

namespace solver::stress {

namespace {

// Statement labels of the stage.
constexpr int kLabelStart = 100;
constexpr int kLabelGroups = 120;
constexpr int kLabelModel = 140;
constexpr int kLabelDisp = 160;
constexpr int kLabelLoads = 180;
constexpr int kLabelBar = 500;
constexpr int kLabelBeam = 600;
constexpr int kLabelWrite = 800;

void writeends(pio::FieldWriter& w, int element, const DatRecord& r, const EndStresses& s) {
  for (const Stress13* end : {&s.end1, &s.end2})
    for (double v : *end)
      if (!std::isfinite(v))
        throw StageError(kErrOverflow, kLabelWrite,
                         "Overflow in the stresses of element " + std::to_string(element));
  w.integer(element).integer(r.node[0]).integer(r.node[1]).integer(0);
  for (double v : s.end1) w.num(v);
  w.endl();
  for (double v : s.end2) w.num(v);
  w.endl();
}

// The element loads of each load case by element, with what the load
// vector needs to turn them into nodal forces: the types and parameters of
// the load cases (acceleration cases scale them per node).
struct LoadTable {
  std::vector<std::vector<model::ElementLoadRecord>> blocks;  // per load case, by element
  model::LoadCaseFile cases;

  // The records of element e in load case lc (blocks sorted by element).
  std::pair<const model::ElementLoadRecord*, const model::ElementLoadRecord*> of(int lc, int e) const {
    if (lc < 1 || lc > static_cast<int>(blocks.size())) return {nullptr, nullptr};
    const auto& b = blocks[lc - 1];
    auto lo = std::lower_bound(b.begin(), b.end(), e,
                               [](const model::ElementLoadRecord& r, int v) { return r.element < v; });
    auto hi = std::upper_bound(b.begin(), b.end(), e,
                               [](int v, const model::ElementLoadRecord& r) { return v < r.element; });
    return {b.data() + (lo - b.begin()), b.data() + (hi - b.begin())};
  }
};

LoadTable readloadtable(const StressInput& in) {
  LoadTable t;
  std::error_code ec;
  if (!std::filesystem::exists(modelpath(in, ".ell"), ec)) return t;
  t.blocks = readellfile(in.modelbase, kLabelLoads);
  bool any = false;
  for (auto& b : t.blocks) {
    std::stable_sort(b.begin(), b.end(), [](const model::ElementLoadRecord& x,
                                            const model::ElementLoadRecord& y) { return x.element < y.element; });
    any = any || !b.empty();
  }
  if (any) t.cases = readloadcasefile(in.modelbase, false, kLabelLoads);
  return t;
}

// The nodal forces that the load vector of load case lc holds for the loads
// of line element `element` (record rec), at its two ends; null when it has
// none.
const EndLoads* lineloads(const StressInput& in, const StressModel& sm, const LoadTable& t, int lc,
                          int element, const DatRecord& rec, double rotation, EndLoads& out) {
  const auto [first, last] = t.of(lc, element);
  if (first == last) return nullptr;
  Vec3 y{}, z{};
  beamaxes(rec.cosines, rotation * in.pi / 180.0, y, z);
  out = EndLoads{};
  bool any = false;
  for (const model::ElementLoadRecord* r = first; r != last; ++r) {
    const double dv = static_cast<float>(r->direction);
    const int d = dv == 1.0 ? 1 : dv == 2.0 ? 2 : dv == 3.0 ? 3 : 0;
    const double q = r->value;
    if (d == 0 || q == 0.0) continue;
    const LineLoadEnds ends = lineloadends(rec.type, d, q, rec.length, rec.cosines, y, z);
    const Vec3 minus{-ends.moment[0], -ends.moment[1], -ends.moment[2]};
    const NodeDisp a = nodefreedomvalues(in.anatype, ends.force, ends.moment);
    const NodeDisp b = nodefreedomvalues(in.anatype, ends.force, minus);
    for (int k = 0; k < 6; ++k) {
      out.end1[k] += a[k];
      out.end2[k] += b[k];
    }
    any = true;
  }
  if (!any) return nullptr;
  // An acceleration load case multiplies every freedom of the load vector
  // by the acceleration of its node.
  const int lctype = lc < static_cast<int>(t.cases.type.size()) ? t.cases.type[lc] : 0;
  if (lctype >= 1 && lctype <= 6) {
    const auto& prm = t.cases.param[lc];
    const Vec3 centre{prm[1], prm[2], prm[3]};
    NodeDisp* ends[2] = {&out.end1, &out.end2};
    for (int k = 0; k < 2; ++k) {
      const int n = rec.node[k];
      if (n < 1 || n >= static_cast<int>(sm.model.xyz.size())) continue;
      accelerate(in.anatype, lctype, prm[0], sm.model.xyz[n], centre, ends[k]->data());
    }
  }
  return &out;
}

}  // namespace

std::string linestresstext(const StressInput& in, const StressModel& sm, const GroupProps& groups,
                           Displacements& disp, StageReporter& rep) {
  pio::FieldWriter w;
  const LoadTable loads = readloadtable(in);
  EndLoads endloads;
  const auto& recs = sm.dat.records;
  const long long total = static_cast<long long>(recs.size());
  long long shown = -1;
  for (int lc = 1; lc <= in.nloadcases; ++lc) {
    for (std::size_t r = 0; r < recs.size(); ++r) {
      const DatRecord& rec = recs[r];
      const int element = sm.map.element[r];
      const long long pct = percentof(static_cast<long long>(r) + 1, total);
      if (pct != shown) {
        rep.progress(Window::Stress, percenttext(r + 1, total));
        shown = pct;
      }
      if (rec.type != 1 && rec.type != 14 && rec.type != 7) continue;
      const LineData l{rec.node[0], rec.node[1], rec.cosines, rec.length, rec.group};
      const int label = rec.type == 7 ? kLabelBeam : kLabelBar;
      const auto& p = groups.of(rec.group, label);
      ensuredisplacements(in, sm.model.nnodes, disp, kLabelDisp);
      const NodeDisp d1 = disp.node(lc, l.node1, label);
      const NodeDisp d2 = disp.node(lc, l.node2, label);
      if (rec.type == 7) {
        LineProps lp;
        lp.E = p[1];
        lp.area = p[4];
        lp.rotation = p[6];
        lp.Iyy = p[9];
        lp.Wyy = p[10];
        lp.Izz = p[11];
        lp.Wzz = p[12];
        const EndLoads* own = lineloads(in, sm, loads, lc, element, rec, lp.rotation, endloads);
        writeends(w, element, rec, beamstress(l, lp, in.anatype, in.pi, d1, d2, label, own));
      } else {
        double state = 1.0;
        if (r + 1 < in.elemstate.size()) state = in.elemstate[r + 1];
        // A gap's clearance is its group's sixth property.
        const double clearance = rec.type == 14 ? p[6] : 0.0;
        const EndLoads* own = lineloads(in, sm, loads, lc, element, rec, p[6], endloads);
        writeends(w, element, rec,
                  barstress(l, p[1], state, in.anatype, d1, d2, label, clearance, own, p[4]));
      }
    }
    w.text("END").endl();
  }
  return w.take();
}

void linestress(const StressInput& in, Displacements& disp, StageReporter& rep) {
  rep.progress(Window::Stress, percenttext(0, 1));
  if (in.anatype < 0 || in.anatype > 3)
    throw StageError(kErrSubscript, kLabelStart,
                     "analysis type " + std::to_string(in.anatype) + " is not 0, 1, 2 or 3");
  const GroupProps groups = readgroupprops(in, kLabelGroups);
  const StressModel sm = readstressmodel(in, kLabelModel);
  const std::string text = linestresstext(in, sm, groups, disp, rep);
  std::string error;
  const std::string path = modelpath(in, std::string(model::result::kLineEndStress));
  if (!pio::atomicWrite(path, text, &error))
    throw StageError(kErrWrite, kLabelWrite, "Cannot write " + path + ": " + error);
}

}  // namespace solver::stress
