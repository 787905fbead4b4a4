#include "model/model.h"
#include "model/sizecheck.h"
#include "model/modelreaders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace model {

namespace {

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

int analysistype(const Model& m) {
  bool rotations = false;
  if (!m.elements.data.empty()) {
    const int slots = slotlimit(m);
    for (int e = 1; e <= slots && !rotations; ++e) {
      const int t = m.elements(e, 0);
      rotations = needsrotations(t);
    }
  }
  return analysistypeof(m.analysis.analysis2d, rotations);
}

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

template <class T>
void create(std::vector<T>& t, const TableBounds& b) {
  t.assign(static_cast<std::size_t>(b[0]) + 1, T{});
}
template <class T>
void create(Array2<T>& t, const TableBounds& b) {
  t.redim(b[0], b[1]);
}
template <class T>
void create(Array3<T>& t, const TableBounds& b) {
  t.redim(b[0], b[1], b[2]);
}

void createtables(Model& t, const Sizes& s) {
  foreachtable([&](const auto& table) { create(t.*table.member, table.bounds(s)); });
}

// Moves the freshly created tables in; everything else of `m` stays.
void taketables(Model& m, Model& fresh) {
  foreachtable([&](const auto& table) { m.*table.member = std::move(fresh.*table.member); });
  m.sized = fresh.sized;
  m.ncons = 0;
  m.nloads = 0;
  ++m.numbering;
}

}  // namespace

std::optional<Sizes> createmodeltables(const Model& m, Model& fresh) {
  std::optional<Sizes> s = checkeddeclaration(m.modelsize);
  if (!s) {
    m.say(kOutOfMemory);
    return std::nullopt;
  }
  try {
    createtables(fresh, *s);
  } catch (const std::bad_alloc&) {
    m.say(kOutOfMemory);
    return std::nullopt;
  } catch (const std::length_error&) {
    m.say(kOutOfMemory);
    return std::nullopt;
  }
  fresh.sized = *s;
  return s;
}

void takemodeltables(Model& m, Model& fresh) { taketables(m, fresh); }

bool redimmodel(Model& m) {
  // Build the new tables aside, then move them in: a failure leaves the
  // previous tables whole.
  Model fresh;
  if (!createmodeltables(m, fresh)) return false;
  taketables(m, fresh);
  return true;
}

void checkmodelsize(Model& m) {
  checkmodelsize(m, m.nodes.data.empty() ? 0 : m.nodecount(), m.elements.data.empty() ? 0 : m.slotcount());
}

void checkmodelsize(Model& m, int nodes, int slots) {
  const Sizes& s = m.sized;
  m.sizeerror = false;
  if (nodes > s.nn) {
    m.say(toolargemessage("nodes", nodes), MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  if (slots > s.ne) {
    m.say(toolargemessage("elements", slots), MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  const int groups = m.groupprop.data.empty() ? 0 : m.groupcount();
  if (groups > s.ng) {
    m.say(groupsmessage(groups), MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  const int entities = m.graphics.data.empty() ? 0 : m.graphiccount();
  if (entities > s.ngr) {
    m.say(kGraphicsFullMessage, MessageIcon::Exclamation);
    m.sizeerror = true;
  }
  if (m.sizeerror) {
    m.modelbase.clear();
    emptycounts(m);
  }
}

void emptycounts(Model& m) {
  m.ncons = 0;
  m.nloads = 0;
  if (!m.nodes.data.empty()) m.nodes(0, 0, 0) = 0;
  if (!m.elements.data.empty()) m.elements(0, 0) = 0;
  if (!m.graphics.data.empty()) m.graphics(0, 0, 0) = 0;
  if (!m.groupprop.data.empty()) m.groupprop(0, 0) = 0;
  m.modelchanged = 0;
}

std::string freename(std::string name, const std::vector<std::string>& names, int count) {
  count = std::min(count, static_cast<int>(names.size()) - 1);
  for (bool taken = true; taken;) {
    taken = false;
    for (int i = 1; i <= count && !taken; ++i) taken = names[i] == name;
    if (taken) name += "*";
  }
  return name;
}

int mergerepeatedconstraints(Model& m) {
  const int ncons = std::clamp(m.ncons, 0, static_cast<int>(m.consnode.size()) - 1);
  std::unordered_map<long long, int> first;  // node * 8 + freedom -> the place kept
  first.reserve(static_cast<std::size_t>(ncons));
  int kept = 0;
  for (int i = 1; i <= ncons; ++i) {
    const long long key = static_cast<long long>(m.consnode[i]) * 8 + m.consdof[i];
    const auto [at, fresh] = first.try_emplace(key, kept + 1);
    if (!fresh) {
      m.consval[at->second] = m.consval[i];
      continue;
    }
    ++kept;
    m.consnode[kept] = m.consnode[i];
    m.consdof[kept] = m.consdof[i];
    m.consval[kept] = m.consval[i];
  }
  const int gone = ncons - kept;
  for (int i = kept + 1; i <= ncons; ++i) {
    m.consnode[i] = 0;
    m.consdof[i] = 0;
    m.consval[i] = 0;
  }
  m.ncons = kept;
  return gone;
}

}  // namespace model
