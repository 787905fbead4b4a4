// Shared steps of the element routines and the dispatch by element type.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
  // Group 0 names no group: its row holds zeros, which an element would
  // take for its properties (and a spring for its matrix) without a word.
  const int ng = groups ? groups->ngroups : 0;
  if (group < 1 || group > ng) at.fail(err::kSubscript, undefinedgrouptext(at.icounter, group));
  if (group == v.lastgroup) return;
  v.elprop = groups->prop[static_cast<std::size_t>(group)];
  v.lastgroup = group;
}

elements::QuadMaterial planematerial(const ElementValues& v) {
  return {v.elprop[model::kModulus], v.elprop[model::kPoisson], v.elprop[model::kThickness],
          v.elprop[model::kStressCondition]};
}

// A spring takes its stiffness from its group's matrix; every other element
// of the model needs a positive modulus and a positive area or thickness in
// its group, and an element whose law takes Poisson's ratio a ratio of an
// elastic material, else it would be solved as a structure that cannot
// exist. An isotropic material has a shear modulus E / (2 (1 + ratio))
// and a bulk modulus E / (3 (1 - 2 ratio)) above 0: the ratio lies above
// -1 and at most at 0.5, which plane stress (plane elements, the membranes
// and plates of shells, the torsion of beams) takes as incompressible, and
// below 0.5 in plane strain (a plane element or shell whose group's stress
// condition is not 0), whose stiffness holds 1 / (1 - 2 ratio). A bar
// does not read it.
void checkgroupprops(const ElementValues& v, const GroupTable* groups, ErrorContext& at) {
  at.stmt = kLabelProps;
  const ElementType& type = elementtype(v.eltype);
  if (type.groupmatrix() || !groups) return;
  const int g = v.rec.group;
  if (g < 1 || g > groups->ngroups) return;  // elemprops names it
  auto refuse = [&](const char* what, double value, const std::string& why) {
    std::ostringstream text;
    text << "group " << g << ": " << what << " " << value << " " << why << " (" << at.record() << ")";
    at.fail(err::kSubscript, text.str());
  };
  const double e = groups->groupprop(g, model::kModulus), a = groups->groupprop(g, model::kThickness);
  if (!(e > 0)) refuse("Young's modulus", e, "is not positive");
  if (!(a > 0)) refuse(v.rec.nodecount == 2 ? "area" : "thickness", a, "is not positive");
  if (type.member() && !type.beam()) return;
  const double nu = groups->groupprop(g, model::kPoisson);
  const bool strain = !type.member() && groups->groupprop(g, model::kStressCondition) != 0.0;
  if (strain ? !(nu > -1 && nu < 0.5) : !(nu > -1 && nu <= 0.5))
    refuse("Poisson's ratio", nu,
           strain ? "is outside -1 < ratio < 0.5, the range of an elastic material in plane strain"
           : type.beam() ? "is outside -1 < ratio <= 0.5, the range of an elastic material, whose shear modulus a "
                           "beam takes"
                         : "is outside -1 < ratio <= 0.5, the range of an elastic material in plane stress");
}

void cleardirs(ElementOutput& w) {
  for (int i = 1; i <= 6; ++i)
    for (int q = 1; q <= 3; ++q) w.dmat(i, q) = 0.0;
}

namespace {

// A term of an entry of a node pair's block: the place of tmat(q, p) in
// the pair's block of tmat and the two directions.
struct Term {
  int at;
  double di, dj;
};
// An entry (i, j) of a node pair's block, by its place from the block's
// corner (0, 0) in the global matrix, and its terms.
struct Entry {
  int at, first, last;
};

// The node pairs' blocks of `out` from the terms of their entries, `ND`
// freedoms per node (0: nd of them); the entries without terms are 0. With
// `ADD` each block's values are added to out, else they replace it: a
// block first takes 0 (set to it, or +0 added, which leaves every value
// but -0 as it is and makes -0 +0, as adding its value does), then each
// entry with terms its sum, which starts at +0 and so is never -0:
// added to x + 0 it gives x + sum. `ONE`: each entry has one term.
template <int ND, bool ADD, bool ONE>
void pairblocks(const ElementOutput& w, int nd, int n, int m, const Entry* entries, int nentries,
                const Term* terms, Dense<24>& out) {
  if constexpr (ND > 0) nd = ND;
  constexpr int kRow = elements::LocalMatrix::cols + 1;  // tmat's stride
  const double* t = &w.tmat.v[0][0];
  for (int a = 1; a <= n; ++a)
    for (int b = a; b <= n; ++b) {
      const int ra = (a - 1) * nd, cb = (b - 1) * nd;
      const double* block = t + (a - 1) * m * kRow + (b - 1) * m;
      for (int i = 1; i <= nd; ++i) {
        double* row = &out.v[ra + i][cb + 1];
        if constexpr (ADD)
          for (int j = 0; j < nd; ++j) row[j] += 0.0;
        else
          for (int j = 0; j < nd; ++j) row[j] = 0.0;
      }
      double* corner = &out.v[ra][cb];
      for (int k = 0; k < nentries; ++k) {
        const Entry& e = entries[k];
        double s = 0.0;
        if constexpr (ONE)
          s += block[terms[k].at] * terms[k].di * terms[k].dj;
        else
          for (int x = e.first; x < e.last; ++x) s += block[terms[x].at] * terms[x].di * terms[x].dj;
        if constexpr (ADD)
          corner[e.at] += s;
        else
          corner[e.at] = s;
      }
    }
}

template <int ND>
void pairblocks(const ElementOutput& w, int nd, int n, int m, const Entry* entries, int nentries,
                const Term* terms, Dense<24>& out, bool add, bool one) {
  if (add)
    one ? pairblocks<ND, true, true>(w, nd, n, m, entries, nentries, terms, out)
        : pairblocks<ND, true, false>(w, nd, n, m, entries, nentries, terms, out);
  else
    one ? pairblocks<ND, false, true>(w, nd, n, m, entries, nentries, terms, out)
        : pairblocks<ND, false, false>(w, nd, n, m, entries, nentries, terms, out);
}

}  // namespace

void localtoglobal(ElementOutput& w, int ndof) { localtoglobal(w, ndof, w.ke, false); }

void localtoglobal(ElementOutput& w, int ndof, Dense<24>& out, bool add) {
  const int n = w.nelnodes, m = w.nlocdof, nd = ndof;
  // ke(i, j) of a node pair is the sum over p, then q, of
  // (tmat(q, p) dmat(i, q)) dmat(j, p). A direction that has no part
  // along a freedom (dmat 0) adds a zero to the sum, which leaves it as it
  // is (the sum starts at +0, so it is never -0): such terms are left out
  // while every value is finite and no first product can overflow; else a
  // zero could make a NaN, and every term is taken, as it was. Every term
  // taken is the same product, added in the same order.
  bool finite = true;
  double dmax = 0.0, tmax = 0.0;
  for (int i = 1; i <= nd; ++i)
    for (int q = 1; q <= m; ++q) {
      finite = finite && std::isfinite(w.dmat(i, q));
      dmax = std::max(dmax, std::fabs(w.dmat(i, q)));
    }
  // A value that is not finite makes its product with 0 a NaN, and so the
  // sum of the products.
  // Two entries at a time; tmax is the same as one at a time where every
  // value is finite, the only case it decides.
  typedef double Pair __attribute__((vector_size(16)));
  typedef long long Bits __attribute__((vector_size(16)));
  constexpr Bits kMagnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  const Pair zero = {0.0, 0.0};
  Pair nan2 = zero, max2 = zero;
  double nan = 0.0;
  for (int r = 1; r <= n * m; ++r) {
    const double* row = &w.tmat.v[r][1];
    int c = 0;
    for (; c + 2 <= n * m; c += 2) {
      Pair x;
      std::memcpy(&x, row + c, sizeof x);
      const Pair a = (Pair)((Bits)x & kMagnitude);  // |x|
      max2 = a > max2 ? a : max2;
      nan2 += x * 0.0;
    }
    for (; c < n * m; ++c) {
      tmax = std::max(tmax, std::fabs(row[c]));
      nan += row[c] * 0.0;
    }
  }
  tmax = std::max({tmax, max2[0], max2[1]});
  finite = finite && nan == 0.0 && nan2[0] == 0.0 && nan2[1] == 0.0;
  if (!finite || !(tmax * dmax < 1e300)) {
    for (int a = 1; a <= n; ++a)
      for (int b = a; b <= n; ++b) {
        const int ra = (a - 1) * nd, cb = (b - 1) * nd;
        const int la = (a - 1) * m, lb = (b - 1) * m;
        for (int i = 1; i <= nd; ++i)
          for (int j = 1; j <= nd; ++j) {
            double s = 0.0;
            for (int p = 1; p <= m; ++p)
              for (int q = 1; q <= m; ++q) s += w.tmat(la + q, lb + p) * w.dmat(i, q) * w.dmat(j, p);
            if (add)
              out(ra + i, cb + j) += s;
            else
              out(ra + i, cb + j) = s;
          }
      }
    return;
  }
  // The terms left, entry by entry: (i, j) and, in the order of the sum,
  // its terms: the place of tmat(q, p) in a node pair's block and the two
  // directions.
  int along[7][7];  // along[i]: the local freedoms q with dmat(i, q) != 0
  int count[7];
  for (int i = 1; i <= nd; ++i) {
    count[i] = 0;
    for (int q = 1; q <= m; ++q)
      if (w.dmat(i, q) != 0.0) along[i][count[i]++] = q;
  }
  constexpr int kRow = elements::LocalMatrix::cols + 1;  // tmat's stride
  Entry entries[36];
  Term terms[36 * 36];
  int nentries = 0, nterms = 0;
  bool one = true;
  for (int i = 1; i <= nd; ++i)
    for (int j = 1; j <= nd; ++j) {
      if (count[i] == 0 || count[j] == 0) continue;
      entries[nentries++] = {i * (Dense<24>::cols + 1) + j, nterms, nterms + count[i] * count[j]};
      one = one && count[i] * count[j] == 1;
      for (int jp = 0; jp < count[j]; ++jp)
        for (int iq = 0; iq < count[i]; ++iq) {
          const int p = along[j][jp], q = along[i][iq];
          terms[nterms++] = {q * kRow + p, w.dmat(i, q), w.dmat(j, p)};
        }
    }
  switch (nd) {
    case 6: pairblocks<6>(w, nd, n, m, entries, nentries, terms, out, add, one); break;
    case 3: pairblocks<3>(w, nd, n, m, entries, nentries, terms, out, add, one); break;
    case 2: pairblocks<2>(w, nd, n, m, entries, nentries, terms, out, add, one); break;
    default: pairblocks<0>(w, nd, n, m, entries, nentries, terms, out, add, one); break;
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

namespace {

// The places in k of the pairs r <= c of an element whose freedoms all lie
// inside the model, node by node, each node's consecutive and no node
// twice: for each node pair a <= b and each of its columns in turn, the
// place of the column's first row (its rows follow each other there).
// False when the element is not so, or a pair is not in k's pattern.
constexpr int kPlacedFreedoms = 24;
using Places = std::array<long long, kPlacedFreedoms * (kPlacedFreedoms + 1) / 2>;
bool placepairs(const ElementOutput& w, const sparse::SparseMatrix& k, Places& place) {
  const int nn = w.nelnodes, nf = w.neldof;
  if (nn < 1 || nf > kPlacedFreedoms || nf % nn != 0) return false;
  const int nd = nf / nn;
  for (int a = 0; a < nn; ++a)
    for (int d = 1; d < nd; ++d)
      if (w.eleq[a * nd + d + 1] != w.eleq[a * nd + 1] + d) return false;
  for (int a = 0; a < nn; ++a)
    for (int b = a + 1; b < nn; ++b)
      if (std::abs(w.eleq[a * nd + 1] - w.eleq[b * nd + 1]) < nd) return false;
  int x = 0;
  for (int a = 0; a < nn; ++a)
    for (int b = a; b < nn; ++b) {
      // The block of the node whose equations come first in the columns of
      // the other: the rows of each column follow each other.
      const int ea = w.eleq[a * nd + 1], eb = w.eleq[b * nd + 1];
      const bool arows = ea <= eb;
      const int rowfirst = (arows ? ea : eb) - 1, colfirst = arows ? eb : ea;
      long long offset = -1;  // of the block's first row in its column
      for (int j = 0; j < nd; ++j) {
        const long long start = k.colptr[colfirst + j - 1], end = k.colptr[colfirst + j];
        const int nrows = a == b ? j + 1 : nd;
        if (offset < 0 || start + offset >= end || k.rowind[start + offset] != rowfirst)
          offset = std::lower_bound(k.rowind.begin() + start, k.rowind.begin() + end, rowfirst) -
                   (k.rowind.begin() + start);
        const long long first = start + offset;
        if (first + nrows > end) return false;
        // The rows of a column ascend, each once: its first and its last
        // row tell that the rows between are those of the block.
        const int* rows = k.rowind.data() + first;
        if (rows[0] != rowfirst || rows[nrows - 1] != rowfirst + nrows - 1) return false;
        place[static_cast<std::size_t>(x++)] = first;
      }
    }
  return true;
}

}  // namespace

void assemble(const ElementOutput& w, sparse::SparseMatrix& k, ErrorContext& at) { assemble(w, w.ke, k, at); }

void assemble(const ElementOutput& w, const Dense<24>& ke, sparse::SparseMatrix& k, ErrorContext& at) {
  at.stmt = kLabelAssemble;
  const int last = k.n;
  // Every freedom inside the model and every value finite, as nearly
  // always: the pairs need no check of their own. Otherwise each pair is
  // checked as it comes, so that the first at fault is named.
  bool checked = true;
  for (int r = 1; r <= w.neldof; ++r) checked = checked && w.eleq[r] >= 1 && w.eleq[r] <= last;
  // A value that is not finite makes its product with 0 a NaN, and so the
  // sum of the products (two at a time).
  typedef double Pair __attribute__((vector_size(16)));
  Pair nan2 = {0.0, 0.0};
  double nan = 0.0;
  for (int r = 1; r <= w.neldof; ++r) {
    const double* row = &ke.v[r][0];
    int c = r;
    for (; c + 1 <= w.neldof; c += 2) {
      Pair x;
      std::memcpy(&x, row + c, sizeof x);
      nan2 += x * 0.0;
    }
    if (c <= w.neldof) nan += row[c] * 0.0;
  }
  checked = checked && nan == 0.0 && nan2[0] == 0.0 && nan2[1] == 0.0;
  // Freedoms all different: each pair has a place of its own, which takes
  // its one value in any order. The place of each column of a node pair's
  // block: the rows of a in it (the pair's rows in ke) or those of b (the
  // pair's columns in ke).
  if (Places place; checked && placepairs(w, k, place)) {
    const int nn = w.nelnodes, nd = w.neldof / nn;
    double* values = k.values.data();
    int x = 0;
    for (int a = 0; a < nn; ++a)
      for (int b = a; b < nn; ++b) {
        const bool arows = w.eleq[a * nd + 1] <= w.eleq[b * nd + 1];
        for (int j = 0; j < nd; ++j) {
          double* v = values + place[static_cast<std::size_t>(x++)];
          const int nrows = a == b ? j + 1 : nd;
          if (arows)
            for (int i = 0; i < nrows; ++i) v[i] += ke(a * nd + 1 + i, b * nd + 1 + j);
          else {
            const double* row = &ke.v[a * nd + 1 + j][b * nd + 1];
            for (int i = 0; i < nrows; ++i) v[i] += row[i];
          }
        }
      }
    return;
  }
  // The coupling found last for each element freedom c: its matrix column
  // and position. The next freedom of the same node is usually the next
  // row of that column, which spares the search.
  std::array<int, std::tuple_size_v<decltype(w.eleq)>> lastcolumn{};
  std::array<long long, std::tuple_size_v<decltype(w.eleq)>> lastpos{};
  for (int r = 1; r <= w.neldof; ++r) {
    const int er = w.eleq[r];
    for (int c = r; c <= w.neldof; ++c) {
      const double v = ke(r, c);
      const int ec = w.eleq[c];
      if (!checked) {
        if (er < 1 || ec < 1 || er > last || ec > last)
          at.fail(err::kSubscript, at.record() + " couples equations outside the model");
        if (!std::isfinite(v)) at.fail(err::kOverflow, at.record() + " gives a stiffness that is not a finite number");
      }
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
                 const std::function<void()>& record, std::span<const GeomRecord> read) {
  if (nelemrec > 0 && read.size() == static_cast<std::size_t>(nelemrec)) {
    for (int i = 1; i <= nelemrec; ++i) {
      at.icounter = i;
      progress(i);
      const GeomRecord& rec = read[static_cast<std::size_t>(i - 1)];
      at.stmt = typelabel;
      v.eltype = rec.type;
      at.stmt = recordlabel(rec.type);
      v.rec = rec;
      record();
    }
    return;
  }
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
