#include "solver/stiffness/stiffness.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <limits>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

#include "model/analysistypes.h"
#include "model/loadcasekinds.h"
#include "model/localaxes.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"
#include "model/analysistypes.h"
#include "solver/core/bigalloc.h"
#include "solver/core/files.h"
#include "solver/core/frame.h"
#include "solver/core/modelinput.h"
#include "solver/core/shared.h"
#include "solver/elements/shell.h"
#include "solver/stiffness/actednodes.h"
#include "solver/stiffness/elemwork.h"
#include "solver/stiffness/planeframe.h"
#include "solver/stiffness/shellholds.h"

namespace solver::stiffness {

namespace {

// Statement labels of the stage.
constexpr int kLabelOpenDat = 210;
constexpr int kLabelHeader = 220;
constexpr int kLabelSizes = 300;
constexpr int kLabelDeclare = 320;
constexpr int kLabelGroups = 400;
constexpr int kLabelGroupCount = 410;
constexpr int kLabelGroupProps = 420;
constexpr int kLabelGroupMatrix = 430;
constexpr int kLabelLoop = 500;
constexpr int kLabelTypeCode = 510;
constexpr int kLabelGapFile = 900;
constexpr int kLabelSave = 950;

// The groups of "<model>.MLT": properties and spring matrices; a missing
// file or one without groups stops the run with its message boxes.
model::GroupFile readgroups(const ModelFiles& files) {
  return ::solver::readgroups(files, model::GroupParts::All,
                              {kLabelGroups, kLabelGroupCount, kLabelGroupProps, kLabelGroupMatrix}, true);
}

// Whether `bytes` can be allocated on this machine now: the memory the
// system reports as available (free and reclaimable), or, where it reports
// none, the physical memory.
bool fitsInMemory(double bytes) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kb = 0;
  while (meminfo >> key >> kb) {
    if (key == "MemAvailable:") return bytes <= kb * 1024.0;
    meminfo.ignore(256, '\n');
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return true;
  return bytes <= static_cast<double>(pages) * static_cast<double>(size);
}

}  // namespace

GroupTable grouptable(const model::GroupFile& g) {
  GroupTable groups;
  groups.resize(g.ngroups);
  // Spring matrices are there when the file was read that far.
  const bool matrices = g.matrix.size() > static_cast<std::size_t>(g.ngroups);
  const bool rounding = g.rounding.size() == g.matrix.size();
  for (int k = 1; k <= g.ngroups; ++k) {
    groups.prop[static_cast<std::size_t>(k)] = g.prop[static_cast<std::size_t>(k)];
    if (matrices)
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) {
          groups.groupmatrix(k, i, j) = g.at(k, i, j);
          if (rounding)
            groups.rounding[(static_cast<std::size_t>(k) * 7 + i) * 7 + j] =
                g.rounding[static_cast<std::size_t>(k)][static_cast<std::size_t>((i - 1) * 6 + j - 1)];
        }
  }
  groups.groupprop(0, 0) = g.ngroups;
  return groups;
}

void keepgrouptable(RunState& rs, const GroupTable& groups) {
  rs.groupprop.dim(groups.ngroups, model::kGroupProperties);
  rs.groupmatrix.dim(groups.ngroups, 6, 6);
  rs.groupmatrixrounding.dim(groups.ngroups, 6, 6);
  const bool rounding = groups.rounding.size() == groups.matrix.size();
  for (int g = 0; g <= groups.ngroups; ++g) {
    for (int k = 0; k <= model::kGroupProperties; ++k) rs.groupprop(g, k) = groups.groupprop(g, k);
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) {
        rs.groupmatrix(g, i, j) = groups.groupmatrix(g, i, j);
        if (rounding) rs.groupmatrixrounding(g, i, j) = groups.rounding[(static_cast<std::size_t>(g) * 7 + i) * 7 + j];
      }
  }
}

namespace {

// Calls `each` with the records of `dat`, a reader after the header, as
// far as they can be read (a copy of the reader reads them: the element
// loop reads them again and reports what is wrong with them); returns how
// many it read.
template <class Each>
int eachrecord(const pio::FieldReader& dat, int nelemrec, Each&& each) {
  pio::FieldReader in(dat);
  GeomRecord rec;
  int count = 0;
  try {
    for (int i = 1; i <= nelemrec; ++i) {
      if (!readgeomrecord(in, rec)) break;
      each(rec);
      ++count;
    }
  } catch (const pio::FieldError&) {
  }
  return count;
}

// The nodes of a record whose nodes all lie in 1..nnodes, as one element.
void connect(sparse::Connectivity& c, const GeomRecord& rec, int nnodes) {
  bool inside = true;
  for (int k = 0; k < rec.nodecount; ++k) inside = inside && rec.node[k] >= 1 && rec.node[k] <= nnodes;
  if (inside && rec.nodecount > 0) c.add(rec.node.data(), rec.nodecount);
}

// A shell record's nodes and normal to `turns`.
void addshell(ShellTurns& turns, const GeomRecord& rec) {
  if (rec.shape != GeomShape::Quad || elementtype(rec.type).bending == Bending::None) return;
  const Vec3& x = rec.xaxis;
  const Vec3& y = rec.yaxis;
  Vec3 n{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0.0)) return;
  for (double& c : n) c /= len;
  turns.add(rec.node.data(), 4, n);
}

}  // namespace

sparse::Connectivity connectivity(const pio::FieldReader& dat, int nelemrec, int nnodes) {
  sparse::Connectivity c;
  eachrecord(dat, nelemrec, [&](const GeomRecord& rec) { connect(c, rec, nnodes); });
  return c;
}

std::vector<double> shellkinks(const pio::FieldReader& dat, int nelemrec, int nnodes) {
  ShellTurns turns(nnodes);
  eachrecord(dat, nelemrec, [&](const GeomRecord& rec) { addshell(turns, rec); });
  return std::move(turns).kinks();
}

namespace {

// How far each node may lie from where it was meant by the digits its
// coordinates show; 0 where the run has none.
double shownof(const StiffnessInput& in, std::size_t n) { return in.shown && n < in.shown->size() ? (*in.shown)[n] : 0.0; }

// A beam's line as written: its ends (where the run has no coordinates,
// from its record), how far each may lie from where it was meant by the
// digits its coordinates show, and its length.
struct BeamLine {
  std::array<Vec3, 2> end{};
  std::array<double, 2> shown{};
  double length = 0;
};

BeamLine beamline(const StiffnessInput& in, const GeomRecord& rec) {
  BeamLine l;
  l.length = rec.length;
  for (std::size_t k = 0; k < 2; ++k) {
    const int n = rec.node[k];
    const double side = k == 0 ? -0.5 : 0.5;
    for (std::size_t c = 0; c < 3; ++c)
      l.end[k][c] = in.xyz && n >= 1 && n < in.xyz->rows ? (*in.xyz)(n, static_cast<int>(c) + 1)
                                                         : rec.centre[c] + side * rec.length * rec.cosines[c];
    l.shown[k] = shownof(in, static_cast<std::size_t>(n));
  }
  return l;
}

// How far a beam's direction may lean from the one meant: the rounding of
// its line (model::linerounding) over its length.
double beamslack(const BeamLine& l) {
  return l.length > 0 ? model::linerounding(l.end[0], l.end[1], l.shown[0], l.shown[1]) / l.length : 0;
}

// The plane of a frame analysed in space, where every node of its
// elements (`used`) and every load of its load cases lies in one plane,
// each as far as its digits tell: the nodal forces along the plane and
// their moments across it, the element loads and the accelerations
// along it (their rotations across it), the settlements of the supports
// likewise. None where they do not, or where a file cannot be read (the
// stages that read it say why). Wave, wind and buoyancy load cases, whose
// forces the solver does not compute, and the masses of acceleration load
// cases are no loads.
std::optional<FramePlane> frameplane(const StiffnessInput& in, const model::GroupFile& groups,
                                     const std::vector<char>& used, ElementWork& w, int label) {
  try {
    const ModelFiles files = in.modelfiles();
    const Table2<double>& xyz = nodecoordinates(w, w);
    const int nnodes = std::min(static_cast<int>(used.size()) - 1, xyz.rows - 1);
    std::vector<FramePoint> points;
    for (int n = 1; n <= nnodes; ++n) {
      if (!used[static_cast<std::size_t>(n)]) continue;
      const Vec3 at{xyz(n, 1), xyz(n, 2), xyz(n, 3)};
      const bool written = in.rounding && static_cast<std::size_t>(n) < in.rounding->size();
      points.push_back({at, written ? (*in.rounding)[static_cast<std::size_t>(n)] : model::noderounding(at, {})});
    }
    const std::optional<FramePlane> plane = pointsplane(points);
    if (!plane) return std::nullopt;
    auto axis = [](int k) {
      Vec3 e{0, 0, 0};
      e[static_cast<std::size_t>(k)] = 1;
      return e;
    };
    // A settlement or rotation given to a support.
    for (const model::NodeRecord& r : readvplfile(files, nnodes, label))
      if (r.value != 0 && r.dof >= 1 && r.dof <= 6 &&
          !(r.dof <= 3 ? plane->along(axis(r.dof - 1)) : plane->across(axis(r.dof - 4))))
        return std::nullopt;
    const model::LoadCaseFile cases = readloadcasefile(files, false, label);
    const auto nodal = readknkfile(files, nnodes, label);
    std::optional<model::TekFile> tek;  // read for the element loads alone
    std::vector<std::vector<model::ElementLoadRecord>> elemloads;
    for (int lc = 1; lc <= cases.nloadcases && lc < static_cast<int>(cases.type.size()); ++lc) {
      const model::LoadCaseKind& kind = model::loadcasekind(cases.type[static_cast<std::size_t>(lc)]);
      if (kind.environment()) continue;
      if (kind.acceleration()) {
        if (cases.param[static_cast<std::size_t>(lc)][model::kAccelerationValue] != 0 &&
            !(kind.angular ? plane->across(axis(kind.axis)) : plane->along(axis(kind.axis))))
          return std::nullopt;
        continue;
      }
      // The records of each node summed, with their digits.
      if (static_cast<std::size_t>(lc) <= nodal.size()) {
        std::vector<model::NodeRecord> records = nodal[static_cast<std::size_t>(lc) - 1];
        std::stable_sort(records.begin(), records.end(),
                         [](const model::NodeRecord& a, const model::NodeRecord& b) { return a.node < b.node; });
        for (std::size_t i = 0; i < records.size();) {
          NodeLoad load;
          std::size_t j = i;
          for (; j < records.size() && records[j].node == records[i].node; ++j)
            if (records[j].dof >= 1 && records[j].dof <= 6) {
              load.value[static_cast<std::size_t>(records[j].dof - 1)] += records[j].value;
              load.digits[static_cast<std::size_t>(records[j].dof - 1)] += pio::lastdigithalf(records[j].value);
            }
          if (!inplane(*plane, load)) return std::nullopt;
          i = j;
        }
      }
      // The loads along an element's own axes, as the static stage turns
      // them.
      if (!tek) {
        tek = readtek(files, readcatalogue(in.apppath.string(), label).nodes, false, label);
        elemloads = readellfile(files, tek->nelements, label);
      }
      if (static_cast<std::size_t>(lc) > elemloads.size()) continue;
      for (const model::ElementLoadRecord& r : elemloads[static_cast<std::size_t>(lc) - 1]) {
        if (r.value == 0) continue;
        const std::size_t e = static_cast<std::size_t>(r.element);
        if (tek->nodecount[e] != 2 || r.direction < 1 || r.direction > 3) return std::nullopt;
        const int a = tek->nodes[e][0], b = tek->nodes[e][1], g = tek->group[e];
        Vec3 x{};
        for (std::size_t k = 0; k < 3; ++k) x[k] = tek->xyz[static_cast<std::size_t>(b)][k] - tek->xyz[static_cast<std::size_t>(a)][k];
        const double length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        if (!(length > 0) || g < 1 || g > groups.ngroups) return std::nullopt;
        for (double& c : x) c /= length;
        model::Axis y{}, z{};
        model::linesectionaxes(x, y, z);
        model::turnsection(std::numbers::pi *
                               model::sectionrotation(tek->type[e], groups.prop[static_cast<std::size_t>(g)][model::kSectionRotation]) /
                               180.0,
                           y, z);
        const Vec3& u = r.direction == 1 ? x : r.direction == 2 ? y : z;
        const double slack = model::linerounding(tek->xyz[static_cast<std::size_t>(a)], tek->xyz[static_cast<std::size_t>(b)],
                                                 tek->shown[static_cast<std::size_t>(a)],
                                                 tek->shown[static_cast<std::size_t>(b)]) /
                             length;
        if (!plane->along(u, slack)) return std::nullopt;
      }
    }
    return plane;
  } catch (const StageError&) {
    return std::nullopt;
  }
}

StiffnessResult run(const StiffnessInput& in, Stage& st, GroupTable& groups) {
  StageReporter& rep = st.rep;
  StiffnessResult res;
  st.label = kLabelOpenDat;
  st.step("Declaring working Space");

  const int ndof = freedomsPerNode(in.anatype);
  if (ndof == 0)
    throw StageError(err::kSubscript, st.label,
                     "analysis type " + std::to_string(in.anatype) + " is not 0, 1, 2 or 3");

  const ModelFiles files = in.modelfiles();
  const std::filesystem::path datfile = files.path(".DAT");
  std::string content;
  if (!pio::readWholeFile(datfile, content)) throw filenotfound(datfile.string(), st.label);
  // Each record takes a line at the least.
  const std::size_t textlines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
  pio::FieldReader dat(std::move(content), datfile.string());

  st.label = kLabelHeader;
  const GeomHeader header = readgeomheader(dat, datfile.string(), st.label);
  const int nnodes = header.nnodes, halfband = header.halfband, nelemrec = header.nelemrec;

  st.label = kLabelSizes;
  const long long neq = static_cast<long long>(ndof) * nnodes + ndof;
  const long long bandwidth = static_cast<long long>(halfband) + ndof;
  if (neq > std::numeric_limits<int>::max() || bandwidth > std::numeric_limits<int>::max())
    throw StageError(err::kOverflow, st.label, "model too large for the solver");
  rep.sizes(neq - ndof, bandwidth - ndof,
            std::floor(static_cast<double>(neq) / 1024.0 * static_cast<double>(bandwidth) * 4.0));

  st.label = kLabelDeclare;
  // The matrix holds what the elements couple, in compressed columns: its
  // pattern comes from the element nodes before any element is computed.
  // At the least it holds the couplings of every node's own freedoms.
  const double leastcouplings = static_cast<double>(nnodes) * ndof * (ndof + 1) / 2;
  const double leastbytes = 12.0 * leastcouplings + 4.0 * static_cast<double>(neq);
  if (leastcouplings > std::numeric_limits<int>::max() || !fitsInMemory(leastbytes)) {
    const std::string text = "NOT ENOUGH MEMORY FOR THE STIFFNESS MATRIX (" +
                             std::to_string(static_cast<long long>(leastbytes / 1048576.0)) + " MB)";
    throw StageError(err::kOverflow, st.label, text, {text});
  }
  // The groups first: a spring's matrix says whether it turns its node.
  st.label = kLabelGroups;
  const model::GroupFile groupfile = readgroups(files);
  groups = grouptable(groupfile);
  st.label = kLabelDeclare;
  // One pass over the records before the element loop: the pattern, and
  // with the rotations among the freedoms the angles between the shells at
  // each node and the nodes whose rotations something besides the shells
  // acts on, which set the tie of their rotations about their normals.
  const bool rotations = ndof == 6;
  ShellTurns shells(rotations ? nnodes : 0);
  ActedNodes acted(rotations ? nnodes : 0);
  // The beams, whether every record is a line element or a spring (a
  // frame), and the nodes of the records, for the notes of a frame that
  // bends in one plane.
  std::vector<FrameBeam> beams;
  std::vector<BeamLine> lines;  // of `beams`
  bool framed = true;
  std::vector<char> used(static_cast<std::size_t>(nnodes) + 1, 0);
  // The records as this pass reads them, for the element loop: read once
  // where every one can be read (else the loop reads them again and says
  // what is wrong), and where memory holds them, in one block of the large
  // arrays' (bigalloc.h), whose pages the factor takes again once the loop
  // has given them back.
  std::vector<GeomRecord, bigalloc::Allocator<GeomRecord>> records;
  bool keep = true;
  try {
    records.reserve(std::min(static_cast<std::size_t>(std::max(nelemrec, 0)), textlines));
  } catch (const std::bad_alloc&) {
    keep = false;
  }
  try {
    sparse::Connectivity links;
    const int read = eachrecord(dat, nelemrec, [&](const GeomRecord& rec) {
      if (keep) records.push_back(rec);
      connect(links, rec, nnodes);
      if (elementtype(rec.type).beam()) {
        beams.push_back({rec.group, rec.cosines, 0});
        lines.push_back(beamline(in, rec));
      }
      framed = framed && (rec.nodecount == 1 || rec.nodecount == 2);
      for (int k = 0; k < rec.nodecount; ++k)
        if (rec.node[static_cast<std::size_t>(k)] >= 1 && rec.node[static_cast<std::size_t>(k)] <= nnodes)
          used[static_cast<std::size_t>(rec.node[static_cast<std::size_t>(k)])] = 1;
      if (!rotations) return;
      addshell(shells, rec);
      const ElementType& type = elementtype(rec.type);
      const bool matrix = type.groupmatrix() && rec.group >= 1 && rec.group <= groups.ngroups;
      acted.element(type, rec.node.data(), rec.nodecount,
                    [&](int i, int j) { return matrix ? groups.groupmatrix(rec.group, i, j) : 0.0f; });
    });
    if (read != nelemrec || !keep) decltype(records)().swap(records);
    res.kmatrix = sparse::pattern(nnodes, ndof, links);
  } catch (const std::length_error&) {
    const std::string text = "NOT ENOUGH MEMORY FOR THE STIFFNESS MATRIX (more than " +
                             std::to_string(std::numeric_limits<int>::max()) + " couplings)";
    throw StageError(err::kOverflow, st.label, text, {text});
  }
  // The moments and rotary masses of the load cases and the constraints,
  // which only the shells ask of. A load or constraint file that cannot be
  // read is the static and frequency stages' to report.
  std::vector<HeldMask> held;
  if (shells.any()) {
    try {
      std::vector<char> masses;
      const model::LoadCaseFile cases = readloadcasefile(files, false, st.label);
      for (int lc = 1; lc <= cases.nloadcases && lc < static_cast<int>(cases.type.size()); ++lc)
        masses.push_back(model::loadcasekind(cases.type[static_cast<std::size_t>(lc)]).masses());
      acted.nodalrecords(readknkfile(files, nnodes, st.label), masses);
    } catch (const StageError&) {
    }
    held = heldfreedoms(files, in.anatype, nnodes);
  }

  auto w = std::make_unique<ElementWork>();
  w->start(in.anatype, ndof, header, res.kmatrix, rep, in.apppath.string(), in.modelbase);
  w->trimsshown = in.trimsshown;
  w->xyz = in.xyz;
  w->shellturn = shells.turns();
  w->shellkink = std::move(shells).kinks();
  // The constraints at each node: as far as they span a shell's normal,
  // the shell's tie of its rotation about it comes off there.
  w->held = std::move(held);
  w->acted = std::move(acted);
  w->groups = &groups;

  st.step("Generating Stiffness Matrix ");
  using clock = std::chrono::steady_clock;
  auto lastShown = clock::now() - std::chrono::seconds(1);
  st.label = kLabelLoop;
  elementloop(
      *w, *w, dat, nelemrec, kLabelTypeCode, recordlabel,
      [&](int i) {
        const auto now = clock::now();
        if (i == nelemrec || now - lastShown >= std::chrono::milliseconds(50)) {
          st.progress(std::to_string(i));
          lastShown = now;
        }
      },
      [&w] {
        checkgroupprops(*w, w->groups, *w);
        dispatchElement(*w);
      },
      std::span<const GeomRecord>(records));
  decltype(records)().swap(records);
  if (w->thinplates > 0) rep.notice(thinplatewarning(w->thinplates, w->thinworst));
  if (w->warpworst > 0) rep.notice(warpedshellwarning(w->warpedshells, w->warpworst, w->warpoffset));
  std::optional<FramePlane> plane;
  if (model::freedomsof(in.anatype).allrotations() && framed && !beams.empty())
    plane = frameplane(in, groupfile, used, *w, st.label);
  // The slack of the beams' directions, which only the notes of a frame
  // that bends in one plane read.
  if (model::freedomsof(in.anatype).planeframe() || plane)
    for (std::size_t i = 0; i < beams.size(); ++i) beams[i].slack = beamslack(lines[i]);
  for (const std::string& note : planeframenotes(in.anatype, groupfile, beams, plane)) rep.notice(note);
  st.label = kLabelGapFile;
  if (w->ngaprecords > 0) {
    const std::filesystem::path gpd = files.path(".GPD");
    std::string why;
    if (!writerunfile(gpd, w->gaptext, &why))
      throw StageError(err::kFileAccess, st.label, why);
  }

  st.label = kLabelSave;
  st.step("Saving Matrix");
  const std::filesystem::path mat = files.path(".MAT");
  try {
    sparse::writeSparseFile(mat.string(), res.kmatrix, nnodes, ndof);
  } catch (const std::runtime_error& e) {
    throw StageError(err::kFileAccess, st.label, e.what());
  }

  res.ndof = ndof;
  res.nnodes = nnodes;
  res.neq = static_cast<int>(neq);
  res.bandwidth = static_cast<int>(bandwidth);
  res.nelemrec = nelemrec;
  res.ngaprecords = w->ngaprecords;
  res.trimsshown = w->trimsshown;
  return res;
}

}  // namespace

int freedomsPerNode(int anatype) { return dofsOfAnalysisType(anatype); }

std::string thinplatewarning(int count, double worst) {
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.3g", worst);
  const bool one = count == 1;
  return "WARNING: " + std::to_string(count) + (one ? " ELEMENT" : " ELEMENTS") + " OF TYPE 6 LONGER THAN " +
         (one ? "IT IS" : "THEY ARE") + " THICK (LONGEST SIDE UP TO " + ratio +
         " TIMES THE THICKNESS): THE THICK-PLATE ELEMENT IS TOO STIFF IN BENDING ONCE ITS SIDES EXCEED ITS "
         "THICKNESS, THE MORE SO THE THINNER THE PLATE; TYPES 8 TO 11 SUIT SUCH PLATES";
}

namespace {

// What the warp alone costs a flat element where the shell bends: the
// twisted beam on n x 2 elements against the same mesh untwisted, by the
// angle between opposite sides (degrees, percent).
constexpr std::array<std::array<double, 2>, 6> kBentWarpError{
    {{0.0, 0.0}, {7.5, 0.7}, {15.0, 3.0}, {22.5, 10.0}, {30.0, 21.0}, {45.0, 49.0}}};

// The error of a bent shell warped by `angle` degrees, in percent, as the
// table gives it (its last figure beyond its last angle).
double bentwarperror(double angle) {
  for (std::size_t i = 1; i < kBentWarpError.size(); ++i)
    if (angle <= kBentWarpError[i][0]) {
      const auto& a = kBentWarpError[i - 1];
      const auto& b = kBentWarpError[i];
      return a[1] + (b[1] - a[1]) * (angle - a[0]) / (b[0] - a[0]);
    }
  return kBentWarpError.back()[1];
}

}  // namespace

std::string warpedshellwarning(const std::array<int, kLastElementType + 1>& count, double worst, double offset) {
  int total = 0;
  std::string types;
  for (int t = 0; t <= kLastElementType; ++t) {
    if (count[static_cast<std::size_t>(t)] == 0) continue;
    total += count[static_cast<std::size_t>(t)];
    types += (types.empty() ? "" : ", ") + std::string("TYPE ") + std::to_string(t) + ": " +
             std::to_string(count[static_cast<std::size_t>(t)]);
  }
  char limit[32], membrane[32], share[32], angle[32], off[32], bent[32];
  std::snprintf(limit, sizeof limit, "%g", elements::kWarpLimit);
  std::snprintf(membrane, sizeof membrane, "%g", elements::kMembraneWarpLimit);
  std::snprintf(share, sizeof share, "%g", elements::kWarpOffsetLimit);
  std::snprintf(angle, sizeof angle, "%.3g", worst);
  std::snprintf(off, sizeof off, "%.3g", offset);
  std::snprintf(bent, sizeof bent, "%.2g", bentwarperror(worst));
  const bool one = total == 1;
  const std::string head = "WARNING: " + std::to_string(total) + (one ? " SHELL ELEMENT" : " SHELL ELEMENTS") +
                           " WARPED TOO FAR FOR A FLAT ELEMENT";
  if (worst > elements::kWarpLimit)
    return head + " (" + types + "): OPPOSITE SIDES TURNED BY MORE THAN " + limit +
           " DEGREES AGAINST EACH OTHER, OR BY MORE THAN " + membrane + " WITH CORNERS MORE THAN " + share +
           " THICKNESSES OFF THE ELEMENT'S PLANE (UP TO " + angle + " DEGREES AND " + off +
           " THICKNESSES): A FLAT ELEMENT STANDS FOR A CURVED SURFACE ONLY WHERE IT IS NEARLY FLAT, SO " +
           (one ? "ITS RESULTS DEPART" : "THEIR RESULTS DEPART") + " FROM THE SHELL'S, BY ABOUT " + bent +
           " % WHERE THE SHELL BENDS AND BY MORE WHERE IT CARRIES ITS LOAD IN ITS PLANE; MESH THE SURFACE FINER";
  // Warped within what a bent shell carries: only a shell that carries its
  // load in its plane (a shallow shell held along its edges) departs far.
  return head + " WHERE THE SHELL CARRIES ITS LOAD IN ITS PLANE (" + types +
         "): OPPOSITE SIDES TURNED BY MORE THAN " + membrane +
         " DEGREES AGAINST EACH OTHER WITH CORNERS MORE THAN " + share +
         " THICKNESSES OFF THE ELEMENT'S PLANE (UP TO " + angle + " DEGREES AND " + off +
         " THICKNESSES): THE RESULTS OF A SHELL THAT CARRIES ITS LOAD IN ITS PLANE, AS A SHALLOW SHELL HELD ALONG "
         "ITS EDGES DOES, MAY BE OFF BY 6 % OR MORE (13 % AT 5.7 DEGREES AND 0.62 THICKNESSES), THOSE OF ONE THAT "
         "BENDS BY ABOUT " + bent + " %; MESH A SURFACE THAT CARRIES ITS LOAD IN ITS PLANE FINER";
}

StiffnessResult stiffness(const StiffnessInput& in, StageReporter& rep, GroupTable* groupsOut) {
  GroupTable local;
  StiffnessResult res;
  const StageFrame frame{Window::Stage, "VOD 3.1", {"CALCULATION STOPPED"}};
  runstage(frame, rep, [&](Stage& st) { res = run(in, st, groupsOut ? *groupsOut : local); });
  return res;
}

}  // namespace solver::stiffness

// ---- the stage in the driver's run -------------------------------------------------

namespace solver::stages {

void stiffness(RunState& rs, StageReporter& rep) {
  ::solver::stiffness::GroupTable groups;
  rs.kmatrix = ::solver::sparse::SparseMatrix();
  ::solver::stiffness::StiffnessResult res = ::solver::stiffness::stiffness(
      ::solver::stiffness::StiffnessInput{rs.modelbase, rs.anatype, rs.apppath, rs.trimsshown, rs.modelfiles(),
                                          rs.xyz.empty() ? nullptr : &rs.xyz, &rs.noderounding,
                                          &rs.nodeshown},
      rep, &groups);
  rs.trimsshown = res.trimsshown;
  rs.ndof = res.ndof;
  rs.neq = res.neq;
  rs.bandwidth = res.bandwidth;
  rs.nelemrec = res.nelemrec;
  // The matrix as saved, for the later stages of this run.
  rs.kmatrix = std::move(res.kmatrix);
  // The group tables as this stage read them, for the later stages.
  ::solver::stiffness::keepgrouptable(rs, groups);
}

}  // namespace solver::stages
