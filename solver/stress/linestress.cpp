#include "solver/stress/linestress.h"

#include <cmath>

#include "model/resultfiles.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/stress/errors.h"
#include "solver/stress/lineelements.h"

namespace solver::stress {

namespace {

// Statement labels of the stage.
constexpr int kLabelStart = 100;
constexpr int kLabelGroups = 120;
constexpr int kLabelModel = 140;
constexpr int kLabelDisp = 160;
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

}  // namespace

std::string linestresstext(const StressInput& in, const StressModel& sm, const GroupProps& groups,
                           Displacements& disp, StageReporter& rep) {
  pio::FieldWriter w;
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
        writeends(w, element, rec, beamstress(l, lp, in.anatype, in.pi, d1, d2, label));
      } else {
        double state = 1.0;
        if (r + 1 < in.elemstate.size()) state = in.elemstate[r + 1];
        // A gap's clearance is its group's sixth property.
        const double clearance = rec.type == 14 ? p[6] : 0.0;
        writeends(w, element, rec, barstress(l, p[1], state, in.anatype, d1, d2, label, clearance));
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
