#include "solver/elements/line.h"
#include "solver/core/elementtypes.h"
#include "solver/core/files.h"
#include "solver/stress/linestress.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "model/groupproperties.h"
#include "model/localaxes.h"
#include "model/resultfiles.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/lineloads.h"
#include "solver/core/modelinput.h"
#include "solver/core/errors.h"
#include "solver/core/shared.h"
#include "solver/stress/lineelements.h"
#include "model/analysistypes.h"
#include "model/loadcasekinds.h"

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
        throw stressoverflow(kLabelWrite, element);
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

LoadTable readloadtable(const StressInput& in, int nelements) {
  LoadTable t;
  std::error_code ec;
  bool any = false;
  if (std::filesystem::exists(modelpath(in, ".ell"), ec)) {
    t.blocks = readellfile(in.modelfiles(), nelements, kLabelLoads);
    for (auto& b : t.blocks) {
      std::stable_sort(b.begin(), b.end(), [](const model::ElementLoadRecord& x,
                                              const model::ElementLoadRecord& y) { return x.element < y.element; });
      any = any || !b.empty();
    }
  }
  // The load cases: the element loads need them, and so do the element
  // masses of the acceleration cases.
  if (any || std::filesystem::exists(modelpath(in, ".lcd"), ec))
    t.cases = readloadcasefile(in.modelfiles(), false, kLabelLoads);
  return t;
}

// The acceleration of load case lc, in the single precision the static
// stage reads the load cases in; applied loads for a case of another kind.
struct CaseAcceleration {
  int type = model::kAppliedLoads;
  bool any() const { return model::loadcasekind(type).acceleration(); }
  double a = 0.0;
  Vec3 centre{};
  bool elementmasses = false;  // the element-mass switch is exactly 1
};

CaseAcceleration caseacceleration(const LoadTable& t, int lc) {
  CaseAcceleration c;
  if (lc < 1 || lc >= static_cast<int>(t.cases.type.size()) || lc >= static_cast<int>(t.cases.param.size()))
    return c;
  const int type = t.cases.type[lc];
  if (!model::loadcasekind(type).acceleration()) return c;
  const auto& prm = t.cases.param[lc];
  auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  c.type = type;
  c.a = single(prm[model::kAccelerationValue]);
  c.centre = {single(prm[model::kCentreX]), single(prm[model::kCentreY]), single(prm[model::kCentreZ])};
  c.elementmasses = static_cast<float>(prm[model::kElementMassSwitch]) == 1.0f;
  return c;
}

void addends(int anatype, const Vec3& f1, const Vec3& m1, const Vec3& f2, const Vec3& m2, EndLoads& out) {
  const NodeDisp a = nodefreedomvalues(anatype, f1, m1);
  const NodeDisp b = nodefreedomvalues(anatype, f2, m2);
  for (int k = 0; k < 6; ++k) {
    out.end1[k] += a[k];
    out.end2[k] += b[k];
  }
}

// The nodal forces that the load vector of load case lc holds for the loads
// of line element `element` (record rec) at its two ends: its element
// loads and, in an acceleration case with the element masses, its own mass
// per length `massperlength` times the acceleration; null when it has none.
const EndLoads* lineloads(const StressInput& in, const StressModel& sm, const LoadTable& t, int lc,
                          int element, const DatRecord& rec, double rotation, double massperlength,
                          EndLoads& out) {
  const auto [first, last] = t.of(lc, element);
  const CaseAcceleration acc = caseacceleration(t, lc);
  const bool withmass = acc.any() && acc.elementmasses && massperlength != 0.0 && rec.length != 0.0;
  if (first == last && !withmass) return nullptr;
  Vec3 y{}, z{};
  beamaxes(rec.cosines, rotation * in.pi / 180.0, y, z);
  out = EndLoads{};
  bool any = false;
  if (!acc.any()) {
    for (const model::ElementLoadRecord* r = first; r != last; ++r) {
      const double dv = static_cast<float>(r->direction);
      const int d = dv == 1.0 ? 1 : dv == 2.0 ? 2 : dv == 3.0 ? 3 : 0;
      const double q = r->value;
      if (d == 0 || q == 0.0) continue;
      const elements::LineLoadEnds ends = elements::lineloadends(rec.type, d, q, rec.length, rec.cosines, y, z);
      const Vec3 minus{-ends.moment[0], -ends.moment[1], -ends.moment[2]};
      addends(in.anatype, ends.force, ends.moment, ends.force, minus, out);
      any = true;
    }
    return any ? &out : nullptr;
  }
  // An acceleration case: a load per length of mass times the acceleration
  // along each axis, which under an angular acceleration varies along the
  // element.
  Vec3 at[2]{};
  for (int k = 0; k < 2; ++k) {
    const int n = rec.node[k];
    if (n < 1 || n >= static_cast<int>(sm.model.xyz.size())) return nullptr;
    const auto& p = sm.model.xyz[n];
    at[k] = pointacceleration(acc.type, acc.a, {p[0], p[1], p[2]}, acc.centre);
  }
  auto add = [&](const Vec3& mass) {
    const elements::LinearLoadEnds ends = elements::linearloadends(rec.type, inertialoadperlength(mass, at[0]),
                                               inertialoadperlength(mass, at[1]), rec.length, rec.cosines, y, z);
    addends(in.anatype, ends.force1, ends.moment1, ends.force2, ends.moment2, out);
    any = true;
  };
  for (const model::ElementLoadRecord* r = first; r != last; ++r) {
    const double dv = static_cast<float>(r->direction);
    const int d = dv == 1.0 ? 1 : dv == 2.0 ? 2 : dv == 3.0 ? 3 : 0;
    const double q = r->value;
    if (d == 0 || q == 0.0) continue;
    const Vec3& dir = d == 1 ? rec.cosines : d == 2 ? y : z;
    add({q * dir[0], q * dir[1], q * dir[2]});
  }
  if (withmass) add({massperlength, massperlength, massperlength});
  return any ? &out : nullptr;
}

// A beam carries torsion when its torque exceeds this share of the largest
// force of the load case's line elements as a moment (|N| L, |M|): a plane
// frame in space keeps only round-off torsion.
constexpr double kTorsionCarried = 1e-6;

// The groups whose beams carry torsion without a torsion modulus to give
// its shear: per load case the largest torque of each such group against
// the case's largest force.
class TorsionWithoutModulus {
 public:
  void add(int group, bool modulus, const EndStresses& s) {
    largest = std::max(largest, s.moment);
    if (modulus || s.torque == 0.0 || group < 0) return;
    if (group >= static_cast<int>(torque.size())) {
      torque.resize(group + 1, 0.0);
      carried.resize(group + 1, 0);
    }
    torque[group] = std::max(torque[group], s.torque);
  }
  void endcase() {
    for (std::size_t g = 0; g < torque.size(); ++g)
      if (torque[g] > kTorsionCarried * largest) carried[g] = 1;
    torque.assign(torque.size(), 0.0);
    largest = 0.0;
  }
  std::string notice() const {
    std::vector<int> groups;
    for (std::size_t g = 0; g < carried.size(); ++g)
      if (carried[g]) groups.push_back(static_cast<int>(g));
    if (groups.empty()) return {};
    const bool one = groups.size() == 1;
    return std::string(one ? "THE BEAMS OF GROUP " : "THE BEAMS OF GROUPS ") + andlist(groups) + " CARRY TORSION, BUT " +
           (one ? "THE GROUP HAS" : "THESE GROUPS HAVE") +
           " NO TORSION MODULUS WXX: THEIR TORSIONAL SHEAR IS LEFT OUT OF THE LINE-ELEMENT STRESSES" +
           " (STX) AND OF THEIR COMBINED STRESS";
  }

 private:
  std::vector<double> torque;  // by group
  std::vector<char> carried;   // by group
  double largest = 0.0;
};

}  // namespace

std::string linestresstext(const StressInput& in, const StressModel& sm, const GroupProps& groups,
                           Displacements& disp, StageReporter& rep) {
  pio::FieldWriter w;
  // The element loads and load cases serve the line elements alone: read
  // at the first of them, so that a model of plates and shells does not
  // read its element loads once more for nothing.
  std::optional<LoadTable> table;
  auto loads = [&]() -> const LoadTable& {
    if (!table) table = readloadtable(in, sm.model.nelements);
    return *table;
  };
  EndLoads endloads;
  const auto& recs = sm.dat.records;
  const long long total = static_cast<long long>(recs.size());
  long long shown = -1;
  TorsionWithoutModulus torsionless;
  for (int lc = 1; lc <= in.nloadcases; ++lc) {
    for (std::size_t r = 0; r < recs.size(); ++r) {
      const DatRecord& rec = recs[r];
      const int element = sm.map.element[r];
      const long long pct = percentof(static_cast<long long>(r) + 1, total);
      if (pct != shown) {
        rep.progress(Window::Stress, percenttext(r + 1, total));
        shown = pct;
      }
      // Bars, gaps and beams; the type-17 bar has no end stresses.
      const ElementType& type = elementtype(rec.type);
      if (!type.endstresses()) continue;
      const LoadTable& caseloads = loads();
      const LineData l{rec.node[0], rec.node[1], rec.cosines, rec.length, rec.group};
      const int label = type.beam() ? kLabelBeam : kLabelBar;
      const auto& p = groups.of(rec.group, label);
      ensuredisplacements(in, sm.model.nnodes, disp, kLabelDisp);
      const NodeDisp d1 = disp.node(lc, l.node1, label);
      const NodeDisp d2 = disp.node(lc, l.node2, label);
      const double massperlength = p[model::kSpecificMass] * p[model::kArea];
      if (type.beam()) {
        LineProps lp;
        lp.E = p[model::kModulus];
        lp.area = p[model::kArea];
        lp.rotation = p[model::kSectionRotation];
        lp.nu = p[model::kPoisson];
        lp.Ixx = p[model::kIxx];
        lp.Wxx = p[model::kWxx];
        lp.Iyy = p[model::kIyy];
        lp.Wyy = p[model::kWyy];
        lp.Izz = p[model::kIzz];
        lp.Wzz = p[model::kWzz];
        const EndLoads* own = lineloads(in, sm, caseloads, lc, element, rec, lp.rotation, massperlength, endloads);
        const EndStresses s = beamstress(l, lp, in.anatype, in.pi, d1, d2, label, own);
        torsionless.add(rec.group, lp.Wxx != 0.0, s);
        writeends(w, element, rec, s);
      } else {
        double state = 1.0;
        if (r + 1 < in.elemstate.size()) state = in.elemstate[r + 1];
        const double clearance = type.gap() ? p[model::kClearance] : 0.0;
        const double rotation = model::sectionrotation(rec.type, p[model::kSectionRotation]);
        const EndLoads* own = lineloads(in, sm, caseloads, lc, element, rec, rotation, massperlength, endloads);
        const EndStresses s = barstress(l, p[model::kModulus], state, in.anatype, d1, d2, label, clearance,
                                        own, p[model::kArea]);
        torsionless.add(rec.group, false, s);
        writeends(w, element, rec, s);
      }
    }
    w.text("END").endl();
    torsionless.endcase();
  }
  if (const std::string notice = torsionless.notice(); !notice.empty()) rep.notice(notice);
  return w.take();
}

void linestress(const StressInput& in, Displacements& disp, StageReporter& rep) {
  rep.progress(Window::Stress, percenttext(0, 1));
  if (!model::freedomsof(in.anatype).valid())
    throw StageError(err::kSubscript, kLabelStart,
                     "analysis type " + std::to_string(in.anatype) + " is not 0, 1, 2 or 3");
  const GroupProps groups = readgroupprops(in, kLabelGroups);
  const std::shared_ptr<const StressModel> sm = sharedstressmodel(in, kLabelModel);
  const std::string text = linestresstext(in, *sm, groups, disp, rep);
  std::string error;
  const std::string path = modelpath(in, std::string(model::result::kLineEndStress));
  if (!writerunfile(path, text, &error))
    throw StageError(err::kFileAccess, kLabelWrite, error);
}

}  // namespace solver::stress
