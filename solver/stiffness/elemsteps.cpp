// Shared steps of the element routines and the dispatch by element type.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "solver/core/elementtypes.h"
#include "solver/core/modelinput.h"
#include "solver/stiffness/elemwork.h"
#include "solver/stiffness/geometry.h"

namespace solver::stiffness {

namespace {
// Statement labels of the shared steps.
constexpr int kLabelProps = 5010;
constexpr int kLabelFreedoms = 5030;
constexpr int kLabelAssemble = 5040;
}  // namespace

void ElementWork::start(int anatype_, int ndof_, const GeomHeader& header, sparse::SparseMatrix& k,
                        StageReporter& rep, const std::string& apppath_,
                        const std::string& modelbase_) {
  clearwork();
  anatype = anatype_;
  ndof = ndof_;
  nnodes = header.nnodes;
  halfband = header.halfband;
  nelemrec = header.nelemrec;
  kmatrix = &k;
  reporter = &rep;
  apppath = apppath_;
  modelbase = modelbase_;
}

void ElementOutput::clearoutput() { *this = ElementOutput{}; }

void ElementValues::clearvalues() { *this = ElementValues{}; }

void ElementWork::clearwork() {
  clearoutput();
  clearvalues();
  gaptext.clear();
  ngaprecords = 0;
}

std::string ErrorContext::record() const { return "element record " + std::to_string(icounter); }

void ErrorContext::fail(int code, const std::string& what) const {
  throw StageError(code, stmt, what);
}

void ErrorContext::stop(int code, std::initializer_list<std::string> messages) const {
  throw StageError(code, stmt, messages.size() ? *messages.begin() : std::string("stopped"),
                   std::vector<std::string>(messages));
}

void elemprops(ElementValues& v, int group, const GroupTable* groups, ErrorContext& at) {
  at.stmt = kLabelProps;
  if (group == v.lastgroup) return;
  const int ng = groups ? groups->ngroups : 0;
  if (group < 0 || group > ng)
    at.fail(err::kSubscript, at.record() + " refers to group " + std::to_string(group) + ", which is not defined");
  v.elprop = groups->prop[static_cast<std::size_t>(group)];
  v.lastgroup = group;
}

elements::QuadMaterial planematerial(const ElementValues& v) {
  return {v.elprop[model::kModulus], v.elprop[model::kPoisson], v.elprop[model::kThickness],
          v.elprop[model::kStressCondition]};
}

// A spring takes its stiffness from its group's matrix; every other element
// of the model needs a positive modulus and a positive area or thickness in
// its group, else it would be solved as a structure that cannot exist.
void checkgroupprops(const ElementValues& v, const GroupTable* groups, ErrorContext& at) {
  at.stmt = kLabelProps;
  if (elementtype(v.eltype).groupmatrix() || !groups) return;
  const int g = v.rec.group;
  if (g < 0 || g > groups->ngroups) return;  // elemprops names it
  auto refuse = [&](const char* what, double value) {
    std::ostringstream text;
    text << "group " << g << ": " << what << " " << value << " is not positive (" << at.record() << ")";
    at.fail(err::kSubscript, text.str());
  };
  const double e = groups->groupprop(g, model::kModulus), a = groups->groupprop(g, model::kThickness);
  if (!(e > 0)) refuse("Young's modulus", e);
  if (!(a > 0)) refuse(v.rec.nodecount == 2 ? "area" : "thickness", a);
}

void cleardirs(ElementOutput& w) {
  for (int i = 1; i <= 6; ++i)
    for (int q = 1; q <= 3; ++q) w.dmat(i, q) = 0.0;
}

void localtoglobal(ElementOutput& w, int ndof) {
  const int n = w.nelnodes, m = w.nlocdof, nd = ndof;
  // ke(i, j) of a node pair is the sum over p, then q, of
  // (tmat(q, p) dmat(i, q)) dmat(j, p). The first product of each term is
  // the same for every j: taken once per i. A direction that has no part
  // along a freedom (dmat 0) adds a zero to the sum, which leaves it as it
  // is (the sum starts at +0, so it is never -0): such terms are left out,
  // while every value is finite; otherwise (a zero then makes a NaN) the
  // sum takes every term, as it did. Every term taken is the same product,
  // added in the same order.
  int along[7][7];  // along[i]: the local freedoms q with dmat(i, q) != 0
  int count[7];
  bool dirsfinite = true;
  for (int i = 1; i <= nd; ++i) {
    count[i] = 0;
    for (int q = 1; q <= m; ++q) {
      if (w.dmat(i, q) != 0.0) along[i][count[i]++] = q;
      dirsfinite = dirsfinite && std::isfinite(w.dmat(i, q));
    }
  }
  double first[7][7];  // first[p][q] = tmat(la + q, lb + p) * dmat(i, q)
  for (int a = 1; a <= n; ++a) {
    for (int b = a; b <= n; ++b) {
      const int ra = (a - 1) * nd, cb = (b - 1) * nd;
      const int la = (a - 1) * m, lb = (b - 1) * m;
      bool blockfinite = dirsfinite;
      for (int p = 1; p <= m; ++p)
        for (int q = 1; q <= m; ++q) blockfinite = blockfinite && std::isfinite(w.tmat(la + q, lb + p));
      for (int i = 1; i <= nd; ++i) {
        bool finite = blockfinite;
        for (int p = 1; p <= m && finite; ++p)
          for (int iq = 0; iq < count[i]; ++iq) {
            const int q = along[i][iq];
            first[p][q] = w.tmat(la + q, lb + p) * w.dmat(i, q);
            finite = finite && std::isfinite(first[p][q]);
          }
        if (finite) {
          for (int j = 1; j <= nd; ++j) {
            double s = 0.0;
            for (int jp = 0; jp < count[j]; ++jp) {
              const int p = along[j][jp];
              const double dj = w.dmat(j, p);
              for (int iq = 0; iq < count[i]; ++iq) s += first[p][along[i][iq]] * dj;
            }
            w.ke(ra + i, cb + j) = s;
          }
          continue;
        }
        for (int p = 1; p <= m; ++p)
          for (int q = 1; q <= m; ++q) first[p][q] = w.tmat(la + q, lb + p) * w.dmat(i, q);
        for (int j = 1; j <= nd; ++j) {
          double s = 0.0;
          for (int p = 1; p <= m; ++p)
            for (int q = 1; q <= m; ++q) s += first[p][q] * w.dmat(j, p);
          w.ke(ra + i, cb + j) = s;
        }
      }
    }
  }
}

void elemfreedoms(ElementOutput& w, const ElementConnections& c, ErrorContext& at) {
  at.stmt = kLabelFreedoms;
  for (int a = 0; a < w.nelnodes; ++a) {
    const int node = w.elnode[a + 1];
    if (node < 1 || node > c.nnodes)
      at.fail(err::kSubscript, at.record() + " refers to node " + std::to_string(node) + ", which is not in the model");
    for (int d = 1; d <= c.ndof; ++d) w.eleq[a * c.ndof + d] = (node - 1) * c.ndof + d;
  }
}

void assemble(const ElementOutput& w, sparse::SparseMatrix& k, ErrorContext& at) {
  at.stmt = kLabelAssemble;
  const int last = k.n;
  // The coupling found last for each element freedom c: its matrix column
  // and position. The next freedom of the same node is usually the next
  // row of that column, which spares the search.
  std::array<int, std::tuple_size_v<decltype(w.eleq)>> lastcolumn{};
  std::array<long long, std::tuple_size_v<decltype(w.eleq)>> lastpos{};
  for (int r = 1; r <= w.neldof; ++r) {
    const int er = w.eleq[r];
    for (int c = r; c <= w.neldof; ++c) {
      const double v = w.ke(r, c);
      const int ec = w.eleq[c];
      if (er < 1 || ec < 1 || er > last || ec > last)
        at.fail(err::kSubscript, at.record() + " couples equations outside the model");
      if (!std::isfinite(v)) at.fail(err::kOverflow, at.record() + " gives a stiffness that is not a finite number");
      const int row = std::min(er, ec), column = std::max(er, ec);
      long long p = lastpos[c] + 1;
      if (lastcolumn[c] != column || p >= k.colptr[column] || k.rowind[p] != row - 1) p = k.find(er, ec);
      lastcolumn[c] = column;
      lastpos[c] = p;
      if (p < 0) at.fail(err::kSubscript, at.record() + " couples nodes that the stiffness matrix does not join");
      // Two corners on one node (a four-node element with a repeated node):
      // the pair (r, c) and its mirror (c, r) both fall on the diagonal.
      k.values[static_cast<std::size_t>(p)] += er == ec && r != c ? 2.0 * v : v;
    }
  }
}

void assemblelocal(ElementOutput& w, const ElementConnections& c, ErrorContext& at) {
  localtoglobal(w, c.ndof);
  elemfreedoms(w, c, at);
  w.neldof = w.nelnodes * c.ndof;
  assemble(w, *c.kmatrix, at);
}

void mirrormatrix(ElementOutput& w) {
  for (int i = 1; i <= w.nlocal; ++i)
    for (int j = i; j <= w.nlocal; ++j) w.tmat(j, i) = w.tmat(i, j);
}

namespace {

// The routine of the stiffness stage for each element family, and the
// statement label at which it takes up its record.
struct FamilyRoutine {
  int label;
  void (*routine)(ElementWork&);
};

// A line element by its part.
constexpr ByKind<LinePart, FamilyRoutine> kLineRoutines[] = {
    {LinePart::None, {label::dispatch, nullptr}},
    {LinePart::Bar, {label::bar, axialbar}},
    {LinePart::Beam, {label::beam, beamelement}},
    {LinePart::Gap, {label::gap, gapelement}},
    {LinePart::Tension, {label::tension, tensionbar}},
};
static_assert(oneperkind(kLineRoutines), "one entry per line part, in their order");

// By family; a line element by its part.
using RoutineOf = FamilyRoutine (*)(const ElementType&);
constexpr ByKind<Family, RoutineOf> kFamilyRoutines[] = {
    {Family::None, [](const ElementType&) { return FamilyRoutine{label::dispatch, nullptr}; }},
    {Family::Line, [](const ElementType& t) { return bykind(kLineRoutines, t.line); }},
    {Family::Triangle, [](const ElementType&) { return FamilyRoutine{label::triangle, trielement}; }},
    // The triangles of a four-node element of triangles carry a share of it.
    {Family::Triangles, [](const ElementType&) { return FamilyRoutine{label::quadtriangle, quadtriangle}; }},
    {Family::Quad, [](const ElementType&) { return FamilyRoutine{label::quad, quadelement}; }},
    {Family::Spring, [](const ElementType&) { return FamilyRoutine{label::spring, springelement}; }},
};
static_assert(oneperkind(kFamilyRoutines), "one entry per family, in their order");

FamilyRoutine familyroutine(const ElementType& t) { return bykind(kFamilyRoutines, t.family)(t); }

}  // namespace

int recordlabel(int type) { return familyroutine(elementtype(type)).label; }

void elementrecord(ElementValues& v, ErrorContext& at, pio::FieldReader& dat, int typelabel,
                   int (*recordlabel)(int), const std::function<void()>& record) {
  at.stmt = typelabel;
  const int type = reading(at.stmt, [&] { return dat.readInt(); });
  v.eltype = type;
  at.stmt = recordlabel(type);
  if (!reading(at.stmt, [&] { return readgeomfields(dat, type, v.rec); }))
    at.fail(err::kSubscript, at.record() + " has the unknown type code " + std::to_string(type));
  record();
}

void elementloop(ElementValues& v, ErrorContext& at, pio::FieldReader& dat, int nelemrec, int typelabel,
                 int (*recordlabel)(int), const std::function<void(int)>& progress,
                 const std::function<void()>& record) {
  for (int i = 1; i <= nelemrec; ++i) {
    at.icounter = i;
    progress(i);
    elementrecord(v, at, dat, typelabel, recordlabel, record);
  }
}

void dispatchElement(ElementWork& w) {
  w.stmt = label::dispatch;
  cleardirs(w);
  const FamilyRoutine f = familyroutine(elementtype(w.eltype));
  if (f.routine == nullptr)
    w.fail(err::kSubscript, w.record() + " has the unknown type code " + std::to_string(w.eltype));
  f.routine(w);
}

}  // namespace solver::stiffness
