#include "model/resize.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "model/analysistypes.h"
#include "model/sizecheck.h"

namespace model {

namespace {

// Copies the part of `from` that the new bounds of `to` hold, then puts
// `to` in its place.
template <class T>
void keep(std::vector<T>& to, std::vector<T>& from) {
  const std::size_t n = std::min(to.size(), from.size());
  std::move(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n), to.begin());
  from = std::move(to);
}

template <class T>
void keep(Array2<T>& to, Array2<T>& from) {
  const int a = std::min(to.n0, from.n0), b = std::min(to.n1, from.n1);
  for (int i = 0; i < a; ++i)
    for (int j = 0; j < b; ++j) to(i, j) = std::move(from(i, j));
  from = std::move(to);
}

template <class T>
void keep(Array3<T>& to, Array3<T>& from) {
  const int a = std::min(to.n0, from.n0), b = std::min(to.n1, from.n1), c = std::min(to.n2, from.n2);
  for (int i = 0; i < a; ++i)
    for (int j = 0; j < b; ++j)
      for (int k = 0; k < c; ++k) to(i, j, k) = std::move(from(i, j, k));
  from = std::move(to);
}

// Every table that the declaration sizes.
void keepall(Document& fresh, Document& d) {
  Model& f = fresh.model;
  Model& m = d.model;
  foreachtable([&](const auto& table) { keep(f.*table.member, m.*table.member); });

  Selection& fs = fresh.selection;
  Selection& s = d.selection;
  keep(fs.selelems, s.selelems);
  keep(fs.selnodes, s.selnodes);
  keep(fs.selgraphics, s.selgraphics);
  keep(fs.selgpoints, s.selgpoints);
  keep(fs.selpatches, s.selpatches);

  Results& fr = fresh.results;
  Results& r = d.results;
  keep(fr.postelems, r.postelems);
  keep(fr.elemresults, r.elemresults);
  keep(fr.nodalforces, r.nodalforces);

  WorkTables& fw = fresh.work;
  WorkTables& w = d.work;
  keep(fw.tmpelements, w.tmpelements);
  keep(fw.hiddensort, w.hiddensort);
  keep(fw.tmpnodes, w.tmpnodes);
  keep(fw.nodework, w.nodework);
  keep(fw.elemviewflag, w.elemviewflag);
  keep(fw.tmpgraphics, w.tmpgraphics);
  keep(fw.patchsides, w.patchsides);
  keep(fw.edgework, w.edgework);
  keep(fw.edgegrid, w.edgegrid);
  keep(fw.edgevec1x, w.edgevec1x);
  keep(fw.edgevec1y, w.edgevec1y);
  keep(fw.edgevec1z, w.edgevec1z);
  keep(fw.edgevec2x, w.edgevec2x);
  keep(fw.edgevec2y, w.edgevec2y);
  keep(fw.edgevec2z, w.edgevec2z);
  keep(fw.dxfsettings, w.dxfsettings);
}

}  // namespace

MemoryEstimate memoryestimate(const std::array<double, 8>& n) {
  MemoryEstimate e;
  e.nodes = n[1] * 17 * 8 / 1000;
  e.elements = n[2] * 84 * 8 / 1000;
  e.loads = n[3] * 3 * 8 / 1000 + n[7] * (n[3] * 3 + 4) * 8 / 1000;
  e.groups = n[4] * 13 * 8 / 1000;
  e.graphics = n[5] * 34 * 8 / 1000;
  e.edges = (n[6] * 11 * 8 + n[6] * n[6] * 8) / 1000;
  e.totalmb = (e.nodes + e.elements + e.loads + e.groups + e.graphics + e.edges) / 1000;
  return e;
}

bool resizemodel(Document& d, const std::array<Variant, 8>& decl) {
  Model& m = d.model;
  const std::optional<Sizes> s = checkeddeclaration(decl);
  if (!s) {
    m.say(kOutOfMemory, MessageIcon::Exclamation);
    return false;
  }
  // What the model holds now, against the new sizes: one message names
  // every size that must grow.
  if (const std::string large = toolargemessage(heldsizes(m), *s); !large.empty()) {
    m.say(large, MessageIcon::Exclamation);
    return false;
  }

  Document fresh;
  fresh.model.modelsize = decl;
  fresh.model.hooks.message = m.hooks.message;
  if (!redimmodel(fresh)) return false;
  keepall(fresh, d);
  m.modelsize = decl;
  m.sized = *s;
  // The copy buffer does not hold what the model does; what no longer fits
  // in it is let go.
  WorkTables& w = d.work;
  if (static_cast<int>(w.tmpnodes(0, 0)) > s->nn || w.tmpelements(0, 0) > s->ne) {
    w.tmpnodes(0, 0) = 0;
    w.tmpelements(0, 0) = 0;
  }
  if (static_cast<int>(w.tmpgraphics(0, 0, 0)) > s->ngr) w.tmpgraphics(0, 0, 0) = 0;
  for (Array2<int>* sel : {&d.selection.selgraphics, &d.selection.selgpoints})
    if ((*sel)(0, 0) > s->ngr) (*sel)(0, 0) = 0;
  return true;
}

int totalnodalloads(const Model& m) {
  if (m.loadnode.data.empty()) return 0;
  int total = 0;
  const int lcs = std::min(m.loadcasecount(), m.loadnode.ubound0());
  for (int lc = 1; lc <= lcs; ++lc) total += m.loadnode(lc, 0);
  return total;
}

MatrixSize matrixsize(const Model& m) {
  MatrixSize r;
  const int nn = m.nodes.data.empty() ? 0 : std::min(m.nodecount(), m.nodes.ubound1());
  const int ne = m.elements.data.empty() ? 0 : std::min(m.slotcount(), m.elements.ubound0());
  long long spread = 0;
  for (int e = 1; e <= ne; ++e) {
    const int t = m.elements(e, 0);
    if (t == 0) continue;
    const int k = std::min(m.typenodes(t), 4);
    int lo = 0, hi = 0;
    for (int j = 1; j <= k; ++j) {
      const int n = m.elements(e, j);
      if (n <= 0) continue;
      lo = lo == 0 ? n : std::min(lo, n);
      hi = std::max(hi, n);
    }
    spread = std::max<long long>(spread, hi - lo);
  }
  r.ndof = freedomsof(analysistype(m)).ndof;
  r.equations = static_cast<long long>(r.ndof) * nn;
  r.halfband = r.ndof * (spread + 1);
  const double neq = static_cast<double>(r.equations) + r.ndof;
  const double bandwidth = static_cast<double>(r.halfband) + r.ndof;
  r.kilobytes = 8.0 * (neq + 1) * (bandwidth + 1) / 1024;
  return r;
}

}  // namespace model
