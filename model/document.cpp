#include "model/document.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "model/sizecheck.h"
#include "model/modelfiles.h"

namespace model {

namespace {


// The selection, result and work tables of the declared sizes.
struct Beside {
  Results results;
  Selection selection;
  WorkTables work;
};

void createbeside(Beside& t, const Sizes& s) {
  Selection& sel = t.selection;
  sel.selnodes.assign(s.nn + 1, 0);
  sel.selelems.assign(s.ne + 1, 0);
  sel.selgraphics.redim(s.ngr, 1);
  sel.selgpoints.redim(3 * s.ngr, 1);  // up to three points per entity
  sel.selpatches.assign(kMaxPatches + 1, 0);
  sel.nodepos.assign(s.nn + 1, 0);
  sel.elempos.assign(s.ne + 1, 0);
  sel.patchpos.assign(kMaxPatches + 1, 0);
  sel.graphicpos.assign(s.ngr + 1, 0);
  sel.gpointpos.assign(4 * (static_cast<std::size_t>(s.ngr) + 1), 0);

  Results& r = t.results;
  r.elemresults.redim(13, s.ne, 4);
  r.nodalforces.redim(s.nlc, s.nn, 6);
  r.postelems.assign(s.ne + 1, 0);

  WorkTables& w = t.work;
  w.tmpnodes.redim(s.nn, 3);
  w.tmpelements.redim(s.ne, 5);
  w.tmpgraphics.redim(s.ngr, 3, 3);
  w.nodework.redim(s.nn, 3);
  w.hiddensort.redim(s.ne, 1);
  w.elemviewflag.redim(4, s.ne);
  w.patchsides.redim(4, s.ngr);
  w.edgework.redim(4, s.nedge);
  w.edgegrid.redim(s.nedge, s.nedge);
  for (auto* v : {&w.edgevec1x, &w.edgevec1y, &w.edgevec1z, &w.edgevec2x, &w.edgevec2y, &w.edgevec2z})
    v->assign(s.nedge + 1, 0.0f);
  w.dxfsettings.redim(10, 4);
}

}  // namespace

int listcount(const std::vector<int>& list) {
  return list.empty() ? 0 : std::clamp(list[0], 0, static_cast<int>(list.size()) - 1);
}
int listcount(const Array2<int>& list) { return list.data.empty() ? 0 : std::clamp(list(0, 0), 0, list.ubound0()); }

bool Selection::empty() const {
  return listcount(selnodes) == 0 && listcount(selelems) == 0 && listcount(selgraphics) == 0 &&
         listcount(selgpoints) == 0;
}

void swaptables(Document& a, Document& b) {
  using std::swap;
  Model& m = a.model;
  Model& n = b.model;
  foreachtable([&](const auto& table) { swap(m.*table.member, n.*table.member); });
  swap(m.sized, n.sized);
  swap(a.selection, b.selection);
  swap(a.results.elemresults, b.results.elemresults);
  swap(a.results.nodalforces, b.results.nodalforces);
  swap(a.results.postelems, b.results.postelems);
  // The adjacency table is the connectivity routines' own.
  Array3<int> adjtab = std::move(a.work.adjtab), otheradj = std::move(b.work.adjtab);
  swap(a.work, b.work);
  a.work.adjtab = std::move(adjtab);
  b.work.adjtab = std::move(otheradj);
}

bool redimmodel(Document& d) { return redimmodel(d, nullptr); }

bool redimmodel(Document& d, Document* aside) {
  // Everything is built aside, then moved in: a failure leaves the
  // previous tables whole.
  Model fresh;
  const std::optional<Sizes> s = createmodeltables(d.model, fresh);
  if (!s) return false;
  Beside beside;
  try {
    createbeside(beside, *s);
  } catch (const std::bad_alloc&) {
    d.model.say(kOutOfMemory);
    return false;
  } catch (const std::length_error&) {
    d.model.say(kOutOfMemory);
    return false;
  }
  if (aside) swaptables(d, *aside);
  takemodeltables(d.model, fresh);
  // Whether results are loaded is the post-processing's to say; the
  // tables that hold them are new and empty.
  d.results.elemresults = std::move(beside.results.elemresults);
  d.results.nodalforces = std::move(beside.results.nodalforces);
  d.results.forcenodes = beside.results.forcenodes;
  d.results.postelems = std::move(beside.results.postelems);
  d.selection = std::move(beside.selection);
  // The adjacency table is sized by the connectivity routines themselves.
  Array3<int> adjtab = std::move(d.work.adjtab);
  d.work = std::move(beside.work);
  d.work.adjtab = std::move(adjtab);
  return true;
}

void clearresults(Document& d) {
  Results& r = d.results;
  r.resultsvoidbefore = std::filesystem::file_time_type::clock::now();
  r.resultsloaded = false;
  Model& m = d.model;
  for (int n = 0; n <= m.nodes.ubound1(); ++n)
    for (int c = 0; c <= m.nodes.ubound2(); ++c) m.nodes(1, n, c) = 0.0f;
  std::fill(r.nodalforces.data.begin(), r.nodalforces.data.end(), 0.0);
  r.forcenodes = 0;
  std::fill(r.elemresults.data.begin(), r.elemresults.data.end(), 0.0);
}

}  // namespace model
