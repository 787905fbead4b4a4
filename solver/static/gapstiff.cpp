// Stage "Gap": the closed gap elements added to the base stiffness matrix,
// with the force pair of their clearance, and the state of every geometry
// record.
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "solver/core/files.h"
#include "solver/core/shared.h"
#include "solver/static/gap.h"
#include "solver/stiffness/elemwork.h"

namespace solver::statics {

namespace {

using stiffness::ElementWork;
using stiffness::GroupTable;
using stiffness::ReportedStop;

// "Invalid procedure call": a property value the element cannot work with.
constexpr int kInvalidValue = 5;

// Fields of the geometry file for the element routines.
class DatSource : public stiffness::FieldSource {
 public:
  explicit DatSource(pio::FieldReader& r) : r_(r) {}
  double number() override { return r_.readDouble(); }

 private:
  pio::FieldReader& r_;
};

[[noreturn]] void stopwith(StageReporter& rep, int code, int line, const std::string& first) {
  rep.message(first);
  rep.message("FATAL ERROR, RUN ABORTED");
  throw ReportedStop(code, line, first);
}

// Group count, names and the twelve properties of every group of ".MLT";
// the spring matrices behind them are not needed here.
void readgroups(const RunState& rs, GroupTable& groups, StageReporter& rep) {
  const std::string path = findmodelfile(rs, ".MLT");
  std::string content;
  if (path.empty() || !pio::readWholeFile(path, content))
    stopwith(rep, err::kFileNotFound, gapline::kGroupOpen,
             "FILE NOT FOUND: " + (path.empty() ? rs.modelfile(".MLT") : path));
  const std::size_t size = content.size();
  pio::FieldReader r(std::move(content), path);
  int n = 0;
  try {
    n = r.readInt();
  } catch (const pio::FieldError&) {
    stopwith(rep, err::kPastEnd, gapline::kGroupCount, "NO MATERIALS DEFINED");
  }
  // A group takes at least thirteen fields: a count the file cannot hold is
  // refused before the table is sized.
  if (n < 0 || static_cast<std::size_t>(n) > size / 2 + 1)
    throw StageError(err::kSubscript, gapline::kGroupCount, "group count out of range in " + path);
  groups.resize(n);
  try {
    for (int g = 1; g <= n; ++g) {
      r.readString();  // the name, not kept
      for (int k = 1; k <= 12; ++k) groups.groupprop(g, k) = r.readDouble();
    }
  } catch (const pio::FieldError& e) {
    throw StageError(r.atEnd() ? err::kPastEnd : err::kTypeMismatch, gapline::kGroupProps, e.what());
  }
}

// One gap record, positioned after its type code. Returns its state.
bool gaprecord(RunState& rs, ElementWork& w, const std::vector<double>& lastdisp,
               std::vector<double>& gapload) {
  stiffness::readlineelement(w, gapline::kGapRecord);

  w.stmt = gapline::kGapState;
  const std::string which = "gap element record " + std::to_string(w.icounter);
  const int n1 = w.elnode[1], n2 = w.elnode[2];
  for (int node : {n1, n2})
    if (node < 1 || node > w.nnodes)
      w.fail(err::kSubscript, which + " refers to node " + std::to_string(node) + ", which is not in the model");
  const double g = w.elprop[6];
  if (!std::isfinite(g) || g < 0.0)
    w.fail(kInvalidValue, which + " has the clearance " + pio::fieldDouble(g) +
                              "; a gap needs a clearance of 0 or more");
  // Translations along the member: X and Y, and Z in the three-dimensional
  // analysis types.
  const int nt = (rs.anatype == 0 || rs.anatype == 3) ? 3 : 2;
  const int eq1 = (n1 - 1) * w.ndof, eq2 = (n2 - 1) * w.ndof;
  bool closed = true;
  if (rs.iter != 0) {
    double e = 0.0;  // elongation; the approach is -e
    for (int d = 1; d <= nt; ++d) e += w.linerec[d] * (lastdisp[eq2 + d] - lastdisp[eq1 + d]);
    closed = -e >= g;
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

GapPass run(RunState& rs, StageReporter& rep, BandMatrix& k,
            const std::vector<double>& lastdisp, std::vector<double>& gapload) {
  const Window win = Window::Stage;
  GapPass pass;
  int label = gapline::kWindow;
  auto w = std::make_unique<ElementWork>();
  try {
    rep.clearError(win);
    rep.banner(win, "Gap");
    rep.step(win, "Declaring working Space");

    const int ndof = checkedfreedoms(rs.anatype, gapline::kNdof);

    label = gapline::kGeomOpen;
    const std::string datpath = findmodelfile(rs, ".DAT");
    std::string content;
    if (datpath.empty() || !pio::readWholeFile(datpath, content))
      throw StageError(err::kFileNotFound, label, "FILE NOT FOUND: " + rs.modelfile(".DAT"));
    pio::FieldReader dat(std::move(content), datpath);

    label = gapline::kGeomHeader;
    const int nnodes = dat.readInt();
    const int halfband = dat.readInt();
    const int nelemrec = dat.readInt();
    if (nnodes < 0 || halfband < 0 || nelemrec < 0)
      throw StageError(err::kSubscript, label, "negative count in the header of " + datpath);

    label = gapline::kSizes;
    const long long neq = static_cast<long long>(nnodes) * ndof + ndof;
    const long long bandwidth = static_cast<long long>(halfband) + ndof;
    if (neq != k.neq || bandwidth != k.bandwidth ||
        lastdisp.size() != static_cast<std::size_t>(neq) + 1)
      throw StageError(err::kSubscript, label, "the stiffness matrix does not fit the geometry file " + datpath);
    rep.sizes(neq - ndof, bandwidth - ndof,
              std::floor(static_cast<double>(neq) / 1024.0 * static_cast<double>(bandwidth) * 4.0));

    label = gapline::kWork;
    w->clearwork();
    w->anatype = rs.anatype;
    w->ndof = ndof;
    w->nnodes = nnodes;
    w->halfband = halfband;
    w->nelemrec = nelemrec;
    w->kband = &k;
    w->reporter = &rep;
    w->apppath = rs.apppath;
    w->modelbase = rs.modelbase;
    gapload.assign(static_cast<std::size_t>(neq) + 1, 0.0);
    if (rs.elemstate.size() < static_cast<std::size_t>(nelemrec) + 1)
      rs.elemstate.resize(static_cast<std::size_t>(nelemrec) + 1, 1.0);

    label = gapline::kGroupOpen;
    GroupTable groups;
    readgroups(rs, groups, rep);
    w->groups = &groups;

    rep.step(win, "Generating Stiffness Matrix ");
    DatSource src(dat);
    w->in = &src;
    int shown = -1;
    for (int i = 1; i <= nelemrec; ++i) {
      w->icounter = i;
      const int pct = static_cast<int>(std::floor(100.0 * i / nelemrec));
      if (pct != shown) {
        rep.progress(win, percentshown(pct));
        shown = pct;
      }
      w->stmt = gapline::kTypeCode;
      const int type = w->whole();
      w->eltype = type;
      double state = 1.0;
      if (type == 14) {
        ++pass.gaps;
        const bool closed = gaprecord(rs, *w, lastdisp, gapload);
        state = closed ? 1.0 : 0.0;
        if (closed) ++pass.closed;
        if (rs.iter != 0 && rs.elemstate[i] != state) ++pass.changed;
      } else {
        // The stiffness stage has shown the type-3 notice already in this
        // run; a pass shows it once more only on the first pass.
        if (type == 3 && rs.iter == 0 && !w->trimsshown) {
          rep.message("TRIMS ELEMENT IS NOT SUPPORTED");
          w->trimsshown = true;
        }
        w->stmt = gapline::kReadPast;
        stiffness::skiprecord(*w, type);
      }
      rs.elemstate[i] = state;
    }
    label = gapline::kEnd;
    w->in = nullptr;
    rep.step(win, "Saving Matrix");
    return pass;
  } catch (const ReportedStop&) {
    throw;
  } catch (const StageError& e) {
    rep.errorDisplay(win, e.errnum, e.line);
    rep.message("CALCULATION STOPPED");
    throw ReportedStop(e.errnum, e.line, e.what());
  } catch (const pio::FieldError& e) {
    rep.errorDisplay(win, err::kPastEnd, label);
    rep.message("CALCULATION STOPPED");
    throw ReportedStop(err::kPastEnd, label, e.what());
  } catch (const std::bad_alloc&) {
    rep.errorDisplay(win, err::kOutOfMemory, label);
    rep.message("CALCULATION STOPPED");
    throw ReportedStop(err::kOutOfMemory, label, "NOT ENOUGH MEMORY");
  }
}

}  // namespace

GapPass gapstiff(RunState& rs, StageReporter& rep, BandMatrix& k,
                 const std::vector<double>& lastdisp, std::vector<double>& gapload) {
  return run(rs, rep, k, lastdisp, gapload);
}

}  // namespace solver::statics
