// Stage "Gap": the closed gap elements added to the base stiffness matrix,
// with the force pair of their clearance, and the state of every geometry
// record.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/elementtypes.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"
#include "solver/static/gap.h"
#include "solver/static/statics.h"
#include "solver/stiffness/elemwork.h"
#include "solver/stiffness/stiffness.h"
#include "model/groupproperties.h"
#include "model/analysistypes.h"

namespace solver::statics {

namespace {

using stiffness::ElementWork;
using stiffness::GroupTable;

// Group count and the twelve properties of every group of ".MLT"; the
// spring matrices behind them are not needed here.
GroupTable readgroups(const RunState& rs) {
  return stiffness::grouptable(::solver::readgroups(
      rs.modelfiles(), model::GroupParts::Properties,
      {gapline::kGroupOpen, gapline::kGroupCount, gapline::kGroupProps, gapline::kGroupProps}, true));
}

// The statement label at which the stage takes up a record of `type`.
int recordlabel(int type) {
  return elementtype(type).gap() ? gapline::kGapRecord : gapline::kReadPast;
}

// How far the approach of a gap, taken from the displacements of load case
// 1 of the previous pass, is uncertain: the estimated relative error of
// that solution, and the rounding of the approach's own sum, over the
// largest translation of a node. A gap that the loads leave untouched
// (one that alone holds its node along it, with no load along it) has an
// approach of 0 to that much, either side: it stays closed, as it does
// where it lies along an axis and its approach is 0 exactly.
double approachroundoff(const RunState& rs, const std::vector<double>& lastdisp) {
  double largest = 0.0;
  if (lastdisp.size() > static_cast<std::size_t>(rs.nnodes) * rs.ndof)
    for (int n = 1; n <= rs.nnodes; ++n) largest = std::max(largest, nodetranslation(rs, lastdisp.data(), n));
  return (rs.case1error + 8.0 * std::numeric_limits<double>::epsilon()) * largest;
}

// One gap record (w.rec). Returns its state; `roundoff` is the uncertainty
// of its approach (approachroundoff).
bool gaprecord(RunState& rs, ElementWork& w, const std::vector<double>& lastdisp,
               std::vector<double>& gapload, double roundoff) {
  stiffness::readlineelement(w, gapline::kGapRecord);

  w.stmt = gapline::kGapState;
  const std::string which = "gap element record " + std::to_string(w.icounter);
  const int n1 = w.elnode[1], n2 = w.elnode[2];
  for (int node : {n1, n2})
    if (node < 1 || node > w.nnodes)
      w.fail(err::kSubscript, which + " refers to node " + std::to_string(node) + ", which is not in the model");
  const double g = w.elprop[model::kClearance];
  if (!std::isfinite(g) || g < 0.0)
    w.fail(err::kInvalidValue, which + " has the clearance " + pio::fieldDouble(g) +
                              "; a gap needs a clearance of 0 or more");
  // Translations along the member: X and Y, and Z in the three-dimensional
  // analysis types.
  const int nt = model::freedomsof(rs.anatype).translations;
  const int eq1 = (n1 - 1) * w.ndof, eq2 = (n2 - 1) * w.ndof;
  bool closed = true;
  if (rs.iter != 0) {
    double e = 0.0;  // elongation; the approach is -e
    for (int d = 1; d <= nt; ++d) e += w.linerec[d] * (lastdisp[eq2 + d] - lastdisp[eq1 + d]);
    closed = -e >= g - roundoff;
  }

  w.stmt = gapline::kGapStiffness;
  if (w.linerec[4] == 0.0) w.fail(err::kDivisionByZero, which + " has length 0");
  if (!closed) return false;
  // E A / L along the member, assembled as the axial bar is.
  stiffness::axialpart(w);
  const double f = w.beamterm[1] * g;
  for (int d = 1; d <= nt; ++d) {
    gapload[eq1 + d] += f * w.linerec[d];
    gapload[eq2 + d] -= f * w.linerec[d];
  }
  return true;
}

GapPass run(RunState& rs, Stage& st, sparse::SparseMatrix& k, const std::vector<double>& lastdisp,
            std::vector<double>& gapload, GroupTable& groups) {
  StageReporter& rep = st.rep;
  GapPass pass;
  int& label = st.label;
  label = gapline::kWindow;
  auto w = std::make_unique<ElementWork>();
  {
    st.step("Declaring working Space");

    const int ndof = checkedfreedoms(rs.anatype, gapline::kNdof);

    label = gapline::kGeomOpen;
    const std::string datpath = modelfilepath(rs.modelfiles(), ".DAT");
    std::string content;
    if (!pio::readWholeFile(datpath, content)) throw filenotfound(datpath, label);
    pio::FieldReader dat(std::move(content), datpath);

    label = gapline::kGeomHeader;
    const GeomHeader header = readgeomheader(dat, datpath, label);
    const int nnodes = header.nnodes, halfband = header.halfband, nelemrec = header.nelemrec;

    label = gapline::kSizes;
    const long long neq = static_cast<long long>(nnodes) * ndof + ndof;
    const long long bandwidth = static_cast<long long>(halfband) + ndof;
    if (k.n != nnodes * ndof ||
        lastdisp.size() != static_cast<std::size_t>(neq) + 1)
      throw StageError(err::kSubscript, label, "the stiffness matrix does not fit the geometry file " + datpath);
    rep.sizes(neq - ndof, bandwidth - ndof,
              std::floor(static_cast<double>(neq) / 1024.0 * static_cast<double>(bandwidth) * 4.0));

    label = gapline::kWork;
    w->start(rs.anatype, ndof, header, k, rep, rs.apppath, rs.modelbase);
    gapload.assign(static_cast<std::size_t>(neq) + 1, 0.0);
    if (rs.elemstate.size() < static_cast<std::size_t>(nelemrec) + 1)
      rs.elemstate.resize(static_cast<std::size_t>(nelemrec) + 1, 1.0);

    label = gapline::kGroupOpen;
    if (groups.prop.empty()) groups = readgroups(rs);
    w->groups = &groups;

    const double roundoff = rs.iter == 0 ? 0.0 : approachroundoff(rs, lastdisp);
    st.step("Generating Stiffness Matrix ");
    int shown = -1;
    const auto progress = [&](int i) {
      const int pct = static_cast<int>(std::floor(100.0 * i / nelemrec));
      if (pct != shown) {
        st.progress(percentshown(pct));
        shown = pct;
      }
    };
    // Only the gap records count here; the others are read past.
    const auto record = [&] {
      const int i = w->icounter;
      double state = 1.0;
      const ElementType& type = elementtype(w->eltype);
      if (type.gap()) {
        ++pass.gaps;
        const bool closed = gaprecord(rs, *w, lastdisp, gapload, roundoff);
        state = closed ? 1.0 : 0.0;
        if (closed) ++pass.closed;
        if (rs.iter != 0 && rs.elemstate[i] != state) ++pass.changed;
      } else if (type.unsupported && !rs.trimsshown) {
        // Once per run, unless an earlier stage has shown it.
        rep.notice("TRIMS ELEMENT IS NOT SUPPORTED");
        rs.trimsshown = true;
      }
      rs.elemstate[i] = state;
    };
    elementloop(*w, *w, dat, nelemrec, gapline::kTypeCode, recordlabel, progress, record);
    label = gapline::kEnd;
    st.step("Saving Matrix");
    return pass;
  }
}

}  // namespace

GapPass gapstiff(RunState& rs, StageReporter& rep, sparse::SparseMatrix& k,
                 const std::vector<double>& lastdisp, std::vector<double>& gapload,
                 stiffness::GroupTable* groups) {
  GapPass pass;
  stiffness::GroupTable local;
  const StageFrame frame{Window::Stage, "Gap", {"CALCULATION STOPPED"}};
  runstage(frame, rep, [&](Stage& st) { pass = run(rs, st, k, lastdisp, gapload, groups ? *groups : local); });
  return pass;
}

}  // namespace solver::statics
