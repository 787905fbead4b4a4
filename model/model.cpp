#include "model/model.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace model {

namespace {

const char* const kOutOfMemory = "Out of Memory, Reduce size of declaired model";

// Memory the tables may take: the physical memory of the machine where it
// can be asked, else a generous fixed bound.
double memorylimit() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return static_cast<double>(pages) * static_cast<double>(page);
#endif
  return 64.0 * 1024 * 1024 * 1024;
}


}  // namespace

void setdefaultmodelsize(Model& m, int nlc) {
  m.modelsize[0] = Variant();
  m.modelsize[kNN] = Variant(5000);
  m.modelsize[kNE] = Variant(5000);
  m.modelsize[kNBC] = Variant(5000);
  m.modelsize[kNG] = Variant(5000);
  m.modelsize[kNGR] = Variant(2000);
  m.modelsize[kNEDGE] = Variant(200);
  m.modelsize[kNLC] = Variant(nlc);
}

double tablebytes(const Sizes& s) {
  // Computed in floating point so that absurd declarations cannot overflow.
  const double nn = s.nn + 1.0, ne = s.ne + 1.0, nbc = s.nbc + 1.0, ng = s.ng + 1.0,
               ngr = s.ngr + 1.0, ned = s.nedge + 1.0, nlc = s.nlc + 1.0;
  const double str = sizeof(std::string);
  double b = 0;
  b += 2 * nn * 4 * 4;                        // nodes
  b += ne * 5 * 4 + ne * 4 + ne * 8;          // elements, elemgroup, elemrot
  b += nn * str + ne * str;                   // nodename, elemname
  b += ne * 5 * 7 * 4;                        // endrelease
  b += ne * 4 + ne * 6 * 4 + ne * 2 * 8;      // selelems, tmpelements, hiddensort
  b += nn * 4 + nn * 4 * 4 * 2;               // selnodes, tmpnodes, nodework
  b += ne + 5 * ne;                           // postelems, elemviewflag
  b += 14 * ne * 5 * 8;                       // elemresults
  b += nbc * (4 + 4 + 4);                     // constraints
  b += nlc * nbc * (4 + 4 + 4);               // nodal loads
  b += nlc * 5 * 8 + nlc * nbc * 3 * 4;       // lcparam, elemloads
  b += nlc * (4 + 3 * str);                   // lctype, lcname, combtext, combname
  b += nlc * nn * 7 * 8;                      // nodalforces
  b += nlc * nlc * 4;                         // combfactor
  b += ng * 13 * 8 + ng * str + ng * 49 * 4 + ng * 8;  // groups
  b += 2 * ngr * 16 * 4 + 2 * ngr * 2 * 4 + 5 * ngr * 4;  // graphics, selections, sides
  b += 5 * ned * 8 + ned * ned * 4 + 6 * ned * 4;         // mesher work
  b += (kMaxPatches + 1.0) * (kPatchSides + 1) * (kPatchSideEntities + 1) * 4;
  b += (kMaxPatches + 1.0) * 4;
  return b;
}

std::optional<Sizes> checkeddeclaration(const std::array<Variant, 8>& modelsize) {
  int v[8] = {};
  for (int i = 1; i <= 7; ++i) {
    std::optional<double> x = modelsize[i].tonumber();
    if (!x) return std::nullopt;
    if (*x < 0 || *x != std::floor(*x)) return std::nullopt;
    // Every index of a table must fit a 32-bit int, the upper bound included.
    if (*x >= static_cast<double>(std::numeric_limits<int>::max())) return std::nullopt;
    v[i] = static_cast<int>(*x);
  }
  Sizes s{v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  // Tables whose element count exceeds a size_t or the machine's memory are
  // refused before anything is allocated.
  if (tablebytes(s) > memorylimit()) return std::nullopt;
  return s;
}

namespace {

void createtables(Model& t, const Sizes& s) {
  t.nodes.redim(1, s.nn, 3);
  t.elements.redim(s.ne, 4);
  t.elemgroup.assign(s.ne + 1, 0);
  t.elemrot.assign(s.ne + 1, 0.0);
  t.nodename.assign(s.nn + 1, std::string());
  t.elemname.assign(s.ne + 1, std::string());
  t.endrelease.redim(s.ne, 4, 6);
  t.selelems.assign(s.ne + 1, 0);
  t.tmpelements.redim(s.ne, 5);
  t.hiddensort.redim(s.ne, 1);
  t.selnodes.assign(s.nn + 1, 0);
  t.tmpnodes.redim(s.nn, 3);
  t.nodework.redim(s.nn, 3);
  t.postelems.assign(s.ne + 1, 0);
  t.elemviewflag.redim(4, s.ne);
  t.elemresults.redim(13, s.ne, 4);
  t.tmatrix1.redim(3, 3);
  t.tmatrix2.redim(3, 3);
  t.mosesvals.assign(9, 0.0f);
  t.mosesstrs.assign(9, std::string());
  t.consnode.assign(s.nbc + 1, 0);
  t.consdof.assign(s.nbc + 1, 0);
  t.consval.assign(s.nbc + 1, 0.0f);
  t.loadnode.redim(s.nlc, s.nbc);
  t.loaddof.redim(s.nlc, s.nbc);
  t.loadval.redim(s.nlc, s.nbc);
  t.lcparam.redim(s.nlc, 4);
  t.elemloads.redim(s.nlc, s.nbc, 2);
  t.lctype.assign(s.nlc + 1, 0);
  t.lcname.assign(s.nlc + 1, std::string());
  t.combtext.assign(s.nlc + 1, std::string());
  t.nodalforces.redim(s.nlc, s.nn, 6);
  t.combfactor.redim(s.nlc, s.nlc);
  t.combname.assign(s.nlc + 1, std::string());
  t.groupprop.redim(s.ng, 12);
  t.groupname.assign(s.ng + 1, std::string());
  t.groupmatrix.redim(s.ng, 6, 6);
  t.groupfill.assign(s.ng + 1, 0.0f);
  t.groupcolor.assign(s.ng + 1, 0.0f);
  t.graphics.redim(s.ngr, 3, 3);
  t.tmpgraphics.redim(s.ngr, 3, 3);
  t.selgraphics.redim(s.ngr, 1);
  t.selgpoints.redim(s.ngr, 1);
  t.patchsides.redim(4, s.ngr);
  t.edgework.redim(4, s.nedge);
  t.edgegrid.redim(s.nedge, s.nedge);
  for (auto* v : {&t.edgevec1x, &t.edgevec1y, &t.edgevec1z, &t.edgevec2x, &t.edgevec2y,
                  &t.edgevec2z})
    v->assign(s.nedge + 1, 0.0f);
  t.dxfsettings.redim(10, 4);
  t.patches.redim(kMaxPatches, kPatchSides, kPatchSideEntities);
  t.selpatches.assign(kMaxPatches + 1, 0);
}

template <class T>
void take(T& to, T& from) {
  to = std::move(from);
}

}  // namespace

bool redimmodel(Model& m) {
  std::optional<Sizes> s = checkeddeclaration(m.modelsize);
  if (!s) {
    m.say(kOutOfMemory);
    return false;
  }
  // Build the new tables aside, then move them in: a failure leaves the
  // previous tables whole.
  Model fresh;
  try {
    createtables(fresh, *s);
  } catch (const std::bad_alloc&) {
    m.say(kOutOfMemory);
    return false;
  } catch (const std::length_error&) {
    m.say(kOutOfMemory);
    return false;
  }
  take(m.nodes, fresh.nodes);
  take(m.elements, fresh.elements);
  take(m.elemgroup, fresh.elemgroup);
  take(m.elemrot, fresh.elemrot);
  take(m.nodename, fresh.nodename);
  take(m.elemname, fresh.elemname);
  take(m.endrelease, fresh.endrelease);
  take(m.selelems, fresh.selelems);
  take(m.tmpelements, fresh.tmpelements);
  take(m.hiddensort, fresh.hiddensort);
  take(m.selnodes, fresh.selnodes);
  take(m.tmpnodes, fresh.tmpnodes);
  take(m.nodework, fresh.nodework);
  take(m.postelems, fresh.postelems);
  take(m.elemviewflag, fresh.elemviewflag);
  take(m.elemresults, fresh.elemresults);
  take(m.tmatrix1, fresh.tmatrix1);
  take(m.tmatrix2, fresh.tmatrix2);
  take(m.mosesvals, fresh.mosesvals);
  take(m.mosesstrs, fresh.mosesstrs);
  take(m.consnode, fresh.consnode);
  take(m.consdof, fresh.consdof);
  take(m.consval, fresh.consval);
  take(m.loadnode, fresh.loadnode);
  take(m.loaddof, fresh.loaddof);
  take(m.loadval, fresh.loadval);
  take(m.lcparam, fresh.lcparam);
  take(m.elemloads, fresh.elemloads);
  take(m.lctype, fresh.lctype);
  take(m.lcname, fresh.lcname);
  take(m.combtext, fresh.combtext);
  take(m.nodalforces, fresh.nodalforces);
  take(m.combfactor, fresh.combfactor);
  take(m.combname, fresh.combname);
  take(m.groupprop, fresh.groupprop);
  take(m.groupname, fresh.groupname);
  take(m.groupmatrix, fresh.groupmatrix);
  take(m.groupfill, fresh.groupfill);
  take(m.groupcolor, fresh.groupcolor);
  take(m.graphics, fresh.graphics);
  take(m.tmpgraphics, fresh.tmpgraphics);
  take(m.selgraphics, fresh.selgraphics);
  take(m.selgpoints, fresh.selgpoints);
  take(m.patchsides, fresh.patchsides);
  take(m.edgework, fresh.edgework);
  take(m.edgegrid, fresh.edgegrid);
  take(m.edgevec1x, fresh.edgevec1x);
  take(m.edgevec1y, fresh.edgevec1y);
  take(m.edgevec1z, fresh.edgevec1z);
  take(m.edgevec2x, fresh.edgevec2x);
  take(m.edgevec2y, fresh.edgevec2y);
  take(m.edgevec2z, fresh.edgevec2z);
  take(m.dxfsettings, fresh.dxfsettings);
  take(m.patches, fresh.patches);
  take(m.selpatches, fresh.selpatches);
  m.sized = *s;
  m.ncons = 0;
  m.nloads = 0;
  return true;
}

void checkmodelsize(Model& m) {
  const Sizes& s = m.sized;
  m.sizeerror = false;
  if (m.nnodes > s.nn) {
    m.say("Error: Model to large, Increase number of nodes to " + std::to_string(m.nnodes) +
              " on Model Size declairation form.",
          MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  if (m.nelements > s.ne) {
    m.say("Error: Model to large, Increase number of elements to " +
              std::to_string(m.nelements) + " on Model Size declairation form.",
          MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  const int groups = m.groupprop.data.empty() ? 0 : m.groupcount();
  if (groups > s.ng) {
    m.say("Error: To much material groups, Increase number of groups to " +
              std::to_string(groups) + " on Model Size declairation form.",
          MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  const int entities = m.graphics.data.empty() ? 0 : m.graphiccount();
  if (entities > s.ngr) {
    m.say("Error: To much graphic Elements, Increase number of graphics on Model Size "
          "declairation form.",
          MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  if (m.sizeerror) {
    m.modelbase.clear();
    m.ncons = 0;
    m.nloads = 0;
    if (!m.nodes.data.empty()) m.nodes(0, 0, 0) = 0;
    if (!m.elements.data.empty()) m.elements(0, 0) = 0;
    if (!m.graphics.data.empty()) m.graphics(0, 0, 0) = 0;
    if (!m.groupprop.data.empty()) m.groupprop(0, 0) = 0;
    m.modelchanged = 0;
  }
}

}  // namespace model
