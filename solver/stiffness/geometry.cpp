#include "solver/stiffness/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "model/filecommands.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/control.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"
#include "solver/elements/records.h"
#include "solver/elements/triangle.h"

namespace solver {

namespace {

namespace fs = std::filesystem;

// Statement labels of the stage, shown by the error display.
namespace lbl {
constexpr int kCtrOpen = 190;
constexpr int kCatalogue = 235;
constexpr int kCatalogueRead = 237;
constexpr int kTekName = 240;
constexpr int kTekOpen = 250;
constexpr int kCounts = 260;
constexpr int kSizing = 265;
constexpr int kNodes = 280;
constexpr int kTypeCode = 11070;
constexpr int kNodeCount = 15010;
constexpr int kSuper = 20010;
constexpr int kNodeNumbers = 11110;
constexpr int kGroup = 11130;
constexpr int kBand = 2080;
constexpr int kHeader = 500;
constexpr int kDispatch = 625;
constexpr int kLineLength = 770;
constexpr int kTriXAxis = 1100;
constexpr int kTriSecond = 1140;
constexpr int kTriNormal = 1180;
constexpr int kTriYAxis = 1210;
constexpr int kQuadCorners = 1440;
constexpr int kQuadXAxis = 1560;
constexpr int kQuadNormal = 1690;
constexpr int kQuadYAxis = 1750;
constexpr int kDatClose = 830;
constexpr int kVplTest = 860;
}  // namespace lbl

constexpr const char* kStep = "Calculating Geometrical Element Properties";

// What a failure of the geometry stage means for the user's model.
std::string failuretext(int errnum) {
  switch (errnum) {
    case err::kSubscript:
      return "the model names a node, element type or group it does not have";
    case err::kDivisionByZero:
      return "an element has no extent (coincident or collinear nodes)";
    case err::kTypeMismatch:
      return "a model file is not laid out as its format says";
    case err::kPastEnd:
      return "a model file ends early";
    case err::kOverflow:
      return "the model is too large";
    case err::kOutOfMemory:
      return "not enough memory for the model";
    default:
      return "the model files cannot be read";
  }
}

// A failure of the stage in words.
[[noreturn]] void fail(int errnum, int line) { throw StageError(errnum, line, failuretext(errnum)); }

// ---- record computations -------------------------------------------------------

}  // namespace

void quadrecord(int type, const std::array<int, 4>& nd, const std::array<Vec3, 4>& p, int group,
                GeomRecord& r) {
  switch (elements::quadrecord(type, nd, p, group, r)) {
    case elements::AxisFailure::X: fail(err::kDivisionByZero, lbl::kQuadXAxis);
    case elements::AxisFailure::Second:
    case elements::AxisFailure::Normal: fail(err::kDivisionByZero, lbl::kQuadNormal);
    case elements::AxisFailure::Y: fail(err::kDivisionByZero, lbl::kQuadYAxis);
    case elements::AxisFailure::None: break;
  }
}

namespace {

Vec3 nodexyz(const RunState& rs, int n) { return {rs.xyz(n, 1), rs.xyz(n, 2), rs.xyz(n, 3)}; }

void linerecord(const RunState& rs, int type, int n1, int n2, int group, GeomRecord& r) {
  elements::linerecord(type, n1, n2, nodexyz(rs, n1), nodexyz(rs, n2), group, r);
}

// Runs the record computation of element e; an element without extent
// (division by zero) is named in the error.
template <class F>
void namingelement(int e, F&& f) {
  try {
    f();
  } catch (const StageError& x) {
    if (x.errnum != err::kDivisionByZero) throw;
    throw StageError(x.errnum, x.line,
                     "element " + std::to_string(e) + " has no extent (coincident or collinear nodes)");
  }
}

// A bar or beam whose nodes coincide has no stiffness and no axes: it
// stops the stage by its number rather than leave a mechanism behind.
void checklength(const GeomRecord& r, int e, int line) {
  if (r.length == 0.0)
    throw StageError(err::kDivisionByZero, line,
                     "element " + std::to_string(e) + " has length 0: its nodes " +
                         std::to_string(r.node[0]) + " and " + std::to_string(r.node[1]) +
                         " coincide");
}

void trianglerecord(const RunState& rs, int type, int na, int nb, int nc, int group, GeomRecord& r) {
  switch (elements::trianglerecord(type, {na, nb, nc}, {nodexyz(rs, na), nodexyz(rs, nb), nodexyz(rs, nc)}, group, r)) {
    case elements::AxisFailure::X: fail(err::kDivisionByZero, lbl::kTriXAxis);
    case elements::AxisFailure::Second: fail(err::kDivisionByZero, lbl::kTriSecond);
    case elements::AxisFailure::Normal: fail(err::kDivisionByZero, lbl::kTriNormal);
    case elements::AxisFailure::Y: fail(err::kDivisionByZero, lbl::kTriYAxis);
    case elements::AxisFailure::None: break;
  }
}

void quadrecord(const RunState& rs, int type, const std::array<int, 4>& nd, int group, GeomRecord& r) {
  std::array<Vec3, 4> p;
  for (int k = 0; k < 4; ++k) p[k] = nodexyz(rs, nd[k]);
  quadrecord(type, nd, p, group, r);
}

void springrecord(const RunState& rs, int node, int group, GeomRecord& r) {
  elements::springrecord(node, nodexyz(rs, node), group, r);
}

// ---- the steps of the stage ----------------------------------------------------------

// The statement label of a failure in reading the ".tek".
int teklabel(const model::ReadError& e) {
  using Item = model::TekItem;
  const bool range = e.kind == model::ReadError::Kind::OutOfRange;
  switch (static_cast<Item>(e.item)) {
    case Item::Counts:
      if (e.kind == model::ReadError::Kind::Missing) return lbl::kTekOpen;
      return range ? lbl::kSizing : lbl::kCounts;
    case Item::Coordinate: return lbl::kNodes;
    case Item::TypeCode:
      if (!range) return lbl::kTypeCode;
      return e.value == 100 ? lbl::kSuper : lbl::kNodeCount;  // no super elements
    case Item::NodeNumber: return lbl::kNodeNumbers;
    case Item::Group: return lbl::kGroup;
    case Item::View: break;
  }
  return lbl::kCounts;
}

// Step 1: the nodes and elements of the ".tek" into the tables of the run.
void readmodeltables(RunState& rs, Stage& st) {
  st.label = lbl::kTekName;
  st.rep.modelName(rs.modelbase + ".TEK");
  // The reader refuses counts the file cannot hold, so the tables grow only
  // with the data the file holds.
  model::TekRules rules = tekrules(rs.eltypenodes);
  // The groups the set defines, as the main program takes them: an element
  // of a group that no file defines is named in the ".tek".
  model::definedgroups(modelfilepath(rs.modelfiles(), ".MLT"), rules);
  model::TekFile tek;
  st.label = lbl::kTekOpen;
  try {
    model::readtek(modelfilepath(rs.modelfiles(), ".TEK"), rules, tek);
  } catch (const model::ReadError& e) {
    const int label = teklabel(e);
    const StageError s = readfailure(e, label);
    // Missing data and wrong numbers say what they mean for the model, then
    // where they stand.
    throw StageError(s.errnum, label,
                     s.errnum == err::kFileNotFound ? s.what() : failuretext(s.errnum) + ": " + s.what());
  }
  rs.nnodes = tek.nnodes;
  rs.nelements = tek.nelements;
  rs.xyz = coordinatetable(tek);
  rs.noderounding = tek.rounding;
  rs.nodeshown = tek.shown;
  rs.elements.dim(rs.nelements, 4);
  rs.elemgroup.assign(static_cast<std::size_t>(rs.nelements) + 1, 0);
  rs.elemstate.assign(static_cast<std::size_t>(rs.nelements) + 1, 1.0);
  rs.elemvalue.assign(static_cast<std::size_t>(rs.nelements) + 1, 0.0);
  rs.elemstate[0] = 0;
  for (int e = 1; e <= rs.nelements; ++e) {
    rs.elements(e, 0) = tek.type[e];
    for (int j = 0; j < tek.nodecount[e]; ++j) rs.elements(e, j + 1) = tek.nodes[e][j];
    rs.elemgroup[e] = tek.group[e];
  }
}

// Step 2: the half band width, the number of geometry records and the gap
// flag from the element table.
void countrecords(RunState& rs, Stage& st) {
  long long span = 0;
  long long nrec = 0;
  rs.gapflag = false;
  for (int e = 1; e <= rs.nelements; ++e) {
    const int type = rs.elements(e, 0);
    if (type <= 0) continue;
    // The nodes the element joins, as the type table has them (the
    // geometry file refuses an element the catalogue gives fewer).
    const int k = std::min(rs.eltypenodes[type], elementtype(type).nodes);
    int lo = INT_MAX, hi = 0;
    for (int j = 1; j <= k; ++j) {
      lo = std::min(lo, rs.elements(e, j));
      hi = std::max(hi, rs.elements(e, j));
    }
    if (k > 0) span = std::max(span, static_cast<long long>(hi) - lo);
    if (elementtype(type).gap()) rs.gapflag = true;
    nrec += elementtype(type).records;
  }
  st.label = lbl::kBand;
  const long long halfband = static_cast<long long>(rs.ndof) * (span + 1);
  if (halfband > INT_MAX || nrec > INT_MAX) fail(err::kOverflow, st.label);
  rs.halfband = static_cast<int>(halfband);
  rs.nelemrec = static_cast<int>(nrec);
  // The gap state is kept per record of the geometry file, which a type-13
  // element makes longer than the element table.
  if (rs.nelemrec > rs.nelements) rs.elemstate.resize(static_cast<std::size_t>(rs.nelemrec) + 1, 1.0);
}

// The geometry records of each family for element e of type `type` in
// group `group`, written to `dat`.
struct ElementNodes {
  const RunState& rs;
  int e, type, group;
  int nd(int j) const { return rs.elements(e, j); }
};
using RecordsOf = void (*)(const ElementNodes& el, Stage& st, pio::FieldWriter& dat);

void norecords(const ElementNodes&, Stage&, pio::FieldWriter&) {}

void linerecords(const ElementNodes& el, Stage& st, pio::FieldWriter& dat) {
  GeomRecord rec;
  st.label = lbl::kLineLength;
  linerecord(el.rs, el.type, el.nd(1), el.nd(2), el.group, rec);
  if (!elementtype(el.type).gap()) checklength(rec, el.e, st.label);  // the gap stage judges its own
  writegeomrecord(dat, rec);
}

void trianglerecords(const ElementNodes& el, Stage&, pio::FieldWriter& dat) {
  GeomRecord rec;
  namingelement(el.e, [&] { trianglerecord(el.rs, el.type, el.nd(1), el.nd(2), el.nd(3), el.group, rec); });
  writegeomrecord(dat, rec);
}

// A four-node element with a repeated node is the triangle of its three
// nodes when two adjacent corners are one node and its type computes such a
// triangle; any other is refused by its number before anything is solved.
void checkrepeatednode(const ElementNodes& el, Stage& st) {
  const std::array<int, 4> nodes = {el.nd(1), el.nd(2), el.nd(3), el.nd(4)};
  const int k = elements::repeatedcorner(nodes);
  if (k == elements::kDistinctCorners) return;
  st.label = lbl::kQuadCorners;
  const ElementType& type = elementtype(el.type);
  std::string text = "element " + std::to_string(el.e) + " (type " + std::to_string(el.type) + ", nodes " +
                     std::to_string(nodes[0]) + "-" + std::to_string(nodes[1]) + "-" + std::to_string(nodes[2]) +
                     "-" + std::to_string(nodes[3]) + ")";
  if (k == elements::kNoTriangle)
    text += " repeats a node so that it has no area";
  else if (!type.astriangle)
    text += " repeats node " + std::to_string(nodes[static_cast<std::size_t>(k)]) + ": a type-" +
            std::to_string(el.type) + " element cannot be computed as a triangle; make triangles of type " +
            (type.shell() ? "9 or 10" : "2");
  else
    return;
  throw StageError(err::kInvalidValue, st.label, text, {text});
}

// A four-node element of triangles: one record per triangle.
void quadtrianglerecords(const ElementNodes& el, Stage& st, pio::FieldWriter& dat) {
  checkrepeatednode(el, st);
  GeomRecord rec;
  for (const auto& tri : elements::kQuadTriangles) {
    namingelement(el.e, [&] {
      trianglerecord(el.rs, el.type, el.nd(tri[0] + 1), el.nd(tri[1] + 1), el.nd(tri[2] + 1), el.group, rec);
    });
    writegeomrecord(dat, rec);
  }
}

void quadrecords(const ElementNodes& el, Stage& st, pio::FieldWriter& dat) {
  checkrepeatednode(el, st);
  GeomRecord rec;
  namingelement(el.e, [&] { quadrecord(el.rs, el.type, {el.nd(1), el.nd(2), el.nd(3), el.nd(4)}, el.group, rec); });
  writegeomrecord(dat, rec);
}

void springrecords(const ElementNodes& el, Stage&, pio::FieldWriter& dat) {
  GeomRecord rec;
  springrecord(el.rs, el.nd(1), el.group, rec);
  writegeomrecord(dat, rec);
}

constexpr ByKind<Family, RecordsOf> kRecordsOf[] = {
    {Family::None, norecords},
    {Family::Line, linerecords},
    {Family::Triangle, trianglerecords},
    {Family::Triangles, quadtrianglerecords},
    {Family::Quad, quadrecords},
    {Family::Spring, springrecords},
};
static_assert(oneperkind(kRecordsOf), "one entry per family, in their order");

// Step 3: the geometry file, header and one record per element (four for
// type 13), written completely or not at all.
void writegeometry(RunState& rs, Stage& st) {
  st.label = lbl::kHeader;
  const std::string datpath = outputmodelfile(rs, ".DAT");
  RunStream file(datpath);
  // A file that cannot be written is named with the system's reason (a
  // folder that cannot be written, a full disk, a name too long).
  if (!file.ok()) throw StageError(err::kFileAccess, st.label, file.error());
  pio::FieldWriter dat(file);
  dat.integer(rs.nnodes).endl().integer(rs.halfband).endl().integer(rs.nelemrec).endl();

  int shown = -1;
  for (int e = 1; e <= rs.nelements; ++e) {
    const int pct = static_cast<int>(static_cast<double>(e) / rs.nelements * 100.0);
    if (pct != shown) {
      shown = pct;
      st.progress(percentshown(pct));
      st.rep.dofs(rs.ndof);
    }
    const int type = rs.elements(e, 0);
    if (type <= 0) continue;
    const ElementType& et = elementtype(type);
    st.label = lbl::kDispatch;
    // A type without records (a link) joins no nodes here.
    if (rs.eltypenodes[type] < (et.records == 0 ? 0 : et.nodes)) fail(err::kSubscript, st.label);
    bykind(kRecordsOf, et.family)({rs, e, type, rs.elemgroup[e]}, st, dat);
  }
  st.label = lbl::kDatClose;
  dat.flush();
  if (!file.commit()) throw StageError(err::kFileAccess, st.label, file.error());
}

}  // namespace

// ---- the stage ---------------------------------------------------------------------

void geomprops(RunState& rs, StageReporter& rep) {
  rs.stopflag = false;
  rep.clearError(Window::Start);

  std::string why;
  switch (readctr(rs, &why)) {
    case CtrStatus::Ok: break;
    case CtrStatus::Missing:
      rs.stopflag = true;  // stand-alone mode, no message
      return;
    case CtrStatus::Invalid:
      rep.message(" NOT CORRECTLY STARTED: the control file " + ctrpath(rs) + " is refused, " + why);
      rs.stopflag = true;
      return;
    case CtrStatus::NoModel: {
      // Whatever results lie beside the named model are no longer its.
      deleteoldresults(rs);
      // No node and element file there, or one that cannot be read.
      const std::string tek = pio::modelFile(rs.modelbase, ".tek").string();
      std::string reason;
      // Not found: in a folder that cannot be read, under another case of
      // its name perhaps, which is said with the reason.
      rep.message(pio::probeFile(tek, &reason) == pio::Presence::Unreadable
                      ? "MODEL FILE CANNOT BE READ: " + tek + ": " + reason
                      : "MODEL " + std::string(filenotfound(tek, 0).what()));
      rs.stopflag = true;
      return;
    }
  }
  // A model name that leaves no room for the names of the run's files
  // beside it is refused before anything is written there.
  if (const std::string fault = model::namefault(rs.modelbase); !fault.empty()) {
    rep.message(fault);
    rs.stopflag = true;
    return;
  }
  // A save of the model that a crash interrupted is put right first; the
  // model files as this run then reads them are what its results are
  // stamped with.
  if (!prepareinputs(rs, rep)) {
    rs.stopflag = true;
    return;
  }
  deleteoldresults(rs);

  // A failure is shown in the start window, which then stays open in
  // stand-alone mode: the reason as its step text.
  StageFrame frame{Window::Start};
  frame.goeson = true;
  const bool done = runstage(frame, rep, [&](Stage& st) {
    st.label = lbl::kCatalogue;
    try {
      readeltyp(rs, lbl::kCatalogueRead);
    } catch (StageError& e) {
      if (e.errnum == err::kFileNotFound) e.line = lbl::kCatalogue;
      throw;
    }
    readmodeltables(rs, st);
    // A model without elements has nothing to stiffen, weigh or stress: a
    // run that wrote results for it would report a success it never had.
    if (rs.nelements == 0) {
      const std::string text = "NO ELEMENTS DEFINED: " + findmodelfile(rs, ".tek") +
                               " holds no elements, so there is nothing to analyse. Add elements to the model and "
                               "save it, then run the analysis again.";
      throw StageError(err::kInvalidValue, st.label, text, {text});
    }
    // A hand-written control file may give an analysis type without the
    // rotations that the model's beams and shells turn.
    if (const std::string fault = anatypefault(rs); !fault.empty()) {
      const std::string text = " NOT CORRECTLY STARTED: the control file " + ctrpath(rs) + " is refused, " + fault;
      throw StageError(err::kInvalidValue, st.label, text, {text});
    }
    countrecords(rs, st);

    // Stiffness and mass flags both 0: the later stages work from the files
    // of an earlier run; the tables and the gap flag are set all the same.
    if (rs.options.stiff != 1 && rs.options.mass != 1) return;
    rep.banner(Window::Start, "Kep 2.1");
    st.step(kStep);
    writegeometry(rs, st);

    st.label = lbl::kVplTest;
    if (findmodelfile(rs, ".VPL").empty()) {
      const std::string text = "NO CONSTRAINS DEFINED";
      throw StageError(err::kFileNotFound, st.label, text, {text});
    }
  });
  if (!done) rs.stopflag = true;
}

}  // namespace solver
