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

void ElementScratch::clearscratch() { *this = ElementScratch{}; }

void ElementWork::clearwork() {
  clearoutput();
  clearscratch();
  gaptext.clear();
  ngaprecords = 0;
}

void ElementWork::fail(int code, const std::string& what) const {
  throw StageError(code, stmt, what);
}

void ElementWork::stop(int code, std::initializer_list<std::string> messages) const {
  throw StageError(code, stmt, messages.size() ? *messages.begin() : std::string("stopped"),
                   std::vector<std::string>(messages));
}

void elemprops(ElementWork& w) {
  w.stmt = kLabelProps;
  if (w.elgroup == w.lastgroup) return;
  const int ng = w.groups ? w.groups->ngroups : 0;
  if (w.elgroup < 0 || w.elgroup > ng)
    w.fail(err::kSubscript, "element record " + std::to_string(w.icounter) +
                                  " refers to group " + std::to_string(w.elgroup) +
                                  ", which is not defined");
  for (int k = 1; k <= 12; ++k) w.elprop[k] = w.groups->groupprop(w.elgroup, k);
  w.lastgroup = w.elgroup;
}

// A spring takes its stiffness from its group's matrix; every other element
// of the model needs a positive modulus and a positive area or thickness in
// its group, else it would be solved as a structure that cannot exist.
void checkgroupprops(ElementWork& w) {
  w.stmt = kLabelProps;
  if (elementtype(w.eltype).groupmatrix() || !w.groups) return;
  const int g = w.rec.group;
  if (g < 0 || g > w.groups->ngroups) return;  // elemprops names it
  auto refuse = [&](const char* what, double v) {
    std::ostringstream text;
    text << "group " << g << ": " << what << " " << v << " is not positive (element record " << w.icounter << ")";
    w.fail(err::kSubscript, text.str());
  };
  const double e = w.groups->groupprop(g, 1), a = w.groups->groupprop(g, 4);
  if (!(e > 0)) refuse("Young's modulus", e);
  if (!(a > 0)) refuse(w.rec.nodecount == 2 ? "area" : "thickness", a);
}

void cleardirs(ElementOutput& w) {
  for (int i = 1; i <= 6; ++i)
    for (int q = 1; q <= 3; ++q) w.dmat(i, q) = 0.0;
}

void localtoglobal(ElementOutput& w, int ndof) {
  const int n = w.nelnodes, m = w.nlocdof, nd = ndof;
  for (int a = 1; a <= n; ++a) {
    for (int b = a; b <= n; ++b) {
      const int ra = (a - 1) * nd, cb = (b - 1) * nd;
      const int la = (a - 1) * m, lb = (b - 1) * m;
      for (int i = 1; i <= nd; ++i) {
        for (int j = 1; j <= nd; ++j) {
          double s = 0.0;
          for (int p = 1; p <= m; ++p)
            for (int q = 1; q <= m; ++q)
              s += w.tmat(la + q, lb + p) * w.dmat(i, q) * w.dmat(j, p);
          w.ke(ra + i, cb + j) = s;
        }
      }
    }
  }
}

void elemfreedoms(ElementWork& w) {
  w.stmt = kLabelFreedoms;
  for (int a = 0; a < w.nelnodes; ++a) {
    const int node = w.elnode[a + 1];
    if (node < 1 || node > w.nnodes)
      w.fail(err::kSubscript, "element record " + std::to_string(w.icounter) +
                                    " refers to node " + std::to_string(node) +
                                    ", which is not in the model");
    for (int d = 1; d <= w.ndof; ++d) w.eleq[a * w.ndof + d] = (node - 1) * w.ndof + d;
  }
}

void assemble(ElementWork& w) {
  w.stmt = kLabelAssemble;
  sparse::SparseMatrix& k = *w.kmatrix;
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
        w.fail(err::kSubscript, "element record " + std::to_string(w.icounter) +
                                      " couples equations outside the model");
      if (!std::isfinite(v))
        w.fail(err::kOverflow, "element record " + std::to_string(w.icounter) +
                                     " gives a stiffness that is not a finite number");
      const int row = std::min(er, ec), column = std::max(er, ec);
      long long p = lastpos[c] + 1;
      if (lastcolumn[c] != column || p >= k.colptr[column] || k.rowind[p] != row - 1) p = k.find(er, ec);
      lastcolumn[c] = column;
      lastpos[c] = p;
      if (p < 0)
        w.fail(err::kSubscript, "element record " + std::to_string(w.icounter) +
                                      " couples nodes that the stiffness matrix does not join");
      k.values[static_cast<std::size_t>(p)] += v;
    }
  }
}

void assemblelocal(ElementWork& w) {
  localtoglobal(w, w.ndof);
  elemfreedoms(w);
  w.neldof = w.nelnodes * w.ndof;
  assemble(w);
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

// A line element by its part: None, Bar, Beam, Gap, Tension.
constexpr FamilyRoutine kLineParts[] = {
    {label::dispatch, nullptr}, {label::bar, axialbar}, {label::beam, beamelement},
    {label::gap, gapelement},   {label::tension, tensionbar},
};

// By family: None, Line (by part), Triangle, Triangles, Quad, Spring.
constexpr FamilyRoutine (*kFamilyRoutines[kFamilies])(const ElementType&) = {
    [](const ElementType&) { return FamilyRoutine{label::dispatch, nullptr}; },
    [](const ElementType& t) { return kLineParts[static_cast<std::size_t>(t.line)]; },
    [](const ElementType&) { return FamilyRoutine{label::triangle, trielement}; },
    // The triangles of a four-node element of triangles carry a share of it.
    [](const ElementType&) { return FamilyRoutine{label::quadtriangle, quadtriangle}; },
    [](const ElementType&) { return FamilyRoutine{label::quad, quadelement}; },
    [](const ElementType&) { return FamilyRoutine{label::spring, springelement}; },
};

FamilyRoutine familyroutine(const ElementType& t) { return kFamilyRoutines[familyindex(t.family)](t); }

}  // namespace

int recordlabel(int type) { return familyroutine(elementtype(type)).label; }

void elementrecord(ElementWork& w, pio::FieldReader& dat, int typelabel, int (*recordlabel)(int),
                   const std::function<void(ElementWork&)>& record) {
  w.stmt = typelabel;
  const int type = reading(w.stmt, [&] { return dat.readInt(); });
  w.eltype = type;
  w.stmt = recordlabel(type);
  if (!reading(w.stmt, [&] { return readgeomfields(dat, type, w.rec); }))
    w.fail(err::kSubscript, "element record " + std::to_string(w.icounter) +
                                  " has the unknown type code " + std::to_string(type));
  record(w);
}

void elementloop(ElementWork& w, pio::FieldReader& dat, int nelemrec, int typelabel,
                 int (*recordlabel)(int), const std::function<void(int)>& progress,
                 const std::function<void(ElementWork&)>& record) {
  for (int i = 1; i <= nelemrec; ++i) {
    w.icounter = i;
    progress(i);
    elementrecord(w, dat, typelabel, recordlabel, record);
  }
}

void dispatchElement(ElementWork& w) {
  w.stmt = label::dispatch;
  cleardirs(w);
  const FamilyRoutine f = familyroutine(elementtype(w.eltype));
  if (f.routine == nullptr)
    w.fail(err::kSubscript, "element record " + std::to_string(w.icounter) + " has the unknown type code " +
                                std::to_string(w.eltype));
  f.routine(w);
}

}  // namespace solver::stiffness
