#include "model/undo.h"

#include <algorithm>

#include "model/analysedtables.h"

namespace model {

// The tables a renumbering command changes, as they were before it.
struct UndoRecord::Tables {
  Model model;  // only the tables below are filled
  Array2<std::uint8_t> elemviewflag;
  std::array<int, 5> viewcount{};
  std::vector<std::uint8_t> postelems;
  int npostelems = 0;
};

namespace {

// The tables a merge changes, from one model into another of the same
// declaration.
template <class From, class To>
void copytables(From& from, To& to) {
  to.nodes = from.nodes;
  to.nodename = from.nodename;
  to.elements = from.elements;
  to.elemgroup = from.elemgroup;
  to.elemrot = from.elemrot;
  to.elemname = from.elemname;
  to.endrelease = from.endrelease;
  to.consnode = from.consnode;
  to.consdof = from.consdof;
  to.consval = from.consval;
  to.ncons = from.ncons;
  to.nloads = from.nloads;
  to.loadnode = from.loadnode;
  to.loaddof = from.loaddof;
  to.loadval = from.loadval;
  to.elemloads = from.elemloads;
  to.sized = from.sized;
}

bool samesizes(const Sizes& a, const Sizes& b) {
  return a.nn == b.nn && a.ne == b.ne && a.nbc == b.nbc && a.ng == b.ng && a.ngr == b.ngr && a.nedge == b.nedge &&
         a.nlc == b.nlc;
}

}  // namespace

void recordundo(Document& d, const std::string& what) {
  d.undo = UndoRecord{};
  d.undo.what = what;
  d.undo.numbering = d.model.numbering;
}

void recordtables(Document& d, const std::string& what) {
  recordundo(d, what);
  auto t = std::make_shared<UndoRecord::Tables>();
  copytables(d.model, t->model);
  t->elemviewflag = d.work.elemviewflag;
  t->viewcount = d.viewsets.viewcount;
  t->postelems = d.results.postelems;
  t->npostelems = d.results.npostelems;
  d.undo.tables = std::move(t);
  stampundo(d);
}

void stampundo(Document& d) {
  if (d.undo.tables) d.undo.after = analysedhash(d.model);
}

bool canundo(const Document& d) {
  if (d.undo.what.empty()) return false;
  if (d.undo.tables)
    return samesizes(d.undo.tables->model.sized, d.model.sized) && d.undo.after == analysedhash(d.model);
  return d.undo.numbering == d.model.numbering;
}

bool undo(Document& d) {
  if (!canundo(d)) {
    clearundo(d);
    return false;
  }
  Model& m = d.model;
  const UndoRecord& u = d.undo;
  if (u.tables) {
    const UndoRecord::Tables& t = *u.tables;
    copytables(t.model, m);
    d.work.elemviewflag = t.elemviewflag;
    d.viewsets.viewcount = t.viewcount;
    d.results.postelems = t.postelems;
    d.results.npostelems = t.npostelems;
    m.modelchanged = 1;
    ++m.numbering;
    clearresults(d);
    clearundo(d);
    return true;
  }
  // A move: the nodes back where they were.
  const int count = nodelimit(m);
  for (std::size_t i = 0; i < u.nodes.size(); ++i) {
    const int n = u.nodes[i];
    if (n < 1 || n > count) continue;
    m.nodes(0, n, 0) = u.x[i];
    m.nodes(0, n, 1) = u.y[i];
    m.nodes(0, n, 2) = u.z[i];
  }
  clearundo(d);
  return true;
}

void clearundo(Document& d) { d.undo = UndoRecord{}; }

}  // namespace model
